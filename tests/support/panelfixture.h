#pragma once

#include "fakeserialport.h"
#include "qelvanmain.h"
#include "recordingprompter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace Qelvan {

// The setpoint rows in family order: voltage, current, over-voltage, over-current.
inline QLineEdit *entryBox(const PanelWidgets &w, int row) {
    QLineEdit *const boxes[] = {w.CVSetText, w.CCSetText, w.OVPSetText, w.OCPSetText};
    return boxes[row];
}

inline QPushButton *setButton(const PanelWidgets &w, int row) {
    QPushButton *const buttons[] = {w.VOLSetCmd, w.CURSetCmd, w.OVPSetCmd, w.OCPSetCmd};
    return buttons[row];
}

// The real window over the fake port, shown; the ports it discovers are `found`.
struct PanelFixture {
    FakeSerialPort port;
    RecordingPrompter prompter;
    std::unique_ptr<QelvanMain> window;

    explicit PanelFixture(const QStringList &extraPorts = {QStringLiteral("COM3")},
                          const QStringList &found = {}) {
        window =
            std::make_unique<QelvanMain>(port, prompter, extraPorts, [found] { return found; });
        window->show();
    }
    const PanelWidgets &w() const { return window->widgets(); }
    PanelState &state() { return window->state(); }
    void choosePort(const QString &text) { w().CboCom->setEditText(text); }
    void clickToggle() { w().CmdSwitch->click(); }
    // Opens COM3 and forgets the calls that took.
    void open() {
        choosePort(QStringLiteral("COM3"));
        clickToggle();
        port.calls.clear();
        port.writes.clear();
    }
    // Picks a rating entry as the operator does.
    static void pick(QComboBox *list, const QString &entry) {
        const int index = list->findText(entry);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // As a mouse does it: press, release, the second press as a double click, release.
    static void doubleClick(QWidget *widget) {
        QTest::mousePress(widget, Qt::LeftButton);
        QTest::mouseRelease(widget, Qt::LeftButton);
        QTest::mouseDClick(widget, Qt::LeftButton);
        QTest::mouseRelease(widget, Qt::LeftButton);
    }
};

} // namespace Qelvan
