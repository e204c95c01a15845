#include "plainreading.h"

#include <cstdint>
#include <cstring>

namespace Qelvan {

namespace {

#if defined(__GNUC__)

// Eight columns side by side; the compilers turn the comparisons into the CPU's own vector
// instructions.
using Lanes = std::uint16_t __attribute__((vector_size(16)));

// Per column, the characters it may hold: from `first` to `first + span`, less those from
// `notFirst` to `notFirst + notSpan`. Unsigned: below `first` wraps round to above the
// range. No column allows U+FFFF, so excluding it alone excludes nothing.
struct Columns {
    Lanes first, span, notFirst, notSpan;
};

constexpr std::uint16_t None = 0xffff;

// Columns 0 to 7 and 6 to 13: two overlapping loads stay within the line.
constexpr Columns Head{
    Lanes{'+', '0', '.', '0', '0', '0', '0', '0'},
    Lanes{'-' - '+', 'A' - '0', 0, 9, 9, 9, 9, 9},
    Lanes{',', ':', None, None, None, None, None, None},
    Lanes{0, '@' - ':', 0, 0, 0, 0, 0, 0},
};
constexpr Columns Tail{
    Lanes{'0', '0', 'E', '+', '0', '0', '\r', '\n'},
    Lanes{9, 9, 0, '-' - '+', 9, 9, 0, 0},
    Lanes{None, None, None, ',', None, None, None, None},
    Lanes{0, 0, 0, 0, 0, 0, 0, 0},
};

// All ones in each column that holds one of its characters.
Lanes fitting(const QChar *c, const Columns &columns) {
    Lanes v;
    std::memcpy(&v, c, sizeof v);
    return Lanes(v - columns.first <= columns.span) &
           ~Lanes(v - columns.notFirst <= columns.notSpan);
}

bool isPlainReadingLine(const QChar *c) {
    const Lanes ok = fitting(c, Head) & fitting(c + 6, Tail);
    std::uint64_t halves[2];
    std::memcpy(halves, &ok, sizeof halves);
    return (halves[0] & halves[1]) == ~std::uint64_t(0);
}

#else

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isSign(QChar c) {
    return c == u'+' || c == u'-';
}

bool isPlainReadingLine(const QChar *c) {
    return isSign(c[0]) && (isDigit(c[1]) || c[1] == u'A') && c[2] == u'.' && isDigit(c[3]) &&
           isDigit(c[4]) && isDigit(c[5]) && isDigit(c[6]) && isDigit(c[7]) && c[8] == u'E' &&
           isSign(c[9]) && isDigit(c[10]) && isDigit(c[11]) && c[12] == u'\r' && c[13] == u'\n';
}

#endif

} // namespace

qsizetype plainReadingLinesAt(QStringView text) {
    const qsizetype whole = text.size() / PlainReadingLineLength;
    qsizetype n = 0;
    while (n < whole && isPlainReadingLine(text.data() + n * PlainReadingLineLength))
        ++n;
    return n;
}

} // namespace Qelvan
