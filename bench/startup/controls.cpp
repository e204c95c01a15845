// The panel's window without the panel: the same controls, style, fonts, caption and icon,
// with no port, log, timers or start-up of its own. Beside the panel's own start it tells
// what the panel's logic adds to the window it draws.
#include "appsetup.h"
#include "firstframe.h"
#include "panelwidgets.h"
#include "pictures.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Qelvan::setUpApplication(app);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qelvan电源监控-V3.5"));
    window.setWindowIcon(Qelvan::supplyPicture());
    Qelvan::buildPanelWidgets(&window);
    QelvanBench::FirstFrame frame(&window);
    window.show();
    return app.exec();
}
