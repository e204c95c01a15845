#pragma once

#include "panelstate.h"
#include "pollstate.h"

#include <QString>

namespace Qelvan {

enum class Setpoint { Voltage, Current, OverVoltage, OverCurrent };

// One row of the setpoint family.
struct SetpointRow {
    Setpoint which;
    const char *prefix; // ends in one blank
    double PanelState::*lower;
    double PanelState::*upper;
    PollState next; // stored into myTimer once sent
};

const SetpointRow &setpointRow(Setpoint which);

enum class SetpointCheck {
    InRange,
    OutOfRange, // below or above a limit, or a number beyond the double range
};

struct SetpointRequest {
    SetpointCheck check = SetpointCheck::OutOfRange;
    QString command; // prefix + plain text of the value + "CR"; only when InRange
};

// The range check of a setpoint entry and the command it sends. Limits are inclusive, and
// each reaches as far as the value its shown text reads as.
SetpointRequest SetpointCommand(Setpoint which, const QString &entryText, const PanelState &state);

} // namespace Qelvan
