// A status bar of fixed-width text panels; the last one takes the rest of the width.
#pragma once

#include <QStatusBar>

#include <vector>

class QLabel;

class TzStatusBar : public QStatusBar {
    Q_OBJECT
public:
    TzStatusBar(QWidget* parent, const QString& name, const std::vector<int>& panelWidths);

    int PanelCount() const { return int(m_panels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    QLabel* Panel(int index) const { return m_panels.at(size_t(index)); }

private:
    std::vector<QLabel*> m_panels;
};
