#pragma once

#include "linesettings.h"
#include "serialport.h"

#include <QSerialPort>

namespace Qelvan {

// The serial link over a real device (or a pseudo-terminal), through QSerialPort.
// A device failure while open (read, write or resource error) closes the port once and
// emits connectionLost(); NoError and errors while closed are ignored.
class DeviceSerialPort : public SerialPort {
    Q_OBJECT
public:
    explicit DeviceSerialPort(QObject *parent = nullptr);
    ~DeviceSerialPort() override;

    void setPortName(const QString &name) override;
    PortError setSettings(const QString &settings) override;
    void setBufferSizes(int inSize, int outSize) override;
    PortError open() override;
    void close() override;
    bool isOpen() const override;
    void clearBuffers() override;
    PortError write(const QByteArray &bytes) override;
    QByteArray readAll() override;

private:
    void onError(QSerialPort::SerialPortError error);
    void closeDevice();

    // A child, so that tests can watch the device's own error reports.
    QSerialPort m_port{this};
    QString m_name;
    LineSettings m_settings;
    // What the last read brought; its capacity stays for the next.
    QByteArray m_readBuffer;
    // Set while the device is being closed: closing a dead device reports errors of its own.
    bool m_closing = false;
};

} // namespace Qelvan
