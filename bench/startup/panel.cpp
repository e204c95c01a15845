// The panel built as its program builds it, timed to its first frame.
#include "appsetup.h"
#include "deviceserialport.h"
#include "firstframe.h"
#include "messagebox.h"
#include "qelvanmain.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Qelvan::setUpApplication(app);

    const QStringList extraPorts = Qelvan::extraPortsFromCommandLine(app);

    Qelvan::DeviceSerialPort port;
    Qelvan::WidgetPrompter prompter;
    // No discovery: probing opens the machine's serial devices, which a benchmark must not.
    Qelvan::QelvanMain window(port, prompter, extraPorts, [] { return QStringList(); });
    prompter.setParent(&window);
    QelvanBench::FirstFrame frame(&window);
    window.show();
    return app.exec();
}
