#pragma once

#include <QStringList>

class QApplication;

namespace Qelvan {

// What the panel program sets on its application before the window is made.
void setUpApplication(QApplication &app);

// The panel's one option, --port NAME (repeatable): names added to the port list.
QStringList extraPortsFromCommandLine(QApplication &app);

} // namespace Qelvan
