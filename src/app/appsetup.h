#pragma once

class QApplication;

namespace Qelvan {

// What the panel program sets on its application before the window is made.
void setUpApplication(QApplication &app);

} // namespace Qelvan
