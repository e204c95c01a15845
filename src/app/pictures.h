#pragma once

#include <QIcon>

namespace Qelvan {

// The panel's pictures, drawn with the painter at whatever size and pixel ratio they are
// asked for. Drawing them in code spares start-up the image and icon plugins.
QIcon alarmPicture();
QIcon outputPicture();
QIcon clearLogPicture();
QIcon exitPicture();
QIcon portClosedPicture();
QIcon portOpenPicture();
QIcon supplyPicture();

} // namespace Qelvan
