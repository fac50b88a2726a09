/*
 * Runs a batch of transfers over several connections, one thread each, and keeps the batch in a
 * file so that it survives a restart. Items enter through addLocked(), which drops duplicates; a
 * worker picks a waiting one, run() transfers it or expands a folder into further items, and
 * finish() turns the outcome into a new state, a retry or a lower connection limit. m_mutex guards
 * the shared state and is released during network and disk work, so a worker uses a copy of its
 * item and looks the original up by id, which may be gone. A housekeeping thread measures speed,
 * reports changes and saves. Load() belongs before Start(), and the destructor stops and joins the
 * threads before a last save.
 */
#include "IdTransferQueue.h"

#include "IdException.h"
#include "IdFTPListItemClasses.h"
#include "IdQueueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A failure on our side of a transfer (the local file); never worth a retry.
QF_DECLARE_EXCEPTION(EIdQueueLocalError, EIdException);

// "/" and "a" give "/a", "/pub" and "a" give "/pub/a"; an empty folder gives the bare name.
std::string joinRemote(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The identity of an item is its target: two remote files going to the same local path count as
// one item, and the second is dropped. The leading letter keeps a local and a remote path of the
// same text apart. Cancel() computes the key again to remove it, so Direction, Remote and Local
// must not change once an item is added.
std::string keyOf(const TIdQueueItem& item)
{
    if (item.Direction == TIdQueueDirection::Download && item.Local.empty())
        return "R" + item.Remote; // a refused name: no target
    return item.Direction == TIdQueueDirection::Download ? "D" + item.Local : "U" + item.Remote;
}

// The local file of a download, written where the transfer says. It opens no link.
class TQueueFileWriter : public TIdStream {
public:
    TQueueFileWriter(const std::string& path, int64_t start, std::function<void(int64_t)> onProgress)
        : m_pos(start), m_onProgress(std::move(onProgress))
    {
        // O_TRUNC goes with a start at 0 only; a resumed download needs the bytes already there.
        // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (start == 0 ? O_TRUNC : 0), 0666);
        if (m_fd < 0)
            throw EIdQueueLocalError(IdSystemErrorText(errno) + ": \"" + path + "\"");
        if (start > 0 && ::lseek(m_fd, start, SEEK_SET) < 0)
            fail();
    }
    ~TQueueFileWriter() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    size_t Read(char*, size_t) override { return 0; }
    void Write(const char* data, size_t len) override
    {
        // One write may take fewer bytes than offered, so the rest is offered again until nothing
        // is left.
        while (len > 0) {
            const ssize_t n = ::write(m_fd, data, len);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail();
            data += n;
            len -= size_t(n);
            m_pos += n;
        }
        // Reports the absolute position, including the part a resume skipped. The callback is
        // progress(), which may throw EIdStopped from here; the block is in the file by then, so a
        // later resume can build on it.
        m_onProgress(m_pos);
    }
    int64_t Position() const override { return m_pos; }
    void SetPosition(int64_t pos) override
    {
        if (::lseek(m_fd, pos, SEEK_SET) < 0)
            fail();
        m_pos = pos;
    }
    int64_t Size() const override { return m_pos; }
    void Close()
    {
        // The member is cleared before the close, so the destructor does not close the descriptor
        // again when this throws. The result is checked because some file systems report a failed
        // write only at close.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            throw EIdQueueLocalError(IdSystemErrorText(errno));
    }

private:
    [[noreturn]] void fail()
    {
        // A write that stops short without an error number is a full disk.
        throw EIdQueueLocalError(IdSystemErrorText(errno ? errno : ENOSPC));
    }
    int m_fd = -1;
    int64_t m_pos = 0;
    std::function<void(int64_t)> m_onProgress;
};

// Gives -1 for a missing path and also for a link, a folder or a device, so callers treat these as
// no file to resume.
int64_t localSize(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return int64_t(st.st_size);
}

// onlyWhenDifferent leaves a file alone that has the time already (one an earlier run
// finished is not touched again).
void setLocalTime(const std::string& path, int64_t unixUtc, bool onlyWhenDifferent)
{
    struct stat st {};
    if (onlyWhenDifferent && ::lstat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec == time_t(unixUtc))
        return;
    struct timespec times[2] = {};
    // Leaves the access time as it is; only times[1], the modification time, is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(unixUtc);
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

// One connection and its thread. The owning thread uses Session without the lock, but sets or
// moves it only under m_mutex, because Pause(), Cancel() and the destructor call Stop() on it from
// other threads.
struct TIdTransferQueue::Worker {
    int Index = 0;
    std::thread Thread;
    std::unique_ptr<TIdRemoteSession> Session;
    // The id of the item being transferred; 0 when the worker has none, which is what
    // stopRunningLocked() tests.
    uint64_t Current = 0;
    bool Stopped = false; // the item was stopped from outside (pause, cancel, the end)
};

TIdTransferQueue::TIdTransferQueue(TIdSessionFactory factory, TIdQueueOptions options)
    : m_factory(std::move(factory)), m_options(std::move(options))
{
    // At least one and at most ten workers: 0 becomes 1, 25 becomes 10. m_limit starts at this
    // number and is lowered by finish() when the server takes fewer.
    m_options.Connections = std::clamp(m_options.Connections, 1, 10);
    m_limit = m_options.Connections;
    m_existing = m_options.Existing;
}

TIdTransferQueue::~TIdTransferQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        // Without this the joins below would last until the running transfers were over.
        stopRunningLocked();
    }
    m_wake.notify_all();
    m_tick.notify_all();
    // Joined without the lock, as each thread needs it to finish its item and leave its loop.
    for (auto& w : m_workers)
        if (w->Thread.joinable())
            w->Thread.join();
    if (m_housekeeper.joinable())
        m_housekeeper.join();
    // Looked at after the joins: stopped items have gone back to Waiting by then, so the last save
    // holds their final state.
    bool dirty = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dirty = m_dirty;
    }
    if (dirty)
        Save(nullptr);
}

void TIdTransferQueue::SetBatchInfo(const std::string& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_batchInfo = info;
    m_dirty = true;
}

std::string TIdTransferQueue::BatchInfo() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_batchInfo;
}

// Marks an item for both readers of changes: TakeChanges() through m_changed and the next save
// through m_dirty.
void TIdTransferQueue::touchLocked(uint64_t id)
{
    m_changed.insert(id);
    m_dirty = true;
}

// Returns the new id, or 0 when an item with the same target is known. An item that comes in as
// Done or Failed is listed but not put into m_waiting, so no worker picks it.
uint64_t TIdTransferQueue::addLocked(TIdQueueItem item)
{
    if (!m_keys.insert(keyOf(item)).second)
        return 0;
    item.Id = m_nextId++;
    const uint64_t id = item.Id;
    // No worker holds an item that is just being added, so a Running one would never end.
    if (item.State == TIdQueueState::Running)
        item.State = TIdQueueState::Waiting;
    if (item.State == TIdQueueState::Waiting)
        m_waiting.push_back(id);
    m_items.emplace(id, std::move(item));
    touchLocked(id);
    return id;
}

void TIdTransferQueue::AddDownload(const std::string& remote, const std::string& local, bool folder, int64_t size)
{
    TIdQueueItem item;
    item.Direction = TIdQueueDirection::Download;
    item.Remote = remote;
    item.Local = local;
    item.Folder = folder;
    item.Size = size;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        addLocked(std::move(item));
    }
    m_wake.notify_all();
}

void TIdTransferQueue::AddUpload(const std::string& local, const std::string& remote, bool folder)
{
    TIdQueueItem item;
    item.Direction = TIdQueueDirection::Upload;
    item.Remote = remote;
    item.Local = local;
    item.Folder = folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        addLocked(std::move(item));
    }
    m_wake.notify_all();
}

bool TIdTransferQueue::Load(std::string* whyNot)
{
    if (m_options.StateFile.empty())
        return true;
    TIdQueueFileContents contents;
    if (!IdReadQueueFile(m_options.StateFile, contents, whyNot)) {
        // The file stays as it is: nothing is written over what could not be read.
        std::lock_guard<std::mutex> lock(m_mutex);
        // From now on Save() refuses to write, which keeps the file for the user.
        m_unreadable = true;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!contents.Exists)
        return true;
    m_batchInfo = contents.BatchInfo;
    for (auto& item : contents.Items)
        addLocked(std::move(item));
    m_restored = true;
    // addLocked() set the flag for each item, but what was just read needs no writing back.
    m_dirty = false;
    return true;
}

// Builds the text under m_mutex in pieces and writes it to disk without that lock. m_saveMutex is
// taken first and held throughout, so two saves cannot use the same temporary file at once.
bool TIdTransferQueue::Save(std::string* whyNot)
{
    if (m_options.StateFile.empty())
        return true;
    std::lock_guard<std::mutex> saving(m_saveMutex);
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_unreadable) {
            if (whyNot)
                *whyNot = "The stored queue could not be read and is kept as it is: \"" + m_options.StateFile + "\"";
            return false;
        }
        // Cleared before the items are read: a change made while the text is built or written sets
        // it again and leads to another save.
        m_dirty = false;
        text = IdFormatQueueFile(m_batchInfo, {});
        // Cuts off "end\n", four characters, which IdFormatQueueFile puts after an empty list.
        text.resize(text.size() - 4); // the end line comes after the items
    }
    // In pieces, so a caller waiting for the lock (a window asking for the totals) never
    // waits for a whole large queue. Each line is an item as it was at one moment.
    uint64_t next = 0;
    // Goes up by id, 2000 items for each hold of the lock. next is the first id not yet taken; if
    // that item is removed meanwhile, lower_bound goes on with the one after it. The children a
    // folder adds get higher ids than the folder and are added before it is Done, so a folder
    // stored as Done does not lose them.
    for (bool more = true; more;) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<const TIdQueueItem*> items;
        auto it = m_items.lower_bound(next);
        for (; it != m_items.end() && items.size() < 2000; ++it)
            items.push_back(&it->second);
        more = it != m_items.end();
        if (more)
            next = it->first;
        IdAppendQueueItems(text, items);
    }
    text += "end\n";
    if (IdWriteFileAtomically(m_options.StateFile, text, whyNot))
        return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag was cleared too early in this case; setting it again makes the housekeeper try once
    // more after its save interval.
    m_dirty = true;
    return false;
}

void TIdTransferQueue::Start()
{
    // Held to the end of the method, so the new threads, which begin by taking it, do nothing
    // until the list of workers and their Thread members are complete. A second call finds workers
    // and returns.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_workers.empty())
        return;
    for (int i = 0; i < m_options.Connections; ++i) {
        m_workers.push_back(std::make_unique<Worker>());
        m_workers.back()->Index = i;
    }
    for (auto& w : m_workers)
        w->Thread = std::thread([this, wp = w.get()] { workerLoop(*wp); });
    m_housekeeper = std::thread([this] { housekeeping(); });
}

// Needs m_mutex. A worker that is still connecting has no session to stop; for it the flag alone
// is set, and run() looks at it as soon as the session is in place.
void TIdTransferQueue::stopRunningLocked()
{
    for (auto& w : m_workers) {
        if (w->Current != 0) {
            w->Stopped = true;
            if (w->Session)
                w->Session->Stop();
        }
    }
}

// Running items are interrupted, not finished: finish() puts them back to the front of the waiting
// list, and they resume from what has arrived.
void TIdTransferQueue::Pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = true;
    stopRunningLocked();
}

void TIdTransferQueue::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = false;
    }
    m_wake.notify_all();
}

// Takes the item out at once, even while a worker is busy with it. The worker has its own copy,
// and progress() and finish() accept that the id is no longer there. Done items are left alone;
// ClearDone() removes those.
void TIdTransferQueue::Cancel(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(id);
    if (it == m_items.end() || it->second.State == TIdQueueState::Done)
        return;
    for (auto& w : m_workers) {
        if (w->Current == id) {
            w->Stopped = true;
            if (w->Session)
                w->Session->Stop();
        }
    }
    // Frees the target, so the same file can be added again later.
    m_keys.erase(keyOf(it->second));
    m_items.erase(it);
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), id), m_waiting.end());
    m_notBefore.erase(id);
    m_removed.insert(id);
    m_changed.erase(id);
    m_dirty = true;
    // A waiter may have been held up by this item alone.
    m_finished.notify_all();
}

// Like Cancel() for each item that is not Done. m_running is not touched here: each stopped worker
// still counts itself out in finish(), so WaitFinished() holds until they have let go.
void TIdTransferQueue::CancelAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    stopRunningLocked();
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->second.State == TIdQueueState::Done) {
            ++it;
            continue;
        }
        m_keys.erase(keyOf(it->second));
        m_removed.insert(it->first);
        m_changed.erase(it->first);
        it = m_items.erase(it);
    }
    // Every waiting item was not done.
    m_waiting.clear();
    m_notBefore.clear();
    m_dirty = true;
    m_finished.notify_all();
}

void TIdTransferQueue::RetryFailed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [id, item] : m_items) {
            if (item.State != TIdQueueState::Failed)
                continue;
            item.State = TIdQueueState::Waiting;
            // Gives the item its full number of retries again.
            item.Attempts = 0;
            m_waiting.push_back(id);
            touchLocked(id);
        }
    }
    m_wake.notify_all();
}

void TIdTransferQueue::ClearDone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->second.State == TIdQueueState::Done) {
            m_removed.insert(it->first);
            m_changed.erase(it->first);
            it = m_items.erase(it);
            m_dirty = true;
        } else {
            ++it;
        }
    }
    // The keys stay: a folder's entries cleared from view are still not fetched twice
    // in this batch.
}

// An item in its retry pause is still in m_waiting and so counts as unfinished; a paused queue
// with waiting items runs into the limit and gives false. A folder adds its children before
// finish() lowers m_running, so there is no moment in between at which the queue looks finished.
bool TIdTransferQueue::WaitFinished(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_finished.wait_for(lock, limit, [this] { return m_waiting.empty() && m_running == 0; });
}

TIdQueueTotals TIdTransferQueue::Totals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TIdQueueTotals t;
    for (const auto& [id, item] : m_items) {
        switch (item.State) {
        case TIdQueueState::Waiting:
            ++t.Waiting;
            break;
        case TIdQueueState::Running:
            ++t.Running;
            break;
        case TIdQueueState::Failed:
            ++t.Failed;
            break;
        case TIdQueueState::Done:
            ++t.Done;
            break;
        }
        // Folders and files of unknown size stay out of both sums. The minimum keeps a file that
        // has grown from counting as more than its size.
        if (!item.Folder && item.Size >= 0) {
            t.BytesTotal += item.Size;
            t.BytesDone += std::min(item.Transferred, item.Size);
        }
    }
    t.BytesPerSecond = m_speed;
    // At speed 0 SecondsLeft keeps its default. With 6000 bytes to go and 2000 a second it is 3.
    if (m_speed > 0)
        t.SecondsLeft = double(t.BytesTotal - t.BytesDone) / m_speed;
    t.Connections = m_limit;
    t.Paused = m_paused;
    return t;
}

std::vector<TIdQueueItem> TIdTransferQueue::Items() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<TIdQueueItem> out;
    out.reserve(m_items.size());
    for (const auto& [id, item] : m_items)
        out.push_back(item);
    return out;
}

// Hands over the changes since the last call and forgets them. An item both added and cancelled in
// between shows up as removed only, since the removal takes its id out of m_changed. Removed
// entries carry an empty item.
std::vector<TIdQueueChange> TIdTransferQueue::TakeChanges()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<TIdQueueChange> out;
    out.reserve(m_changed.size() + m_removed.size());
    for (uint64_t id : m_changed) {
        auto it = m_items.find(id);
        if (it != m_items.end())
            out.push_back({id, false, it->second});
    }
    for (uint64_t id : m_removed)
        out.push_back({id, true, {}});
    m_changed.clear();
    m_removed.clear();
    return out;
}

// Runs on its own thread until m_quit, one round for each NotifyIntervalMs. The lock is held while
// counting and let go for the callback and the save.
void TIdTransferQueue::housekeeping()
{
    auto lastSave = Clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        // Its own wake-up, so a burst of finished items does not make it count more often.
        m_tick.wait_for(lock, std::chrono::milliseconds(m_options.NotifyIntervalMs), [this] { return m_quit; });
        if (m_quit)
            break;
        // Speed over the last five seconds of bytes that arrived.
        int64_t done = 0;
        for (const auto& [id, item] : m_items)
            if (!item.Folder)
                done += item.Transferred;
        const auto now = Clock::now();
        m_speedSamples.emplace_back(now, done);
        // Keeps at least two samples, so a speed can be computed even when the rounds are more
        // than five seconds apart.
        while (m_speedSamples.size() > 2 && now - m_speedSamples.front().first > std::chrono::seconds(5))
            m_speedSamples.pop_front();
        const double secs = std::chrono::duration<double>(now - m_speedSamples.front().first).count();
        // With 1000000 bytes four seconds ago and 5000000 now this gives 1000000 a second. The
        // first round has a single sample and so no time span. Removing items makes the sum
        // smaller; the maximum turns a negative speed into 0.
        m_speed = secs > 0 ? std::max(0.0, double(done - m_speedSamples.front().second) / secs) : 0;
        // Stays true until somebody calls TakeChanges(), so the callback comes again in each round
        // until then.
        const bool changed = !m_changed.empty() || !m_removed.empty();
        const bool save = m_dirty && now - lastSave >= std::chrono::milliseconds(m_options.SaveIntervalMs);
        lock.unlock();
        // Called without the lock, on this thread, so the handler can call back into the queue
        // without a deadlock.
        if (changed && OnChanged)
            OnChanged();
        if (save) {
            Save(nullptr);
            lastSave = Clock::now();
        }
        lock.lock();
    }
}

// Needs m_mutex. Takes the first waiting item that is not in a retry pause, so one that must wait
// does not hold up those behind it. out is a copy, because the worker goes on without the lock.
bool TIdTransferQueue::pickLocked(Worker& w, TIdQueueItem& out)
{
    // Workers are numbered from 0: after the limit falls from 5 to 2, only those with index 0 and
    // 1 still get work.
    if (m_paused || w.Index >= m_limit)
        return false;
    const auto now = Clock::now();
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        auto nb = m_notBefore.find(*it);
        if (nb != m_notBefore.end()) {
            if (nb->second > now)
                continue;
            m_notBefore.erase(nb);
        }
        const uint64_t id = *it;
        m_waiting.erase(it);
        // Each id in m_waiting must have its entry in m_items, or at() throws; code that removes
        // an item has to clear both.
        TIdQueueItem& item = m_items.at(id);
        item.State = TIdQueueState::Running;
        touchLocked(id);
        // Counted up in the same hold of the lock that takes the item from m_waiting, so
        // WaitFinished() cannot find both empty in between.
        ++m_running;
        w.Current = id;
        w.Stopped = false;
        out = item;
        return true;
    }
    return false;
}

// The thread of one worker. Holds the lock except while it transfers or logs out.
void TIdTransferQueue::workerLoop(Worker& w)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        TIdQueueItem item;
        if (!pickLocked(w, item)) {
            if (w.Session && (m_paused || w.Index >= m_limit || (m_waiting.empty() && m_running == 0))) {
                // A connection not needed now is let go; the next item logs in again.
                // (While others still run, a folder they list may bring more items.)
                auto session = std::move(w.Session);
                lock.unlock();
                try {
                    session->Quit();
                } catch (const std::exception&) {
                    // A logout that fails changes nothing: the connection goes either way.
                }
                session.reset();
                lock.lock();
                // The lock was free during the logout and things may have changed, so look again
                // before waiting.
                continue;
            }
            // Retries in their pause wake us when it is over.
            auto next = Clock::now() + std::chrono::seconds(1);
            for (const auto& [id, t] : m_notBefore)
                next = std::min(next, t);
            m_wake.wait_until(lock, next);
            continue;
        }
        lock.unlock();
        run(w, item);
        lock.lock();
    }
    // At the end there is no logout, only a disconnect, so the destructor's join does not wait for
    // a reply to one.
    auto session = std::move(w.Session);
    lock.unlock();
    if (session) {
        try {
            session->Disconnect(false);
        } catch (const std::exception&) {
            // Ending anyway.
        }
    }
    lock.lock();
}

// Does one item and sorts what went wrong into an outcome; exceptions derived from std::exception
// end here. The handlers are tried in order, so a derived type such as EIdQueueLocalError must
// stand before EIdException.
void TIdTransferQueue::run(Worker& w, const TIdQueueItem& item)
{
    Outcome outcome = Outcome::Done;
    std::string reason;
    bool keepSession = true;
    bool connecting = false;
    try {
        if (!w.Session) {
            // Tells a failure to log in from one during the transfer: the same reply 421 means too
            // many connections in the first case and a temporary failure in the second.
            connecting = true;
            auto session = m_factory();
            std::lock_guard<std::mutex> lock(m_mutex);
            w.Session = std::move(session);
            // A stop that came while the factory was connecting found no session to act on, so it
            // is passed on now.
            if (w.Stopped)
                w.Session->Stop();
        }
        connecting = false;
        if (item.Folder && item.Direction == TIdQueueDirection::Download)
            expandRemote(w, item);
        else if (item.Folder)
            expandLocal(w, item);
        else if (item.Direction == TIdQueueDirection::Download)
            download(w, item);
        else
            upload(w, item);
    } catch (const EIdStopped& e) {
        outcome = Outcome::Stopped;
        keepSession = false;
    } catch (const EIdQueueLocalError& e) {
        outcome = Outcome::Permanent;
        reason = e.Message;
        keepSession = false;
    } catch (const EIdReplyRFCError& e) {
        reason = e.Message;
        const bool tooMany = e.ErrorCode == 421 && connecting;
        // A 450 is tried again later, a 550 fails for good. In both cases the server has answered
        // and the session stays in use for the next item.
        outcome = tooMany                                   ? Outcome::TooManyConnections
                  : e.ErrorCode >= 400 && e.ErrorCode < 500 ? Outcome::Temporary
                                                            : Outcome::Permanent;
        // 421 means the server is closing the connection.
        keepSession = !connecting && e.ErrorCode != 421;
    } catch (const EIdConnClosedGracefully& e) {
        outcome = Outcome::Temporary;
        reason = e.Message.empty() ? "Connection closed" : e.Message;
        keepSession = false;
    } catch (const EIdSocketError& e) {
        // A name that does not resolve is treated as final, while other socket errors are worth a
        // retry.
        outcome = dynamic_cast<const EIdResolveError*>(&e) ? Outcome::Permanent : Outcome::Temporary;
        reason = e.Message;
        keepSession = false;
    } catch (const EIdReadTimeout& e) {
        outcome = Outcome::Temporary, reason = e.Message, keepSession = false;
    } catch (const EIdConnectTimeout& e) {
        outcome = Outcome::Temporary, reason = e.Message, keepSession = false;
    } catch (const EIdAcceptTimeout& e) {
        outcome = Outcome::Temporary, reason = e.Message, keepSession = false;
    } catch (const EIdNotConnected& e) {
        outcome = Outcome::Temporary, reason = e.Message, keepSession = false;
    } catch (const EIdFTPIncompleteTransfer& e) {
        outcome = Outcome::Temporary, reason = e.Message, keepSession = false;
    } catch (const EIdException& e) {
        outcome = Outcome::Permanent;
        reason = e.Message;
        // After an error in the login there is no session to keep.
        keepSession = !connecting;
    } catch (const std::exception& e) {
        outcome = Outcome::Permanent;
        reason = e.what();
        keepSession = false;
    }
    std::unique_ptr<TIdRemoteSession> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A stopped transfer can end in any of the errors above, for instance a closed connection;
        // this must not cost the item an attempt. One that was complete before the stop took
        // effect stays Done.
        if (w.Stopped && outcome != Outcome::Done)
            outcome = Outcome::Stopped;
        // A session that was told to stop is not used again, even if its item is Done.
        if (!keepSession || w.Stopped)
            dropped = std::move(w.Session);
    }
    if (dropped) {
        try {
            dropped->Disconnect(false);
        } catch (const std::exception&) {
            // The connection is given up either way.
        }
        dropped.reset();
    }
    finish(w, item.Id, outcome, reason);
}

// Counts the worker out and gives the item its next state. For a cancelled item the counters are
// all there is to do.
void TIdTransferQueue::finish(Worker& w, uint64_t id, Outcome outcome, const std::string& reason)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running;
        w.Current = 0;
        w.Stopped = false;
        auto it = m_items.find(id);
        if (it != m_items.end()) {
            TIdQueueItem& item = it->second;
            touchLocked(id);
            switch (outcome) {
            case Outcome::Done:
                item.State = TIdQueueState::Done;
                item.Reason.clear();
                // A file that was skipped or already complete reported no progress; this makes it
                // count in full in the totals.
                if (!item.Folder && item.Size >= 0)
                    item.Transferred = item.Size;
                break;
            case Outcome::Stopped:
                item.State = TIdQueueState::Waiting;
                // To the front, so an interrupted item is the next to go on after a pause.
                m_waiting.push_front(id);
                break;
            case Outcome::TooManyConnections:
                // The server takes fewer connections than we run: fewer for the rest of
                // the batch. The item itself is not to blame.
                item.Reason = reason;
                if (m_limit > 1) {
                    size_t connected = 0;
                    for (const auto& other : m_workers)
                        connected += other->Session ? 1 : 0;
                    // The worker that was refused has no session, so it is not counted. With a
                    // limit of 5 and two others connected the new limit is 2; with none connected
                    // it is 1.
                    m_limit = std::max(1, std::min(m_limit - 1, int(connected)));
                    item.State = TIdQueueState::Waiting;
                    m_waiting.push_front(id);
                    break;
                }
                // With a single connection there is nothing to lower, so the refusal counts as an
                // attempt and is tried again after a pause.
                [[fallthrough]];
            case Outcome::Temporary:
                item.Reason = reason;
                if (++item.Attempts <= m_options.Retries) {
                    item.State = TIdQueueState::Waiting;
                    m_waiting.push_back(id);
                    // The pause doubles with each attempt: with RetryPauseMs 1000 the retries wait
                    // 1000, 2000 and 4000 ms. The item is in m_waiting during that time, and
                    // pickLocked() passes over it.
                    m_notBefore[id] =
                        Clock::now() + std::chrono::milliseconds(m_options.RetryPauseMs << (item.Attempts - 1));
                } else {
                    item.State = TIdQueueState::Failed;
                }
                break;
            case Outcome::Permanent:
                item.Reason = reason;
                item.State = TIdQueueState::Failed;
                break;
            }
        }
    }
    m_wake.notify_all();
    m_finished.notify_all();
}

// Called for each block, from the file writer or the session's OnWork, with the absolute position
// in the file.
void TIdTransferQueue::progress(Worker& w, uint64_t id, int64_t transferred)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A stop between two blocks ends the transfer here too: a fast connection whose data
    // is always there never waits, and only the waits see the session's stop signal.
    if (w.Stopped)
        throw EIdStopped("Transfer stopped");
    auto it = m_items.find(id);
    if (it == m_items.end())
        return;
    it->second.Transferred = transferred;
    // Not touchLocked(): progress is shown but does not set m_dirty, so a long transfer does not
    // have the whole queue file written again and again.
    m_changed.insert(id);
}

// Lists a remote folder and adds its entries as new items; subfolders are expanded later by
// whichever worker picks them. The items are added in one go at the end, so an error before that
// leaves nothing half added and the folder can be tried again.
void TIdTransferQueue::expandRemote(Worker& w, const TIdQueueItem& folder)
{
    TIdRemoteSession& session = *w.Session;
    // Also creates missing parents, and an empty remote folder thus still appears locally. A
    // failure is a std::exception and makes the item fail for good in run().
    fs::create_directories(fs::path(folder.Local));
    session.ChangeDir(folder.Remote);
    session.List();
    struct Entry {
        std::string name;
        TIdDirItemType type;
        int64_t size;
        int64_t modified;
        std::string unique;
    };
    // The entries are copied, since the listing is cleared before the links are tested below.
    std::vector<Entry> entries;
    std::vector<std::string> refused;
    std::vector<std::string> seen;
    {
        TIdFTPListItems& listing = session.Listing();
        for (int i = 0; i < listing.Count(); ++i) {
            const TIdFTPListItem& it = listing[i];
            const std::string& name = it.FileName();
            if (name == "." || name == "..") {
                // MLSD's own entries for the folder and its parent: a link back to either
                // is then known as one.
                if (const auto* m = dynamic_cast<const TIdMLSTFTPListItem*>(&it); m && !m->UniqueID.empty())
                    seen.emplace_back(m->UniqueID.View());
                continue;
            }
            if (!IdIsSafeEntryName(name)) {
                refused.push_back(name);
                continue;
            }
            // Unknown values are stored as size -1 and time 0; download() asks the server for
            // them.
            Entry e{name, it.ItemType, it.SizeAvail ? it.Size : -1, 0, {}};
            if (it.ModifiedAvail && it.ModifiedDateGMT != 0)
                e.modified = IdDateTimeToUnix(it.ModifiedDateGMT);
            if (const auto* m = dynamic_cast<const TIdMLSTFTPListItem*>(&it))
                e.unique = std::string(m->UniqueID.View());
            entries.push_back(std::move(e));
        }
        session.ClearListing();
    }
    // A link may point to a folder: it is not followed (it could lead back up). Links
    // to files are fetched as files; the server resolves them.
    std::vector<Entry> kept;
    for (auto& e : entries) {
        if (e.type == ditSymbolicLinkDir)
            continue;
        if (e.type == ditSymbolicLink) {
            bool isFolder = false;
            try {
                // The test for a folder is whether the server lets us change into it. Only a
                // refusal by the server means no; a lost connection goes on to run().
                session.ChangeDir(joinRemote(folder.Remote, e.name));
                isFolder = true;
            } catch (const EIdReplyError&) {
                // Not a folder: a file link (FTP's refusal or SFTP's status).
            }
            if (isFolder)
                continue;
            // The listing gives the link's own size and time, not its file's.
            e.type = ditFile;
            e.size = -1;
            e.modified = 0;
        }
        if (e.type != ditFile && e.type != ditDirectory)
            continue; // devices, pipes, sockets
        kept.push_back(std::move(e));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seenFolders.insert(seen.begin(), seen.end());
        for (const auto& e : kept) {
            const bool isFolder = e.type == ditDirectory;
            // A folder the server names as one already seen (a link the listing shows
            // as a folder) would lead round in a loop.
            if (isFolder && !e.unique.empty() && !m_seenFolders.insert(e.unique).second)
                continue;
            TIdQueueItem item;
            item.Direction = TIdQueueDirection::Download;
            item.Folder = isFolder;
            item.Remote = joinRemote(folder.Remote, e.name);
            // The / operator drops the left side when the right one is absolute, so only names
            // that passed IdIsSafeEntryName may get here.
            item.Local = (fs::path(folder.Local) / e.name).string();
            item.Size = isFolder ? -1 : e.size;
            item.ModifiedUtc = e.modified;
            addLocked(std::move(item));
        }
        for (const auto& name : refused) {
            // Listed among the failures, without a local target.
            TIdQueueItem item;
            item.Direction = TIdQueueDirection::Download;
            item.Remote = joinRemote(folder.Remote, name);
            // A Failed item is not put into m_waiting, and with Local empty its key is made from
            // the remote path.
            item.State = TIdQueueState::Failed;
            item.Reason = "Unsafe name in the server's listing: not transferred";
            addLocked(std::move(item));
        }
    }
    m_wake.notify_all();
}

// The counterpart for uploads: makes sure the remote folder exists, then adds the entries of the
// local one. Changing into it first lets a retry, or an upload into an existing folder, go on
// without an error from MakeDir.
void TIdTransferQueue::expandLocal(Worker& w, const TIdQueueItem& folder)
{
    TIdRemoteSession& session = *w.Session;
    bool exists = false;
    try {
        session.ChangeDir(folder.Remote);
        exists = true;
    } catch (const EIdReplyError&) {
        // Not there yet (FTP's refusal or SFTP's status).
    }
    if (!exists)
        session.MakeDir(folder.Remote);
    std::vector<TIdQueueItem> children;
    std::error_code ec;
    // The forms with an error code end the loop instead of throwing; the error is raised after it,
    // before any child is added.
    for (fs::directory_iterator it(fs::path(folder.Local), ec), end; !ec && it != end; it.increment(ec)) {
        // Symbolic links are not followed, neither to files nor to folders.
        const fs::file_status st = it->symlink_status(ec);
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (!IdIsSafeEntryName(name))
            continue;
        TIdQueueItem item;
        item.Direction = TIdQueueDirection::Upload;
        item.Local = it->path().string();
        item.Remote = joinRemote(folder.Remote, name);
        if (fs::is_directory(st)) {
            item.Folder = true;
        } else if (fs::is_regular_file(st)) {
            // Only for the totals; upload() measures the file again when its turn comes.
            item.Size = localSize(item.Local);
        } else {
            continue;
        }
        children.push_back(std::move(item));
    }
    if (ec)
        throw EIdQueueLocalError(ec.message() + ": \"" + folder.Local + "\"");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& item : children)
            addLocked(std::move(item));
    }
    m_wake.notify_all();
}

// Fetches one file, from the start or from where an earlier part ends. A plain return means Done,
// also when the file was skipped.
void TIdTransferQueue::download(Worker& w, const TIdQueueItem& item)
{
    TIdRemoteSession& session = *w.Session;
    int64_t size = item.Size;
    if (size < 0)
        size = session.Size(item.Remote);
    if (size >= 0 && size != item.Size) {
        // item is only a copy; the size must go into the queue's own entry to count in the totals.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(item.Id);
        if (it != m_items.end())
            it->second.Size = size;
    }
    // What is already at the target: our own part (a retry, a restored batch) is resumed.
    const int64_t have = localSize(item.Local);
    int64_t start = 0;
    if (have >= 0) {
        // A file is taken for our own after an earlier attempt, in a restored batch or once bytes
        // have arrived. The user's choice for existing files then does not apply, or Skip would
        // leave a half file behind as Done.
        const bool ours = item.Attempts > 0 || m_restored || item.Transferred > 0;
        if (!ours && m_existing.load() == TIdExistingFile::Skip)
            return;
        if (ours || m_existing.load() == TIdExistingFile::Resume) {
            // Of 1000 bytes, 1000 present need no transfer and 400 are continued from 400. With
            // 1200 present start stays 0 and the file is written anew. With an unknown size the
            // transfer goes on from whatever is there.
            if (size >= 0 && have == size)
                start = -1; // complete already
            else if (size < 0 || have < size)
                start = have;
        }
    }
    if (start >= 0) {
        // Resuming relies on equal byte offsets on both sides, which a text conversion would
        // shift.
        session.SetTransferType(TIdFTPTransferType::ftBinary);
        TQueueFileWriter file(item.Local, start, [this, &w, id = item.Id](int64_t pos) { progress(w, id, pos); });
        session.Get(item.Remote, file, start > 0);
        // Before the size is checked and the time is set: a failed close must count as an error,
        // and nothing may write to the file after its time is set.
        file.Close();
        const int64_t got = localSize(item.Local);
        // A server that ends the data connection early and still says 226 is caught here.
        if (size >= 0 && got != size)
            throw EIdFTPIncompleteTransfer("Incomplete transfer: " + std::to_string(got) + " of " +
                                           std::to_string(size) + " bytes arrived.");
    }
    if (m_options.KeepModificationTimes) {
        int64_t t = item.ModifiedUtc;
        if (t == 0 && !session.ModifiedTime(item.Remote, t))
            t = 0;
        // A negative start means nothing was written, so a file that already has the right time is
        // left alone.
        if (t != 0)
            setLocalTime(item.Local, t, start < 0);
    }
}

// Sends one file. The local file is examined with lstat, so a link is refused here even if it
// replaced a regular file after the folder was read.
void TIdTransferQueue::upload(Worker& w, const TIdQueueItem& item)
{
    TIdRemoteSession& session = *w.Session;
    struct stat st {};
    if (::lstat(item.Local.c_str(), &st) != 0)
        throw EIdQueueLocalError(IdSystemErrorText(errno) + ": \"" + item.Local + "\"");
    if (!S_ISREG(st.st_mode))
        throw EIdQueueLocalError("Not a regular file: \"" + item.Local + "\"");
    const int64_t size = int64_t(st.st_size);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(item.Id);
        if (it != m_items.end())
            it->second.Size = size;
    }
    session.SetTransferType(TIdFTPTransferType::ftBinary);
    int64_t start = -1;
    const bool ours = item.Attempts > 0 || m_restored || item.Transferred > 0;
    // The remote size is asked for only when it can matter; a first attempt with Overwrite saves
    // that request.
    if (ours || m_existing.load() != TIdExistingFile::Overwrite) {
        const int64_t there = session.Size(item.Remote);
        if (there >= 0 && !ours && m_existing.load() == TIdExistingFile::Skip)
            return;
        // -2 stands for nothing to send and -1 for a start from the beginning, which Put receives
        // as it is. A remote file that is empty or longer than ours is also sent from the
        // beginning.
        if (there == size)
            start = -2; // complete already
        else if (there > 0 && there < size)
            start = there;
    }
    if (start != -2) {
        // The base turns the count of this transfer into a position in the file: resumed at 400, a
        // count of 100 is reported as 500.
        session.OnWork = [this, &w, id = item.Id, base = std::max<int64_t>(start, 0)](
                             TIdComponent*, TWorkMode, int64_t count) { progress(w, id, base + count); };
        try {
            session.Put(item.Local, item.Remote, false, start);
        } catch (...) {
            // The session goes on to other items, and a handler left behind would report their
            // bytes under this item's id.
            session.OnWork = nullptr;
            throw;
        }
        session.OnWork = nullptr;
    }
    // Uses the time read before the transfer and sets it also when the remote file was complete
    // already.
    if (m_options.KeepModificationTimes)
        session.SetModifiedTime(item.Remote, int64_t(st.st_mtim.tv_sec));
}
