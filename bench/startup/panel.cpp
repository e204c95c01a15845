// The panel built as its program builds it, timed to its first frame.
#include "appsetup.h"
#include "deviceserialport.h"
#include "firstframe.h"
#include "messagebox.h"
#include "qelvanmain.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Qelvan::setUpApplication(app);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Qelvan电源监控"));
    options.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("把端口加入串口列表（可重复）"),
                                        QStringLiteral("name"));
    options.addOption(portOption);
    options.process(app);

    Qelvan::DeviceSerialPort port;
    Qelvan::WidgetPrompter prompter;
    // No discovery: probing opens the machine's serial devices, which a benchmark must not.
    Qelvan::QelvanMain window(port, prompter, options.values(portOption),
                              [] { return QStringList(); });
    prompter.setParent(&window);
    QelvanBench::FirstFrame frame(&window);
    window.show();
    return app.exec();
}
