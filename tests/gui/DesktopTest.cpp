// Handing work to the desktop, the shipped files and where the program finds them.
#include "GuiTestEnv.h"

#include "QuenfallMain.h"
#include "Tz_desktop.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <stdexcept>

namespace {

using Desktop = DesktopSpyTest;

} // namespace

// Double quotes group text and are dropped, and runs of spaces outside them count as one
// separator. "  prog   a  b " therefore gives three arguments with no empty ones between, and an
// empty line gives an empty list.
TEST(CommandLine, QuotedTextStaysOneArgument)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"gedit \"/home/u/Meine Dateien/a b.txt\"", {"gedit", "/home/u/Meine Dateien/a b.txt"}},
        {"  prog   a  b ", {"prog", "a", "b"}},
        {"\"/opt/my app/run\" --x", {"/opt/my app/run", "--x"}},
        {"", {}},
    };
    for (const auto& [line, want] : cases)
        EXPECT_EQ(Tz_SplitCommandLine(line), want) << line;
}

// StartOk is the answer the replaced process starter gives, so a refused start can be tried
// without a missing program. ExecACommand reports it by throwing, not by a return value.
TEST_F(Desktop, ExecACommandStartsTheProgramDirectly)
{
    ExecACommand("gedit \"/tmp/a b.txt\"");
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].program, QStringLiteral("gedit"));
    EXPECT_EQ(Runs[0].args, QStringList{"/tmp/a b.txt"});
    StartOk = false;
    EXPECT_THROW(ExecACommand("nosuchprogram x"), std::runtime_error);
    EXPECT_THROW(ExecACommand("   "), std::runtime_error);
}

// A plain TEST without the Desktop fixture, so a real process is started. It needs the program
// "true" on the PATH.
TEST(ExecACommandReal, StartsARealProgramAndReportsAMissingOne)
{
    EXPECT_NO_THROW(ExecACommand("true \"one argument\""));
    EXPECT_THROW(ExecACommand("/nonexistent/quenfall-test-program"), std::runtime_error);
}

TEST_F(Desktop, HelpMenuOpensInhaltInTheBrowser)
{
    Tf_QuenfallMain w;
    w.Inhalt2->trigger();
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].program, QStringLiteral("xdg-open"));
    ASSERT_EQ(Runs[0].args.size(), 1);
    const QUrl url(Runs[0].args[0]);
    // The page goes to xdg-open as a file URL. toLocalFile turns it back into a plain path,
    // undoing any percent-encoding, before it is compared with ResPath.
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile().toStdString(), ResPath + "html/Inhalt.htm");
    // The page ships with the program.
    EXPECT_TRUE(QFile::exists(url.toLocalFile())) << url.toLocalFile().toStdString();
}

TEST_F(Desktop, HelpThatCannotBeShownSaysSoInABox)
{
    Tf_QuenfallMain w;
    // The desktop refuses to start the opener.
    StartOk = false;
    w.Inhalt2->trigger();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(Boxes[0].text.startsWith(QStringLiteral("Die Hilfe \"Inhalt.htm\" kann nicht angezeigt werden.")))
        << Boxes[0].text.toStdString();
    // A missing page is named without starting anything.
    Boxes.clear();
    // Both records are emptied so that the checks below count only what the second call does.
    Runs.clear();
    // Tz_ShowHelp hands the reason to its callback and shows nothing itself here; the lambda puts
    // it into a box so that it lands in Boxes.
    Tz_ShowHelp("Fehlt.htm", [&](const std::string& why) { Tz_ShowMessage(QString::fromStdString(why)); });
    EXPECT_TRUE(Runs.empty());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("Die Hilfeseite fehlt")));
}

TEST_F(Desktop, HelpWatchesTheRealOpenerForItsAnswer)
{
    // A desktop without a browser: xdg-open starts and answers with a failure code.
    Tz_SetProcessStarter({});
    const std::string bin = TempRoot() + "bin";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bin)));
    // Writes a script that only does "exit 3". It must be closed before it is run: the text has to
    // be on disk, and Linux refuses to execute a file still open for writing.
    for (auto [name, code] : {std::pair{"xdg-open", 3}}) {
        QFile f(QString::fromStdString(bin + "/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\nexit ") + QByteArray::number(code) + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Copied into a string because setenv may invalidate the pointer getenv returned. PATH is then
    // replaced, not extended, so that only the script can be found as xdg-open; its interpreter
    // has an absolute path and still works.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin.c_str(), 1);
    Tf_QuenfallMain w;
    w.Inhalt2->trigger();
    ::setenv("PATH", oldPath.c_str(), 1);
    // The exit code arrives after trigger() has returned, so the event loop must run until the box
    // appears. Ten seconds is the upper limit, not a fixed delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("kein Programm eingerichtet")));
}

// Tz_QuoteArgument and Tz_SplitCommandLine must stay inverse to each other: whatever one escapes,
// the other has to undo. A change to either needs the other checked.
TEST(CommandLine, QuotedArgumentsSurviveEveryCharacter)
{
    // The hardest cases are the characters the splitter itself acts on, the space and the double
    // quote, above all a quote at the very end, right before the closing one.
    for (const std::string arg :
         {"/tmp/a b;$(x).txt", "/tmp/\"quoted\" name", "/tmp/end\"", "/tmp/'x' `y` &z|w", "/tmp/tab\there", "/tmp/"})
        EXPECT_EQ(Tz_SplitCommandLine("gedit " + Tz_QuoteArgument(arg)),
                  (QStringList{"gedit", QString::fromStdString(arg)}))
            << arg;
}

TEST_F(Desktop, OpenUrlRefusesEmptyAndInvalidAddresses)
{
    EXPECT_FALSE(OpenURL(""));
    EXPECT_FALSE(OpenURL("http://exa mple.org/%zz"));
    EXPECT_TRUE(Opened.empty());
    // A good address does reach Opened, which shows that the empty list above means refusal and
    // not a record that never fills.
    EXPECT_TRUE(OpenURL("file:///tmp/x.htm"));
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].toString(), QStringLiteral("file:///tmp/x.htm"));
}

// The order of the search: share/quenfall next to the program's bin folder, then the first
// existing fallback folder, then the program's own folder. The result ends in a slash, as callers
// append names such as "html/Inhalt.htm" directly.
TEST_F(Desktop, ShippedFilesAreFoundBesideTheProgram)
{
    const std::string prefix = TempRoot() + "prefix/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(prefix + "bin")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(prefix + "share/quenfall")));
    Tz_InitResPaths({}, prefix + "bin/quenfall");
    EXPECT_EQ(AppPath, prefix + "share/quenfall/");
    EXPECT_EQ(ResPath, AppPath);
    // A build tree without that folder uses the fallback, else the program's folder.
    const std::string other = TempRoot() + "other/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other + "res")));
    // The first fallback does not exist and is passed over, so the second one, "res", is taken.
    Tz_InitResPaths({other + "missing", other + "res"}, other + "quenfall");
    EXPECT_EQ(AppPath, other + "res/");
    Tz_InitResPaths({}, other + "quenfall");
    EXPECT_EQ(AppPath, other);
}

TEST(ShippedFiles, ChimesAreShortWaveFiles)
{
    for (const char* name : {"SoundIn.wav", "SoundOut.wav"}) {
        QFile f(QStringLiteral(QF_BINARY_DIR "/share/quenfall/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QByteArray b = f.readAll();
        // Has to stop the test for a short file, because the size field at offset 40 is read
        // straight from the buffer below.
        ASSERT_GT(b.size(), 44) << name;
        EXPECT_EQ(b.left(4), QByteArray("RIFF"));
        EXPECT_EQ(b.mid(8, 8), QByteArray("WAVEfmt "));
        const auto dataSize = qFromLittleEndian<quint32>(b.constData() + 40);
        // The samples must fill the file exactly after the 44 header bytes, so no further chunk
        // may follow them.
        EXPECT_EQ(qsizetype(dataSize) + 44, b.size());
        // Between a tenth of a second and two seconds of 16-bit mono at 22050 Hz.
        EXPECT_GT(dataSize, 22050u * 2 / 10);
        // One second takes 44100 bytes, so the data must be longer than 4410 and shorter than
        // 88200 bytes.
        EXPECT_LT(dataSize, 22050u * 2 * 2);
    }
}
