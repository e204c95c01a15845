#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Qelvan {

struct PortChoice {
    quint8 number = 0;  // for a COMn text; 0 names no port
    QString deviceName; // what opening uses; empty names no port
};

// The port list text as the operator left it. A COMn text (empty, or starting with
// "COM" in any case) follows the number rules: every "COM" removed, blanks removed,
// the number read; outside 0..255 it becomes 0. Any other text names a device, trimmed.
PortChoice ChoosePort(const QString &listText);

// COMn names first, in number order, then the others by name.
QStringList orderPortNames(QStringList names);

// The ports present, as the platform names them, in list order.
QStringList DiscoverPorts();

} // namespace Qelvan
