#pragma once

#include <QString>
#include <QtGlobal>

namespace Qelvan {

// The one shared record of the panel. Every field starts at zero, false or empty.
struct PanelState {
    // Ticks of the message timer left before the message line clears.
    qint16 MsgDelayTime = 0;

    // Received text not yet consumed by the reply parser.
    QString RxMsgStr;
    // The text of the most recent read from the port.
    QString LastRxChunk;

    // Poll cycle: the query the tick writes, the position, and the one-tick pause.
    QString myCmd;
    qint16 myTimer = 0;
    bool bReadVersion = false;

    // Tracking mode: 0 independent, 1 parallel, 2 series.
    qint16 PowerMode = 0;
    // The tracking mode the limits were last recomputed for by the parser, or NoPowerMode
    // once a mode button has moved the panel since: the next mode reply recomputes them.
    qint16 PowerModeBack = 0;
    static constexpr qint16 NoPowerMode = -1;

    // Port chosen in the port list: its number for a COMn text (0 names no port),
    // and the device name that opening uses.
    quint8 MyOpenPort = 0;
    QString MyOpenPortName;

    // Setpoint limits.
    double CVSetValueMax = 0;
    double CCSetValueMax = 0;
    double OVPSetValueMax = 0;
    double OCPSetValueMax = 0;
    double CVSetValueMin = 0;
    double CCSetValueMin = 0;
    double OVPSetValueMin = 0;
    double OCPSetValueMin = 0;

    // Byte counters. Wider than the display needs so that a long run never wraps.
    qint64 RxCount = 0;
    qint64 TxCount = 0;
};

} // namespace Qelvan
