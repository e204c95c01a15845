// The number text conversions on arbitrary text and arbitrary doubles.
// Invariants: a number read from text is finite; a finite number written as text reads
// back finite and within the 15 digits the text keeps; the rounding operations answer
// within half a unit or refuse; digits around a point read as the correctly rounded double.

#include "invariant.h"
#include "numbertext.h"

#include <QString>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace Qelvan;
using QelvanFuzz::check;

namespace {

bool closeEnough(double a, double b) {
    if (std::fabs(a) < DBL_MIN * 1e10 || std::fabs(b) < DBL_MIN * 1e10)
        return std::fabs(a - b) < 1e-290;
    return std::fabs(a - b) <= 1e-14 * std::fabs(a);
}

// A text read as a number, and as an integer.
void readText(const QString &text) {
    const Converted<double> number = TextToNumber(text);
    check(number.ok() || number.error == ConvertError::OutOfRange, "TextToNumber error kind", text);
    check(std::isfinite(number.value), "TextToNumber gives a finite value", text);
    if (!number.ok())
        check(number.value == 0.0, "a refused number reads 0", text);

    const Converted<qint16> integer = TextToInteger(text);
    if (integer.ok()) {
        // The strict form is also a prefix form, and rounds to within half a unit.
        check(number.ok(), "an integer text is a number", text);
        check(std::fabs(number.value - integer.value) <= 0.5 + 1e-9,
              "TextToInteger rounds to the nearest", text);
    }
}

// Only digits and at most one point, as a reading's mantissa: exactly what from_chars reads.
void readPlainDecimal(const char *chars, qsizetype length) {
    bool point = false;
    bool digit = false;
    for (qsizetype i = 0; i < length; ++i) {
        if (chars[i] >= '0' && chars[i] <= '9')
            digit = true;
        else if (chars[i] == '.' && !point)
            point = true;
        else
            return;
    }
    if (!digit)
        return;
    double expected = 0;
    if (std::from_chars(chars, chars + length, expected).ec != std::errc())
        return;
    const QString text = QString::fromLatin1(chars, length);
    const Converted<double> number = TextToNumber(text);
    check(number.ok() && number.value == expected, "a plain decimal reads correctly rounded", text);
}

void writeNumber(double x) {
    const QString plain = NumberToPlainText(x);
    const QString signedText = NumberToSignedText(x);
    const QString trimmed = NumberToTrimmedText(x);
    const QString detail = plain;

    check(!plain.isEmpty() && !plain.contains(QLatin1Char(' ')), "plain text has no blank", detail);
    check(signedText.size() >= 2 &&
              (signedText[0] == QLatin1Char(' ') || signedText[0] == QLatin1Char('-')) &&
              !signedText.mid(1).contains(QLatin1Char(' ')),
          "signed text has one sign column", signedText);
    check(!trimmed.contains(QLatin1Char(' ')) && !trimmed.startsWith(QLatin1Char('.')),
          "trimmed text", trimmed);
    if (!std::signbit(x))
        check(trimmed == plain, "trimmed equals plain from 0 up", detail);

    for (const QString &text : {plain, signedText, trimmed}) {
        const Converted<double> back = TextToNumber(text);
        check(back.ok() && std::isfinite(back.value), "written number reads back", text);
        check(closeEnough(x, back.value), "written number keeps its value", text);
    }
}

// Half to even: exactly -32768.5 and -0.5 round in, 32767.5 and 255.5 round out.
void roundNumber(double x) {
    const QString detail = NumberToPlainText(x);
    const Converted<qint16> r = RoundToInteger(x);
    check(r.ok() == (x >= -32768.5 && x < 32767.5), "RoundToInteger range", detail);
    if (r.ok())
        check(std::fabs(x - r.value) <= 0.5, "RoundToInteger within half", detail);

    const Converted<quint8> p = ToPortByte(x);
    check(p.ok() == (x >= -0.5 && x < 255.5), "ToPortByte range", detail);
    if (p.ok())
        check(std::fabs(x - p.value) <= 0.5, "ToPortByte within half", detail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto *chars = reinterpret_cast<const char *>(data);
    const auto length = static_cast<qsizetype>(size);

    // Every byte a character, as the port delivers it; and pairs as UTF-16, for text
    // that an operator types.
    readText(QString::fromLatin1(chars, length));
    readText(QString(reinterpret_cast<const QChar *>(data), length / 2));
    readPlainDecimal(chars, length);

    const Converted<double> number = TextToNumber(QString::fromLatin1(chars, length));
    writeNumber(number.value);
    roundNumber(number.value);

    // The raw bits of a double, so every finite value, NaN and the infinities are met.
    if (size >= sizeof(double)) {
        double x;
        std::memcpy(&x, data, sizeof x);
        if (std::isfinite(x))
            writeNumber(x);
        roundNumber(x);
    }
    return 0;
}
