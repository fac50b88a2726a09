// Waiting for a state inside a running event loop: an engine call that blocks processes
// the window's events, so an action that must happen in the middle of it (a click while a
// listing runs) is started from there once the state it needs holds, never after a fixed
// time that a busy machine may overrun.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qf_test {

// Runs act once, as soon as state() holds (looked at every few milliseconds among the
// events of any loop that runs). Fails the test when it never held within timeoutMs.
// The watch ends when this object goes (or context does).
class WhenState {
public:
    WhenState(QObject* context, std::function<bool()> state, std::function<void()> act, int timeoutMs = 20000,
              std::string what = "the awaited state")
    {
        m_clock.start();
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, context,
                         [this, state = std::move(state), act = std::move(act), timeoutMs, what = std::move(what)] {
                             if (state()) {
                                 m_timer.stop();
                                 m_done = true;
                                 act();
                             } else if (m_clock.elapsed() > timeoutMs) {
                                 m_timer.stop();
                                 ADD_FAILURE() << what << " did not come within " << timeoutMs << " ms";
                             }
                         });
        m_timer.start();
    }
    WhenState(const WhenState&) = delete;
    WhenState& operator=(const WhenState&) = delete;

    // True once act has run.
    bool done() const { return m_done; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_done = false;
};

} // namespace qf_test
