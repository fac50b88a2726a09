// The calling side of the SFTP session: the worker thread, the waits with the anti-freeze,
// the events, and the local-file rules of transfers.
#include "IdSFTPSession.h"

#include "IdAntiFreeze.h"
#include "IdOutputFile.h"
#include "IdSFTPImpl.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// One job for the worker, shared between the queue and the RunOnWorker call that waits for it. The
// worker stores error before it sets done under m_mutex, so a caller that has seen done under that
// lock can read error without it.
struct TIdSFTPSession::Task {
    std::function<void()> fn;
    bool done = false;
    std::exception_ptr error;
};

namespace {
// libssh's own set-up, once per process whatever the number of sessions and threads.
void initLibssh()
{
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

std::string homeFolder()
{
    // An empty HOME counts as unset; then the user database is asked, and the root folder is the
    // last resort.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

// A download's local file, opened once the server has opened the remote one: a refused
// download leaves what is on disk as it was and creates nothing (the FTP engine's rule).
class TIdSFTPDeferredFile : public TIdStream {
public:
    // For a resumed download the present length is taken without opening the file, so Position()
    // and Size() already answer 1000 for a partial file of 1000 bytes. In the other modes, or when
    // there is no such file, they start at 0.
    TIdSFTPDeferredFile(std::string path, TIdFileStream::Mode mode) : m_path(std::move(path)), m_mode(mode)
    {
        struct stat st {};
        if (mode == TIdFileStream::OpenWriteAtEnd && ::stat(m_path.c_str(), &st) == 0)
            m_startPos = int64_t(st.st_size);
    }
    void BeginTransfer() override
    {
        // Opens on the first call and does nothing on later ones. Write and SetPosition come
        // through here as well, so the order of the first calls doesn't matter.
        if (!m_file)
            m_file = std::make_unique<TIdFileStream>(m_path, m_mode);
    }
    // The stream is a destination only, so reading reports the end at once.
    size_t Read(char*, size_t) override { return 0; }
    void Write(const char* data, size_t len) override
    {
        BeginTransfer();
        m_file->Write(data, len);
    }
    int64_t Position() const override { return m_file ? m_file->Position() : m_startPos; }
    void SetPosition(int64_t pos) override
    {
        BeginTransfer();
        m_file->SetPosition(pos);
    }
    int64_t Size() const override { return m_file ? m_file->Size() : m_startPos; }
    void Close()
    {
        // If the transfer never began there is no file to close, and the disk stays untouched.
        if (m_file)
            m_file->Close();
    }

private:
    std::string m_path;
    TIdFileStream::Mode m_mode;
    int64_t m_startPos = 0;
    std::unique_ptr<TIdFileStream> m_file;
};

} // namespace

TIdSFTPSession::TIdSFTPSession() : m_impl(std::make_unique<Impl>(*this))
{
    initLibssh();
    Name = "SFTP";
    // Started in the body, when all members including m_impl exist, because the loop uses them at
    // once.
    m_worker = std::thread([this] { WorkerLoop(); });
}

TIdSFTPSession::~TIdSFTPSession()
{
    // Nobody listens any more: close without events and end the worker.
    OnStatus = nullptr;
    OnConnected = nullptr;
    OnDisconnected = nullptr;
    OnWorkBegin = nullptr;
    OnWork = nullptr;
    OnWorkEnd = nullptr;
    OnUnknownHostKey = nullptr;
    OnPassphrase = nullptr;
    AntiFreeze = nullptr;
    try {
        RunOnWorker([this] { m_impl->Close(false); });
    } catch (...) {
        // Closing a connection that is going anyway reports nothing.
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under m_mutex, so the worker can't miss it between testing its condition and going
        // to sleep. The join must follow before the members the loop uses are destroyed.
        m_quit = true;
    }
    m_workerWake.notify_all();
    m_worker.join();
}

std::string TIdSFTPSession::DefaultKnownHostsFile() { return homeFolder() + "/.ssh/known_hosts"; }

void TIdSFTPSession::WorkerLoop()
{
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_workerWake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
            // m_quit alone doesn't end the loop: waking with an empty queue is possible only after
            // m_quit, so tasks queued before it are still run.
            if (m_tasks.empty())
                return;
            task = m_tasks.front();
            m_tasks.pop_front();
        }
        try {
            task->fn();
        } catch (...) {
            // An exception leaving the thread function would terminate the program, so it travels
            // in the task and is raised again by RunOnWorker.
            task->error = std::current_exception();
        }
        {
            // The caller keeps the last reference: its exception and whatever the task
            // captured are freed on the calling thread, after it has read them.
            std::lock_guard<std::mutex> lock(m_mutex);
            task->done = true;
            task.reset();
        }
        m_callerWake.notify_all();
    }
}

// Queues fn for the worker and waits in short slices. Between them the calling thread runs the
// events the worker has posted, watches the read time-out and lets the anti-freeze work, so
// handlers run on the caller's thread and not on the worker.
void TIdSFTPSession::RunOnWorker(std::function<void()> fn)
{
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    // Both are reset before the task is queued; otherwise the idle time since the last operation
    // would count as silence and the connection could be cut in the first slice.
    m_timedOut = false;
    Progress();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(task);
    }
    m_workerWake.notify_one();
    const Clock::time_point start = Clock::now();
    std::exception_ptr handlerError;
    for (;;) {
        std::deque<std::function<void()>> events;
        bool done = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const int slice = AntiFreeze ? AntiFreeze->SliceMs() : 50;
            // Returns early for an event or the end of the task; the slice only limits how long
            // the time-out check and the anti-freeze have to wait.
            m_callerWake.wait_for(lock, std::chrono::milliseconds(slice),
                                  [&] { return task->done || !m_events.empty(); });
            // The events are taken out so that they run without m_mutex, which the PostWork event
            // locks itself. As done is read under the same lock, everything posted before the task
            // ended is in this batch and runs before the return.
            events.swap(m_events);
            done = task->done;
        }
        for (auto& event : events) {
            try {
                event();
            } catch (...) {
                // A handler that raises ends the operation, as it would in the FTP engine.
                if (!handlerError)
                    handlerError = std::current_exception();
                m_abort = true;
            }
        }
        if (done)
            break;
        const auto quiet = Clock::now().time_since_epoch().count() - m_lastProgress.load();
        // With ReadTimeout at 30000 the connection is cut after more than 30 seconds without
        // progress; 0 or less turns the check off, and time spent on a question to the user
        // doesn't trigger it. The exchange makes the cut happen once per operation. The loop then
        // goes on until the worker has noticed and finished the task.
        if (!m_askingUser && ReadTimeout > 0 &&
            quiet > std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ReadTimeout)).count() &&
            !m_timedOut.exchange(true))
            CutConnection();
        if (AntiFreeze)
            AntiFreeze->DoProcess(
                int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    }
    // Comes before the task's error, since that may only be the result of the m_abort set for the
    // handler.
    if (handlerError)
        std::rethrow_exception(handlerError);
    if (task->error)
        std::rethrow_exception(task->error);
}

void TIdSFTPSession::Post(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(fn));
    }
    m_callerWake.notify_all();
}

// Runs fn on the calling thread and blocks the worker until it has finished. Call it from a task
// only: the event is run by RunOnWorker, so the calling thread would wait here for itself.
void TIdSFTPSession::Ask(std::function<void()> fn)
{
    struct Answer {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::exception_ptr error;
    };
    // Shared by both sides because the worker may wake and leave while the event is still about to
    // call notify_all.
    auto answer = std::make_shared<Answer>();
    // Set before the event is posted, so that a Disconnect from inside the question already sees
    // it.
    m_askingUser = true;
    Post([answer, fn = std::move(fn)] {
        try {
            fn();
        } catch (...) {
            answer->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(answer->mutex);
            answer->done = true;
        }
        answer->cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(answer->mutex);
        answer->cv.wait(lock, [&] { return answer->done; });
    }
    m_askingUser = false;
    Progress();
    // An error in the handler goes on from here on the worker, so the task that asked fails with
    // it.
    if (answer->error)
        std::rethrow_exception(answer->error);
}

void TIdSFTPSession::PostWork(TWorkMode mode, int64_t count)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workMode = mode;
        m_workCount = count;
        // If counts of 100, 200 and 300 arrive before the caller gets its turn, the first queues
        // the event and the others only replace the number; OnWork then runs once, with 300.
        first = !m_workPending;
        m_workPending = true;
        // A fast transfer makes progress faster than a GUI draws it: one pending event
        // carries the latest count.
        if (first) {
            m_events.push_back([this] {
                TWorkMode m;
                int64_t c;
                {
                    // Clearing the flag together with the read lets a later count queue a new
                    // event. OnWork runs after the lock is released, so a slow handler doesn't
                    // hold up the worker's next PostWork.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m = m_workMode;
                    c = m_workCount;
                    m_workPending = false;
                }
                if (OnWork)
                    OnWork(this, m, c);
            });
        }
    }
    if (first)
        m_callerWake.notify_all();
}

void TIdSFTPSession::CutConnection()
{
    // shutdown wakes a worker blocked on the socket but keeps the descriptor reserved, so its
    // number can't pass to another file while the worker still uses it. A negative m_fd means
    // there is no socket.
    std::lock_guard<std::mutex> lock(m_fdMutex);
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void TIdSFTPSession::Stop()
{
    // The flag goes first, so that a worker woken by the cut finds the reason already set. Nothing
    // here waits for the worker.
    m_stop = true;
    CutConnection();
}

void TIdSFTPSession::Configure(const TIdSessionLogin& login, const TIdConnectionOptions& options)
{
    m_login = login;
    m_options = options;
}

void TIdSFTPSession::Connect()
{
    // Clears an abort left by an earlier operation, which would otherwise carry over into this
    // one.
    m_abort = false;
    RunOnWorker([this] { m_impl->Connect(); });
}

void TIdSFTPSession::Quit()
{
    RunOnWorker([this] { m_impl->Close(true); });
}

void TIdSFTPSession::Disconnect(bool notifyPeer)
{
    // A task queued now would never start: the worker is waiting for the very handler that makes
    // this call.
    if (m_askingUser)
        return Stop(); // from inside a question: the worker waits for its answer, then fails
    RunOnWorker([this, notifyPeer] { m_impl->Close(notifyPeer); });
}

std::string TIdSFTPSession::ResolvePath(const std::string& path) const
{
    // Joins text only and asks no server. With m_cwd at "/home/u", "a.txt" gives "/home/u/a.txt",
    // while an empty path or "." gives the folder itself. Both threads call this, hence the lock
    // around m_cwd.
    if (!path.empty() && path.front() == '/')
        return path;
    std::lock_guard<std::mutex> lock(m_cwdMutex);
    if (path.empty() || path == ".")
        return m_cwd;
    return m_cwd == "/" ? "/" + path : m_cwd + "/" + path;
}

void TIdSFTPSession::ChangeDir(const std::string& folder)
{
    RunOnWorker([this, &folder] { m_impl->ChangeDir(folder); });
}

std::string TIdSFTPSession::CurrentDir()
{
    // Answered from the stored folder without a task, so the connection has to be checked here.
    if (!m_connected)
        throw EIdNotConnected("Not Connected");
    std::lock_guard<std::mutex> lock(m_cwdMutex);
    return m_cwd;
}

void TIdSFTPSession::List()
{
    RunOnWorker([this] { m_impl->List(); });
}

void TIdSFTPSession::Get(const std::string& source, TIdStream& dest, bool resume)
{
    m_abort = false;
    m_writeFailed = false;
    RunOnWorker([&] { m_impl->Get(source, dest, resume); });
}

void TIdSFTPSession::Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume)
{
    if (!m_connected)
        throw EIdNotConnected("Not Connected");
    // Local rules are settled before the server is asked. Resume without overwrite continues an
    // existing file, overwrite without resume accepts one, and the other two combinations, both or
    // neither, refuse it.
    IdCheckDownloadDestination(destFile);
    TIdFileStream::Mode mode = TIdFileStream::CreateNew;
    if (!canOverwrite && resume)
        mode = TIdFileStream::OpenWriteAtEnd;
    else if (!(canOverwrite && !resume) && IdFileExists(destFile))
        throw EIdFTPFileAlreadyExists("Destination file already exists.");
    TIdSFTPDeferredFile file(destFile, mode);
    try {
        Get(source, file, resume && mode == TIdFileStream::OpenWriteAtEnd);
    } catch (...) {
        try {
            file.Close(); // keep what arrived; the transfer's error is the one to report
        } catch (...) {
            // A close that fails too adds nothing to the error being reported.
        }
        throw;
    }
    // Outside the try block, so that an error while closing a complete download reaches the
    // caller.
    file.Close();
}

void TIdSFTPSession::Put(const std::string& sourceFile, const std::string& destFile, bool append, int64_t startPos)
{
    std::string dest = destFile;
    // Without a remote name the last part of the local path is used: "/tmp/a.txt" becomes "a.txt".
    if (dest.empty()) {
        const size_t slash = sourceFile.find_last_of('/');
        dest = slash == std::string::npos ? sourceFile : sourceFile.substr(slash + 1);
    }
    TIdFileStream file(sourceFile, TIdFileStream::OpenRead);
    m_abort = false;
    RunOnWorker([&] { m_impl->Put(file, dest, append, startPos); });
}

int64_t TIdSFTPSession::Size(const std::string& file)
{
    // Stays -1 for whatever Impl::Size can't measure; a lost connection raises instead.
    int64_t size = -1;
    RunOnWorker([&] { size = m_impl->Size(file); });
    return size;
}

void TIdSFTPSession::Delete(const std::string& file)
{
    RunOnWorker([&] { m_impl->Delete(file); });
}

void TIdSFTPSession::Rename(const std::string& oldName, const std::string& newName)
{
    RunOnWorker([&] { m_impl->Rename(oldName, newName); });
}

void TIdSFTPSession::MakeDir(const std::string& folder)
{
    RunOnWorker([&] { m_impl->MakeDir(folder); });
}

void TIdSFTPSession::RemoveDir(const std::string& folder)
{
    RunOnWorker([&] { m_impl->RemoveDir(folder); });
}

void TIdSFTPSession::ChangeMode(const std::string& folder, const std::string& name, const std::string& octalMode)
{
    unsigned mode = 0;
    // Each digit shifts the value by three bits: "755" runs through 7 and 61 to 493, which is
    // 0755. The loop goes on past a wrong character, but valid stays false and the number is then
    // not used.
    bool valid = !octalMode.empty() && octalMode.size() <= 4;
    for (char c : octalMode) {
        valid = valid && c >= '0' && c <= '7';
        mode = mode * 8 + unsigned(c - '0');
    }
    if (!valid)
        throw EIdException("Ungültige Rechte \"" + octalMode + "\": erwartet werden bis zu vier Oktalziffern.");
    std::string path;
    if (folder.empty())
        path = ResolvePath(name);
    else
        path = folder == "/" ? "/" + name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    RunOnWorker([&] { m_impl->ChangeMode(ResolvePath(path), mode); });
}
