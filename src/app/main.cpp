#include "appsetup.h"
#include "deviceserialport.h"
#include "messagebox.h"
#include "qelvanmain.h"

#include <QApplication>
#include <QByteArray>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Without a display the toolkit aborts with a long message; say it plainly instead.
bool displayNamed() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A display that is named but does not answer also ends the toolkit, after lines of its own.
// While the application is made its messages wait here: a fatal one becomes one plain line,
// and the others go out as usual once the application stands.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;
QtMessageHandler usualHandler = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtFatalMsg) {
        std::fputs("qelvan: 无法连接图形显示，无法打开窗口\n", stderr);
        std::_Exit(EXIT_FAILURE);
    }
    heldMessages.append({type, context.category, text});
}

void releaseMessages() {
    qInstallMessageHandler(usualHandler);
    for (const HeldMessage &m : std::as_const(heldMessages))
        usualHandler(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.constData()),
                     m.text);
    heldMessages.clear();
}

} // namespace

int main(int argc, char *argv[]) {
    if (!displayNamed()) {
        std::fputs("qelvan: 没有可用的图形显示（未设置 DISPLAY），无法打开窗口\n", stderr);
        return EXIT_FAILURE;
    }
    usualHandler = qInstallMessageHandler(holdMessage);
    QApplication app(argc, argv);
    releaseMessages();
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
