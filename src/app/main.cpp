#include "appsetup.h"
#include "deviceserialport.h"
#include "messagebox.h"
#include "qelvanmain.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display the toolkit aborts with a long message; say it plainly instead.
bool displayAvailable() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[]) {
    if (!displayAvailable()) {
        std::fputs("qelvan: 没有可用的图形显示（未设置 DISPLAY），无法打开窗口\n", stderr);
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    Qelvan::setUpApplication(app);

    const QStringList extraPorts = Qelvan::extraPortsFromCommandLine(app);

    Qelvan::DeviceSerialPort port;
    Qelvan::WidgetPrompter prompter;
    Qelvan::QelvanMain window(port, prompter, extraPorts);
    prompter.setParent(&window);
    QObject::connect(&window, &Qelvan::QelvanMain::exitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return app.exec();
}
