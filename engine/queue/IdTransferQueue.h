// The transfer queue: downloads and uploads of files and whole folders, run by several
// workers at once, each on a thread of its own with a session of its own. Whatever the
// protocol: the queue only sees TIdRemoteSession, made by the caller's factory.
//
// Nothing here blocks on a worker: every call takes the queue's lock only for as long as
// it reads or changes the items, and workers never hold it during network or disk I/O.
// A window polls Totals() and TakeChanges() (or is woken by OnChanged, which comes at most
// every NotifyIntervalMs from the queue's own thread).
#pragma once

#include "IdText.h" // IdIsSafeEntryName, which callers of the queue use too

#include "IdRemoteSession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

enum class TIdQueueDirection { Download, Upload };
enum class TIdQueueState { Waiting, Running, Failed, Done };

struct TIdQueueItem {
    uint64_t Id = 0;
    TIdQueueDirection Direction = TIdQueueDirection::Download;
    bool Folder = false;     // expands into its entries when it runs
    std::string Remote;      // full server path
    std::string Local;       // full local path
    int64_t Size = -1;       // -1: not known yet
    int64_t Transferred = 0; // bytes at the target
    int64_t ModifiedUtc = 0; // server time of a download from its listing (0: none given)
    TIdQueueState State = TIdQueueState::Waiting;
    int Attempts = 0;   // failed tries so far
    std::string Reason; // the server's or the system's text of the last failure
};

// One entry of TakeChanges: the item as it is now, or that it has gone.
struct TIdQueueChange {
    uint64_t Id = 0;
    bool Removed = false;
    TIdQueueItem Item;
};

struct TIdQueueTotals {
    size_t Waiting = 0, Running = 0, Failed = 0, Done = 0;
    int64_t BytesDone = 0;  // of the files known so far
    int64_t BytesTotal = 0; // sizes known so far
    double BytesPerSecond = 0;
    double SecondsLeft = -1; // -1: not known
    int Connections = 0;     // the current limit (lowered after a refusal)
    bool Paused = false;
    bool Finished() const { return Waiting == 0 && Running == 0; }
};

enum class TIdExistingFile { Overwrite, Resume, Skip };

struct TIdQueueOptions {
    int Connections = 2; // 1..10
    bool KeepModificationTimes = true;
    // A file already at the target of a new item. A restored batch always resumes: what is
    // at its targets is taken to be its own partial work.
    TIdExistingFile Existing = TIdExistingFile::Overwrite;
    std::string StateFile; // the queue is kept here (empty: in memory only)
    int Retries = 3;       // for temporary failures
    int RetryPauseMs = 1000;
    int NotifyIntervalMs = 200;
    int SaveIntervalMs = 1000;
};

// Makes a new, logged-in session (it raises as Connect does). Called on a worker's thread.
using TIdSessionFactory = std::function<std::unique_ptr<TIdRemoteSession>()>;

class TIdTransferQueue {
public:
    TIdTransferQueue(TIdSessionFactory factory, TIdQueueOptions options);
    // Stops the workers (running items go back to waiting) and saves.
    ~TIdTransferQueue();
    TIdTransferQueue(const TIdTransferQueue&) = delete;
    TIdTransferQueue& operator=(const TIdTransferQueue&) = delete;

    // Reads the state file. True also when there is none yet; false (with the reason)
    // when it cannot be read, and then nothing is loaded and the file stays as it is.
    bool Load(std::string* whyNot);
    // Text the caller keeps with the queue (the server, the user; never a password).
    void SetBatchInfo(const std::string& info);
    std::string BatchInfo() const;

    // New items; an item whose direction and target are already queued is not added twice.
    void AddDownload(const std::string& remote, const std::string& local, bool folder, int64_t size = -1);
    void AddUpload(const std::string& local, const std::string& remote, bool folder);

    void Start(); // starts the workers
    void Pause(); // running transfers stop and wait; partial files stay for the resume
    void Resume();
    void Cancel(uint64_t id); // removes an item that is not done
    void CancelAll();         // removes every item that is not done
    void RetryFailed();
    void ClearDone();
    // What to do with a file already at the target of items that run from now on (the
    // window asks when a batch is added).
    void SetExisting(TIdExistingFile existing) { m_existing = existing; }

    // Waits until nothing is waiting or running (for the tool and tests; a window polls).
    bool WaitFinished(std::chrono::milliseconds limit);
    TIdQueueTotals Totals() const;
    std::vector<TIdQueueItem> Items() const;
    std::vector<TIdQueueChange> TakeChanges();
    bool Save(std::string* whyNot);

    // Called from the queue's own thread after changes, at most every NotifyIntervalMs;
    // it must not block (post an event to the GUI thread).
    std::function<void()> OnChanged;

private:
    struct Worker;
    enum class Outcome { Done, Temporary, Permanent, Stopped, TooManyConnections };

    uint64_t addLocked(TIdQueueItem item);
    void touchLocked(uint64_t id);
    void workerLoop(Worker& w);
    void housekeeping();
    bool pickLocked(Worker& w, TIdQueueItem& out);
    void finish(Worker& w, uint64_t id, Outcome outcome, const std::string& reason);
    void run(Worker& w, const TIdQueueItem& item);
    void expandRemote(Worker& w, const TIdQueueItem& item);
    void expandLocal(Worker& w, const TIdQueueItem& item);
    void download(Worker& w, const TIdQueueItem& item);
    void upload(Worker& w, const TIdQueueItem& item);
    void progress(Worker& w, uint64_t id, int64_t transferred);
    void stopRunningLocked();

    TIdSessionFactory m_factory;
    TIdQueueOptions m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;     // workers: something to do
    std::condition_variable m_finished; // WaitFinished
    std::condition_variable m_tick;     // the queue's own thread: only at the end
    std::map<uint64_t, TIdQueueItem> m_items;
    std::set<std::string> m_keys; // direction and target of every item
    std::deque<uint64_t> m_waiting;
    std::map<uint64_t, std::chrono::steady_clock::time_point> m_notBefore; // retries in their pause
    std::set<uint64_t> m_changed;
    std::set<uint64_t> m_removed;
    std::set<std::string> m_seenFolders; // server folder identities (MLSD "unique"), against loops
    uint64_t m_nextId = 1;
    size_t m_running = 0;
    int m_limit = 2;
    bool m_paused = false;
    bool m_quit = false;
    bool m_restored = false;
    bool m_dirty = false;
    bool m_unreadable = false; // Load failed: the file is never written over
    std::string m_batchInfo;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::thread m_housekeeper;
    std::mutex m_saveMutex;
    std::deque<std::pair<std::chrono::steady_clock::time_point, int64_t>> m_speedSamples;
    double m_speed = 0;
    std::atomic<TIdExistingFile> m_existing{TIdExistingFile::Overwrite};
};
