#pragma once

#include "fakeserialport.h"
#include "qelvanmain.h"
#include "recordingprompter.h"

#include <QComboBox>
#include <QPushButton>

#include <memory>

namespace Qelvan {

// The real window over the fake port, shown, with no port discovery.
struct PanelFixture {
    FakeSerialPort port;
    RecordingPrompter prompter;
    std::unique_ptr<QelvanMain> window;

    explicit PanelFixture(const QStringList &extraPorts = {QStringLiteral("COM3")}) {
        window =
            std::make_unique<QelvanMain>(port, prompter, extraPorts, [] { return QStringList(); });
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
};

} // namespace Qelvan
