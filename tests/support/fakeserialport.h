#pragma once

#include "serialport.h"

#include <QByteArray>
#include <QStringList>

namespace Qelvan {

// A serial link without hardware. It records every call in order, lets a test inject
// received bytes chunk by chunk, refuse an open, and lose the device.
class FakeSerialPort : public SerialPort {
    Q_OBJECT
public:
    using SerialPort::SerialPort;

    void setPortName(const QString &name) override;
    PortError setSettings(const QString &settings) override;
    void setBufferSizes(int inSize, int outSize) override;
    PortError open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void clearBuffers() override;
    PortError write(const QByteArray &bytes) override;
    QByteArray readAll() override;

    // Test controls.
    // Names that open; every other name gives NotFound. Empty means every name opens.
    QStringList presentPorts;
    // The next opens fail with this error (None: they succeed).
    PortError failOpensWith = PortError::None;
    // Settings texts refused with BadSettings, checked as the real port checks them.
    bool checkSettings = true;

    // Calls in order: "name COM3", "settings 9600,N,8,1", "buffers 1024 1024", "open",
    // "open failed", "close", "clear", "write <bytes>".
    QStringList calls;
    // Bytes written, in order, one entry per write.
    QList<QByteArray> writes;
    QString portName() const { return m_name; }
    QString settings() const { return m_settings; }

    // Queue bytes as received and notify, as the device would.
    void inject(const QByteArray &bytes);
    // The device disappears while open: the port closes and connectionLost is emitted.
    void loseDevice();

private:
    bool m_open = false;
    QString m_name;
    QString m_settings;
    QByteArray m_pending;
};

} // namespace Qelvan
