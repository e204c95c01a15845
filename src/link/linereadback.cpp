/*
 * Reads back what an open serial line carries and compares it with the request.
 * carriedLineSettings fetches the kernel's settings and passes the raw flags and rate to
 * lineFromControlFlags, which needs no device itself. carriesSettings compares two LineSettings
 * and works without termios2 too.
 */
#include "linereadback.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#ifdef Q_OS_LINUX
// The kernel's own termios: its termios2 holds the rate in numbers, custom rates included.
// glibc's <termios.h> defines another struct termios and must stay out of this file.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#endif

#if defined(Q_OS_LINUX) && defined(TCGETS2)
#define QELVAN_TERMIOS2 1
#endif

namespace Qelvan {

std::optional<LineSettings> lineFromControlFlags(quint32 controlFlags, quint32 outputRate) {
#ifdef QELVAN_TERMIOS2
    LineSettings carried;
    // Clamped before the cast, which could otherwise turn a huge rate negative.
    carried.baudRate =
        static_cast<qint32>(std::min<quint32>(outputRate, std::numeric_limits<qint32>::max()));
    switch (controlFlags & CSIZE) {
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
    const bool odd = controlFlags & PARODD;
    // PARENB comes first: without it the other parity bits mean nothing.
    if (!(controlFlags & PARENB))
        carried.parity = QSerialPort::NoParity;
    else if (controlFlags & CMSPAR)
        carried.parity = odd ? QSerialPort::MarkParity : QSerialPort::SpaceParity;
    else
        carried.parity = odd ? QSerialPort::OddParity : QSerialPort::EvenParity;
    // With five data bits CSTOPB means 1.5; TwoStop still matches what parseLineSettings asks for
    // here.
    carried.stopBits = (controlFlags & CSTOPB) ? QSerialPort::TwoStop : QSerialPort::OneStop;
    return carried;
#else
    Q_UNUSED(controlFlags);
    Q_UNUSED(outputRate);
    return std::nullopt;
#endif
}

std::optional<LineSettings> carriedLineSettings(qintptr handle) {
#ifdef QELVAN_TERMIOS2
    struct termios2 line {};
    // On failure the zeroed struct must not be decoded: it would pass for a line at rate 0.
    if (ioctl(static_cast<int>(handle), TCGETS2, &line) != 0)
        return std::nullopt;
    return lineFromControlFlags(line.c_cflag, line.c_ospeed);
#else
    Q_UNUSED(handle);
    return std::nullopt;
#endif
}

bool carriesSettings(const LineSettings &asked, const LineSettings &carried) {
    const qint64 rateOff = std::llabs(qint64(carried.baudRate) - qint64(asked.baudRate));
    // Multiplied out in 64 bits to avoid rounding and overflow: for 9600, 288 off passes (28800 <=
    // 28800), 289 fails.
    return rateOff * 100 <= qint64(asked.baudRate) * 3 && carried.parity == asked.parity &&
           carried.dataBits == asked.dataBits && carried.stopBits == asked.stopBits;
}

} // namespace Qelvan
