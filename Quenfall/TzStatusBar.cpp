/*
 * Builds one sunken label per width and reads or writes their texts by index, ignoring indices
 * outside the list.
 */
#include "TzStatusBar.h"

#include <QLabel>

TzStatusBar::TzStatusBar(QWidget* parent, const QString& name, const std::vector<int>& panelWidths)
    : QStatusBar(parent)
{
    setObjectName(name);
    setSizeGripEnabled(false);
    for (size_t i = 0; i < panelWidths.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Widths {100, 50, 80} give two fixed panels and a last one at least 80 wide; its stretch
        // of 1 against 0 hands it the spare width.
        const bool last = i + 1 == panelWidths.size();
        if (last)
            label->setMinimumWidth(panelWidths[i]);
        else
            label->setFixedWidth(panelWidths[i]);
        addWidget(label, last ? 1 : 0);
        m_panels.push_back(label);
    }
}

QString TzStatusBar::PanelText(int index) const
{
    return index >= 0 && index < PanelCount() ? m_panels[size_t(index)]->text() : QString();
}

void TzStatusBar::SetPanelText(int index, const QString& text)
{
    if (index >= 0 && index < PanelCount())
        m_panels[size_t(index)]->setText(text);
}
