// The panel's window without the panel: the same controls, style, fonts, caption and icon,
// with no port, log, timers or start-up of its own. Beside the panel's own start it tells
// what the panel's logic adds to the window it draws.
#include "appsetup.h"
#include "firstframe.h"
#include "panelwidgets.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Qelvan::setUpApplication(app);
    QWidget window;
    Qelvan::buildPanelWidgets(&window);
    QelvanBench::FirstFrame frame(&window);
    window.show();
    return app.exec();
}
