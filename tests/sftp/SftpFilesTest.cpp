// Browsing and changing files over SFTP: listing items from the protocol's attributes,
// folders, names with umlauts and spaces, the file commands and their refusals.
#include "SftpTestUtil.h"

#include "IdFTPListItemClasses.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sftp_test;

namespace {

// Compares whole names, case included, and returns null when none matches. The pointer leads into
// the listing itself, so use it before the listing is cleared or filled again.
const TIdFTPListItem* Find(TIdFTPListItems& items, const std::string& name)
{
    for (int i = 0; i < items.Count(); ++i)
        if (items[i].FileName() == name)
            return &items[i];
    return nullptr;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SftpFiles : public LoggedInTest {};

} // namespace

// Sets up files, a folder and three links directly on the server's disk, then checks what a
// listing makes of their attributes. The order of the setup matters: ownership first, then the
// mode, then the time.
TEST_F(SftpFiles, ListingItemsComeFromTheAttributes)
{
    ASSERT_TRUE(server->writeHomeFile("Größe und Maß.txt", std::string(1234, 'x')));
    ASSERT_TRUE(server->writeHomeFile("Ordner mit Leerzeichen/innen.bin", "abc"));
    ASSERT_TRUE(server->writeHomeFile("EXEC.SH", "#!/bin/sh\n"));
    // The targets are relative and resolve from the home folder, where the links lie. One leads to
    // a folder, one to a file and one to nothing.
    ASSERT_EQ(symlink("Ordner mit Leerzeichen", home("zum Ordner").c_str()), 0);
    ASSERT_EQ(symlink("Größe und Maß.txt", home("zur Datei").c_str()), 0);
    ASSERT_EQ(symlink("nirgends", home("ins Leere").c_str()), 0);
    ASSERT_TRUE(server->adoptHomeFiles());
    ASSERT_EQ(chmod(home("EXEC.SH").c_str(), 04755), 0); // after the chown, which clears set-id bits
    const time_t mtime = 1700000000;                     // 2023-11-14 22:13:20 UTC
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    // The second entry of the array is the modification time. It is set after the content is
    // written, because writing would move it to the present.
    ASSERT_EQ(utimensat(AT_FDCWD, home("Größe und Maß.txt").c_str(), times, 0), 0);

    session->List();
    TIdFTPListItems& items = session->Listing();
    // Three links, two files and one folder. innen.bin lies a level deeper and does not count, nor
    // do the entries "." and "..".
    ASSERT_EQ(items.Count(), 6);
    EXPECT_EQ(Find(items, "."), nullptr);

    const auto* file = Find(items, "Größe und Maß.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->ItemType, ditFile);
    EXPECT_EQ(file->Size, 1234);
    EXPECT_TRUE(file->SizeAvail);
    EXPECT_EQ(file->PermissionDisplay, "-rw-r--r--");
    EXPECT_EQ(IdFormatDateTime(file->ModifiedDateGMT), "2023-11-14 22:13:20.000");
    // The local time depends on the machine's time zone, so it is checked against a conversion of
    // the GMT value instead of a fixed text.
    EXPECT_EQ(IdFormatDateTime(file->ModifiedDate), IdFormatDateTime(IdUTCToLocal(file->ModifiedDateGMT)));
    // Owner and permission groups are read through the Unix item type. A null result means the
    // listing built another kind of item.
    const auto* unix = dynamic_cast<const TIdUnixFTPListItem*>(file);
    ASSERT_NE(unix, nullptr);
    EXPECT_EQ(std::string(unix->OwnerName.View()), server->user());
    EXPECT_EQ(unix->OwnerPermissions, "rw-");
    EXPECT_EQ(unix->OtherPermissions, "r--");

    const auto* folder = Find(items, "Ordner mit Leerzeichen");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->ItemType, ditDirectory);
    EXPECT_EQ(folder->PermissionDisplay, "drwxr-xr-x");

    const auto* exec = Find(items, "EXEC.SH");
    ASSERT_NE(exec, nullptr);
    // Mode 04755 is rwxr-xr-x plus the set-user-id bit, which is shown as "s" in the place of the
    // owner's "x".
    EXPECT_EQ(exec->PermissionDisplay, "-rwsr-xr-x");
    EXPECT_EQ(exec->LocalFileName(), "exec.sh") << "the same local name rule as over FTP";

    struct Link {
        const char* name;
        TIdDirItemType type;
        const char* target;
    };
    // A link to a folder has a type of its own. A link whose target is missing gets the same type
    // as a link to a file, and still reports the target's name.
    for (const Link& l :
         {Link{"zum Ordner", ditSymbolicLinkDir, "Ordner mit Leerzeichen"},
          Link{"zur Datei", ditSymbolicLink, "Größe und Maß.txt"}, Link{"ins Leere", ditSymbolicLink, "nirgends"}}) {
        SCOPED_TRACE(l.name);
        const auto* item = dynamic_cast<const TIdUnixFTPListItem*>(Find(items, l.name));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ItemType, l.type);
        EXPECT_EQ(std::string(item->LinkedItemName.View()), l.target);
        EXPECT_EQ(item->PermissionDisplay.View().substr(0, 1), "l");
    }
}

// Moves by relative name, by ".." and by absolute path, then checks that a failed change leaves
// the session where it was.
TEST_F(SftpFiles, FoldersAreEnteredAndLeft)
{
    ASSERT_TRUE(server->makeHomeDir("äußerer Ordner/innen"));
    session->ChangeDir("äußerer Ordner");
    EXPECT_EQ(session->CurrentDir(), home("äußerer Ordner"));
    session->ChangeDir("innen");
    session->ChangeDir("..");
    // The ".." is resolved: the current folder is the plain path of the parent, without
    // "/innen/.." at its end.
    EXPECT_EQ(session->CurrentDir(), home("äußerer Ordner"));
    session->List();
    ASSERT_EQ(session->Listing().Count(), 1);
    EXPECT_EQ(session->Listing()[0].FileName(), "innen");
    session->ChangeDir(server->homeDir());
    EXPECT_EQ(session->CurrentDir(), server->homeDir());

    ASSERT_TRUE(server->writeHomeFile("datei", "x"));
    struct Bad {
        const char* folder;
        int status;
        const char* words;
    };
    // The numbers are SFTP status codes: 2 is "no such file" and 4 the general "failure". A plain
    // file used as a folder gives the second, so the wording "kein Ordner" tells the user more
    // than the code does.
    for (const Bad& b : {Bad{"fehlt", 2, "nicht gefunden"}, Bad{"datei", 4, "kein Ordner"}}) {
        SCOPED_TRACE(b.folder);
        try {
            session->ChangeDir(b.folder);
            // Reached only when ChangeDir did not throw. FAIL records the failure and leaves the
            // test at once.
            FAIL() << "changed into " << b.folder;
        } catch (const EIdSFTPError& e) {
            EXPECT_EQ(e.Status, b.status);
            EXPECT_TRUE(Contains(e.Message, b.words)) << e.Message;
        }
        EXPECT_EQ(session->CurrentDir(), server->homeDir());
        EXPECT_TRUE(session->Connected());
    }
}

// Runs the file commands and checks their effect on the server's disk, then provokes refusals and
// compares status and wording. One session serves the whole test, so it has to survive each
// refusal.
TEST_F(SftpFiles, CommandsChangeTheServerAndRefusalsNameTheReason)
{
    session->MakeDir("neu mit Ü");
    EXPECT_TRUE(std::filesystem::is_directory(home("neu mit Ü")));
    ASSERT_TRUE(server->writeHomeFile("a.txt", "hallo"));
    session->Rename("a.txt", "neu mit Ü/b ä.txt");
    EXPECT_EQ(ReadFile(home("neu mit Ü/b ä.txt")), "hallo");
    EXPECT_EQ(session->Size("neu mit Ü/b ä.txt"), 5);
    // Without a size to report, as for a missing name or a folder, the result is -1 and no
    // exception.
    EXPECT_EQ(session->Size("fehlt"), -1);
    EXPECT_EQ(session->Size("neu mit Ü"), -1);

    // The first argument is the folder and the second the name in it. Further down an empty folder
    // is passed and the name is taken from the current folder, here the home folder.
    session->ChangeMode(server->homeDir() + "/neu mit Ü", "b ä.txt", "600");
    struct stat st {};
    ASSERT_EQ(stat(home("neu mit Ü/b ä.txt").c_str(), &st), 0);
    // The mask drops the file type from st_mode but keeps the set-id and sticky bits, so a stray
    // one of those would fail the comparison too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    session->ChangeMode("", "neu mit Ü", "750");
    ASSERT_EQ(stat(home("neu mit Ü").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // 8 is not an octal digit. The next value has valid digits, but five of them.
    EXPECT_THROW(session->ChangeMode("", "neu mit Ü", "8"), EIdException);
    EXPECT_THROW(session->ChangeMode("", "neu mit Ü", "12345"), EIdException);

    // RemoveDir does not empty a folder first. The file inside has to be deleted before the second
    // attempt below can succeed.
    try {
        session->RemoveDir("neu mit Ü");
        FAIL() << "removed a folder that is not empty";
    } catch (const EIdSFTPError& e) {
        EXPECT_TRUE(Contains(e.Message, "Das Entfernen des Ordners")) << e.Message;
    }
    session->Delete("neu mit Ü/b ä.txt");
    session->RemoveDir("neu mit Ü");
    EXPECT_FALSE(std::filesystem::exists(home("neu mit Ü")));

    // A folder the account may not write to.
    ASSERT_TRUE(server->writeHomeFile("fest/drin", "x"));
    // Mode 0555 allows reading and entering but not writing. Creating or deleting an entry needs
    // write permission on the folder, so "drin" cannot be deleted whatever its own mode is.
    ASSERT_EQ(chmod(home("fest").c_str(), 0555), 0);
    struct Refusal {
        const char* name;
        std::function<void()> run;
        int status;
        const char* words;
    };
    const std::string local = dir / "hoch.txt";
    WriteFile(local, "hoch");
    // The lambdas only store the calls; the loop below runs them. They capture by reference, so
    // "local" has to live until the loop is done. Status 3 is "permission denied" in SFTP.
    const std::vector<Refusal> refusals = {
        {"delete missing", [&] { session->Delete("fehlt.txt"); }, 2, "nicht gefunden"},
        {"rename missing", [&] { session->Rename("fehlt.txt", "x"); }, 2, "nicht gefunden"},
        {"delete in a locked folder", [&] { session->Delete("fest/drin"); }, 3, "Zugriff verweigert"},
        {"upload into a locked folder", [&] { session->Put(local, "fest/neu", false, -1); }, 3, "Zugriff verweigert"},
        {"folder in a locked folder", [&] { session->MakeDir("fest/neu"); }, 3, "Zugriff verweigert"},
        {"download missing", [&] { session->Get("fehlt.txt", dir / "nie.txt", true, false); }, 2, "nicht gefunden"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        try {
            r.run();
            FAIL() << "not refused";
        } catch (const EIdSFTPError& e) {
            EXPECT_EQ(e.Status, r.status);
            EXPECT_TRUE(Contains(e.Message, r.words)) << e.Message;
            // Besides the German reason, the message has to carry the part that begins with
            // "(Server: ".
            EXPECT_TRUE(Contains(e.Message, "(Server: ")) << e.Message;
        }
        EXPECT_TRUE(session->Connected());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "nie.txt")) << "a refused download creates no file";
    EXPECT_TRUE(std::filesystem::exists(home("fest/drin")));
}

// Checks that a very large folder arrives complete, without gaps or doubled entries.
TEST_F(SftpFiles, AFolderOfAHundredThousandFilesIsListed)
{
    const std::string big = home("gross");
    ASSERT_TRUE(server->makeHomeDir("gross"));
    constexpr int kFiles = 100000;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = big + "/datei " + std::to_string(i) + ".txt";
        // The files are created directly on the disk, without going through the session under
        // test.
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    session->ChangeDir("gross");
    session->List();
    TIdFTPListItems& items = session->Listing();
    ASSERT_EQ(items.Count(), kFiles);
    // The order of the listing does not matter here. The count is right and no number occurs
    // twice, so each of the files from 0 to 99999 must be present.
    std::vector<bool> seen(kFiles);
    for (int i = 0; i < items.Count(); ++i) {
        const std::string& name = items[i].FileName();
        ASSERT_EQ(name.rfind("datei ", 0), 0u) << name;
        // "datei " is six bytes long and stoi stops at the dot, so "datei 42.txt" gives 42.
        const int n = std::stoi(name.substr(6));
        ASSERT_FALSE(seen[size_t(n)]) << name;
        seen[size_t(n)] = true;
        ASSERT_EQ(items[i].ItemType, ditFile);
    }
    session->ClearListing();
    EXPECT_EQ(session->Listing().Count(), 0);
}
