#pragma once

#include "constants.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace Qelvan {

// Paces what the window shows of a flood: one item brought up goes up at once, several
// within a frame (FloodRefreshInterval) of the last showing wait for the frame's end.
class FramePacer {
public:
    // `action` (a member of `context`, or a callable) shows what waits.
    template <typename Context, typename Action> FramePacer(Context *context, Action action) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, context, action);
    }

    // More items wait.
    void count(qsizetype items = 1) { m_items += items; }
    // The waiting items are gone unshown.
    void forget() { m_items = 0; }

    // Whether the action may run now; if not, it runs at the end of the frame.
    bool mayRunNow() {
        if (m_timer.isActive())
            return false;
        if (m_items > 1 && m_sinceShown.isValid()) {
            const std::chrono::milliseconds since(m_sinceShown.elapsed());
            if (since < FloodRefreshInterval) {
                m_timer.start(FloodRefreshInterval - since);
                return false;
            }
        }
        return true;
    }

    // The action is running: nothing waits any more, and when it `shows` something a new
    // frame starts.
    void running(bool shows = true) {
        m_timer.stop();
        m_items = 0;
        if (shows)
            m_sinceShown.start();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceShown;
    qsizetype m_items = 0;
};

} // namespace Qelvan
