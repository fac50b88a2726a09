// The local file a download writes to: which files exist, with what, after a refused,
// broken, empty or complete transfer, for each way of taking the place of an old file.
#include "IdException.h"
#include "IdOutputFile.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the file holds; nullptr: there is none.
const char* const kNone = nullptr;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class OutputFile : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("qf-output-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string held(const fs::path& p) const { return fs::exists(fs::symlink_status(p)) ? readFile(p) : "<none>"; }
};

TIdOutputFile::Options optionsOf(TIdOutputFile::Create create, TIdOutputFile::Open open)
{
    TIdOutputFile::Options o;
    o.create = create;
    o.open = open;
    return o;
}

// How a transfer goes for the stream.
enum class Outcome {
    Refused,         // the server refuses: no BeginTransfer, the stream is dropped
    BrokenAtOnce,    // accepted, then broken off before any data
    BrokenAfterData, // accepted, "new" arrives, then broken off
    Empty,           // accepted, complete without data
    Complete,        // accepted, "new" arrives, complete
    NoData,          // complete without being accepted (a passive 450)
};

void run(const fs::path& path, TIdOutputFile::Options options, Outcome how)
{
    TIdOutputFile file(path.string(), options);
    if (how == Outcome::Refused)
        return;
    if (how != Outcome::NoData)
        file.BeginTransfer();
    if (how == Outcome::BrokenAfterData || how == Outcome::Complete)
        file.Write("new", 3);
    if (how == Outcome::Empty || how == Outcome::Complete || how == Outcome::NoData)
        file.Commit();
}

} // namespace

// The engine's download (Truncate, WhenAccepted; Append to resume), the window's
// download that replaces (Replace, OnFirstWrite) and the temporary copy (Exclusive,
// AtOnce): what is on disk after each run, with an old file "old" there and without one.
TEST_F(OutputFile, WhatExistsAfterEachRun)
{
    using F = TIdOutputFile;
    struct Case {
        F::Create create;
        F::Open open;
        Outcome how;
        const char* withOld;
        const char* withoutOld;
    };
    const Case cases[] = {
        {F::Truncate, F::WhenAccepted, Outcome::Refused, "old", kNone},
        {F::Truncate, F::WhenAccepted, Outcome::BrokenAtOnce, "", ""},
        {F::Truncate, F::WhenAccepted, Outcome::BrokenAfterData, "new", "new"},
        {F::Truncate, F::WhenAccepted, Outcome::Empty, "", ""},
        {F::Truncate, F::WhenAccepted, Outcome::Complete, "new", "new"},
        {F::Truncate, F::WhenAccepted, Outcome::NoData, "old", kNone},

        {F::Append, F::WhenAccepted, Outcome::Refused, "old", kNone},
        {F::Append, F::WhenAccepted, Outcome::BrokenAtOnce, "old", ""},
        {F::Append, F::WhenAccepted, Outcome::BrokenAfterData, "oldnew", "new"},
        {F::Append, F::WhenAccepted, Outcome::Empty, "old", ""},
        {F::Append, F::WhenAccepted, Outcome::Complete, "oldnew", "new"},
        {F::Append, F::WhenAccepted, Outcome::NoData, "old", kNone},

        {F::Replace, F::OnFirstWrite, Outcome::Refused, "old", kNone},
        {F::Replace, F::OnFirstWrite, Outcome::BrokenAtOnce, "old", kNone},
        {F::Replace, F::OnFirstWrite, Outcome::BrokenAfterData, "new", "new"},
        {F::Replace, F::OnFirstWrite, Outcome::Empty, "", ""},
        {F::Replace, F::OnFirstWrite, Outcome::Complete, "new", "new"},
        {F::Replace, F::OnFirstWrite, Outcome::NoData, "", ""},

        {F::Exclusive, F::AtOnce, Outcome::Refused, "", ""},
        {F::Exclusive, F::AtOnce, Outcome::BrokenAtOnce, "", ""},
        {F::Exclusive, F::AtOnce, Outcome::BrokenAfterData, "new", "new"},
        {F::Exclusive, F::AtOnce, Outcome::Empty, "", ""},
        {F::Exclusive, F::AtOnce, Outcome::Complete, "new", "new"},
        {F::Exclusive, F::AtOnce, Outcome::NoData, "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const bool old : {true, false}) {
            const fs::path path = dir / ("f" + std::to_string(n++));
            if (old)
                writeFile(path, "old");
            run(path, optionsOf(c.create, c.open), c.how);
            const char* want = old ? c.withOld : c.withoutOld;
            EXPECT_EQ(held(path), want ? want : "<none>")
                << "create " << c.create << ", open " << c.open << ", run " << int(c.how) << (old ? ", old file" : "");
        }
    }
}

// Nothing touches the disk before the moment chosen; Append starts at the old end.
TEST_F(OutputFile, OpensAtTheChosenMomentAndResumesAtTheEnd)
{
    using F = TIdOutputFile;
    const fs::path path = dir / "f";
    writeFile(path, "0123");
    {
        F file(path.string(), optionsOf(F::Append, F::WhenAccepted));
        EXPECT_EQ(file.Position(), 4); // the REST offset, read before the file opens
        EXPECT_EQ(file.Size(), 4);
        file.SetPosition(2); // remembered until the file opens
        EXPECT_EQ(readFile(path), "0123");
        file.BeginTransfer();
        file.Write("xy", 2);
        EXPECT_EQ(file.Position(), 4);
        file.Commit();
    }
    EXPECT_EQ(readFile(path), "01xy");
    {
        F file(path.string(), optionsOf(F::Replace, F::OnFirstWrite));
        EXPECT_EQ(file.Position(), 0);
        file.BeginTransfer(); // accepting is not yet data
        EXPECT_EQ(readFile(path), "01xy");
        file.Write("ab", 2);
        EXPECT_EQ(file.Position(), 2);
        file.Commit();
    }
    EXPECT_EQ(readFile(path), "ab");
}

// Truncate writes into the file of that name (another name of it sees the new bytes);
// Replace and Exclusive make a new file and leave the old one to its other names.
// Exclusive drops a link planted under the name instead of following it and makes the
// file for the owner only; Replace follows the process's umask.
TEST_F(OutputFile, HowTheOldFileIsTakenOver)
{
    using F = TIdOutputFile;
    const mode_t savedMask = ::umask(022);
    struct Case {
        F::Create create;
        const char* otherName; // what a hard link to the old file holds afterwards
        mode_t mode;           // Truncate keeps the old file's
    };
    const Case cases[] = {
        {F::Truncate, "new", 0666},
        {F::Replace, "old", 0644},
        {F::Exclusive, "old", 0600},
    };
    for (const Case& c : cases) {
        const fs::path path = dir / "f";
        const fs::path other = dir / "other";
        fs::remove(path);
        fs::remove(other);
        writeFile(path, "old");
        fs::permissions(path, fs::perms(0666));
        fs::create_hard_link(path, other);
        run(path, optionsOf(c.create, F::AtOnce), Outcome::Complete);
        EXPECT_EQ(readFile(path), "new") << c.create;
        EXPECT_EQ(readFile(other), c.otherName) << c.create;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode) << c.create;
    }
    ::umask(savedMask);

    const fs::path victim = dir / "victim";
    const fs::path link = dir / "link";
    writeFile(victim, "victim");
    fs::create_symlink(victim, link);
    run(link, optionsOf(F::Exclusive, F::AtOnce), Outcome::Complete);
    EXPECT_EQ(readFile(victim), "victim");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readFile(link), "new");
}

// Errors name the file and the system's reason, in the engine's words or the caller's;
// write-through shows a failing disk at the write, a buffered file at Commit.
TEST_F(OutputFile, ErrorsNameTheStepTheFileAndTheCause)
{
    using F = TIdOutputFile;
    const fs::path missing = dir / "no-such-folder" / "f";
    try {
        run(missing, optionsOf(F::Truncate, F::AtOnce), Outcome::Complete);
        FAIL() << "no exception";
    } catch (const EIdException& e) {
        EXPECT_EQ(e.Message, "Cannot create file \"" + missing.string() + "\": No such file or directory");
    }

    static std::vector<std::string> seen;
    seen.clear();
    auto seenOf = [](TIdFileStep step, const fs::path& path, int err) {
        return std::to_string(int(step)) + " " + path.string() + " " + std::to_string(err);
    };
    F::Options own = optionsOf(F::Exclusive, F::AtOnce);
    own.raise = [](TIdFileStep step, const std::string& path, int err) {
        seen.push_back(std::to_string(int(step)) + " " + path + " " + std::to_string(err));
        throw std::runtime_error("own");
    };
    EXPECT_THROW(F(missing.string(), own), std::runtime_error);
    const fs::path folder = dir / "folder";
    fs::create_directories(folder / "inside");
    EXPECT_THROW(F(folder.string(), own), std::runtime_error); // a folder is not removed
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(seen, (std::vector<std::string>{seenOf(TIdFileStep::Create, missing, ENOENT),
                                              seenOf(TIdFileStep::Remove, folder, EISDIR)}));

    // A file size limit of 4 KiB stands for a full disk.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string block(3000, 'x');
    std::string through, buffered;
    for (const bool writeThrough : {true, false}) {
        F::Options o = optionsOf(F::Truncate, F::AtOnce);
        o.writeThrough = writeThrough;
        std::string& at = writeThrough ? through : buffered;
        try {
            F file((dir / (writeThrough ? "through" : "buffered")).string(), o);
            at = "write 1";
            file.Write(block.data(), block.size());
            at = "write 2";
            file.Write(block.data(), block.size());
            at = "commit";
            file.Commit();
            at = "no error";
        } catch (const EIdException& e) {
            EXPECT_NE(e.Message.find("Cannot write file"), std::string::npos) << e.Message;
            EXPECT_NE(e.Message.find("File too large"), std::string::npos) << e.Message;
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(through, "write 2");
    EXPECT_EQ(buffered, "commit");
    EXPECT_EQ(readFile(dir / "through").size(), 4096u); // what fitted stays
}
