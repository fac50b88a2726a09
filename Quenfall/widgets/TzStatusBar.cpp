#include "TzStatusBar.h"

#include <QEvent>
#include <QLabel>

TzStatusBar::TzStatusBar(QWidget* parent, const QString& name, const std::vector<int>& panelWidths)
    : QStatusBar(parent), m_texts(panelWidths.size()), m_held(panelWidths.size(), 0)
{
    setObjectName(name);
    setSizeGripEnabled(false);
    for (size_t i = 0; i < panelWidths.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        const bool last = i + 1 == panelWidths.size();
        if (last)
            label->setMinimumWidth(panelWidths[i]);
        else
            label->setFixedWidth(panelWidths[i]);
        addWidget(label, last ? 1 : 0);
        m_panels.push_back(label);
        FixHeight(label);
        label->installEventFilter(this);
    }
}

// A panel of fixed size takes a new text without laying out the bar again, which
// would draw the whole bar: only the panel is drawn. Texts that change many times a
// second depend on that.
void TzStatusBar::FixHeight(QLabel* panel)
{
    const int frame = panel->height() - panel->contentsRect().height();
    panel->setFixedHeight(panel->fontMetrics().height() + 2 * panel->margin() + frame);
}

bool TzStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FixHeight(static_cast<QLabel*>(watched));
    return QStatusBar::eventFilter(watched, event);
}

void TzStatusBar::Refresh() const
{
    if (!m_stale || !m_source)
        return;
    m_stale = false;
    // Reading a text may bring it up to date: the source writes into this bar.
    m_source(const_cast<TzStatusBar&>(*this));
}

QString TzStatusBar::PanelText(int index) const
{
    if (index < 0 || index >= PanelCount())
        return {};
    Refresh();
    return m_texts[size_t(index)];
}

void TzStatusBar::SetPanelText(int index, const QString& text)
{
    if (index < 0 || index >= PanelCount())
        return;
    Refresh();
    m_texts[size_t(index)] = text;
    m_held[size_t(index)] = 0;
    m_panels[size_t(index)]->setText(text);
}

void TzStatusBar::SetSource(Source source)
{
    Refresh();
    m_source = std::move(source);
    m_stale = false;
}

void TzStatusBar::HoldPanelText(int index, const QString& text)
{
    if (index < 0 || index >= PanelCount())
        return;
    m_texts[size_t(index)] = text;
    m_held[size_t(index)] = 1;
}

void TzStatusBar::ShowHeld()
{
    Refresh();
    for (size_t i = 0; i < m_panels.size(); ++i)
        if (m_held[i]) {
            m_held[i] = 0;
            m_panels[i]->setText(m_texts[i]); // the label ignores an unchanged text
        }
}
