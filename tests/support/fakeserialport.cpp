/*
 * Keeps a port's state and received bytes in memory and logs the calls made on it. The name is set
 * before open(), which judges it; inject() then queues bytes and signals, and readAll() drains
 * them. Writing and losing the device need an open port, while injecting does not.
 */
#include "fakeserialport.h"

#include "linesettings.h"

namespace Qelvan {

void FakeSerialPort::setPortName(const QString &name) {
    calls << QStringLiteral("name ") + name;
    m_name = name;
}

PortError FakeSerialPort::setSettings(const QString &settings) {
    calls << QStringLiteral("settings ") + settings;
    // A refused text is logged, but the previous settings stay in force.
    if (checkSettings && !parseLineSettings(settings).ok())
        return PortError::BadSettings;
    m_settings = settings;
    return PortError::None;
}

void FakeSerialPort::setBufferSizes(int inSize, int outSize) {
    calls << QStringLiteral("buffers %1 %2").arg(inSize).arg(outSize);
}

PortError FakeSerialPort::open() {
    // A forced error takes precedence over the name checks.
    PortError result = failOpensWith;
    if (result == PortError::None && m_name.isEmpty())
        result = PortError::NotFound;
    if (result == PortError::None && !presentPorts.isEmpty() && !presentPorts.contains(m_name))
        result = PortError::NotFound;
    if (result != PortError::None) {
        calls << QStringLiteral("open failed");
        return result;
    }
    calls << QStringLiteral("open");
    m_open = true;
    // Bytes injected before opening are discarded.
    m_pending.clear();
    return PortError::None;
}

void FakeSerialPort::close() {
    calls << QStringLiteral("close");
    m_open = false;
}

void FakeSerialPort::clearBuffers() {
    calls << QStringLiteral("clear");
    m_pending.clear();
}

PortError FakeSerialPort::write(const QByteArray &bytes) {
    if (!m_open)
        return PortError::NotOpen;
    calls << QStringLiteral("write ") + QString::fromLatin1(bytes);
    writes << bytes;
    return PortError::None;
}

QByteArray FakeSerialPort::readAll() {
    QByteArray out;
    out.swap(m_pending);
    return out;
}

void FakeSerialPort::inject(const QByteArray &bytes) {
    // Queued before the signal, since a directly connected slot may read at once.
    m_pending += bytes;
    emit received();
}

void FakeSerialPort::loseDevice() {
    if (!m_open)
        return;
    // Closed first, so slots already see isOpen() as false.
    m_open = false;
    calls << QStringLiteral("lost");
    emit connectionLost();
}

} // namespace Qelvan
