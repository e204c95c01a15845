#pragma once

#include "deviceserialport.h"
#include "qelvanmain.h"
#include "recordingprompter.h"

#include <QComboBox>
#include <QPushButton>

#include <memory>

namespace Qelvan {

// The real window over the real serial layer, shown, with no port discovery.
struct RealPanel {
    DeviceSerialPort port;
    RecordingPrompter prompter;
    std::unique_ptr<QelvanMain> window;

    RealPanel() {
        window = std::make_unique<QelvanMain>(port, prompter, QStringList(),
                                              [] { return QStringList(); });
        window->show();
    }
    const PanelWidgets &w() const { return window->widgets(); }
    // Chooses the port by its list text and presses the toggle.
    void open(const QString &portText) {
        w().CboCom->setEditText(portText);
        w().CmdSwitch->click();
    }
};

} // namespace Qelvan
