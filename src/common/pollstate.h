#pragma once

#include <QtGlobal>

namespace Qelvan {

// Values of PanelState::myTimer: the poll position and the kind of reply expected.
enum PollState : qint16 {
    Idle = 0,
    MeasuredVoltage = 1,
    MeasuredCurrent = 2,
    VoltageSetpoint = 3,
    CurrentSetpoint = 4,
    OverVoltageLevel = 5,
    OverCurrentLevel = 6,
    OutputState = 7,
    TrackingMode = 8,
    ActiveChannel = 9,
    VersionLine = 17,
    IdentityLine = 18,
};

inline constexpr qint16 FirstPollState = 1;
inline constexpr qint16 LastPollState = 18;

// The positions whose reply is a numeric reading.
constexpr bool isReadingPosition(qint16 state) {
    return state >= MeasuredVoltage && state <= OverCurrentLevel;
}

} // namespace Qelvan
