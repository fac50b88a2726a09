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
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

namespace {

enum Column { ColName, ColDirection, ColSize, ColProgress, ColSpeed };
enum FailedColumn { FColName, FColDirection, FColReason };
constexpr int IdRole = Qt::UserRole + 1;

QString SizeText(int64_t bytes)
{
    if (bytes < 0)
        return QStringLiteral("?");
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString DurationText(double seconds)
{
    const auto s = int64_t(std::llround(seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QTreeWidget* MakeList(QWidget* parent, const QString& name, const QString& accessible, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessible);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(true);
    return list;
}

QWidget* Titled(QWidget* parent, const QString& title, QWidget*& listOut, QTreeWidget* list)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, box);
    label->setBuddy(list);
    v->addWidget(label);
    list->setParent(box);
    v->addWidget(list);
    listOut = list;
    return box;
}

} // namespace

Tf_TransferQueue::Tf_TransferQueue(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Tf_TransferQueue"));
    setWindowTitle(QStringLiteral("Warteschlange"));
    m_clock.start();
    auto* layout = new QVBoxLayout(this);
    lbNote = new QLabel(this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    lbNote->setWordWrap(true);
    lbNote->setVisible(false);
    layout->addWidget(lbNote);

    auto* split = new QSplitter(Qt::Vertical, this);
    QWidget* holder = nullptr;
    lvQueue = MakeList(nullptr, QStringLiteral("lvQueue"), QStringLiteral("Wartende und laufende Übertragungen"),
                       {QStringLiteral("Name"), QStringLiteral("Richtung"), QStringLiteral("Größe"),
                        QStringLiteral("Fortschritt"), QStringLiteral("Geschwindigkeit")});
    split->addWidget(Titled(split, QStringLiteral("&Warteschlange"), holder, lvQueue));
    lvFailed = MakeList(nullptr, QStringLiteral("lvFailed"), QStringLiteral("Fehlgeschlagen"),
                        {QStringLiteral("Name"), QStringLiteral("Richtung"), QStringLiteral("Grund")});
    split->addWidget(Titled(split, QStringLiteral("F&ehlgeschlagen"), holder, lvFailed));
    lvDone = MakeList(nullptr, QStringLiteral("lvDone"), QStringLiteral("Erledigt"),
                      {QStringLiteral("Name"), QStringLiteral("Richtung"), QStringLiteral("Größe")});
    split->addWidget(Titled(split, QStringLiteral("Erle&digt"), holder, lvDone));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 1);
    layout->addWidget(split, 1);

    auto* totals = new QHBoxLayout;
    pbTotal = new QProgressBar(this);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    pbTotal->setAccessibleName(QStringLiteral("Gesamtfortschritt"));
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
    const int direction = fm.horizontalAdvance(QStringLiteral("Verzeichnis herunterladen")) + 16;
    const int number = fm.horizontalAdvance(QStringLiteral("wartet (Versuch 4)")) + 16;
    for (QTreeWidget* list : {lvQueue, lvFailed, lvDone}) {
        list->setColumnWidth(0, 300);
        list->setColumnWidth(1, direction);
        list->setColumnWidth(2, number * 2 / 3);
        list->setColumnWidth(3, number);
    }
    ShowTotals({}, false);
}

QString Tf_TransferQueue::DirectionText(const TIdQueueItem& item)
{
    const bool down = item.Direction == TIdQueueDirection::Download;
    if (item.Folder)
        return down ? QStringLiteral("Verzeichnis herunterladen") : QStringLiteral("Verzeichnis hochladen");
    return down ? QStringLiteral("Download") : QStringLiteral("Upload");
}

QString Tf_TransferQueue::NameText(const TIdQueueItem& item)
{
    return QString::fromStdString(item.Direction == TIdQueueDirection::Download ? item.Remote : item.Local);
}

QTreeWidget* Tf_TransferQueue::ListFor(TIdQueueState state) const
{
    switch (state) {
    case TIdQueueState::Failed:
        return lvFailed;
    case TIdQueueState::Done:
        return lvDone;
    default:
        return lvQueue;
    }
}

void Tf_TransferQueue::Fill(Row& row, const TIdQueueItem& item)
{
    QTreeWidgetItem* it = row.Item;
    it->setText(ColName, NameText(item));
    it->setToolTip(ColName,
                   QString::fromStdString(item.Remote) + QStringLiteral("\n") + QString::fromStdString(item.Local));
    it->setText(ColDirection, DirectionText(item));
    if (row.List == lvFailed) {
        // One line in the list (a server's reply may end in a line break); all of it in the tooltip.
        const QString reason = QString::fromStdString(item.Reason);
        it->setText(FColReason, reason.simplified());
        it->setToolTip(FColReason, reason.trimmed());
        return;
    }
    it->setText(ColSize, item.Folder ? QString() : SizeText(item.Size));
    if (row.List == lvDone)
        return;
    QString progress;
    if (item.State == TIdQueueState::Running && !item.Folder) {
        progress = item.Size > 0 ? QStringLiteral("%1 %").arg(int(item.Transferred * 100 / item.Size))
                                 : SizeText(item.Transferred);
    } else if (item.State == TIdQueueState::Waiting) {
        progress =
            item.Attempts > 0 ? QStringLiteral("wartet (Versuch %1)").arg(item.Attempts + 1) : QStringLiteral("wartet");
    } else {
        progress = QStringLiteral("läuft");
    }
    it->setText(ColProgress, progress);
    // The speed of one transfer from the bytes between two reports, smoothed.
    const qint64 now = m_clock.elapsed();
    if (item.State == TIdQueueState::Running && row.LastMs > 0 && now > row.LastMs &&
        item.Transferred >= row.LastBytes) {
        const double sample = double(item.Transferred - row.LastBytes) * 1000.0 / double(now - row.LastMs);
        row.Speed = row.Speed == 0 ? sample : 0.6 * row.Speed + 0.4 * sample;
    }
    if (item.State != TIdQueueState::Running)
        row.Speed = 0;
    row.LastBytes = item.Transferred;
    row.LastMs = now;
    it->setText(ColSpeed, row.Speed > 0 ? SizeText(int64_t(row.Speed)) + QStringLiteral("/s") : QString());
}

void Tf_TransferQueue::ApplyChange(const TIdQueueChange& change)
{
    auto found = m_rows.find(change.Id);
    if (change.Removed) {
        if (found != m_rows.end()) {
            delete found->second.Item;
            m_rows.erase(found);
        }
        return;
    }
    QTreeWidget* list = ListFor(change.Item.State);
    if (found != m_rows.end() && found->second.List != list) {
        delete found->second.Item;
        m_rows.erase(found);
        found = m_rows.end();
    }
    if (found == m_rows.end()) {
        Row row;
        row.List = list;
        row.Item = new QTreeWidgetItem;
        m_pending[list].push_back(row.Item);
        row.Item->setData(0, IdRole, QVariant::fromValue<qulonglong>(change.Id));
        found = m_rows.emplace(change.Id, row).first;
    }
    Fill(found->second, change.Item);
}

void Tf_TransferQueue::EndChanges()
{
    for (auto& [list, items] : m_pending)
        if (!items.isEmpty())
            list->addTopLevelItems(items);
    m_pending.clear();
}

void Tf_TransferQueue::ClearDoneRows()
{
    EndChanges();
    for (auto it = m_rows.begin(); it != m_rows.end();)
        it = it->second.List == lvDone ? m_rows.erase(it) : std::next(it);
    lvDone->clear();
}

void Tf_TransferQueue::ClearRows()
{
    EndChanges();
    for (QTreeWidget* list : {lvQueue, lvFailed, lvDone})
        list->clear();
    m_rows.clear();
}

std::vector<uint64_t> Tf_TransferQueue::SelectedWaiting() const
{
    std::vector<uint64_t> ids;
    for (QTreeWidgetItem* it : lvQueue->selectedItems())
        ids.push_back(it->data(0, IdRole).toULongLong());
    return ids;
}

void Tf_TransferQueue::SetNote(const QString& text)
{
    lbNote->setText(text);
    lbNote->setVisible(!text.isEmpty());
}

void Tf_TransferQueue::ShowTotals(const TIdQueueTotals& t, bool started)
{
    const int permille = t.BytesTotal > 0 ? int(std::min<int64_t>(1000, t.BytesDone * 1000 / t.BytesTotal)) : 0;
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
    if (t.Running > 0 && t.SecondsLeft >= 0)
        text += QStringLiteral(", Zeit noch: ") + DurationText(t.SecondsLeft);
    if (t.Paused)
        text += QStringLiteral(" – angehalten");
    lbTotals->setText(text);
    const bool open = !t.Finished();
    bnPause->setEnabled(started && open && !t.Paused);
    bnResume->setEnabled(open && (!started || t.Paused));
    bnCancel->setEnabled(open);
    bnCancelAll->setEnabled(open);
    bnRetry->setEnabled(t.Failed > 0);
    bnClearDone->setEnabled(t.Done > 0);
}
