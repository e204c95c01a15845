#include "setpoints.h"

#include "numbertext.h"

#include <algorithm>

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

// The double a bound's shown text reads as. The window shows a bound to 15 digits; for a
// typed rating the stored bound can lie a step inside what that text reads as, and the
// operator would see the panel refuse the very limit, or default entry, it shows.
double shownBound(double bound) {
    const Converted<double> shown = TextToNumber(NumberToPlainText(bound));
    return shown.ok() ? shown.value : bound;
}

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
    const double lower = std::min(state.*row.lower, shownBound(state.*row.lower));
    const double upper = std::max(state.*row.upper, shownBound(state.*row.upper));
    if (x.value < lower || x.value > upper)
        return {SetpointCheck::OutOfRange, {}};
    // The wire gets the parsed number's own text, never what was typed.
    return {SetpointCheck::InRange,
            QString::fromLatin1(row.prefix) + NumberToPlainText(x.value) + CommandEnd};
}

} // namespace Qelvan
