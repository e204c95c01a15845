#include "linesettings.h"

#include <limits>
#include <optional>

namespace Qelvan {

namespace {

// Plain decimal digits only: no sign, no blanks. Empty, anything else or beyond 32 bits
// gives nothing.
std::optional<qint32> parseDigits(QStringView field) {
    if (field.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    return static_cast<qint32>(value);
}

// Lower case is accepted too: an operator may type "none" into the parity list, and the
// first letter is what the panel passes on.
std::optional<QSerialPort::Parity> parseParity(QStringView field) {
    if (field.size() != 1)
        return std::nullopt;
    switch (field.front().toUpper().unicode()) {
    case u'N':
        return QSerialPort::NoParity;
    case u'O':
        return QSerialPort::OddParity;
    case u'E':
        return QSerialPort::EvenParity;
    case u'S':
        return QSerialPort::SpaceParity;
    case u'M':
        return QSerialPort::MarkParity;
    default:
        return std::nullopt;
    }
}

} // namespace

LineSettingsParse parseLineSettings(QStringView text) {
    // Settings stay at their defaults unless the whole text is accepted.
    LineSettingsParse result;
    LineSettings settings;
    const QList<QStringView> fields = text.split(u',');
    if (fields.size() != 4) {
        result.error = SettingsError::BadFormat;
        return result;
    }

    const std::optional<qint32> baud = parseDigits(fields[0]);
    if (!baud || *baud <= 0) {
        result.error = SettingsError::BadBaudRate;
        return result;
    }
    settings.baudRate = *baud;

    const std::optional<QSerialPort::Parity> parity = parseParity(fields[1]);
    if (!parity) {
        result.error = SettingsError::BadParity;
        return result;
    }
    settings.parity = *parity;

    const std::optional<qint32> dataBits = parseDigits(fields[2]);
    if (!dataBits || *dataBits < 5 || *dataBits > 8) {
        result.error = SettingsError::BadDataBits;
        return result;
    }
    settings.dataBits = static_cast<QSerialPort::DataBits>(*dataBits);

    // A serial line has 1.5 stop bits only with 5 data bits, and 2 only with 6 to 8.
    const QStringView stop = fields[3];
    const bool fiveBits = settings.dataBits == QSerialPort::Data5;
    if (stop == u"1") {
        settings.stopBits = QSerialPort::OneStop;
    } else if (stop == u"2" || stop == u"1.5") {
        if (fiveBits != (stop == u"1.5")) {
            result.error = SettingsError::UnsupportedStopBits;
            return result;
        }
#ifdef Q_OS_WIN
        settings.stopBits = fiveBits ? QSerialPort::OneAndHalfStop : QSerialPort::TwoStop;
#else
        // termios asks for 1.5 with five data bits by asking for two.
        settings.stopBits = QSerialPort::TwoStop;
#endif
    } else {
        result.error = SettingsError::BadStopBits;
        return result;
    }
    result.settings = settings;
    return result;
}

} // namespace Qelvan
