// Trees of test files, their comparison and queues against a real server.
#pragma once

#include "IdFTPSession.h"
#include "IdTransferQueue.h"
#include "RealFtpServer.h"
#include "TestBytes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace qf_queue_test {

namespace fs = std::filesystem;

// The server time every test file gets, so kept times can be checked.
constexpr int64_t kFileTime = 1620284889; // 2021-05-06 07:08:09 UTC

// Bytes that differ from file to file, so a file that lands in the wrong place shows.
inline std::string content(size_t seed, size_t size) { return qf_test::PatternBytes(seed, size); }

inline void writeFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    struct timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

inline std::string readFile(const fs::path& p) { return qf_test::ReadWholeFile(p); }

struct TreeShape {
    int files = 1000;
    int folders = 30;
    size_t bigBytes = 50u << 20;
};

// files spread over folders (nested three deep in places; names with spaces and umlauts;
// three folders left empty), one empty file and one big file.
inline void makeTree(const fs::path& root, const TreeShape& shape = {})
{
    std::vector<fs::path> folders;
    for (int i = 0; i < shape.folders; ++i) {
        std::string name = i % 3 == 0   ? "Ordner " + std::to_string(i)
                           : i % 3 == 1 ? "Übergröße-" + std::to_string(i)
                                        : "f" + std::to_string(i);
        fs::path p = (i % 5 == 4 && !folders.empty()) ? folders[size_t(i - 1)] / name : root / name;
        fs::create_directories(p);
        folders.push_back(p);
    }
    const int emptyFolders = std::min(3, shape.folders - 1);
    const int filled = shape.folders - emptyFolders;
    for (int i = 0; i < shape.files; ++i) {
        const fs::path folder = i < 5 ? root : folders[size_t(i % filled)];
        std::string name = i % 4 == 0   ? "Datei " + std::to_string(i) + ".txt"
                           : i % 4 == 1 ? "grüße_" + std::to_string(i)
                                        : "n" + std::to_string(i) + ".bin";
        size_t size = size_t(1 + (i * 7919) % 20000);
        if (i == 1)
            size = 0;
        if (i == 2)
            size = shape.bigBytes;
        writeFile(folder / name, content(size_t(i), size));
    }
    // The empty folders are the last ones made and stay without files (a nested one too).
    fs::create_directories(root / "leer" / "auch leer");
}

// Relative path -> content ("/" for a folder) of every entry below root; links as "-> target".
inline std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            out[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = "/";
        else
            out[rel] = readFile(it->path());
    }
    return out;
}

inline TIdSessionFactory sessionsFor(const RealFtpServer& server)
{
    return [&server]() -> std::unique_ptr<TIdRemoteSession> {
        auto session = std::make_unique<TIdFTPSession>();
        TIdFTP& ftp = session->Ftp();
        ftp.Host = server.host();
        ftp.Port = server.port();
        ftp.Username = server.user();
        ftp.Password = server.password();
        ftp.ReadTimeout = 30000;
        ftp.TransferTimeout = 30000;
        ftp.SetPassive(true);
        ftp.Connect();
        return session;
    };
}

inline std::string failures(const TIdTransferQueue& queue)
{
    std::string out;
    for (const auto& item : queue.Items())
        if (item.State == TIdQueueState::Failed)
            out += item.Remote + ": " + item.Reason + "\n";
    return out;
}

} // namespace qf_queue_test
