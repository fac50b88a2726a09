/*
 * Shows the transfer queue as three lists (waiting and running, failed, done) with a total bar and
 * the buttons that act on it. A change enters through ApplyChange, which picks the list by the
 * item's state, takes the item out of the other lists and puts it into that one. The models only
 * collect added and removed rows at first; EndChanges has to follow a run of changes to make them
 * visible. For this a model keeps the rows the view knows at the front of its row store, m_shown
 * of them, with the pending ones behind. ShowTotals works apart from the rows and sets bar, text
 * and buttons from the queue's totals.
 */
#include "QfQueueWindow.h"

#include "QfFonts.h"
#include "QfWidgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Model column numbers. The lists share the first two; the third (2) is the size, or in the failed
// list the reason, so ColSize and FColReason are the same number.
enum Column { ColName, ColDirection, ColSize, ColProgress, ColSpeed };
enum FailedColumn { FColName, FColDirection, FColReason };

// A negative size means unknown and gives "?". Otherwise units step by 1024 with one decimal: 1536
// bytes are one and a half kB, written with the locale's decimal sign.
QString SizeText(int64_t bytes)
{
    if (bytes < 0)
        return QStringLiteral("?");
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Hours are neither padded nor limited: 3725.4 seconds round to 3725 and give "1:02:05", 90061
// give "25:01:01".
QString DurationText(double seconds)
{
    const auto s = int64_t(std::llround(seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString DirectionOf(TIdQueueDirection direction, bool folder)
{
    const bool down = direction == TIdQueueDirection::Download;
    if (folder)
        return down ? QStringLiteral("Verzeichnis herunterladen") : QStringLiteral("Verzeichnis hochladen");
    return down ? QStringLiteral("Download") : QStringLiteral("Upload");
}

QTreeView* MakeList(QWidget* parent, const QString& name, const QString& accessible, QAbstractItemModel* model)
{
    auto* list = new QTreeView(parent);
    list->setModel(model);
    list->setObjectName(name);
    list->setAccessibleName(accessible);
    list->setRootIsDecorated(false);
    // Lets the view take one row's height for all instead of measuring every row, which counts
    // with very long queues.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setStretchLastSection(true);
    return list;
}

QWidget* Titled(QWidget* parent, const QString& title, QTreeView* list)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, box);
    // The buddy makes the title's shortcut letter put the focus into the list.
    label->setBuddy(list);
    v->addWidget(label);
    list->setParent(box);
    v->addWidget(list);
    return box;
}

} // namespace

Tf_TransferQueue::Tf_TransferQueue(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Tf_TransferQueue"));
    setWindowTitle(QStringLiteral("Warteschlange"));
    // ApplyChange passes this clock's time to the models, which work out speeds from it, so it
    // must run before the first change arrives.
    m_clock.start();
    auto* layout = new QVBoxLayout(this);
    lbNote = new QLabel(this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    lbNote->setWordWrap(true);
    lbNote->setVisible(false);
    layout->addWidget(lbNote);

    auto* split = new QSplitter(Qt::Vertical, this);
    m_queue = new Tf_QueueModel(Tf_QueueModel::Kind::Queue, this);
    m_failed = new Tf_QueueModel(Tf_QueueModel::Kind::Failed, this);
    m_done = new Tf_QueueModel(Tf_QueueModel::Kind::Done, this);
    lvQueue =
        MakeList(nullptr, QStringLiteral("lvQueue"), QStringLiteral("Wartende und laufende Übertragungen"), m_queue);
    split->addWidget(Titled(split, QStringLiteral("&Warteschlange"), lvQueue));
    lvFailed = MakeList(nullptr, QStringLiteral("lvFailed"), QStringLiteral("Fehlgeschlagen"), m_failed);
    split->addWidget(Titled(split, QStringLiteral("F&ehlgeschlagen"), lvFailed));
    lvDone = MakeList(nullptr, QStringLiteral("lvDone"), QStringLiteral("Erledigt"), m_done);
    split->addWidget(Titled(split, QStringLiteral("Erle&digt"), lvDone));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 1);
    layout->addWidget(split, 1);

    auto* totals = new QHBoxLayout;
    pbTotal = new QProgressBar(this);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    pbTotal->setAccessibleName(QStringLiteral("Gesamtfortschritt"));
    // The bar counts in thousandths because byte totals can exceed the int range it works with.
    pbTotal->setRange(0, 1000);
    pbTotal->setValue(0);
    totals->addWidget(pbTotal, 1);
    lbTotals = new QLabel(this);
    lbTotals->setObjectName(QStringLiteral("lbTotals"));
    totals->addWidget(lbTotals, 2);
    layout->addLayout(totals);

    auto* buttons = new QHBoxLayout;
    bnPause = MakeControl<QPushButton>(this, QStringLiteral("bnPause"), QStringLiteral("&Anhalten"));
    bnResume = MakeControl<QPushButton>(this, QStringLiteral("bnResume"), QStringLiteral("&Fortsetzen"));
    bnCancel = MakeControl<QPushButton>(this, QStringLiteral("bnCancel"), QStringLiteral("A&bbrechen"));
    bnCancel->setToolTip(QStringLiteral("Entfernt die markierten Übertragungen aus der Warteschlange."));
    bnCancelAll = MakeControl<QPushButton>(this, QStringLiteral("bnCancelAll"), QStringLiteral("A&lle abbrechen"));
    bnRetry = MakeControl<QPushButton>(this, QStringLiteral("bnRetry"), QStringLiteral("Fehlgeschlagene &wiederholen"));
    bnClearDone = MakeControl<QPushButton>(this, QStringLiteral("bnClearDone"), QStringLiteral("Erledigte ent&fernen"));
    for (QPushButton* b : {bnPause, bnResume, bnCancel, bnCancelAll, bnRetry, bnClearDone})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    Qf_SetFontSize(this);
    resize(820, 520);
    // Room for the longest direction and a size; the name gets what is left.
    const QFontMetrics fm(lvQueue->font());
    // Measured with the list's font, hence after Qf_SetFontSize.
    const int direction = fm.horizontalAdvance(QStringLiteral("Verzeichnis herunterladen")) + 16;
    const int number = fm.horizontalAdvance(QStringLiteral("wartet (Versuch 4)")) + 16;
    for (QTreeView* list : {lvQueue, lvFailed, lvDone}) {
        list->setColumnWidth(0, 300);
        list->setColumnWidth(1, direction);
        list->setColumnWidth(2, number * 2 / 3);
        // Only the queue list has a column 3; the header ignores a number beyond its columns, so
        // one loop serves all three lists.
        list->setColumnWidth(3, number);
    }
    ShowTotals({}, false);
}

QString Tf_TransferQueue::DirectionText(const TIdQueueItem& item) { return DirectionOf(item.Direction, item.Folder); }

// The source side of the transfer: the server path for a download, the local path for an upload.
QString Tf_TransferQueue::NameText(const TIdQueueItem& item)
{
    return QString::fromStdString(item.Direction == TIdQueueDirection::Download ? item.Remote : item.Local);
}

// Every state other than Failed and Done, so waiting and running alike, belongs to the queue list.
Tf_QueueModel* Tf_TransferQueue::ModelFor(TIdQueueState state) const
{
    switch (state) {
    case TIdQueueState::Failed:
        return m_failed;
    case TIdQueueState::Done:
        return m_done;
    default:
        return m_queue;
    }
}

// Keeps an id in at most one list. An item going from running to failed is marked for removal in
// the queue list and added to the failed one; a removed item has no target and leaves whichever
// list holds it. The target must be chosen before the item is moved from.
void Tf_TransferQueue::ApplyChange(TIdQueueChange&& change)
{
    Tf_QueueModel* target = change.Removed ? nullptr : ModelFor(change.Item.State);
    for (Tf_QueueModel* m : {m_queue, m_failed, m_done})
        if (m != target && m->Holds(change.Id))
            m->Remove(change.Id);
    if (target)
        target->Put(change.Id, std::move(change.Item), m_clock.elapsed());
}

void Tf_TransferQueue::EndChanges()
{
    for (Tf_QueueModel* m : {m_queue, m_failed, m_done})
        m->Flush();
}

void Tf_TransferQueue::ClearDoneRows()
{
    EndChanges();
    m_done->Clear();
}

void Tf_TransferQueue::ClearRows()
{
    for (Tf_QueueModel* m : {m_queue, m_failed, m_done})
        m->Clear();
}

// Covers all marked rows of the queue list, running transfers included, since ModelFor files them
// there too.
std::vector<uint64_t> Tf_TransferQueue::SelectedWaiting() const
{
    std::vector<uint64_t> ids;
    for (const QModelIndex& index : lvQueue->selectionModel()->selectedRows())
        ids.push_back(m_queue->IdAt(index.row()));
    return ids;
}

void Tf_TransferQueue::SetNote(const QString& text)
{
    lbNote->setText(text);
    lbNote->setVisible(!text.isEmpty());
}

void Tf_TransferQueue::ShowTotals(const TIdQueueTotals& t, bool started)
{
    // Thousandths done: 250 of 1000 bytes give 250. A total of 0 gives 0 instead of a division by
    // zero, and a done count above the total stops at 1000.
    const int permille = t.BytesTotal > 0 ? int(std::min<int64_t>(1000, t.BytesDone * 1000 / t.BytesTotal)) : 0;
    // A finished queue with something done shows a full bar even if the bytes don't add up, for
    // instance when the total is 0. Without a done item the bar keeps the computed value.
    pbTotal->setValue(t.Finished() && t.Done > 0 ? 1000 : permille);
    QString text = QStringLiteral("%1 wartend, %2 laufend, %3 fehlgeschlagen, %4 erledigt")
                       .arg(t.Waiting)
                       .arg(t.Running)
                       .arg(t.Failed)
                       .arg(t.Done);
    if (t.BytesTotal > 0)
        text += QStringLiteral(" – ") + SizeText(t.BytesDone) + QStringLiteral(" von ") + SizeText(t.BytesTotal);
    if (t.Running > 0 && t.BytesPerSecond > 0)
        text += QStringLiteral(", ") + SizeText(int64_t(t.BytesPerSecond)) + QStringLiteral("/s");
    // A negative SecondsLeft leaves the time out; 0 is still shown, as "0:00:00".
    if (t.Running > 0 && t.SecondsLeft >= 0)
        text += QStringLiteral(", Zeit noch: ") + DurationText(t.SecondsLeft);
    if (t.Paused)
        text += QStringLiteral(" – angehalten");
    lbTotals->setText(text);
    const bool open = !t.Finished();
    bnPause->setEnabled(started && open && !t.Paused);
    // The exact opposite of the pause condition while the queue is open, so one of the two buttons
    // is enabled then. A queue not yet started is started with this button too.
    bnResume->setEnabled(open && (!started || t.Paused));
    bnCancel->setEnabled(open);
    bnCancelAll->setEnabled(open);
    // Not tied to open: failed and done items can still be dealt with after the queue has
    // finished.
    bnRetry->setEnabled(t.Failed > 0);
    bnClearDone->setEnabled(t.Done > 0);
}

Tf_QueueModel::Tf_QueueModel(Kind kind, QObject* parent) : QAbstractTableModel(parent), m_kind(kind) {}

// Reports the rows announced to the view, not the size of m_rows, which may already hold pending
// ones. Rows have no children, hence 0 below a valid parent.
int Tf_QueueModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shown; }

int Tf_QueueModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_kind == Kind::Queue ? 5 : 3;
}

QVariant Tf_QueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColName:
        return QStringLiteral("Name");
    case ColDirection:
        return QStringLiteral("Richtung");
    case ColSize:
        return m_kind == Kind::Failed ? QStringLiteral("Grund") : QStringLiteral("Größe");
    case ColProgress:
        return QStringLiteral("Fortschritt");
    case ColSpeed:
        return QStringLiteral("Geschwindigkeit");
    default:
        return {};
    }
}

// The failed list is settled before the size column is looked at, because its column 2 holds the
// reason.
QString Tf_QueueModel::Text(const Record& r, int column) const
{
    if (column == ColName)
        return QString::fromStdString(r.Direction == TIdQueueDirection::Download ? r.Remote : r.Local);
    if (column == ColDirection)
        return DirectionOf(r.Direction, r.Folder);
    if (m_kind == Kind::Failed) // one line in the list (a server's reply may end in a line break)
        return column == FColReason ? ReasonOf(r.Id).simplified() : QString();
    if (column == ColSize)
        return r.Folder ? QString() : SizeText(r.Size);
    if (column == ColProgress) {
        // A running file shows its percentage, 300 of 1200 bytes giving "25 %", or the bytes so
        // far when the size is 0 or unknown. A running folder falls through to "läuft".
        if (r.State == TIdQueueState::Running && !r.Folder)
            return r.Size > 0 ? QStringLiteral("%1 %").arg(int(r.Transferred * 100 / r.Size)) : SizeText(r.Transferred);
        // Attempts counts the tries already made, so 1 shows as "Versuch 2", the one being waited
        // for.
        if (r.State == TIdQueueState::Waiting)
            return r.Attempts > 0 ? QStringLiteral("wartet (Versuch %1)").arg(r.Attempts + 1)
                                  : QStringLiteral("wartet");
        return QStringLiteral("läuft");
    }
    if (column == ColSpeed)
        return r.Speed > 0 ? SizeText(int64_t(r.Speed)) + QStringLiteral("/s") : QString();
    return {};
}

// Only a model of kind Failed fills m_reasons, so the other lists get an empty text.
QString Tf_QueueModel::ReasonOf(uint64_t id) const
{
    const auto found = m_reasons.find(id);
    return found == m_reasons.end() ? QString() : QString::fromStdString(found->second);
}

QVariant Tf_QueueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown || index.column() >= columnCount())
        return {};
    const Record& r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return Text(r, index.column());
    if (role == Qt::ToolTipRole) {
        if (index.column() == ColName)
            return QString::fromStdString(r.Remote) + QStringLiteral("\n") + QString::fromStdString(r.Local);
        if (m_kind == Kind::Failed && index.column() == FColReason) // all of the reason
            return ReasonOf(r.Id).trimmed();
    }
    return {};
}

// Updates the row of a known id or appends a new one. An appended row lies beyond m_shown and
// stays unknown to the view until Flush.
void Tf_QueueModel::Put(uint64_t id, TIdQueueItem&& item, qint64 nowMs)
{
    auto found = m_rowOf.find(id);
    if (found == m_rowOf.end()) {
        // An id removed and put again before a Flush gets a fresh record here, as Remove has
        // dropped its map entry; the dead record goes with the next Flush.
        found = m_rowOf.emplace(id, int(m_rows.size())).first;
        m_rows.emplace_back().Id = id;
    }
    const int row = found->second;
    Record& r = m_rows[size_t(row)];
    r.Remote = std::move(item.Remote);
    r.Local = std::move(item.Local);
    if (m_kind == Kind::Failed)
        m_reasons[id] = std::move(item.Reason);
    r.Size = item.Size;
    r.Attempts = item.Attempts;
    r.State = item.State;
    r.Direction = item.Direction;
    r.Folder = item.Folder;
    // The speed of one transfer from the bytes between two reports, smoothed.
    if (item.State == TIdQueueState::Running && r.LastMs > 0 && nowMs > r.LastMs && item.Transferred >= r.Transferred) {
        // With 1,000,000 bytes in 500 ms the sample is 2,000,000 bytes per second; an earlier
        // speed of 1,000,000 then becomes 1,400,000. The first sample is taken as it is. A byte
        // count lower than before, as after a restart, gives no sample.
        const double sample = double(item.Transferred - r.Transferred) * 1000.0 / double(nowMs - r.LastMs);
        r.Speed = float(r.Speed == 0 ? sample : 0.6 * r.Speed + 0.4 * sample);
    }
    if (item.State != TIdQueueState::Running)
        r.Speed = 0;
    // Stored after the speed, which needs the previous count and time.
    r.Transferred = item.Transferred;
    r.LastMs = nowMs;
    // A pending row has no valid index yet; the view reads it when Flush inserts it.
    if (row < m_shown)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Only marks the row, so the row numbers in m_rowOf stay right for all others until Flush. An
// unknown id changes nothing.
void Tf_QueueModel::Remove(uint64_t id)
{
    const auto found = m_rowOf.find(id);
    if (found == m_rowOf.end())
        return;
    m_rows[size_t(found->second)].Dead = true;
    m_rowOf.erase(found);
    m_reasons.erase(id);
    ++m_dead;
}

// Brings the view up to date: dead rows go first, then the pending ones are inserted as one block.
// Afterwards every record is shown and m_rowOf matches the positions again.
void Tf_QueueModel::Flush()
{
    if (m_dead > 0) {
        size_t firstMoved = m_rows.size();
        // Shown rows leave in runs, from the back, so the rows before a run keep their numbers.
        for (int r = m_shown - 1; r >= 0; --r) {
            if (!m_rows[size_t(r)].Dead)
                continue;
            const int last = r;
            while (r > 0 && m_rows[size_t(r - 1)].Dead)
                --r;
            // With five shown rows A to E and B, C and E dead, E goes first as 4..4, then B and C
            // as 1..2; A and D remain and m_shown is 2. Erasing and lowering m_shown must happen
            // between the begin and end calls, so that the row count changes in step with what the
            // view is told.
            beginRemoveRows({}, r, last);
            m_rows.erase(m_rows.begin() + r, m_rows.begin() + last + 1);
            m_shown -= last - r + 1;
            endRemoveRows();
            firstMoved = size_t(r);
        }
        // Dead rows that were still pending were not announced, so they go without a signal. The
        // order of the rest is kept.
        const auto pendingEnd =
            std::remove_if(m_rows.begin() + m_shown, m_rows.end(), [](const Record& x) { return x.Dead; });
        if (pendingEnd != m_rows.end()) {
            m_rows.erase(pendingEnd, m_rows.end());
            firstMoved = std::min(firstMoved, size_t(m_shown));
        }
        // Rows before the foremost removal kept their place. In the example above renumbering
        // starts at 1 and gives D its new number.
        for (size_t i = firstMoved; i < m_rows.size(); ++i)
            m_rowOf[m_rows[i].Id] = int(i);
        m_dead = 0;
    }
    if (int(m_rows.size()) > m_shown) {
        beginInsertRows({}, m_shown, int(m_rows.size()) - 1);
        m_shown = int(m_rows.size());
        endInsertRows();
    }
}

// Drops shown, pending and dead rows in one reset. The counters must go to 0 with the rows, since
// Flush uses m_shown as an offset into m_rows.
void Tf_QueueModel::Clear()
{
    beginResetModel();
    m_rows = {};
    m_rowOf.clear();
    m_reasons.clear();
    m_shown = 0;
    m_dead = 0;
    endResetModel();
}
