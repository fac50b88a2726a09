// The window's two-protocol session: every call reaches the session of the chosen
// protocol, with its arguments and its answer, and the events of either arrive on the
// two-protocol session's own handlers. Each forwarding is written by hand, and a call
// with a default body in the interface that is not forwarded silently does nothing.
#include "QfProtocolSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records each call with its arguments and answers with values of its own.
class RecordingSession : public TIdRemoteSession {
public:
    explicit RecordingSession(std::string tag) : Tag(std::move(tag)) {}

    // The session's identity, and the source of its numeric answers through its length: "ftp"
    // gives 3 and "sftp-session" gives 12. Two tags of equal length would make DataUnsent, Size
    // and ModifiedTime answer alike for both protocols.
    std::string Tag;
    // Filled by Note in call order. It also collects calls that the two-protocol session makes on
    // its own account, so tests clear it right before the call they check.
    std::vector<std::string> Calls;
    // What Connected answers. While it is false, Use can switch protocols; the second test sets it
    // to hold the session on FTP.
    bool IsConnected = false;
    // Handed out by reference, so a test can compare addresses and notice a copy or the other
    // session's list.
    TIdFTPListItems Items;

    // std::to_string has no bool overload: the flag is promoted to int and noted as "1" or "0".
    // The expected texts in the table rely on this.
    void SetPassive(bool passive) override { Note("SetPassive " + std::to_string(passive)); }
    // One field of each structure goes into the note, enough to show that both arguments came
    // through; the other fields are not compared.
    void Configure(const TIdSessionLogin& login, const TIdConnectionOptions& options) override
    {
        Note("Configure " + login.Host + " " + options.ProxyHost);
    }
    void Connect() override { Note("Connect"); }
    bool Connected() override
    {
        Note("Connected");
        return IsConnected;
    }
    TIdTlsInfo Security() const override
    {
        Note("Security");
        TIdTlsInfo info;
        info.Protocol = Tag;
        return info;
    }
    void Quit() override { Note("Quit"); }
    void Disconnect(bool notifyPeer) override { Note("Disconnect " + std::to_string(notifyPeer)); }
    void Abort() override { Note("Abort"); }
    // The answer is the same for both sessions, so it cannot show which one replied; the entry in
    // Calls does that.
    bool TransferRunning() const override
    {
        Note("TransferRunning");
        return true;
    }
    int64_t DataUnsent() const override
    {
        Note("DataUnsent");
        return int64_t(Tag.size());
    }
    void Stop() override { Note("Stop"); }
    void ClearStop() override { Note("ClearStop"); }
    bool StopRequested() const override
    {
        Note("StopRequested");
        return true;
    }
    void ChangeDir(const std::string& folder) override { Note("ChangeDir " + folder); }
    std::string CurrentDir() override
    {
        Note("CurrentDir");
        return "/" + Tag;
    }
    void SetTransferType(TIdFTPTransferType type) override
    {
        Note(std::string("SetTransferType ") + (type == TIdFTPTransferType::ftBinary ? "binary" : "ascii"));
    }
    void List() override { Note("List"); }
    TIdFTPListItems& Listing() override
    {
        Note("Listing");
        return Items;
    }
    void ClearListing() override { Note("ClearListing"); }
    // Noted as "GetStream" so that a call forwarded to the wrong Get overload shows up in the
    // text.
    void Get(const std::string& source, TIdStream&, bool resume) override
    {
        Note("GetStream " + source + " " + std::to_string(resume));
    }
    void Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume) override
    {
        // The two flags stand side by side without a space: canOverwrite true and resume false
        // give "10", and swapping them would give "01".
        Note("Get " + source + " " + destFile + " " + std::to_string(canOverwrite) + std::to_string(resume));
    }
    void Put(const std::string& sourceFile, const std::string& destFile, bool append, int64_t startPos) override
    {
        Note("Put " + sourceFile + " " + destFile + " " + std::to_string(append) + " " + std::to_string(startPos));
    }
    int64_t Size(const std::string& file) override
    {
        Note("Size " + file);
        // The offset of 40 keeps this apart from DataUnsent: 43 for "ftp" and 52 for
        // "sftp-session", against 3 and 12.
        return 40 + int64_t(Tag.size());
    }
    bool ModifiedTime(const std::string& file, int64_t& unixUtc) override
    {
        Note("ModifiedTime " + file);
        // The time goes back through the reference parameter, 1700000003 or 1700000012, so the
        // forwarding has to pass on the caller's own variable and not a temporary.
        unixUtc = 1700000000 + int64_t(Tag.size());
        return true;
    }
    bool SetModifiedTime(const std::string& file, int64_t unixUtc) override
    {
        Note("SetModifiedTime " + file + " " + std::to_string(unixUtc));
        return true;
    }
    void Delete(const std::string& file) override { Note("Delete " + file); }
    void Rename(const std::string& oldName, const std::string& newName) override
    {
        Note("Rename " + oldName + " " + newName);
    }
    void MakeDir(const std::string& folder) override { Note("MakeDir " + folder); }
    void RemoveDir(const std::string& folder) override { Note("RemoveDir " + folder); }
    void ChangeMode(const std::string& folder, const std::string& name, const std::string& octalMode) override
    {
        Note("ChangeMode " + folder + " " + name + " " + octalMode);
    }

private:
    // Const because the const overrides log too. Casting the const away is defined behaviour only
    // because the fixture creates these objects as non-const; a RecordingSession declared const
    // must not be used with it.
    void Note(const std::string& call) const { const_cast<RecordingSession*>(this)->Calls.push_back(call); }
};

// One row of the table: the exact text the chosen session has to note, and the code that causes
// it.
struct Call {
    const char* expected;
    // Gets the two-protocol session through the interface, so the call takes the virtual route.
    // The active recorder is passed along for its fields Tag and Items; calling its methods here
    // would add entries to Calls and fail the comparison.
    std::function<void(TIdRemoteSession&, const RecordingSession& active)> run;
};

} // namespace

// The two-protocol session over two recording ones (tags of different lengths, so
// answers tell them apart).
class ProtocolSession : public ::testing::Test {
protected:
    // Plain pointers keep the recorders reachable after they have been handed over in unique_ptrs
    // below. The fixture must not delete them.
    RecordingSession* ftpPtr = new RecordingSession("ftp");
    RecordingSession* sftpPtr = new RecordingSession("sftp-session");
    RecordingSession& ftp = *ftpPtr;
    RecordingSession& sftp = *sftpPtr;
    // Declared last because its initializer reads the two pointers, and members are initialized in
    // order of declaration. FTP is the first argument, SFTP the second.
    TQfProtocolSession session{std::unique_ptr<TIdRemoteSession>(ftpPtr), std::unique_ptr<TIdRemoteSession>(sftpPtr)};
};

TEST_F(ProtocolSession, EveryCallReachesTheChosenProtocolWithItsArgumentsAndAnswer)
{

    // Declared before the table because a row captures it by reference and runs later, in the
    // loop.
    TIdStringStream stream;
    // The rows do not depend on each other, since a recorder's answers do not change with earlier
    // calls. A method added to the interface is checked only once it has a row here.
    const std::vector<Call> calls = {
        {"SetPassive 1", [](TIdRemoteSession& s, const RecordingSession&) { s.SetPassive(true); }},
        {"Configure host proxy",
         [](TIdRemoteSession& s, const RecordingSession&) {
             TIdSessionLogin login;
             login.Host = "host";
             TIdConnectionOptions options;
             options.ProxyHost = "proxy";
             s.Configure(login, options);
         }},
        {"Connect", [](TIdRemoteSession& s, const RecordingSession&) { s.Connect(); }},
        {"Connected", [](TIdRemoteSession& s, const RecordingSession&) { EXPECT_FALSE(s.Connected()); }},
        {"Security", [](TIdRemoteSession& s, const RecordingSession& a) { EXPECT_EQ(s.Security().Protocol, a.Tag); }},
        {"Quit", [](TIdRemoteSession& s, const RecordingSession&) { s.Quit(); }},
        {"Disconnect 0", [](TIdRemoteSession& s, const RecordingSession&) { s.Disconnect(false); }},
        {"Abort", [](TIdRemoteSession& s, const RecordingSession&) { s.Abort(); }},
        {"TransferRunning", [](TIdRemoteSession& s, const RecordingSession&) { EXPECT_TRUE(s.TransferRunning()); }},
        {"DataUnsent",
         [](TIdRemoteSession& s, const RecordingSession& a) { EXPECT_EQ(s.DataUnsent(), int64_t(a.Tag.size())); }},
        {"Stop", [](TIdRemoteSession& s, const RecordingSession&) { s.Stop(); }},
        {"ClearStop", [](TIdRemoteSession& s, const RecordingSession&) { s.ClearStop(); }},
        {"StopRequested", [](TIdRemoteSession& s, const RecordingSession&) { EXPECT_TRUE(s.StopRequested()); }},
        {"ChangeDir /pub", [](TIdRemoteSession& s, const RecordingSession&) { s.ChangeDir("/pub"); }},
        {"CurrentDir", [](TIdRemoteSession& s, const RecordingSession& a) { EXPECT_EQ(s.CurrentDir(), "/" + a.Tag); }},
        {"SetTransferType binary",
         [](TIdRemoteSession& s, const RecordingSession&) { s.SetTransferType(TIdFTPTransferType::ftBinary); }},
        {"List", [](TIdRemoteSession& s, const RecordingSession&) { s.List(); }},
        {"Listing", [](TIdRemoteSession& s, const RecordingSession& a) { EXPECT_EQ(&s.Listing(), &a.Items); }},
        {"ClearListing", [](TIdRemoteSession& s, const RecordingSession&) { s.ClearListing(); }},
        {"GetStream a.txt 1",
         [&stream](TIdRemoteSession& s, const RecordingSession&) { s.Get("a.txt", stream, true); }},
        {"Get a.txt /tmp/a.txt 10",
         [](TIdRemoteSession& s, const RecordingSession&) { s.Get("a.txt", "/tmp/a.txt", true, false); }},
        {"Put /tmp/b.txt b.txt 1 7",
         [](TIdRemoteSession& s, const RecordingSession&) { s.Put("/tmp/b.txt", "b.txt", true, 7); }},
        {"Size b.txt", [](TIdRemoteSession& s,
                          const RecordingSession& a) { EXPECT_EQ(s.Size("b.txt"), 40 + int64_t(a.Tag.size())); }},
        {"ModifiedTime b.txt",
         [](TIdRemoteSession& s, const RecordingSession& a) {
             // Starts at 0 so that an answer that never arrives is told apart from the expected
             // 1700000003 or 1700000012.
             int64_t t = 0;
             EXPECT_TRUE(s.ModifiedTime("b.txt", t));
             EXPECT_EQ(t, 1700000000 + int64_t(a.Tag.size()));
         }},
        {"SetModifiedTime b.txt 1234",
         [](TIdRemoteSession& s, const RecordingSession&) { EXPECT_TRUE(s.SetModifiedTime("b.txt", 1234)); }},
        {"Delete b.txt", [](TIdRemoteSession& s, const RecordingSession&) { s.Delete("b.txt"); }},
        {"Rename b.txt c.txt", [](TIdRemoteSession& s, const RecordingSession&) { s.Rename("b.txt", "c.txt"); }},
        {"MakeDir new", [](TIdRemoteSession& s, const RecordingSession&) { s.MakeDir("new"); }},
        {"RemoveDir new", [](TIdRemoteSession& s, const RecordingSession&) { s.RemoveDir("new"); }},
        {"ChangeMode /pub c.txt 644",
         [](TIdRemoteSession& s, const RecordingSession&) { s.ChangeMode("/pub", "c.txt", "644"); }},
    };

    // The third pass goes back to FTP, which shows that switching works in both directions and not
    // just away from the starting protocol.
    for (TQfProtocol protocol : {TQfProtocol::Ftp, TQfProtocol::Sftp, TQfProtocol::Ftp}) {
        session.Use(protocol);
        RecordingSession& active = protocol == TQfProtocol::Sftp ? sftp : ftp;
        RecordingSession& other = protocol == TQfProtocol::Sftp ? ftp : sftp;
        for (const Call& c : calls) {
            SCOPED_TRACE(std::string(active.Tag) + ": " + c.expected);
            // Cleared after Use and before every row: Use has to ask a session whether it is
            // connected, and that question is noted as well.
            active.Calls.clear();
            other.Calls.clear();
            c.run(session, active);
            // Compares the whole list, so a call forwarded twice or an additional query fails just
            // like a missing one.
            EXPECT_EQ(active.Calls, std::vector<std::string>{c.expected});
            // The streamed part is evaluated only when the check fails, that is, when the list has
            // an entry; front() is therefore not reached on an empty vector.
            EXPECT_TRUE(other.Calls.empty()) << other.Calls.front();
        }
    }
}

TEST_F(ProtocolSession, EventsOfEitherArriveOnItsOwnHandlersAndTheProtocolStaysWhileConnected)
{

    std::vector<std::string> seen;
    // These handlers refer to the local seen, while the session belongs to the fixture and
    // outlives it. No event may be fired after the test body has returned.
    session.OnStatus = [&](TIdComponent*, TIdStatus, const std::string& text) { seen.push_back("status " + text); };
    session.OnConnected = [&](TIdComponent*) { seen.push_back("connected"); };
    session.OnDisconnected = [&](TIdComponent*) { seen.push_back("disconnected"); };
    session.OnWorkBegin = [&](TIdComponent*, TWorkMode, int64_t max) {
        seen.push_back("begin " + std::to_string(max));
    };
    session.OnWork = [&](TIdComponent*, TWorkMode, int64_t n) { seen.push_back("work " + std::to_string(n)); };
    session.OnWorkEnd = [&](TIdComponent*, TWorkMode) { seen.push_back("end"); };
    // Use has not been called yet, so one of the two is not the chosen protocol, and its events
    // have to arrive all the same.
    for (RecordingSession* inner : {&ftp, &sftp}) {
        seen.clear();
        // The test calls handlers it never set on the recorders; the two-protocol session has to
        // have installed them. The tag as text shows which recorder the event came from.
        inner->OnStatus(nullptr, TIdStatus::hsStatusText, inner->Tag);
        inner->OnConnected(nullptr);
        // The maximum 9 and the progress 4 differ, so mixing up the two numbers or events would
        // change "begin 9" or "work 4".
        inner->OnWorkBegin(nullptr, TWorkMode::wmRead, 9);
        inner->OnWork(nullptr, TWorkMode::wmRead, 4);
        inner->OnWorkEnd(nullptr, TWorkMode::wmRead);
        inner->OnDisconnected(nullptr);
        EXPECT_EQ(seen, (std::vector<std::string>{"status " + inner->Tag, "connected", "begin 9", "work 4", "end",
                                                  "disconnected"}));
    }

    // The certificate question: no handler refuses; a handler's answer is the answer.
    TIdCertificateInfo cert;
    EXPECT_FALSE(ftp.OnCertificate(cert));
    // Set long after the session was built, yet it must take effect at once: the handler has to be
    // looked up when the question comes, not copied at construction.
    session.OnCertificate = [](const TIdCertificateInfo& c) { return c.Host == "trusted"; };
    cert.Host = "trusted";
    EXPECT_TRUE(ftp.OnCertificate(cert));
    cert.Host = "other";
    EXPECT_FALSE(ftp.OnCertificate(cert));

    // Handlers cleared on the two-protocol session are not called any more.
    session.OnStatus = nullptr;
    // Still holds the six entries of the SFTP round.
    seen.clear();
    ftp.OnStatus(nullptr, TIdStatus::hsStatusText, "late");
    EXPECT_TRUE(seen.empty());

    // An open FTP connection keeps the calls on FTP: it is closed by its own protocol.
    ftp.IsConnected = true;
    // The request is turned down without an exception; callers learn the outcome from Protocol().
    session.Use(TQfProtocol::Sftp);
    EXPECT_EQ(session.Protocol(), TQfProtocol::Ftp);
    // Drops the Connected query that Use left behind, so that "Quit" stands alone.
    ftp.Calls.clear();
    session.Quit();
    EXPECT_EQ(ftp.Calls, std::vector<std::string>{"Quit"});
    // The recorder's Quit only notes the call and leaves the flag as it was, so the end of the
    // connection is set by hand before asking for SFTP again.
    ftp.IsConnected = false;
    session.Use(TQfProtocol::Sftp);
    EXPECT_EQ(session.Protocol(), TQfProtocol::Sftp);
}
