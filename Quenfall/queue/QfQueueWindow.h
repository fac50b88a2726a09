// The transfer queue's window: what waits and runs (name, direction, size, progress,
// speed), what failed (with the reason) and what is done, the batch's progress, speed
// and time left, and the buttons. It shows what the controller hands it; it never
// calls the queue itself.
#pragma once

#include "IdTransferQueue.h"

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <unordered_map>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class Tf_TransferQueue : public QWidget {
    Q_OBJECT
public:
    explicit Tf_TransferQueue(QWidget* parent = nullptr);

    // One change of an item as the queue reports it. New rows join their lists at
    // EndChanges, all at once (a folder brings thousands).
    void ApplyChange(const TIdQueueChange& change);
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
    QTreeWidget* lvQueue = nullptr;  // waiting and running
    QTreeWidget* lvFailed = nullptr; // "Fehlgeschlagen"
    QTreeWidget* lvDone = nullptr;   // "Erledigt"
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
    struct Row {
        QTreeWidgetItem* Item = nullptr;
        QTreeWidget* List = nullptr;
        int64_t LastBytes = 0;
        qint64 LastMs = 0;
        double Speed = 0; // bytes per second, smoothed
    };
    QTreeWidget* ListFor(TIdQueueState state) const;
    void Fill(Row& row, const TIdQueueItem& item);

    std::unordered_map<uint64_t, Row> m_rows;
    std::unordered_map<QTreeWidget*, QList<QTreeWidgetItem*>> m_pending; // rows not yet in their list
    QElapsedTimer m_clock;
};
