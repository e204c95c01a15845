#include "deviceserialport.h"

#include "linereadback.h"

#include <algorithm>

namespace Qelvan {

namespace {

PortError openErrorOf(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return PortError::NotFound;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
        return PortError::InUse;
    case QSerialPort::UnsupportedOperationError:
        return PortError::BadSettings;
    default:
        return PortError::DeviceFailed;
    }
}

} // namespace

DeviceSerialPort::DeviceSerialPort(QObject *parent)
    : SerialPort(parent) {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPort::received);
    connect(&m_port, &QSerialPort::errorOccurred, this, &DeviceSerialPort::onError);
}

DeviceSerialPort::~DeviceSerialPort() {
    // No connectionLost() from a port that is going away.
    m_port.disconnect(this);
    closeDevice();
}

void DeviceSerialPort::setPortName(const QString &name) {
    m_name = name;
}

PortError DeviceSerialPort::setSettings(const QString &settings) {
    const LineSettingsParse parsed = parseLineSettings(settings);
    if (!parsed.ok())
        return PortError::BadSettings;
    m_settings = parsed.settings;
    return PortError::None;
}

void DeviceSerialPort::setBufferSizes(int inSize, int outSize) {
    // QSerialPort's buffers grow as needed. Capping the read buffer would drop bytes that
    // arrive between two notifications, and every read takes everything anyway.
    Q_UNUSED(inSize);
    Q_UNUSED(outSize);
}

PortError DeviceSerialPort::open() {
    if (m_port.isOpen())
        return PortError::InUse;
    // No device is named with a NUL, and Qt's port lock recurses without end on one.
    if (m_name.isEmpty() || m_name.contains(QChar(u'\0')))
        return PortError::NotFound;

    // A name starting with "/", "./" or "../" is used as a path; any other gets "/dev/" put
    // before it.
    m_port.setPortName(m_name);
    if (!m_port.setBaudRate(m_settings.baudRate) || !m_port.setParity(m_settings.parity) ||
        !m_port.setDataBits(m_settings.dataBits) || !m_port.setStopBits(m_settings.stopBits))
        return PortError::BadSettings;
    // The pins are left alone: DTR and RTS requests fail on pseudo-terminals.
    if (!m_port.open(QIODevice::ReadWrite)) {
        const PortError result = openErrorOf(m_port.error());
        closeDevice();
        return result;
    }
    // A driver that adjusts what it cannot carry still opens: the panel must not report a
    // line it does not have.
    const std::optional<LineSettings> carried = carriedLineSettings(m_port.handle());
    if (carried && !carriesSettings(m_settings, *carried)) {
        closeDevice();
        return PortError::BadSettings;
    }
    // Nothing the driver held from before may reach the reader.
    m_port.clear(QSerialPort::AllDirections);
    return PortError::None;
}

void DeviceSerialPort::close() {
    closeDevice();
}

bool DeviceSerialPort::isOpen() const {
    return m_port.isOpen();
}

void DeviceSerialPort::clearBuffers() {
    // A closed port holds nothing; opening discards what the driver kept.
    if (m_port.isOpen())
        m_port.clear(QSerialPort::AllDirections);
}

PortError DeviceSerialPort::write(const QByteArray &bytes) {
    if (!m_port.isOpen())
        return PortError::NotOpen;
    if (m_port.write(bytes) == -1)
        return PortError::DeviceFailed;
    return PortError::None;
}

QByteArray DeviceSerialPort::readAll() {
    // Into a buffer kept from read to read: QIODevice::readAll() takes a 16 KiB block for
    // every read of a few bytes, and so large a request makes the allocator sweep up all
    // its small free blocks first.
    const qint64 available = m_port.bytesAvailable();
    m_readBuffer.resize(available);
    const qint64 got = available > 0 ? m_port.read(m_readBuffer.data(), available) : 0;
    m_readBuffer.resize(std::max<qint64>(got, 0));
    return m_readBuffer;
}

void DeviceSerialPort::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || m_closing || !m_port.isOpen())
        return;
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
        break;
    default:
        return;
    }
    // A vanished device keeps reporting errors as fast as the event loop turns; closing
    // drops its notifiers, which ends the storm.
    closeDevice();
    emit connectionLost();
}

void DeviceSerialPort::closeDevice() {
    if (!m_port.isOpen() || m_closing)
        return;
    m_closing = true;
    m_port.close();
    m_closing = false;
}

} // namespace Qelvan
