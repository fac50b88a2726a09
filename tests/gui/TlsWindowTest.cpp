// FTP over TLS in the window: the server field's schemes and the option for hosts typed
// without one (round trip through the settings file), a refused AUTH TLS with TLS
// required (nothing sent in plain) and with TLS if available (the fall-back is said),
// and vsftpd requiring TLS with a certificate the system does not know: the question,
// "Immer vertrauen" stored with mode 0600, browse, download and upload byte-exact, and a
// changed certificate for a trusted server that warns and cancels by default.
#include "MainWindowTestEnv.h"

#include "CertificateQuestion.h"
#include "LocalPane.h"
#include "QfCertificateTrust.h"
#include "QfOptionValues.h"
#include "QfSessionRunner.h"
#include "QuenfallOptions.h"
#include "RealFtpServerGTest.h"
#include "RealFtpServerTls.h"
#include "RemotePane.h"
#include "ScriptedDialogue.h"
#include "TzListBox.h"
#include "TzStatusBar.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

namespace {

using Names = std::vector<std::string>;

// An unreadable file comes back as the text "<missing>" instead of an empty string, so a
// comparison with expected bytes fails and its message shows why.
std::string ReadFile(const std::string& path)
{
    std::string bytes;
    if (!Tz_ReadFileBytes(path, bytes))
        return "<missing>";
    return bytes;
}

// The same seed gives the same bytes in each run, since the sequence of mt19937 is fixed by the
// C++ standard. Keeping the low 8 bits of each number lets zero bytes, CR and LF turn up in the
// data, so a transfer that converted line ends or stopped at a zero byte would show as a
// difference.
std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = char(gen() & 0xFF);
    return s;
}

// Drives the window as a user would: Server() fills the fields, btConnectClick() uses them, and
// the outcome is read from the lists, the log, the lock and Boxes. The option for hosts without a
// scheme is held in TlsWithoutScheme, outside the window, so it survives when a test replaces W.
class TlsWindow : public MainWindowTest {
protected:
    void TearDown() override
    {
        // A test may leave the option at Auto or Required, and the variable outlives the window.
        // Without the reset a later test that types a host without a scheme would start from that
        // mode.
        TlsWithoutScheme = TIdTlsMode::Plain;
        MainWindowTest::TearDown();
    }
    std::string BoxTexts() const
    {
        std::string all;
        for (const auto& b : Boxes)
            all += b.text.toStdString() + "\n";
        return all;
    }
    // Every modal dialog must be the certificate question: counts it and lets answer
    // look at it and press a button (anything else is refused and fails the test).
    void AnswerCertificates(int& questions, std::function<void(Tf_CertificateQuestion&)> answer)
    {
        // The counter is held by reference, so it must outlive the handler, while the answer is
        // moved into it. The answer presses a button and returns nothing itself; q->result() then
        // reads what the press left in the dialog.
        ModalAnswer = [&questions, answer = std::move(answer)](QDialog& d) {
            ++questions;
            auto* q = qobject_cast<Tf_CertificateQuestion*>(&d);
            EXPECT_TRUE(q) << d.objectName().toStdString();
            // EXPECT_TRUE does not leave the function, so this check keeps a null q from being
            // used. The cast to int gives both returns the same type, which a lambda with a
            // deduced return type requires.
            if (!q)
                return int(QDialog::Rejected);
            answer(*q);
            return q->result();
        };
    }
    // Finds the text anywhere within a row, so a test can ask for a fragment such as "TLS 1."
    // without fixing the version that was negotiated. LogCount compares whole rows instead.
    bool LogHas(const std::string& text) const
    {
        const auto rows = W->DebugListBox->Items();
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != r.npos; });
    }
    // Counts rows equal to the whole line. The row "Datenverbindung: Sitzung nicht
    // wiederverwendet" therefore does not count towards "Datenverbindung: Sitzung
    // wiederverwendet", and the tests can ask for both numbers separately.
    int LogCount(const std::string& line) const
    {
        const auto rows = W->DebugListBox->Items();
        return int(std::count(rows.begin(), rows.end(), line));
    }
    // Meant for the message of an assertion: GoogleTest evaluates what is streamed after an EXPECT
    // or ASSERT just when it fails, so joining the rows costs a passing test nothing.
    std::string Log() const
    {
        std::string all;
        for (const auto& r : W->DebugListBox->Items())
            all += r + "\n";
        return all;
    }
    void Server(const std::string& text, const std::string& user, const std::string& password,
                const std::string& folder = "/")
    {
        W->edFTPHost->setText(QString::fromStdString(text));
        W->edUserID->setText(QString::fromStdString(user));
        W->edPassword->setText(QString::fromStdString(password));
        W->edCurDir->setText(QString::fromStdString(folder));
    }
    // Lists the names from the top row down. GetIx turns the shown row into the index of the
    // stored item, depending on the sort direction; the name is then subfield 1 of field 2 of that
    // record. Tests compare the result as a whole, so a wrong order fails as well as a missing
    // name.
    Names RemoteFiles() const
    {
        Names names;
        const int n = W->lbFiles->Count();
        for (int r = 0; r < n; ++r)
            names.push_back(
                GetFieldStr(TzSepSubField,
                            GetFieldStr(TzSepRecord, W->lbFiles->Item(GetIx(r, W->RemotePane->Sort.Down, n)), 2), 1));
        return names;
    }
    void SelectRemote(const std::string& name)
    {
        TzListBox* lb = W->lbFiles;
        // Drops the current item before the search, so that a name which is not found does not
        // leave an item of an earlier step current for the next click.
        lb->SetItemIndex(-1);
        const int n = lb->Count();
        for (int r = 0; r < n; ++r) {
            const std::string row = lb->Item(GetIx(r, W->RemotePane->Sort.Down, n));
            if (GetFieldStr(TzSepSubField, GetFieldStr(TzSepRecord, row, 2), 1) == name) {
                // The selection takes the shown row r, whereas the text was read at the index
                // GetIx gave for it. Passing that index here would pick another file whenever the
                // two differ.
                lb->SetSelected(r, true);
                return;
            }
        }
        ADD_FAILURE() << name << " is not in the server list";
    }
    // Rereads the folder first, because a test may have written the file after the window listed
    // it, as the upload of up.bin does. Rows are mapped by EntryOf, and the name is the whole of
    // field 2, without the subfields a server row has.
    void SelectLocal(const std::string& name)
    {
        W->LocalRefresh();
        TzListBox* lb = W->lbHomeFiles;
        lb->SetItemIndex(-1);
        for (int r = 0; r < lb->Count(); ++r) {
            if (GetFieldStr(TzSepRecord, lb->Item(W->LocalPane->EntryOf(r)), 2) == name) {
                lb->SetSelected(r, true);
                return;
            }
        }
        ADD_FAILURE() << name << " is not in the local list";
    }
};

// A refused AUTH TLS, as a server without TLS answers it.
ScriptedFtpServer& RefusingGreeting(ScriptedFtpServer& srv)
{
    // The steps are in the order the client must send them, and the script is not started here, so
    // a caller can append what should follow the refusal. With nothing appended, the dialogue ends
    // at the 500 reply.
    return srv.send("220 Scripted server ready")
        .on("HOST [127.0.0.1]", "220 Host accepted")
        .on("AUTH TLS", "500 AUTH not understood");
}

} // namespace

TEST_F(TlsWindow, ServerFieldSchemesAndTheDefaultForAHostWithout)
{
    const struct {
        const char* text;
        TIdTlsMode defaultMode;
        bool ok;
        const char* host;
        uint16_t port;
        TIdTlsMode mode;
    } cases[] = {
        {"ftp.example.org", TIdTlsMode::Plain, true, "ftp.example.org", 21, TIdTlsMode::Plain},
        {"ftp.example.org:2121", TIdTlsMode::Auto, true, "ftp.example.org", 2121, TIdTlsMode::Auto},
        {"ftp.example.org", TIdTlsMode::Required, true, "ftp.example.org", 21, TIdTlsMode::Required},
        {"ftpes://ftp.example.org", TIdTlsMode::Plain, true, "ftp.example.org", 21, TIdTlsMode::Required},
        {"FTPES://ftp.example.org:2121/", TIdTlsMode::Plain, true, "ftp.example.org", 2121, TIdTlsMode::Required},
        {"ftps://ftp.example.org", TIdTlsMode::Plain, true, "ftp.example.org", 990, TIdTlsMode::Implicit},
        {"ftps://ftp.example.org:9990", TIdTlsMode::Plain, true, "ftp.example.org", 9990, TIdTlsMode::Implicit},
        {"ftp://ftp.example.org", TIdTlsMode::Required, true, "ftp.example.org", 21, TIdTlsMode::Plain},
        {"ftpes://[::1]:2121", TIdTlsMode::Plain, true, "::1", 2121, TIdTlsMode::Required},
        {"sftp://ftp.example.org", TIdTlsMode::Plain, false, "", 0, TIdTlsMode::Plain},
        {"ftpes://ftp.example.org:0", TIdTlsMode::Plain, false, "", 0, TIdTlsMode::Plain},
        {"ftpes://", TIdTlsMode::Plain, false, "", 0, TIdTlsMode::Plain},
        {"ftp.example.org:x", TIdTlsMode::Plain, false, "", 0, TIdTlsMode::Plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host, error;
        uint16_t port = 0;
        TIdTlsMode mode = TIdTlsMode::Plain;
        // Compares the return value with the expected one, so rows that must be refused go through
        // the same call. A mismatch ends the test, and the trace above names the row.
        ASSERT_EQ(Qf_ParseServerAddress(c.text, c.defaultMode, host, port, mode, &error), c.ok) << error;
        if (!c.ok) {
            // A refused address must come with a message that mentions the server. Its host, port
            // and mode are not compared, so the values in those rows of the table are mere
            // fillers.
            EXPECT_NE(error.find("Server"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(mode, c.mode);
    }

    // A scheme the field does not know is refused before anything is sent, naming the
    // ones it knows.
    Server("http://127.0.0.1:1", "bob", "secret");
    W->btConnectClick();
    // An ASSERT, because the next lines read Boxes[0], which must not happen on an empty vector.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].text.indexOf(QStringLiteral("ftpes://")), -1) << BoxTexts();
    EXPECT_NE(Boxes[0].text.indexOf(QStringLiteral("sftp://")), -1) << BoxTexts();
}

// Follows the option from the dialog to the file and the running program, then through a new
// window back into the dialog. UsePassivMode is written beforehand as a key the dialog must leave
// at its value when OK saves.
TEST_F(TlsWindow, TheOptionRoundTripsThroughTheSettingsFile)
{
    WriteIni("Optionen", "UsePassivMode", "1");
    {
        Tf_QuenfallOptions dlg;
        ASSERT_TRUE(dlg.cbTlsWithoutScheme);
        EXPECT_EQ(dlg.cbTlsWithoutScheme->currentText(), QStringLiteral("Nur unverschlüsselt"));
        QStringList items;
        for (int i = 0; i < dlg.cbTlsWithoutScheme->count(); ++i)
            items << dlg.cbTlsWithoutScheme->itemText(i);
        // The order matters as well as the wording: the index of the entry is what the file
        // stores, so 0, 1 and 2 stand for Plain, Auto and Required. Moving an entry would change
        // the meaning of settings already saved.
        EXPECT_EQ(items, (QStringList{QStringLiteral("Nur unverschlüsselt"), QStringLiteral("TLS wenn verfügbar"),
                                      QStringLiteral("TLS erforderlich")}));
        dlg.cbTlsWithoutScheme->setCurrentIndex(2);
        dlg.bnOKClick();
    }
    EXPECT_EQ(Ini("Optionen", "TlsOhneSchema"), "2");
    EXPECT_EQ(Ini("Optionen", "UsePassivMode"), "1"); // the other keys as before
    // OK takes effect at once for the running program, without a new window.
    EXPECT_EQ(TlsWithoutScheme, TIdTlsMode::Required);

    // A new window reads it; the dialog shows it; "TLS wenn verfügbar" is stored as 1.
    TlsWithoutScheme = TIdTlsMode::Plain;
    // The new window is built, and reads the file, before the assignment destroys the old one. The
    // variable was put back to Plain just above, so Required can only have come from the file.
    W = std::make_unique<Tf_QuenfallMain>();
    EXPECT_EQ(TlsWithoutScheme, TIdTlsMode::Required);
    {
        Tf_QuenfallOptions dlg;
        EXPECT_EQ(dlg.cbTlsWithoutScheme->currentText(), QStringLiteral("TLS erforderlich"));
        dlg.cbTlsWithoutScheme->setCurrentIndex(1);
        dlg.bnOKClick();
    }
    EXPECT_EQ(Ini("Optionen", "TlsOhneSchema"), "1");
    EXPECT_EQ(TlsWithoutScheme, TIdTlsMode::Auto);
    // Nonsense in the file is the safe default of a host without a scheme: plain, as always.
    WriteIni("Optionen", "TlsOhneSchema", "7");
    W = std::make_unique<Tf_QuenfallMain>();
    // The variable was Auto before this window was built, so Plain shows that the unknown value 7
    // was replaced by the default and did not simply leave the earlier mode in place.
    EXPECT_EQ(TlsWithoutScheme, TIdTlsMode::Plain);
}

TEST_F(TlsWindow, RefusedAuthTlsWithTlsRequiredSendsNoUser)
{
    // The option is read while a window is being built, so the file has to be written first and W
    // replaced afterwards. The timeout belongs to the IdFTP1 of the new window and is therefore
    // set after that.
    WriteIni("Optionen", "TlsOhneSchema", "2");
    W = std::make_unique<Tf_QuenfallMain>();
    W->IdFTP1->ReadTimeout = 8000;
    ScriptedFtpServer srv;
    RefusingGreeting(srv);
    srv.start();
    Server("127.0.0.1:" + std::to_string(srv.port()), "bob", "secret");
    W->btConnectClick();
    expectScriptOk(srv);
    // Compares the complete list of commands received, so a USER or PASS after the refusal would
    // fail here even if the window reported the error correctly.
    EXPECT_EQ(srv.received(), (Names{"HOST [127.0.0.1]", "AUTH TLS"}));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].text.indexOf(QStringLiteral("nichts wurde unverschlüsselt gesendet")), -1) << BoxTexts();
    EXPECT_FALSE(W->btInterrupt->isEnabled()); // not logged in
    EXPECT_FALSE(W->sbLock->isVisible());
}

TEST_F(TlsWindow, TlsIfAvailableGoesOnInPlainAndSaysSo)
{
    WriteIni("Optionen", "TlsOhneSchema", "1");
    W = std::make_unique<Tf_QuenfallMain>();
    W->IdFTP1->ReadTimeout = 8000;
    // A child widget counts as visible in Qt only while its window is shown, so the checks of
    // sbLock below need this.
    W->show();
    ScriptedFtpServer srv;
    RefusingGreeting(srv);
    // The first step of the usual login is left out because RefusingGreeting has already played
    // it; the remaining steps continue on the same connection, now in plain.
    const ScriptedDialogue login = plainLoginDialogue();
    srv.dialogue(ScriptedDialogue(login.begin() + 1, login.end())); // HOST went already
    ScriptListing(srv, "/", "/", "-rw-r--r-- 1 ftp ftp 3 Mar 02 2024 a.txt\r\n");
    srv.on("QUIT", "221 Bye");
    srv.start();
    Server("127.0.0.1:" + std::to_string(srv.port()), "bob", "secret");
    W->btConnectClick();
    expectScriptOk(srv);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(RemoteFiles(), (Names{"a.txt"}));
    EXPECT_TRUE(LogHas("Der Server lehnt TLS ab (AUTH TLS): weiter ohne Verschl\xC3\xBCsselung.")) << Log();
    EXPECT_TRUE(LogHas("Verbunden ohne Verschl\xC3\xBCsselung")) << Log();
    EXPECT_TRUE(LogHas("Befehl: PASS ****")) << Log();
    // The status bar keeps saying it while logged in: no lock, the word instead.
    EXPECT_TRUE(W->sbLock->isVisible());
    EXPECT_EQ(W->sbLock->text(), QStringLiteral("unverschlüsselt"));
    EXPECT_NE(W->sbLock->toolTip().indexOf(QStringLiteral("lehnt TLS ab")), -1);
}

namespace {

// Runs the window against a real vsftpd. Certs is filled by StartVsftpd, so a test may use it only
// after the start has succeeded; Local is a folder of its own for downloads and uploads.
class TlsWindowVsftpd : public TlsWindow {
protected:
    void SetUp() override
    {
        TlsWindow::SetUp();
        Local = TempRoot() + "local/";
        QDir().mkpath(QString::fromStdString(Local));
        SoundIn = SoundOut = false;
        DoAskServerUpload = false;
    }
    void TearDown() override
    {
        // The window goes first, while the sounds are still off; the flags live outside it and are
        // then switched on again for later tests.
        W.reset();
        SoundIn = SoundOut = true;
        TlsWindow::TearDown();
    }
    // vsftpd requiring TLS for logins and data, with session reuse, showing cert.
    std::unique_ptr<RealFtpServer> StartVsftpd(TlsTestCerts::Kind cert, std::string* why, bool* cannot,
                                               bool implicit = false)
    {
        // Any of three steps can end in null with the reason in why. Only the start itself is
        // given cannot, so a failure to get the certificates or the options leaves it false and
        // the test fails instead of being skipped.
        Certs = TlsTestCerts::Get(why);
        if (!Certs)
            return nullptr;
        RealFtpServer::Options o;
        TlsServerSetup setup;
        setup.cert = cert;
        setup.implicit = implicit;
        if (!TlsServerOptions(RealFtpServer::Vsftpd, *Certs, setup, o, why))
            return nullptr;
        return RealFtpServer::Start(RealFtpServer::Vsftpd, why, o, cannot);
    }
    std::string Address(const RealFtpServer& s) const { return "ftpes://127.0.0.1:" + std::to_string(s.port()); }

    const TlsTestCerts* Certs = nullptr;
    std::string Local;
};

// A macro because GTEST_SKIP and FAIL return from the function they stand in; inside a helper they
// would leave the helper and the test would go on with a null server. The variable is declared
// outside the do block so that the server lives until the test ends. A server that cannot run here
// skips the test, unless RealFtpServer::Required() turns that into a failure. The ## drops the
// comma when no further argument is given.
#define QF_START_TLS_VSFTPD(var, cert, ...)                                                                            \
    std::unique_ptr<RealFtpServer> var;                                                                                \
    do {                                                                                                               \
        std::string qfWhy_;                                                                                            \
        bool qfCannot_ = false;                                                                                        \
        var = StartVsftpd((cert), &qfWhy_, &qfCannot_, ##__VA_ARGS__);                                                 \
        if (!var) {                                                                                                    \
            if (qfCannot_ && !RealFtpServer::Required())                                                               \
                GTEST_SKIP() << qfWhy_;                                                                                \
            FAIL() << qfWhy_;                                                                                          \
        }                                                                                                              \
    } while (false)

} // namespace

TEST_F(TlsWindowVsftpd, TrustAlwaysThenBrowseDownloadAndUploadByteExact)
{
    QF_START_TLS_VSFTPD(server, TlsTestCerts::Good);
    // 700 * 1024 + 3 is 716803 bytes: long enough to need many reads, and an odd length, so the
    // end of the file does not fall on an even block boundary.
    const std::string big = RandomBytes(700 * 1024 + 3, 7);
    ASSERT_TRUE(server->writeHomeFile("pub/big.bin", big));
    ASSERT_TRUE(server->writeHomeFile("pub/small.txt", "small\n"));
    ASSERT_TRUE(server->adoptHomeFiles());
    W->show();

    int questions = 0;
    AnswerCertificates(questions, [&](Tf_CertificateQuestion& question) {
        Tf_CertificateQuestion* q = &question;
        // The facts a user checks before trusting.
        EXPECT_EQ(q->lbFingerprint->text().toStdString(), Certs->fingerprint(TlsTestCerts::Good));
        EXPECT_NE(q->lbSubject->text().indexOf(QStringLiteral("CN=")), -1) << q->lbSubject->text().toStdString();
        EXPECT_NE(q->lbIssuer->text(), q->lbSubject->text()); // signed by the test CA
        EXPECT_NE(q->lbValidity->text().indexOf(QStringLiteral(" bis ")), -1);
        EXPECT_NE(q->lbReason->text().indexOf(QStringLiteral("Aussteller")), -1) << q->lbReason->text().toStdString();
        EXPECT_EQ(q->windowTitle(), QStringLiteral("Unbekanntes Zertifikat"));
        // For an unknown certificate Cancel is not the default button; for a changed one the next
        // test requires that it is.
        EXPECT_FALSE(q->bnCancel->isDefault());
        q->bnAlways->click();
    });
    Server(Address(*server), server->user(), server->password(), "/pub");
    W->btConnectClick();
    ASSERT_TRUE(Boxes.empty()) << BoxTexts() << server->logTail();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(RemoteFiles(), (Names{"big.bin", "small.txt"}));

    // Stored for this server and port, in a file only the user may read.
    const std::string trustFile = TQfCertificateTrust::DefaultFileName();
    struct stat st {};
    ASSERT_EQ(::stat(trustFile.c_str(), &st), 0) << trustFile;
    // The mask removes the file type bits, so a regular file with mode 0100600 compares as 0600:
    // read and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile(trustFile).find("127.0.0.1:" + std::to_string(server->port()) + "=" +
                                       Certs->fingerprint(TlsTestCerts::Good)),
              std::string::npos)
        << ReadFile(trustFile);

    // Encrypted: the lock names protocol and cipher; the log says what was negotiated,
    // that each data connection resumed the session, and masks the password.
    EXPECT_TRUE(W->sbLock->isVisible());
    EXPECT_EQ(W->sbLock->accessibleName(), QStringLiteral("Verschlüsselt"));
    EXPECT_NE(W->sbLock->toolTip().indexOf(QStringLiteral("TLS 1.")), -1) << W->sbLock->toolTip().toStdString();
    EXPECT_TRUE(LogHas("TLS 1.")) << Log();
    EXPECT_TRUE(LogHas("Befehl: AUTH TLS")) << Log();
    EXPECT_TRUE(LogHas("Befehl: PROT P")) << Log();
    EXPECT_TRUE(LogHas("Befehl: PASS ****")) << Log();
    EXPECT_FALSE(LogHas(server->password())) << Log();
    EXPECT_GE(LogCount("Datenverbindung: Sitzung wiederverwendet"), 1) << Log();
    EXPECT_EQ(LogCount("Datenverbindung: Sitzung nicht wiederverwendet"), 0) << Log();

    // From now on nothing is asked (an unexpected dialog fails the test).
    ModalAnswer = nullptr;
    W->GotoDir(Local);
    SelectRemote("big.bin");
    W->bnDownloadClick();
    ASSERT_TRUE(Boxes.empty()) << BoxTexts() << Log();
    // Compared inside EXPECT_TRUE so that a failure prints the short text and not hundreds of
    // kilobytes of binary data, as EXPECT_EQ would try to.
    EXPECT_TRUE(ReadFile(Local + "big.bin") == big) << "download differs";

    const std::string up = RandomBytes(300 * 1024 + 11, 9);
    {
        // The block closes the stream before the file is listed and uploaded; otherwise its last
        // bytes could still be in the buffer. Binary mode keeps the bytes unchanged.
        std::ofstream out(Local + "up.bin", std::ios::binary);
        out << up;
    }
    SelectLocal("up.bin");
    W->bnUploadClick();
    ASSERT_TRUE(Boxes.empty()) << BoxTexts() << Log();
    EXPECT_TRUE(ReadFile(server->homeDir() + "/pub/up.bin") == up) << "upload differs";
    EXPECT_EQ(LogCount("Datenverbindung: Sitzung nicht wiederverwendet"), 0) << Log();

    // The next connect asks nothing either.
    W->btConnectClick();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(RemoteFiles(), (Names{"big.bin", "small.txt", "up.bin"}));
    EXPECT_TRUE(W->sbLock->isVisible());

    // "Trennen" takes the lock away.
    W->btInterruptClick();
    EXPECT_FALSE(W->sbLock->isVisible());
}

TEST_F(TlsWindowVsftpd, AChangedCertificateWarnsAndCancelsByDefault)
{
    QF_START_TLS_VSFTPD(server, TlsTestCerts::SelfSigned);
    // This server was trusted before with another certificate.
    const std::string before = Certs->fingerprint(TlsTestCerts::Good);
    TQfCertificateTrust trust;
    // The entry is kept by host and port, and the port is known once the server runs, so the old
    // trust can be stored only after the start and before the first connect.
    ASSERT_TRUE(trust.Trust("127.0.0.1", server->port(), before));
    const std::string fileBefore = ReadFile(trust.FileName());
    W->show();

    int questions = 0;
    AnswerCertificates(questions, [&](Tf_CertificateQuestion& question) {
        Tf_CertificateQuestion* q = &question;
        EXPECT_EQ(q->windowTitle(), QStringLiteral("Warnung: Zertifikat geändert"));
        EXPECT_NE(q->lbWarning->text().indexOf(QStringLiteral("anderes Zertifikat")), -1);
        EXPECT_EQ(q->lbFingerprint->text().toStdString(), Certs->fingerprint(TlsTestCerts::SelfSigned));
        EXPECT_TRUE(q->bnCancel->isDefault());
        EXPECT_FALSE(q->bnAlways->isDefault() || q->bnOnce->isDefault());
        // The user presses Enter.
        q->show();
        // QDialog answers Return by clicking its default button, provided that the button is
        // visible, which is why the dialog is shown first. The key thus proves what the default
        // does, beyond the isDefault() checks.
        QTest::keyClick(q, Qt::Key_Return);
    });
    Server(Address(*server), server->user(), server->password());
    W->btConnectClick();
    EXPECT_EQ(questions, 1);
    // Cancelled: an answer, not an error; not logged in, the trust unchanged, the log says why.
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_FALSE(W->btInterrupt->isEnabled());
    EXPECT_FALSE(W->sbLock->isVisible());
    // The certificate is judged before the login, so after a cancel not even the user name may
    // have been sent.
    EXPECT_FALSE(LogHas("Befehl: USER")) << Log();
    EXPECT_TRUE(LogHas("Zertifikat nicht vertraut")) << Log();
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Zertifikat nicht vertraut: Verbindung abgebrochen."));
    EXPECT_EQ(ReadFile(trust.FileName()), fileBefore);
    EXPECT_EQ(trust.Fingerprints("127.0.0.1", server->port()), (Names{before}));

    // "Diesmal vertrauen" connects without storing anything.
    AnswerCertificates(questions, [](Tf_CertificateQuestion& q) { q.bnOnce->click(); });
    W->btConnectClick();
    // The counter goes on from 1. Being asked again shows that the cancel was not remembered as an
    // answer.
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts() << server->logTail();
    EXPECT_TRUE(W->btInterrupt->isEnabled());
    EXPECT_TRUE(W->sbLock->isVisible());
    EXPECT_EQ(ReadFile(trust.FileName()), fileBefore);
}

TEST_F(TlsWindowVsftpd, ImplicitTlsFromTheServerFieldBrowsesAndDownloads)
{
    // The last argument reaches StartVsftpd as implicit, so this server expects the TLS handshake
    // right after the connection is made.
    QF_START_TLS_VSFTPD(server, TlsTestCerts::Good, true);
    const std::string big = RandomBytes(400 * 1024 + 5, 11);
    ASSERT_TRUE(server->writeHomeFile("pub/big.bin", big));
    ASSERT_TRUE(server->adoptHomeFiles());
    W->show();

    int questions = 0;
    AnswerCertificates(questions, [](Tf_CertificateQuestion& q) { q.bnOnce->click(); });
    // ftps:// is the handshake first: no AUTH TLS, and nothing of the login in plain.
    Server("ftps://127.0.0.1:" + std::to_string(server->port()), server->user(), server->password(), "/pub");
    W->btConnectClick();
    ASSERT_TRUE(Boxes.empty()) << BoxTexts() << server->logTail() << Log();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(RemoteFiles(), (Names{"big.bin"}));
    EXPECT_FALSE(LogHas("Befehl: AUTH TLS")) << Log();
    EXPECT_TRUE(LogHas("Befehl: PROT P")) << Log();
    EXPECT_TRUE(W->sbLock->isVisible());
    EXPECT_EQ(W->sbLock->accessibleName(), QStringLiteral("Verschlüsselt"));
    // "Diesmal vertrauen" stores nothing.
    EXPECT_TRUE(TQfCertificateTrust().Fingerprints("127.0.0.1", server->port()).empty());

    W->GotoDir(Local);
    SelectRemote("big.bin");
    W->bnDownloadClick();
    ASSERT_TRUE(Boxes.empty()) << BoxTexts() << Log();
    EXPECT_TRUE(ReadFile(Local + "big.bin") == big) << "download differs";
    // At least two, because the listing and the download each need a data connection of their own.
    EXPECT_GE(LogCount("Datenverbindung: Sitzung wiederverwendet"), 2) << Log();
    EXPECT_EQ(LogCount("Datenverbindung: Sitzung nicht wiederverwendet"), 0) << Log();
}
