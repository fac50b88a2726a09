/*
 * Runs FTP operations one at a time on an engine that processes window events while it waits, so
 * handlers can call back in halfway through an engine call. Run marks the runner busy, calls the
 * operation, resets the state, reports an error and finally starts queued work through Finish. Two
 * counters steer this: m_depth says whether an operation runs, and m_eventDepth how deeply event
 * processing and modal dialogs are nested. Interrupt only sets a flag and unblocks the engine; the
 * operation then has to unwind by an exception or by returning.
 */
#include "QfFtpRunner.h"

#include "IdAntiFreeze.h"
#include "IdFTP.h"

#include <QCoreApplication>

#include <exception>

// Returns 0 for text that is empty, longer than five characters, not all digits or above 65535.
// The length check caps the sum at 99999, so it fits an int: "8080" gives 8080, "70000" gives 0.
int TQfOptions::ProxyPortNumber() const
{
    if (ProxyPort.empty() || ProxyPort.size() > 5)
        return 0;
    int value = 0;
    for (char c : ProxyPort) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : 0;
}

bool Qf_ParseServerField(const std::string& text, std::string& host, uint16_t& port, std::string* error)
{
    // The last colon splits the text, so "ftp.example.org:2121" gives port 2121. A trailing colon
    // leaves no digits and is rejected. On failure host and port keep their old values.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        host = text;
        port = 21;
        return true;
    }
    const std::string digits = text.substr(colon + 1);
    long value = 0;
    bool ok = !digits.empty() && digits.size() <= 5;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (!ok || value < 1 || value > 65535) {
        if (error)
            *error = "Der Port \xE2\x80\x9E" + digits +
                     "\xE2\x80\x9C im Feld \xE2\x80\x9EServer\xE2\x80\x9C ist ung"
                     "\xC3\xBCltig. Erlaubt sind die Zahlen 1 bis 65535 (Beispiel: ftp.example.org:2121).";
        return false;
    }
    host = text.substr(0, colon);
    port = uint16_t(value);
    return true;
}

TQfFtpRunner::TQfFtpRunner(TIdFTP& ftp, const TQfOptions& options) : m_ftp(ftp), m_options(options) {}

void TQfFtpRunner::HookAntiFreeze(TIdAntiFreeze& antiFreeze)
{
    auto previous = antiFreeze.OnProcess;
    // The lambda holds this, so the runner must outlive the hook. The earlier handler is kept and
    // called in place of the default event processing.
    m_process = [this, previous] {
        ++m_eventDepth;
        try {
            if (BeforeEvents)
                BeforeEvents();
            if (previous)
                previous();
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        } catch (...) {
            --m_eventDepth;
            throw;
        }
        --m_eventDepth;
    };
    antiFreeze.OnProcess = m_process;
}

void TQfFtpRunner::ProcessEvents()
{
    if (m_process) {
        m_process();
        return;
    }
    ++m_eventDepth;
    if (BeforeEvents)
        BeforeEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --m_eventDepth;
}

int TQfFtpRunner::Modal(const std::function<int()>& show)
{
    ++m_eventDepth;
    try {
        const int result = show();
        --m_eventDepth;
        return result;
    } catch (...) {
        --m_eventDepth;
        throw;
    }
}

void TQfFtpRunner::ApplyPassive() { m_ftp.SetPassive(m_options.UsePassivMode); }

void TQfFtpRunner::ApplyOptions()
{
    ApplyPassive();
    m_ftp.Username = m_login.User;
    m_ftp.Password = m_login.Password;
    m_ftp.Host = m_login.Host;
    m_ftp.Port = m_login.Port;
    TIdFtpProxySettings& proxy = m_ftp.ProxySettings;
    // The options list and the engine share the order of the ten kinds.
    const int kind = m_options.ProxyType >= 0 && m_options.ProxyType <= int(TIdFtpProxyType::fpcmCustomProxy)
                         ? m_options.ProxyType
                         : 0;
    // A kind outside the engine's range has become 0 by now, which keeps the cast within the enum.
    proxy.ProxyType = TIdFtpProxyType(kind);
    proxy.Host = m_options.ProxyHost;
    proxy.Port = uint16_t(m_options.ProxyPortNumber());
    proxy.UserName = m_options.ProxyUserName;
    proxy.Password = m_options.ProxyPassword;
}

void TQfFtpRunner::Connect()
{
    ApplyOptions();
    m_ftp.Connect();
}

bool TQfFtpRunner::EnsureConnected(const std::string& currentFolder)
{
    if (m_ftp.Connected())
        return false;
    Connect();
    m_ftp.ChangeDir(currentFolder);
    return true;
}

void TQfFtpRunner::DisconnectIfConnected()
{
    if (m_ftp.Connected())
        m_ftp.Disconnect();
}

bool TQfFtpRunner::Run(const Operation& op)
{
    // An operation started at event depth 0 records 0. A click handled while the engine waits sees
    // depth 1 and is refused; a call from the operation's own code still sees 0 and runs inline.
    if (m_depth > 0) {
        // From a nested event: the engine is inside another call.
        if (m_eventDepth != m_opEventDepth)
            return false;
        // From the running operation's own code: a step of it.
        op(m_ftp);
        return true;
    }
    m_depth = 1;
    m_opEventDepth = m_eventDepth;
    m_interrupted = false;
    m_ftp.ClearStop();
    if (OnBusyChanged)
        OnBusyChanged(true);
    // The exception is held back until the busy state is cleared, so OnError can already start a
    // new operation.
    std::exception_ptr error;
    try {
        op(m_ftp);
    } catch (...) {
        error = std::current_exception();
    }
    m_depth = 0;
    m_ftp.ClearStop(); // the interrupted operation has unwound; the next one may wait again
    const bool interrupted = m_interrupted;
    m_interrupted = false;
    if (OnBusyChanged)
        OnBusyChanged(false);
    if (error && !interrupted) {
        // Rethrowing gives OnError a current exception to inspect.
        try {
            std::rethrow_exception(error);
        } catch (const EQfInterrupted&) {
        } catch (...) {
            if (OnError)
                OnError();
        }
    }
    Finish();
    return true;
}

void TQfFtpRunner::Finish()
{
    // The preempting work runs here, after the interrupted operation has unwound.
    while (m_pending && m_depth == 0) {
        // Moved out and cleared before the call, so work may queue a successor, which the loop
        // then picks up.
        auto work = std::move(m_pending);
        m_pending = nullptr;
        work();
    }
}

void TQfFtpRunner::RunPreempting(std::function<void()> work)
{
    if (!Busy()) {
        work();
        return;
    }
    // Stored before interrupting; the call returns at once, and Finish runs the work later.
    m_pending = std::move(work);
    Interrupt(false);
}

void TQfFtpRunner::Interrupt(bool dropConnection)
{
    if (!Busy())
        return;
    m_interrupted = true;
    bool drop = dropConnection;
    try {
        // The transfer reads the server's answers to the abort itself and unwinds.
        if (m_ftp.TransferRunning())
            m_ftp.Abort();
        else
            drop = true; // a command waits for its reply: only closing ends that wait
    } catch (...) {
        drop = true;
    }
    if (drop) {
        // Ends whatever the operation waits for (a host name, a connect, an accept,
        // a reply) at its next slice, also before there is a connection to close.
        m_ftp.Stop();
        try {
            m_ftp.Disconnect(false);
        } catch (...) {
        }
    }
}

void TQfFtpRunner::AbortTransfer()
{
    if (Busy() && m_ftp.TransferRunning())
        m_ftp.Abort();
}

// Needed after engine calls that can return normally although they were cut short; without it the
// operation would carry on with partial results.
void TQfFtpRunner::CheckInterrupted() const
{
    if (m_interrupted)
        throw EQfInterrupted();
}
