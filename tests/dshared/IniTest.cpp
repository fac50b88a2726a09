/*
 * Checks the settings file at two levels: TzIniFile, which keeps changes in memory until
 * UpdateFile writes them, and the free accessors such as GetIniStr and SaveIniStr, which read or
 * write the file within one call. Layout is part of what is promised, so several tests compare the
 * complete file text, with its comment lines, key order, spelling and blank lines. The failure
 * tests also look at Modified(), because changes that could not be written must stay ready for
 * another UpdateFile.
 */
#include "TzTestEnv.h"

#include "Tz_ini.h"

#include <QDir>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace {

using TzIni = TzTempEnv;

// Holds what a careless parser would spoil: a comment line, a header in lower case, a value with
// outer spaces, and one containing =, ; and # as well as quotes.
const char* const Sample = "; written by hand\n"
                           "[optionen]\n"
                           "UsePassivMode=1\n"
                           "Spaced= keep  \n"
                           "Odd=a=b;c#d \"q\"\n"
                           "[Other]\n"
                           "x=1\n"
                           "\n"
                           "[WinPos]\n"
                           "FTPMain=1^2^3^4^1^\n";

TEST_F(TzIni, ReadsWithoutRegardToCaseAndKeepsValuesVerbatim)
{
    ASSERT_TRUE(Tz_WriteFileAtomic(AppIniName, Sample));
    TzIniFile ini(AppIniName);
    EXPECT_EQ(ini.ReadString("Optionen", "usepassivmode", "?"), "1");
    EXPECT_EQ(ini.ReadString("OPTIONEN", "Spaced", "?"), " keep  ");
    EXPECT_EQ(ini.ReadString("Optionen", "Odd", "?"), "a=b;c#d \"q\"");
    EXPECT_EQ(ini.ReadString("Options", "Odd", "?"), "?"); // another section
    EXPECT_EQ(ini.ReadString("Other", "missing", "dflt"), "dflt");
    // Names come back in file order and in the file's spelling, whatever the case of the section
    // asked for.
    EXPECT_EQ(ini.ReadSection("optionen"), (std::vector<std::string>{"UsePassivMode", "Spaced", "Odd"}));
    EXPECT_EQ(ini.Text(), Sample);
}

TEST_F(TzIni, WritingChangesOnlyWhatIsWritten)
{
    ASSERT_TRUE(Tz_WriteFileAtomic(AppIniName, Sample));
    {
        TzIniFile ini(AppIniName);
        EXPECT_TRUE(ini.WriteString("OPTIONEN", "usepassivmode", "0"));
        // A new key goes below the last key of its section, above the blank line before [WinPos];
        // the outer spaces belong to the value.
        EXPECT_TRUE(ini.WriteString("Other", "y", "  two  "));
        // A section that does not exist yet is appended at the end, with a blank line before it.
        EXPECT_TRUE(ini.WriteString("Internet", "CheckOnlineStatus", "1"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(ReadAll(AppIniName), "; written by hand\n"
                                   "[optionen]\n"
                                   "UsePassivMode=0\n" // the key keeps its spelling
                                   "Spaced= keep  \n"
                                   "Odd=a=b;c#d \"q\"\n"
                                   "[Other]\n"
                                   "x=1\n"
                                   "y=  two  \n"
                                   "\n"
                                   "[WinPos]\n"
                                   "FTPMain=1^2^3^4^1^\n"
                                   "\n"
                                   "[Internet]\n"
                                   "CheckOnlineStatus=1\n");
}

// A line break in a value would start lines of its own, here a whole [Evil] section. An = in a key
// would move the point where the value begins, and a ] would end the header early. Empty names are
// refused as well.
TEST_F(TzIni, ValuesThatWouldBreakTheLayoutAreRefused)
{
    TzIniFile ini(AppIniName);
    EXPECT_FALSE(ini.WriteString("Optionen", "Serverdir", "/a\n[Evil]\nx=1"));
    EXPECT_FALSE(ini.WriteString("Optionen", "Key=1", "v"));
    EXPECT_FALSE(ini.WriteString("Opt]ionen", "Key", "v"));
    EXPECT_FALSE(ini.WriteString("", "Key", "v"));
    EXPECT_FALSE(ini.WriteString("Optionen", "", "v"));
    // A refused write leaves nothing pending, so a later UpdateFile has no part of it to save.
    EXPECT_FALSE(ini.Modified());
    EXPECT_FALSE(SaveIniStr("Optionen", "Serverdir", "two\r\nlines"));
    EXPECT_FALSE(Exists(AppIniName));
}

TEST_F(TzIni, CrLfFilesAndKeysOutsideSections)
{
    ASSERT_TRUE(Tz_WriteFileAtomic(AppIniName, "top=t\r\n[]\r\nkey=empty section\r\n[Optionen]\r\nkey=v\r\n"));
    EXPECT_EQ(GetIniStr("Optionen", "key", "d"), "v");
    // No section name, no lookup: even a key under an empty header is not found.
    EXPECT_EQ(GetIniStr("", "key", "d"), "");
    EXPECT_EQ(GetIniStr("Optionen", "", "d"), "");
    // TzIniFile falls back to the default where GetIniStr returned an empty text. A key above the
    // first header cannot be reached through an empty section name.
    EXPECT_EQ(TzIniFile(AppIniName).ReadString("", "top", "d"), "d");
    // The integer and boolean accessors return the default for an empty section name, unlike
    // GetIniStr.
    EXPECT_EQ(GetIniInt("", "key", 7), 7);
    EXPECT_TRUE(GetIniBool("", "key", true));
}

TEST_F(TzIni, MissingFileGivesDefaultsAndReadsCreateNothing)
{
    EXPECT_EQ(GetIniStr("Optionen", "Serverdir", "/"), "/");
    EXPECT_TRUE(GetIniBool("Optionen", "UsePassivMode", true));
    EXPECT_FALSE(GetIniBool("Optionen", "TraceInfo", false));
    EXPECT_EQ(GetIniInt("Optionen", "ProxyType", 0), 0);
    // A file that does not exist reads like one without the key.
    EXPECT_EQ(GetFileIniStr("other.ini", "A", "b", "c"), "c");
    EXPECT_FALSE(Exists(AppIniName));
}

TEST_F(TzIni, BooleansAndIntegersFromText)
{
    struct BoolCase {
        const char* text;
        bool def;
        bool value;
    };
    // The first character decides: 1 gives true and other text false, so "true", "yes" and " 1"
    // read as false. An empty value gives the default. In the non-empty cases the default is the
    // opposite of the result, so a wrong fallback would show.
    const BoolCase bools[] = {
        {"1", false, true},  {"1abc", false, true}, {"0", true, false}, {"true", true, false},
        {" 1", true, false}, {"", true, true},      {"", false, false}, {"yes", true, false},
    };
    for (const auto& c : bools) {
        ASSERT_TRUE(SaveIniStr("Optionen", "Flag", c.text));
        EXPECT_EQ(GetIniBool("Optionen", "Flag", c.def), c.value) << "'" << c.text << "' default " << c.def;
    }
    struct IntCase {
        const char* text;
        int32_t value;
    };
    // The whole text must be a number within int32_t, or the default (-1 here) comes back:
    // 2147483647 is taken, 2147483648 is not, and "12abc" is not cut down to 12.
    const IntCase ints[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"abc", -1},
        {"", -1},
        {"12abc", -1},
        {"1.5", -1},
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"-2147483648", INT32_MIN},
        {"99999999999", -1},
    };
    for (const auto& c : ints) {
        ASSERT_TRUE(SaveIniStr("Optionen", "Number", c.text));
        EXPECT_EQ(GetIniInt("Optionen", "Number", -1), c.value) << "'" << c.text << "'";
    }
}

TEST_F(TzIni, AccessorsWriteThroughAtOnce)
{
    ASSERT_TRUE(SaveIniBool("Optionen", "SoundIn", false));
    ASSERT_TRUE(SaveIniInt("Optionen", "PanelBreite", -235));
    ASSERT_TRUE(SaveNIStr("Options", "LastOption", "Proxy"));
    ASSERT_TRUE(SaveIniStr("Optionen", "HomeSuchfilter", "Größe"));
    // HomeSuchfilter was saved when [Options] already existed, yet it joins the keys of its own
    // section further up.
    EXPECT_EQ(ReadAll(AppIniName), "[Optionen]\nSoundIn=0\nPanelBreite=-235\nHomeSuchfilter=Größe\n\n"
                                   "[Options]\nLastOption=Proxy\n");
    EXPECT_EQ(Mode(AppIniName), 0600u);
    EXPECT_FALSE(GetIniBool("optionen", "soundin", true));
    EXPECT_EQ(GetIniInt("Optionen", "PanelBreite", 0), -235);
    EXPECT_EQ(GetIniStr("Options", "LastOption", ""), "Proxy");
    ASSERT_TRUE(SaveIniBool("Optionen", "SoundIn", true));
    EXPECT_TRUE(GetIniBool("Optionen", "SoundIn", false));
    // Only the settings file itself: the temporary file was renamed over it.
    EXPECT_EQ(QDir(QString::fromStdString(MyProgDataPath)).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(TzIni, OtherFilesInTheSettingsFolder)
{
    ASSERT_TRUE(SaveFileIniStr("extra.ini", "Start", "Loadfile", "1#0#x#"));
    EXPECT_EQ(ReadAll(MyProgDataPath + "extra.ini"), "[Start]\nLoadfile=1#0#x#\n");
    EXPECT_EQ(GetFileIniStr("extra.ini", "start", "LOADFILE", ""), "1#0#x#");
    // As with GetIniStr, an empty file or section name reads as an empty text, not as the default;
    // the writes below are refused instead.
    EXPECT_EQ(GetFileIniStr("", "Start", "Loadfile", "d"), "");
    EXPECT_EQ(GetFileIniStr("extra.ini", "", "Loadfile", "d"), "");
    EXPECT_FALSE(SaveFileIniStr("", "Start", "Loadfile", "v"));
    EXPECT_FALSE(SaveFileIniStr("extra.ini", "Start", "", "v"));
    EXPECT_FALSE(Exists(AppIniName));
}

TEST_F(TzIni, RawBytesSurviveAWriteAndRead)
{
    // The literal is split so that the a is not read as a hex digit of \x1f. Six bytes: a control
    // byte, two that are not valid UTF-8, and a trailing space that must not be trimmed.
    const std::string raw = std::string("\x1f"
                                        "a\xff\xfe\x7f ",
                                        6);
    ASSERT_TRUE(SaveIniStr("Optionen", "ProxyPassword", raw));
    EXPECT_EQ(GetIniStr("Optionen", "ProxyPassword", ""), raw);
}

TEST_F(TzIni, FailedWriteReportsAndKeepsChangesPending)
{
    // The next line makes blocker a regular file, so nothing can be created below it as if it were
    // a folder.
    AppIniName = Root + "blocker/settings.INI";
    ASSERT_TRUE(Tz_WriteFileAtomic(Root + "blocker", "x"));
    EXPECT_FALSE(SaveIniStr("Optionen", "Serverdir", "/pub"));
    // A path that cannot be read still gives a usable object; the trouble is reported by
    // UpdateFile.
    TzIniFile ini(AppIniName);
    ASSERT_TRUE(ini.WriteString("Optionen", "Serverdir", "/pub"));
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(ini.ErrorString().empty());
    EXPECT_TRUE(ini.Modified());
}

// Lowers one resource limit of the process for a scope; a file grown past its size
// limit then fails to write instead of ending the process.
class ScopedLimit {
public:
    // Lowers the soft limit and leaves the hard one, so that an unprivileged process may raise it
    // again at the end.
    ScopedLimit(int resource, rlim_t soft) : m_resource(resource)
    {
        ::getrlimit(resource, &m_saved);
        // Comes before the limit is lowered: the default action of SIGXFSZ ends the process, while
        // with the signal ignored the write fails with an error.
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        m_set = ::setrlimit(resource, &lowered) == 0;
    }
    // The limit goes back first and the signal handler second, so the default action is never in
    // force under the lowered limit.
    ~ScopedLimit()
    {
        ::setrlimit(m_resource, &m_saved);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    // False when setrlimit failed; the test must then stop, since its write would succeed and
    // prove nothing.
    bool Set() const { return m_set; }

private:
    int m_resource;
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

// The lowest file descriptor number not in use: with the limit there, no file opens.
rlim_t NextDescriptor()
{
    // dup returns the lowest free number, and closing it makes it free again. RLIMIT_NOFILE is one
    // above the highest number allowed: with 0 to 4 in use and a limit of 5, a new file would need
    // 5 and is refused, while the open ones go on working.
    const int fd = ::dup(0);
    ::close(fd);
    return rlim_t(fd);
}

// The file is replaced as a whole: when the new text cannot be written, the old file
// stays byte for byte and nothing is left beside it; the changes stay pending, and
// once they can be written the text is laid out as it always was.
TEST_F(TzIni, AFailedWriteLeavesTheOldFileAsItWas)
{
    // CRLF endings and two bytes that are not valid UTF-8. The failed write must keep both; the
    // later good one turns the endings into LF and still keeps the two bytes.
    const std::string old = "; von Hand\r\n[Optionen]\r\nServerdir=/alt\r\nfremd=\xE4\xF6 bleibt\r\n\r\n"
                            "[WinPos]\r\nFTPMain=1^2^3^4^1^\r\n";
    const std::string written = "; von Hand\n[Optionen]\nServerdir=/neu\nfremd=\xE4\xF6 bleibt\npnHosts=156\n\n"
                                "[WinPos]\nFTPMain=1^2^3^4^1^\n";
    // NextDescriptor() runs while this table is built, so its number fits only if the same
    // descriptors are in use when the case runs. The size limit of 8 bytes is less than the new
    // text needs.
    const struct {
        const char* why;
        int resource;
        rlim_t limit;
    } causes[] = {
        {"no temporary file can be made", RLIMIT_NOFILE, NextDescriptor()},
        {"the new text does not fit", RLIMIT_FSIZE, 8},
    };
    for (const auto& c : causes) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(Tz_WriteFileAtomic(AppIniName, old));
        TzIniFile ini(AppIniName);
        ASSERT_TRUE(ini.WriteString("Optionen", "Serverdir", "/neu"));
        ASSERT_TRUE(ini.WriteInteger("Optionen", "pnHosts", 156));
        // Declared outside the block so that the limits are back to normal before the checks,
        // which have to open files themselves.
        bool ok = true;
        {
            ScopedLimit limit(c.resource, c.limit);
            ASSERT_TRUE(limit.Set());
            ok = ini.UpdateFile();
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(ini.ErrorString().empty());
        EXPECT_TRUE(ini.Modified());
        EXPECT_EQ(ReadAll(AppIniName), old);
        EXPECT_EQ(QDir(QString::fromStdString(MyProgDataPath)).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // The same object tries again without another WriteString, so the new text can come only
        // from the changes kept pending.
        ASSERT_TRUE(ini.UpdateFile()) << ini.ErrorString();
        EXPECT_EQ(ReadAll(AppIniName), written);
        EXPECT_EQ(Mode(AppIniName), 0600u);
    }
}

} // namespace
