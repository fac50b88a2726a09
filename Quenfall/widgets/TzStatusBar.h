// A status bar of fixed-width text panels; the last one takes the rest of the width.
#pragma once

#include <QStatusBar>

#include <functional>
#include <vector>

class QLabel;

class TzStatusBar : public QStatusBar {
    Q_OBJECT
public:
    TzStatusBar(QWidget* parent, const QString& name, const std::vector<int>& panelWidths);

    int PanelCount() const { return int(m_panels.size()); }
    // The panel's text as last written, whether shown yet or held for the next showing.
    QString PanelText(int index) const;
    // Writes the text and shows it.
    void SetPanelText(int index, const QString& text);
    QLabel* Panel(int index) const { return m_panels.at(size_t(index)); }

    // Texts that change faster than a screen can show them (a transfer's progress) come
    // from a source. Invalidate only notes that they changed; the source writes them,
    // with HoldPanelText, when a text is read or written or the held texts are shown.
    using Source = std::function<void(TzStatusBar& bar)>;
    // Replaces the source; what the old one still owed is written first.
    void SetSource(Source source);
    void Invalidate() { m_stale = true; }
    // Writes the text without showing it.
    void HoldPanelText(int index, const QString& text);
    // Shows the held texts; a panel whose text did not change is not drawn again.
    void ShowHeld();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh() const;
    void FixHeight(QLabel* panel);

    std::vector<QLabel*> m_panels;
    mutable std::vector<QString> m_texts;
    std::vector<char> m_held;
    Source m_source;
    mutable bool m_stale = false;
};
