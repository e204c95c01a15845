// The floor of start-up: one window with one label in the panel's Chinese font.
#include "firstframe.h"
#include "fonts.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("电源监控"), &window);
    label->setFont(Qelvan::songFont(12));
    layout->addWidget(label);
    QelvanBench::FirstFrame frame(&window);
    window.show();
    return app.exec();
}
