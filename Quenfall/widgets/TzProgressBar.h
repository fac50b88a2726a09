// A progress bar that can follow a position changing thousands of times a second
// without drawing each change: the latest position is held, and shown when asked.
#pragma once

#include <QProgressBar>

class TzProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    // The position as last set, whether shown yet or held.
    int Position() const { return m_held ? m_position : value(); }
    // Sets and shows the position.
    void SetPosition(int position);
    // Sets the position without drawing it; ignored outside the range, as the bar does.
    void HoldPosition(int position);
    // Shows a held position; the bar redraws only when that moves it on the screen.
    void ShowPosition();

private:
    int m_position = 0;
    bool m_held = false;
};
