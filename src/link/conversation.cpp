/*
 * Drives the poll cycle from a timer and hands received bytes to the reply parser. Unless a read
 * holds it, a tick moves myTimer in the shared PanelState to its next position and sends that
 * position's query, if there is one. Replies arrive separately, through the port's received
 * signal.
 */
#include "conversation.h"

#include "constants.h"
#include "pollcycle.h"

namespace Qelvan {

// Port and state are kept by reference and must outlive this object. The timer is only configured
// here; TogglePolling starts it.
Conversation::Conversation(SerialPort &port, PanelState &state, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_state(state)
    , m_parser(state) {
    m_pollTimer.setObjectName(QStringLiteral("SysTickTimer"));
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    m_pollTimer.setInterval(PollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &Conversation::PollTick);
    connect(&m_port, &SerialPort::received, this, &Conversation::onReceived);
}

bool Conversation::isOpen() const {
    return m_port.isOpen();
}

PortError Conversation::send(const QString &text) {
    const QByteArray bytes = text.toLatin1();
    const PortError error = m_port.write(bytes);
    if (error != PortError::None)
        return error;
    // Reached only after an accepted write, so a failed one leaves the count unchanged.
    m_state.TxCount += bytes.size();
    emit txCountChanged(m_state.TxCount);
    return PortError::None;
}

void Conversation::TogglePolling() {
    if (m_pollTimer.isActive())
        m_pollTimer.stop();
    else
        m_pollTimer.start();
    emit pollingChanged(m_pollTimer.isActive());
}

bool Conversation::isPolling() const {
    return m_pollTimer.isActive();
}

void Conversation::PollTick() {
    // A version or identity read holds its position for one more tick.
    if (m_state.bReadVersion) {
        m_state.bReadVersion = false;
        return;
    }

    // Must run while myTimer still holds the position that is ending.
    m_parser.positionEnding();
    m_state.myTimer = nextPollState(m_state.myTimer);
    const std::optional<QString> query = pollQuery(m_state.myTimer);
    if (query)
        m_state.myCmd = *query;
    emit clockDue();

    // A tick that finds the port closed only ever switches polling off.
    if (!m_port.isOpen()) {
        // With the timer stopped, a direct call would otherwise toggle polling on.
        if (m_pollTimer.isActive())
            TogglePolling();
        return;
    }
    // The idle positions only wait for what an earlier command asked for.
    if (!query)
        return;

    // A failed write does not move myTimer back.
    if (send(m_state.myCmd) == PortError::None) {
        m_parser.pollQuerySent();
        emit querySent(m_state.myCmd);
    }
}

void Conversation::setPollInterval(std::chrono::milliseconds interval) {
    m_pollTimer.setInterval(interval);
}

void Conversation::resetCounters() {
    m_state.TxCount = 0;
    m_state.RxCount = 0;
    // Both counts are zero before either signal goes out.
    emit m_parser.rxCountChanged(m_state.RxCount);
    emit txCountChanged(m_state.TxCount);
}

void Conversation::onReceived() {
    m_parser.ParseReply(m_port.readAll());
}

} // namespace Qelvan
