#include "numbertext.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace Qelvan {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int digitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// Only ASCII can continue a number; anything else maps to a character that stops the parse.
char asciiOf(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x80 ? static_cast<char>(u) : '\x7f';
}

// &H / &O digits. The value is the unsigned number the digits form, never wrapped to a
// negative 16- or 32-bit value; it is exact up to 2^53 and rounded per digit beyond that.
// Enough digits to pass the double range are OutOfRange.
Converted<double> radixValue(const std::string &s, std::size_t pos, int base) {
    double value = 0.0;
    for (; pos < s.size(); ++pos) {
        const int d = digitValue(s[pos], base);
        if (d < 0)
            break;
        value = value * base + d;
    }
    if (std::isinf(value))
        return {0.0, ConvertError::OutOfRange};
    return {value, ConvertError::None};
}

// Rounds half to even; exact, and independent of the floating-point rounding mode.
double roundHalfEven(double x) {
    const double lower = std::floor(x);
    const double diff = x - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

// Room for any text magnitudeDigits writes: 17 digits, point, "E-308".
constexpr std::size_t DigitsCapacity = 32;

// The %.15g form from the shortest digits that read back, when there are at most 15 of
// them: any decimal of 15 significant digits survives the trip through a normal double,
// so rounding to 15 digits gives those same digits. Null when more digits are needed, and
// for the subnormals, which hold fewer digits than that.
char *shortGeneralForm(double magnitude, char *out) {
    if (magnitude != 0 && magnitude < std::numeric_limits<double>::min())
        return nullptr;
    char sci[DigitsCapacity];
    const auto res = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
    // d[.ddd]e±XX
    char digits[17];
    int count = 0;
    const char *p = sci;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == 15)
            return nullptr;
        digits[count++] = *p;
    }
    // e±XX[X]
    int exponent = 0;
    for (const char *d = p + 2; d < res.ptr; ++d)
        exponent = exponent * 10 + (*d - '0');
    if (p[1] == '-')
        exponent = -exponent;
    if (magnitude == 0)
        exponent = 0;
    if (exponent < -4 || exponent >= 15) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            for (int i = 1; i < count; ++i)
                *out++ = digits[i];
        }
        *out++ = 'E';
        *out++ = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        if (e >= 100)
            *out++ = char('0' + e / 100);
        *out++ = char('0' + e / 10 % 10);
        *out++ = char('0' + e % 10);
        return out;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i)
            *out++ = '0';
        for (int i = 0; i < count; ++i)
            *out++ = digits[i];
        return out;
    }
    // Digits before the point, padded with zeros, then the rest after it.
    for (int i = 0; i <= exponent; ++i)
        *out++ = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
        *out++ = '.';
        for (int i = exponent + 1; i < count; ++i)
            *out++ = digits[i];
    }
    return out;
}

constexpr double exactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A magnitude that is a decimal of at most 15 digits, none past the 15th place, as readings
// are: found by scaling and checked by dividing back. A decimal of 15 significant digits
// survives the trip through a double and no other one that short reads as the same double,
// so these are the digits the shortest-digits route finds, without its search. Null for any
// other magnitude and outside the decades the plain form covers.
char *plainDecimalForm(double magnitude, char *out) {
    if (!(magnitude >= 1e-4 && magnitude < 1e15))
        return nullptr;
    for (int places = 0; places <= 15; ++places) {
        const double scaled = std::nearbyint(magnitude * exactPowersOfTen[places]);
        if (scaled >= 1e15)
            return nullptr;
        if (scaled / exactPowersOfTen[places] != magnitude)
            continue;
        // Least significant first.
        char digits[16];
        int count = 0;
        for (auto m = std::uint64_t(scaled); m != 0 || count == 0; m /= 10)
            digits[count++] = char('0' + m % 10);
        const int beforePoint = count - places;
        if (beforePoint <= 0) {
            *out++ = '0';
            *out++ = '.';
            for (int i = beforePoint; i < 0; ++i)
                *out++ = '0';
            for (int i = count - 1; i >= 0; --i)
                *out++ = digits[i];
            return out;
        }
        for (int i = count - 1; i >= places; --i)
            *out++ = digits[i];
        if (places > 0) {
            *out++ = '.';
            for (int i = places - 1; i >= 0; --i)
                *out++ = digits[i];
        }
        return out;
    }
    return nullptr;
}

// The magnitude with at most 15 significant digits and trailing zeros removed. Below 1e-4
// and from 1e15 on the exponent form is used ("1E-05", "1.5E+15"). Writes into `out`
// (DigitsCapacity characters) and returns the end.
char *magnitudeDigits(double magnitude, char *out) {
    // Rounded to nearest, the 15 digits of the largest doubles lie past the double range
    // and would read back as an overflow; write those as the largest text that reads back.
    constexpr double Largest15Digits = 1.79769313486231e308;
    if (magnitude > Largest15Digits && std::isfinite(magnitude))
        magnitude = Largest15Digits;
    if (char *end = plainDecimalForm(magnitude, out))
        return end;
    if (std::isfinite(magnitude)) {
        if (char *end = shortGeneralForm(magnitude, out))
            return end;
    }
    const auto res =
        std::to_chars(out, out + DigitsCapacity, magnitude, std::chars_format::general, 15);
    for (char *c = out; c < res.ptr; ++c) {
        if (*c == 'e')
            *c = 'E';
    }
    return res.ptr;
}

// The value of short text that is only digits around at most one point, as a supply's
// reply holds it: what the general rules below give for it, without their strings.
std::optional<double> plainDecimal(QStringView text) {
    char digits[16];
    if (text.isEmpty() || text.size() > qsizetype(sizeof digits))
        return std::nullopt;
    bool point = false;
    int count = 0;
    int places = 0;
    // 16 digits at most, which a 64-bit whole number holds.
    std::uint64_t whole = 0;
    char *out = digits;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            whole = whole * 10 + (u - u'0');
            ++count;
            places += point ? 1 : 0;
        } else if (u == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
        *out++ = char(u);
    }
    if (count == 0)
        return std::nullopt;
    // Up to 15 digits the whole number and the power of ten are exact doubles, and one
    // division rounds correctly: the value from_chars gives, without its general parse.
    if (count <= 15)
        return double(whole) / exactPowersOfTen[places];
    double value = 0;
    if (std::from_chars(digits, out, value).ptr != out)
        return std::nullopt;
    return value;
}

} // namespace

Converted<double> TextToNumber(QStringView text) {
    if (const std::optional<double> plain = plainDecimal(text))
        return {*plain, ConvertError::None};
    std::string s;
    s.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char a = asciiOf(c);
        if (a != ' ' && a != '\t' && a != '\n')
            s.push_back(a);
    }

    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h')
            return radixValue(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o')
            return radixValue(s, 2, 8);
    }

    // Collect the longest prefix of the decimal form into a clean ASCII number for
    // from_chars, which rounds correctly.
    std::string number;
    std::size_t pos = 0;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        negative = s[pos] == '-';
        ++pos;
    }
    if (negative)
        number.push_back('-');

    // Decimal exponent of the leading significant digit, for telling overflow from underflow.
    long leadExponent = 0;
    bool seenNonZero = false;
    long intDigits = 0;
    bool anyDigit = false;
    for (; pos < s.size() && isDigit(s[pos]); ++pos) {
        number.push_back(s[pos]);
        anyDigit = true;
        if (s[pos] != '0')
            seenNonZero = true;
        if (seenNonZero && intDigits < LONG_MAX / 2)
            ++intDigits;
    }
    leadExponent = intDigits - 1;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        number.push_back('.');
        long fractionZeros = 0;
        for (; pos < s.size() && isDigit(s[pos]); ++pos) {
            number.push_back(s[pos]);
            anyDigit = true;
            if (!seenNonZero) {
                if (s[pos] != '0') {
                    seenNonZero = true;
                    leadExponent = -(fractionZeros + 1);
                } else if (fractionZeros < LONG_MAX / 2) {
                    ++fractionZeros;
                }
            }
        }
    }
    if (!anyDigit)
        return {0.0, ConvertError::None};

    // An exponent counts only when at least one digit follows its letter and sign.
    if (pos < s.size() && (s[pos] == 'E' || s[pos] == 'e' || s[pos] == 'D' || s[pos] == 'd')) {
        std::size_t p = pos + 1;
        bool expNegative = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
            expNegative = s[p] == '-';
            ++p;
        }
        if (p < s.size() && isDigit(s[p])) {
            number.push_back('e');
            if (expNegative)
                number.push_back('-');
            long exponent = 0;
            for (; p < s.size() && isDigit(s[p]); ++p) {
                number.push_back(s[p]);
                if (exponent < 100000000L)
                    exponent = exponent * 10 + (s[p] - '0');
            }
            leadExponent += expNegative ? -exponent : exponent;
        }
    }

    double value = 0.0;
    const char *first = number.data();
    const char *last = number.data() + number.size();
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on both overflow and underflow.
        if (seenNonZero && leadExponent > 0)
            return {0.0, ConvertError::OutOfRange};
        return {negative ? -0.0 : 0.0, ConvertError::None};
    }
    if (res.ec != std::errc() || std::isinf(value))
        return {0.0, ConvertError::OutOfRange};
    return {value, ConvertError::None};
}

QString NumberToSignedText(double value) {
    char buf[DigitsCapacity + 1];
    buf[0] = value < 0 ? '-' : ' ';
    char *digits = buf + 1;
    const char *end = magnitudeDigits(std::fabs(value), digits);
    // No zero before the point: the digits move over it.
    if (end - digits > 1 && digits[0] == '0' && digits[1] == '.') {
        digits[0] = buf[0];
        return QString::fromLatin1(digits, end - digits);
    }
    return QString::fromLatin1(buf, end - buf);
}

QString NumberToPlainText(double value) {
    char buf[DigitsCapacity + 1];
    buf[0] = '-';
    const char *end = magnitudeDigits(std::fabs(value), buf + 1);
    const char *begin = value < 0 ? buf : buf + 1;
    return QString::fromLatin1(begin, end - begin);
}

QString NumberToTrimmedText(double value) {
    QString s = NumberToSignedText(value);
    s.remove(QLatin1Char(' '));
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    return s;
}

Converted<qint16> TextToInteger(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;

    qsizetype pos = begin;
    bool negative = false;
    if (pos < end && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }

    // Integer part, saturated well past the 16-bit range.
    constexpr long saturation = 1000000L;
    long magnitude = 0;
    bool anyDigit = false;
    for (; pos < end && isDigit(asciiOf(text[pos])); ++pos) {
        anyDigit = true;
        if (magnitude < saturation)
            magnitude = magnitude * 10 + (text[pos].unicode() - u'0');
    }

    // Fraction: decided on the decimal digits themselves, so a tie is an exact tie.
    enum class Fraction { Below, Half, Above } fraction = Fraction::Below;
    if (pos < end && text[pos] == QLatin1Char('.')) {
        ++pos;
        bool first = true;
        for (; pos < end && isDigit(asciiOf(text[pos])); ++pos) {
            anyDigit = true;
            const int d = text[pos].unicode() - u'0';
            if (first) {
                fraction = d > 5 ? Fraction::Above : d == 5 ? Fraction::Half : Fraction::Below;
                first = false;
            } else if (fraction == Fraction::Half && d != 0) {
                fraction = Fraction::Above;
            }
        }
    }
    if (!anyDigit || pos != end)
        return {0, ConvertError::NotANumber};

    if (fraction == Fraction::Above || (fraction == Fraction::Half && magnitude % 2 != 0))
        ++magnitude;
    const long result = negative ? -magnitude : magnitude;
    if (result < -32768 || result > 32767)
        return {0, ConvertError::OutOfRange};
    return {static_cast<qint16>(result), ConvertError::None};
}

Converted<qint16> RoundToInteger(double value) {
    const double r = roundHalfEven(value);
    if (!(r >= -32768.0 && r <= 32767.0))
        return {0, ConvertError::OutOfRange};
    return {static_cast<qint16>(r), ConvertError::None};
}

Converted<quint8> ToPortByte(double value) {
    const double r = roundHalfEven(value);
    if (!(r >= 0.0 && r <= 255.0))
        return {0, ConvertError::OutOfRange};
    return {static_cast<quint8>(r), ConvertError::None};
}

} // namespace Qelvan
