#include "setpoints.h"

#include "numbertext.h"

namespace Qelvan {

namespace {

const SetpointRow Rows[] = {
    {Setpoint::Voltage, "VOLTage:LEVel ", &PanelState::CVSetValueMin, &PanelState::CVSetValueMax,
     VoltageSetpoint},
    {Setpoint::Current, "CURRent:LEVel ", &PanelState::CCSetValueMin, &PanelState::CCSetValueMax,
     CurrentSetpoint},
    {Setpoint::OverVoltage, "VOLTage:PROTection:LEVel ", &PanelState::OVPSetValueMin,
     &PanelState::OVPSetValueMax, OverVoltageLevel},
    {Setpoint::OverCurrent, "CURRent:PROTection:LEVel ", &PanelState::OCPSetValueMin,
     &PanelState::OCPSetValueMax, OverCurrentLevel},
};

const QString CommandEnd = QStringLiteral("CR");

} // namespace

const SetpointRow &setpointRow(Setpoint which) {
    return Rows[static_cast<int>(which)];
}

SetpointRequest SetpointCommand(Setpoint which, const QString &entryText, const PanelState &state) {
    const SetpointRow &row = setpointRow(which);
    const Converted<double> x = TextToNumber(entryText);
    // A number beyond the double range is out of every range.
    if (!x.ok())
        return {SetpointCheck::OutOfRange, {}};
    if (x.value < state.*row.lower || x.value > state.*row.upper)
        return {SetpointCheck::OutOfRange, {}};
    // The wire gets the parsed number's own text, never what was typed.
    return {SetpointCheck::InRange,
            QString::fromLatin1(row.prefix) + NumberToPlainText(x.value) + CommandEnd};
}

} // namespace Qelvan
