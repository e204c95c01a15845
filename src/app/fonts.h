#pragma once

#include <QFont>

namespace Qelvan {

// The window's named serif. "宋体" is absent on Linux: the Simplified Chinese Noto serif
// stands in, named explicitly so that Han characters never get Japanese glyph shapes.
QFont songFont(double pointSize, bool bold = false);

// The window's default font: the same serif at 9 points, so one face serves most texts.
QFont panelFont();

} // namespace Qelvan
