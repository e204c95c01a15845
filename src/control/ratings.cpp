/*
 * Turns a voltage or current rating text into setpoint and protection limits, stores them in the
 * shared PanelState, and returns the label and entry texts that show them. Both apply functions
 * strip the text, convert it, scale it for the current PowerMode, and only then write the state. A
 * failure returns the overflow outcome and leaves the limits as they were. Since PowerMode is read
 * on each call, a rating has to be applied again after the mode changes for its limits to follow.
 */
#include "ratings.h"

#include "numbertext.h"

#include <cmath>
#include <optional>

namespace Qelvan {

namespace {

constexpr double SetpointFactor = 1.05;
constexpr double ProtectionFactor = 1.1;
// A double, so dividing the integer voltage base keeps its fraction: 5 gives 0.5, not 0.
constexpr double ProtectionDivisor = 10;

const QString VoltageSetpointCaption = QStringLiteral("恒压值范围:");
const QString VoltageProtectionCaption = QStringLiteral("过压值范围:");
const QString VoltageSeparator = QStringLiteral(" -");
const QString CurrentSetpointCaption = QStringLiteral("恒流值范围:");
const QString CurrentProtectionCaption = QStringLiteral("过流值范围: ");
const QString CurrentSeparator = QStringLiteral(" - ");

// The rating is read from the list text with its unit letter (upper case only) and
// its blanks taken out.
QString ratingDigits(const QString &text, QChar unit) {
    // Blanks go from anywhere in the text, not just the ends, so the padded entry "1   A" becomes
    // "1". A lower-case unit stays in and reaches the number conversion.
    QString digits = text;
    digits.remove(unit);
    digits.remove(QLatin1Char(' '));
    return digits;
}

// Doubles in int, where the product cannot overflow, then checks the 16-bit range: 16383 gives
// 32766, while 16384 gives nothing.
std::optional<qint16> doubled(qint16 value) {
    const int twice = 2 * int(value);
    if (twice < -32768 || twice > 32767)
        return std::nullopt;
    return static_cast<qint16>(twice);
}

// Stands for every failed step, including text that does not convert, and carries a default
// display with no computed texts.
RatingOutcome overflow() {
    return {RatingError::Overflow, {}};
}

} // namespace

const QStringList &voltageRatingEntries() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QStringList entries = {
        QStringLiteral(" 5  V"), QStringLiteral("10  V"), QStringLiteral("15  V"),
        QStringLiteral("18  V"), QStringLiteral("20  V"), QStringLiteral("25  V"),
        QStringLiteral("30  V"), QStringLiteral("35  V"), QStringLiteral("50  V"),
        QStringLiteral("70  V"), QStringLiteral("75  V"), QStringLiteral("100 V"),
        QStringLiteral("110 V"), QStringLiteral("150 V"), QStringLiteral("200 V"),
        QStringLiteral("250 V"), QStringLiteral("300 V"), QStringLiteral("350 V"),
        QStringLiteral("500 V"),
    };
    return entries;
}

const QStringList &currentRatingEntries() {
    static const QStringList entries = {
        QStringLiteral("0.1 A"), QStringLiteral("0.2 A"), QStringLiteral("0.3 A"),
        QStringLiteral("0.5 A"), QStringLiteral("0.6 A"), QStringLiteral("0.8 A"),
        QStringLiteral("1   A"), QStringLiteral("1.5 A"), QStringLiteral("2   A"),
        QStringLiteral("2.5 A"), QStringLiteral("3   A"), QStringLiteral("3.5 A"),
        QStringLiteral("4   A"), QStringLiteral("4.5 A"), QStringLiteral("5   A"),
        QStringLiteral("6   A"), QStringLiteral("8   A"), QStringLiteral("10  A"),
        QStringLiteral("12  A"), QStringLiteral("15  A"), QStringLiteral("18  A"),
        QStringLiteral("20  A"), QStringLiteral("25  A"), QStringLiteral("30  A"),
    };
    return entries;
}

RatingOutcome ApplyVoltageRating(const QString &ratingText, PanelState &state) {
    const Converted<double> number = TextToNumber(ratingDigits(ratingText, QLatin1Char('V')));
    if (!number.ok())
        return overflow();
    // Voltage ratings are whole numbers from here on, unlike current ratings, which keep their
    // fraction.
    const Converted<qint16> rounded = RoundToInteger(number.value);
    if (!rounded.ok())
        return overflow();
    const qint16 v = rounded.value;

    // Series joins the two channels: the doubled rating is itself a 16-bit integer.
    double setpointMax = v * SetpointFactor;
    qint16 protectionBase = v;
    // Only series mode changes voltage limits. A rating of 30 gives a setpoint maximum of 31.5 and
    // protection from 3 to 33; in series these become 63 and 6 to 66.
    if (state.PowerMode == 2) {
        const std::optional<qint16> w = doubled(v);
        if (!w)
            return overflow();
        setpointMax *= 2;
        protectionBase = *w;
    }
    // Stored only once every step has passed, so the limits always match the labels.
    state.CVSetValueMax = setpointMax;
    state.OVPSetValueMax = protectionBase * ProtectionFactor;
    state.OVPSetValueMin = protectionBase / ProtectionDivisor;

    RatingOutcome outcome;
    outcome.display.setpointLabel = VoltageSetpointCaption +
                                    NumberToSignedText(state.CVSetValueMin) + VoltageSeparator +
                                    NumberToSignedText(state.CVSetValueMax);
    outcome.display.protectionLabel = VoltageProtectionCaption +
                                      NumberToSignedText(state.OVPSetValueMin) + VoltageSeparator +
                                      NumberToSignedText(state.OVPSetValueMax);
    // The entries start at opposite ends: the setpoint at its minimum, which is read here but
    // never computed, and the protection level at its maximum.
    outcome.display.setpointEntry = NumberToPlainText(state.CVSetValueMin);
    outcome.display.protectionEntry = NumberToPlainText(state.OVPSetValueMax);
    return outcome;
}

RatingOutcome ApplyCurrentRating(const QString &ratingText, PanelState &state) {
    const Converted<double> number = TextToNumber(ratingDigits(ratingText, QLatin1Char('A')));
    if (!number.ok())
        return overflow();
    // Parallel joins the two channels: the current rating counts double.
    const double i = state.PowerMode == 1 ? 2 * number.value : number.value;
    const double setpointMax = i * SetpointFactor;
    const double protectionMax = i * ProtectionFactor;
    const double protectionMin = i / ProtectionDivisor;
    // A finite rating can still overflow to infinity when scaled, without any error being raised.
    // Each product needs its own check: 1.7e308 times 1.05 is still finite, but times 1.1 it is
    // not.
    if (!std::isfinite(setpointMax) || !std::isfinite(protectionMax) ||
        !std::isfinite(protectionMin))
        return overflow();
    // Stored only once every product is in range, so the limits always match the labels.
    state.CCSetValueMax = setpointMax;
    state.OCPSetValueMax = protectionMax;
    state.OCPSetValueMin = protectionMin;

    RatingOutcome outcome;
    outcome.display.setpointLabel = CurrentSetpointCaption +
                                    NumberToTrimmedText(state.CCSetValueMin) + CurrentSeparator +
                                    NumberToTrimmedText(state.CCSetValueMax);
    outcome.display.protectionLabel = CurrentProtectionCaption +
                                      NumberToTrimmedText(state.OCPSetValueMin) + CurrentSeparator +
                                      NumberToTrimmedText(state.OCPSetValueMax);
    outcome.display.setpointEntry = NumberToTrimmedText(state.CCSetValueMin);
    outcome.display.protectionEntry = NumberToTrimmedText(state.OCPSetValueMax);
    return outcome;
}

} // namespace Qelvan
