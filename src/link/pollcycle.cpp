/*
 * Maps a poll position to its query text and steps to the position that follows. Neither function
 * keeps state: the caller holds the position, and an empty optional tells it that the position has
 * no query.
 */
#include "pollcycle.h"

#include "pollstate.h"

namespace Qelvan {

std::optional<QString> pollQuery(qint16 state) {
    switch (state) {
    case MeasuredVoltage:
        return QStringLiteral("MEASure:SCALar:VOLTage:DC?CR");
    case MeasuredCurrent:
        return QStringLiteral("MEASure:SCALar:CURRent:DC?CR");
    case VoltageSetpoint:
        return QStringLiteral("VOLTage:LEVel?CR");
    case CurrentSetpoint:
        return QStringLiteral("CURRent:LEVel?CR");
    case OverVoltageLevel:
        return QStringLiteral("VOLTage:PROTection:LEVel?CR");
    case OverCurrentLevel:
        return QStringLiteral("CURRent:PROTection:LEVel?CR");
    case OutputState:
        return QStringLiteral("OUTPut:STATe?CR");
    case TrackingMode:
        return QStringLiteral("SOUR:MODE?CR");
    case ActiveChannel:
        return QStringLiteral("APPL?CR");
    default:
        return std::nullopt;
    }
}

qint16 nextPollState(qint16 state) {
    const int next = int(state) + 1;
    // Worked out as int, so adding one cannot overflow qint16; 18 gives 19, which wraps to 1.
    return next > LastPollState ? FirstPollState : static_cast<qint16>(next);
}

} // namespace Qelvan
