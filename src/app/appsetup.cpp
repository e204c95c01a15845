#include "appsetup.h"

#include "fonts.h"
#include "panelstyle.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QThreadPool>

namespace Qelvan {

void setUpApplication(QApplication &app) {
    QApplication::setApplicationName(QStringLiteral("qelvan"));
    QApplication::setStyle(new PanelStyle);
    QApplication::setFont(panelFont());
    // The raster engine hands every fill taller than a few dozen rows to the pool's threads.
    // For this panel's small widgets waking them costs more than the fill: while polling it
    // was half the panel's CPU time. The panel runs nothing else on the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    Q_UNUSED(app);
}

QStringList extraPortsFromCommandLine(QApplication &app) {
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Qelvan电源监控"));
    options.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("把端口加入串口列表（可重复）"),
                                        QStringLiteral("name"));
    options.addOption(portOption);
    options.process(app);
    return options.values(portOption);
}

} // namespace Qelvan
