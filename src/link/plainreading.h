#pragma once

#include "constants.h"

#include <QStringView>

namespace Qelvan {

// A reading line of the plainest form, "+1.25000E+01" CR LF: a sign, a first digit or "A",
// a point, five decimals, "E", the exponent's sign and two digits. Every such line decodes,
// so a run of them is taken together and only the last is decoded.
inline constexpr qsizetype PlainReadingLineLength = NumericReplyLength + 2;

// How many such lines `text` begins with, one behind the other. A flood is checked
// line by line at this rate, so the columns are compared several at a time.
qsizetype plainReadingLinesAt(QStringView text);

} // namespace Qelvan
