#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace Qelvan {

enum class PortError {
    None,
    NotFound,     // no such device, or no port named
    InUse,        // busy or access refused
    BadSettings,  // the line-settings text was refused
    NotOpen,      // an operation that needs an open port
    DeviceFailed, // any other failure of the device
};

// The serial link the panel talks to. Property-like setters take effect at the next open.
class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPort() override = default;

    virtual void setPortName(const QString &name) = 0;
    // Checks the text ("9600,N,8,1") and refuses what cannot be used.
    virtual PortError setSettings(const QString &settings) = 0;
    virtual void setBufferSizes(int inSize, int outSize) = 0;

    // Opens with the current name and settings, then discards whatever the driver held.
    virtual PortError open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Discards what waits in both directions.
    virtual void clearBuffers() = 0;

    // Queues the bytes for sending; does not wait.
    virtual PortError write(const QByteArray &bytes) = 0;
    // Everything received since the last read, each byte once.
    virtual QByteArray readAll() = 0;

signals:
    // Bytes are waiting to be read.
    void received();
    // The device failed while open. The port is already closed when this is emitted,
    // and it is emitted once per open.
    void connectionLost();
};

} // namespace Qelvan
