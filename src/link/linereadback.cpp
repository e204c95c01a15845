#include "linereadback.h"

#include <cstdlib>

#ifdef Q_OS_LINUX
// The kernel's own termios: its termios2 holds the rate in numbers, custom rates included.
// glibc's <termios.h> defines another struct termios and must stay out of this file.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#endif

namespace Qelvan {

std::optional<LineSettings> carriedLineSettings(qintptr handle) {
#ifdef Q_OS_LINUX
    struct termios2 line {};
    if (ioctl(static_cast<int>(handle), TCGETS2, &line) != 0)
        return std::nullopt;
    LineSettings carried;
    carried.baudRate = static_cast<qint32>(line.c_ospeed);
    switch (line.c_cflag & CSIZE) {
    case CS5:
        carried.dataBits = QSerialPort::Data5;
        break;
    case CS6:
        carried.dataBits = QSerialPort::Data6;
        break;
    case CS7:
        carried.dataBits = QSerialPort::Data7;
        break;
    default:
        carried.dataBits = QSerialPort::Data8;
        break;
    }
    if (!(line.c_cflag & PARENB))
        carried.parity = QSerialPort::NoParity;
    else if (line.c_cflag & CMSPAR)
        carried.parity =
            (line.c_cflag & PARODD) ? QSerialPort::MarkParity : QSerialPort::SpaceParity;
    else
        carried.parity = (line.c_cflag & PARODD) ? QSerialPort::OddParity : QSerialPort::EvenParity;
    carried.stopBits = (line.c_cflag & CSTOPB) ? QSerialPort::TwoStop : QSerialPort::OneStop;
    return carried;
#else
    Q_UNUSED(handle);
    return std::nullopt;
#endif
}

bool carriesSettings(const LineSettings &asked, const LineSettings &carried) {
    const qint64 rateOff = std::llabs(qint64(carried.baudRate) - qint64(asked.baudRate));
    return rateOff * 50 <= qint64(asked.baudRate) && carried.parity == asked.parity &&
           carried.dataBits == asked.dataBits && carried.stopBits == asked.stopBits;
}

} // namespace Qelvan
