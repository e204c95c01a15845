#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace QelvanBench {

// Prints the monotonic time once the window's first frame is complete, then quits.
// The first paint or update request of the window starts the frame; the zero timer runs
// when the event that painted it has returned.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(QWidget *window)
        : QObject(window)
        , m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_window && !m_seen &&
            (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)) {
            m_seen = true;
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-frame-ns %lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

} // namespace QelvanBench
