#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// Number and text conversions. Locale-free: the decimal separator is always ".".
namespace Qelvan {

enum class ConvertError {
    None,
    NotANumber, // the text is not a number where one is required
    OutOfRange, // beyond the double range, or the integer type's range
};

template <typename T> struct Converted {
    T value{};
    ConvertError error = ConvertError::None;

    bool ok() const { return error == ConvertError::None; }
};

// Prefix parse: blanks, tabs and LFs are removed first; &H / &O read hex / octal;
// otherwise [sign] digits [. digits] [E|e|D|d [sign] digits], stopping at the first
// character that cannot continue. No digits gives 0. The only error is OutOfRange.
Converted<double> TextToNumber(QStringView text);

// At most 15 significant digits, trailing zeros removed; a blank (or "-") in the sign
// column; no zero before the point below 1: 0.5 -> " .5", -0.25 -> "-.25", 0 -> " 0".
QString NumberToSignedText(double value);

// The same digits with no sign column and the leading zero kept: 0.5 -> "0.5".
QString NumberToPlainText(double value);

// NumberToSignedText without blanks, and a "0" put before a leading point:
// 0.5 -> "0.5", -0.5 -> "-.5".
QString NumberToTrimmedText(double value);

// Decimal text (sign, digits, optional fraction, surrounding blanks) rounded half to
// even into 16 bits. NotANumber or OutOfRange otherwise.
Converted<qint16> TextToInteger(QStringView text);

// Half to even into 16 bits; OutOfRange outside it.
Converted<qint16> RoundToInteger(double value);

// Half to even into 0..255; OutOfRange outside it.
Converted<quint8> ToPortByte(double value);

} // namespace Qelvan
