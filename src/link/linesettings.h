#pragma once

#include <QSerialPort>
#include <QStringView>

namespace Qelvan {

enum class SettingsError {
    None,
    BadBaudRate,
    BadParity,
    BadDataBits,
    BadStopBits,
    UnsupportedStopBits, // 1.5 with 6 to 8 data bits, or 2 with 5: no line carries them
    BadFormat,           // not four comma-separated fields
};

struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

struct LineSettingsParse {
    LineSettings settings;
    SettingsError error = SettingsError::None;

    bool ok() const { return error == SettingsError::None; }
};

// "9600,N,8,1": baud digits, parity N/O/E/S/M, data bits 5..8, stop bits 1, 1.5 (with 5
// data bits) or 2 (with 6 to 8).
LineSettingsParse parseLineSettings(QStringView text);

} // namespace Qelvan
