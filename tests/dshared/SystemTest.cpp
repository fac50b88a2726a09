/*
 * Checks the path set-up, the file name and date helpers, and the helpers for file size and atomic
 * writing, using real files in a temporary folder. The path and file tests run on the TzTempEnv
 * fixture, which redirects the environment and fills the global path strings before each test
 * body. The name and date tests need no fixture. A test that changes the environment itself has to
 * run Tz_ToolsInit again, because the path strings do not follow the variables by themselves.
 */
#include "TzTestEnv.h"

#include "Tz_ini.h"
#include "Tz_text.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

using TzPaths = TzTempEnv;

TEST_F(TzPaths, ConfigFolderFollowsXdgConfigHome)
{
    EXPECT_EQ(SysProgDataPath, Root + "config/Quenfall/");
    EXPECT_EQ(SysUserDataPath, Root + "home/");
    EXPECT_EQ(MyProgDataPath, SysProgDataPath);
    EXPECT_EQ(MyUserDataPath, SysUserDataPath);
    EXPECT_EQ(DiskMode, "Fixed");
    EXPECT_TRUE(QDir(QString::fromStdString(MyProgDataPath)).exists());
    EXPECT_EQ(Mode(MyProgDataPath), 0700u);
}

TEST_F(TzPaths, WithoutXdgConfigHomeTheDotConfigFolderIsUsed)
{
    // The empty entry stands for an unset variable. A relative path is treated the same way, so
    // both rounds end in home/.config.
    for (const char* xdg : {"", "relative/config"}) {
        if (*xdg)
            ::setenv("XDG_CONFIG_HOME", xdg, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        Tz_ToolsInit();
        EXPECT_EQ(SysProgDataPath, Root + "home/.config/Quenfall/") << "XDG_CONFIG_HOME='" << xdg << "'";
        EXPECT_EQ(AppIniName, SysProgDataPath + "Quenfall.cfg");
        EXPECT_TRUE(Exists(SysProgDataPath));
    }
}

TEST_F(TzPaths, SettingsFileNameHoldsTheBackslashes)
{
    // On this platform a backslash is an ordinary character, so everything behind config/Quenfall/
    // is one file name and no subfolder is involved.
    EXPECT_EQ(MyAppIniName, Root + "config/Quenfall/Morvane\\Quenfall\\Quenfall.INI");
    EXPECT_EQ(AppIniName, MyAppIniName);
    // The program's file name decides the last part, with its case kept and its extension
    // replaced: quenfall.bin gives quenfall.INI.
    Tz_InitFixedPaths("/usr/local/bin/quenfall.bin");
    EXPECT_EQ(MyAppIniName, Root + "config/Quenfall/Morvane\\Quenfall\\quenfall.INI");

    ASSERT_TRUE(SaveIniStr("Optionen", "Serverdir", "/pub"));
    EXPECT_TRUE(Exists(MyAppIniName));
    EXPECT_FALSE(Exists(MyProgDataPath + "Morvane"));
    EXPECT_EQ(QDir(QString::fromStdString(MyProgDataPath)).entryList(QDir::Files).size(), 1);
}

TEST(TzChangeFileExt, ReplacesOrAddsTheExtension)
{
    EXPECT_EQ(Tz_ChangeFileExt("Quenfall", ".INI"), "Quenfall.INI");
    EXPECT_EQ(Tz_ChangeFileExt("Quenfall.exe", ".INI"), "Quenfall.INI");
    // The dot belongs to the folder /a.b, so it must not be taken for the start of an extension.
    EXPECT_EQ(Tz_ChangeFileExt("/a.b/Quenfall", ".INI"), "/a.b/Quenfall.INI");
    EXPECT_EQ(Tz_ExtractFilePath("/a/b\\c.INI"), "/a/");
    EXPECT_EQ(Tz_ExtractFilePath("name"), "");
}

TEST(TzDate, FixedDayMonthYearFormat)
{
    EXPECT_EQ(Tz_DateToStr(QDate(2024, 2, 22)), "22.02.2024");
    EXPECT_EQ(Tz_DateTimeToStr(QDateTime(QDate(2024, 2, 2), QTime(3, 5, 9))), "02.02.2024 03:05:09");
}

using TzFiles = TzTempEnv;

TEST_F(TzFiles, GetFileSizeOfFilesFoldersAndMissingEntries)
{
    const std::string file = Root + ".hidden";
    ASSERT_TRUE(Tz_WriteFileAtomic(file, "12345"));
    EXPECT_EQ(Tz_GetFileSize(file), 5);
    EXPECT_EQ(Tz_GetFileSize(Root + "missing"), -1);
    EXPECT_EQ(Tz_GetFileSize(""), -1);
    EXPECT_GE(Tz_GetFileSize(Root + "config"), 0); // a folder entry is found too

    // Sizes past 4 GiB need 64 bits; a sparse file costs no disk space.
    const std::string big = Root + "big.bin";
    int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 5LL * 1024 * 1024 * 1024 + 7), 0);
    ::close(fd);
    // Cut to 32 bits this size would come back as 1073741831, which is 1 GiB + 7.
    EXPECT_EQ(Tz_GetFileSize(big), 5LL * 1024 * 1024 * 1024 + 7);
}

TEST_F(TzFiles, AtomicWriteIsPrivateAndLeavesNoTemporaryFile)
{
    const std::string path = Root + "data/file.dat";
    // The explicit length 4 keeps the zero byte; built from the bare literal the string would end
    // after "a".
    ASSERT_TRUE(Tz_WriteFileAtomic(path, std::string("a\0b\xff", 4)));
    EXPECT_EQ(ReadAll(path), std::string("a\0b\xff", 4));
    EXPECT_EQ(Mode(path), 0600u);

    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(Tz_WriteFileAtomic(path, "new"));
    EXPECT_EQ(ReadAll(path), "new");
    // The file was 0644 just before, so a rewrite does not take over the mode of the file it
    // replaces.
    EXPECT_EQ(Mode(path), 0600u);
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would be
    // counted.
    EXPECT_EQ(QDir(QString::fromStdString(Root + "data")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(TzFiles, AtomicWriteFailsCleanly)
{
    // A regular file where the folder should be: nothing can be created there.
    ASSERT_TRUE(Tz_WriteFileAtomic(Root + "blocker", "x"));
    std::string error;
    EXPECT_FALSE(Tz_WriteFileAtomic(Root + "blocker/file.dat", "data", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(Root + "blocker"), "x");
}

} // namespace
