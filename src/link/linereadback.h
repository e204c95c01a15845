#pragma once

#include "linesettings.h"

#include <QtGlobal>

#include <optional>

namespace Qelvan {

// What the driver of an open device says its line now carries. A driver may adjust a
// request it cannot carry (a rate beyond its clock, word sizes or parity a pseudo-terminal
// or an adapter lacks) and still report success. Nothing where the platform gives no
// way to read it back.
std::optional<LineSettings> carriedLineSettings(qintptr handle);

// The line that termios control flags and an output rate describe. Only where the kernel's
// termios2 holds rates in numbers: elsewhere nothing is read back.
std::optional<LineSettings> lineFromControlFlags(quint32 controlFlags, quint32 outputRate);

// Whether a line carrying `carried` is the one `asked` for. A rate within 3 % counts:
// drivers write back the rate their divisor gives, and a frame of up to 11 bits still
// reads at that much off.
bool carriesSettings(const LineSettings &asked, const LineSettings &carried);

} // namespace Qelvan
