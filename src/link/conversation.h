#pragma once

#include "panelstate.h"
#include "replyparser.h"
#include "serialport.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace Qelvan {

// The conversation with the supply over one serial link: the poll cycle, the reply
// parser on every receive notification, and the byte counters.
class Conversation : public QObject {
    Q_OBJECT
public:
    Conversation(SerialPort &port, PanelState &state, QObject *parent = nullptr);

    ReplyParser &parser() { return m_parser; }
    bool isOpen() const;

    // Writes a command and counts its bytes. The caller has checked the port is open.
    PortError send(const QString &text);

    // Polling on or off (the poll timer's enabled state).
    void TogglePolling();
    bool isPolling() const;
    // One poll tick; the timer runs it, tests call it directly.
    void PollTick();
    // Tests and soaks shorten the period; the panel keeps the default.
    void setPollInterval(std::chrono::milliseconds interval);

    void resetCounters();

signals:
    void pollingChanged(bool on);
    // A tick advanced the position: update the clock labels.
    void clockDue();
    // A poll query was written: it goes into the log in the poll form.
    void querySent(const QString &query);
    void txCountChanged(qint64 count);

private:
    void onReceived();

    SerialPort &m_port;
    PanelState &m_state;
    ReplyParser m_parser;
    QTimer m_pollTimer{this};
};

} // namespace Qelvan
