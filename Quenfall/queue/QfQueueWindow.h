// The transfer queue's window: what waits and runs (name, direction, size, progress,
// speed), what failed (with the reason) and what is done, the batch's progress, speed
// and time left, and the buttons. It shows what the controller hands it; it never
// calls the queue itself.
#pragma once

#include "IdTransferQueue.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

// One of the window's lists: a small record per item, its texts made when the view asks
// (a stored queue brings 100,000 rows; a widget row each held about 2 KB).
class Tf_QueueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Queue, Failed, Done };
    Tf_QueueModel(Kind kind, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    bool Holds(uint64_t id) const { return m_rowOf.count(id) != 0; }
    // A new row waits until Flush; a known one changes at once. nowMs: for the speed.
    void Put(uint64_t id, TIdQueueItem&& item, qint64 nowMs);
    void Remove(uint64_t id); // takes effect at Flush
    void Flush();
    void Clear();
    uint64_t IdAt(int row) const { return m_rows[size_t(row)].Id; }

private:
    struct Record {
        uint64_t Id = 0;
        std::string Remote, Local;
        int64_t Size = -1, Transferred = 0;
        qint64 LastMs = 0; // when Transferred was reported
        float Speed = 0;   // bytes per second, smoothed
        int Attempts = 0;
        TIdQueueState State = TIdQueueState::Waiting;
        TIdQueueDirection Direction = TIdQueueDirection::Download;
        bool Folder = false;
        bool Dead = false; // removed, leaves at Flush
    };
    QString Text(const Record& r, int column) const;
    QString ReasonOf(uint64_t id) const;

    Kind m_kind;
    std::deque<Record>
        m_rows; // a deque: no copy of them all when it grows; [0, m_shown) are in the view, the rest wait for Flush
    int m_shown = 0;
    int m_dead = 0;
    std::unordered_map<uint64_t, int> m_rowOf;
    std::unordered_map<uint64_t, std::string> m_reasons; // lvFailed's only, not a string in every row
};

class Tf_TransferQueue : public QWidget {
    Q_OBJECT
public:
    explicit Tf_TransferQueue(QWidget* parent = nullptr);

    // One change of an item as the queue reports it. New rows join their lists at
    // EndChanges, all at once (a folder brings thousands). The paths are moved into the
    // row, so a backlog of 100,000 items does not hold them twice.
    void ApplyChange(TIdQueueChange&& change);
    void EndChanges();
    // Forgets the rows of lvDone (the queue has let go of its done items).
    void ClearDoneRows();
    void ShowTotals(const TIdQueueTotals& totals, bool started);
    // Forgets every row (a new queue numbers its items afresh).
    void ClearRows();
    // The ids of the selected rows of the waiting list.
    std::vector<uint64_t> SelectedWaiting() const;
    // A line above the lists (a stored batch, a reason why it cannot go on).
    void SetNote(const QString& text);

    QLabel* lbNote = nullptr;
    QTreeView* lvQueue = nullptr;  // waiting and running
    QTreeView* lvFailed = nullptr; // "Fehlgeschlagen"
    QTreeView* lvDone = nullptr;   // "Erledigt"
    QProgressBar* pbTotal = nullptr;
    QLabel* lbTotals = nullptr;
    QPushButton* bnPause = nullptr;     // "Anhalten"
    QPushButton* bnResume = nullptr;    // "Fortsetzen"
    QPushButton* bnCancel = nullptr;    // "Abbrechen": the selected waiting items
    QPushButton* bnCancelAll = nullptr; // "Alle abbrechen"
    QPushButton* bnRetry = nullptr;     // "Fehlgeschlagene wiederholen"
    QPushButton* bnClearDone = nullptr; // "Erledigte entfernen"

    // Column texts of the lists, for the tests and the accessibility tree.
    static QString DirectionText(const TIdQueueItem& item);
    static QString NameText(const TIdQueueItem& item);

private:
    Tf_QueueModel* ModelFor(TIdQueueState state) const;

    Tf_QueueModel* m_queue = nullptr;
    Tf_QueueModel* m_failed = nullptr;
    Tf_QueueModel* m_done = nullptr;
    QElapsedTimer m_clock;
};
