/*
 * Simulates the command side of a two-channel power supply driving a resistive load. Bytes enter
 * through feed, which buffers them, cuts out complete commands and hands each to execute; that
 * calls run to match the header and either build a reply or change the settings, then counts the
 * commands not obeyed. Setters share the channel settings, mode, active channel, output flag and
 * alarm latch, and each accepted one is followed by a protection check that may switch the output
 * off. Queries derive their numbers afresh from that state, so nothing measured is stored. Replies
 * go back to the caller inside the returned exchanges, in command order.
 */
#include "supplyengine.h"

#include <algorithm>
#include <cmath>

namespace Qelvan {

namespace {

// The two letters C and R, not a carriage return byte. No header that run knows contains this
// pair, so a command is never cut in its middle.
constexpr QByteArrayView Terminator = "CR";
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

constexpr double DefaultVoltage = 5.0;
constexpr double DefaultCurrent = 1.0;
constexpr double DefaultOverVoltage = 33.0;
constexpr double DefaultOverCurrent = 5.5;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// One output as the load sees it: its setpoints and protection levels.
struct Output {
    double voltage;
    double current;
    double overVoltage;
    double overCurrent;
};

Output outputOf(const ChannelSettings &c) {
    return {c.voltage, c.current, c.overVoltage, c.overCurrent};
}

// In series the voltages add, while the same current flows through both channels, so the lower
// current limit rules. Two channels at 5 V and 1 A give 10 V and 1 A.
Output seriesOf(const ChannelSettings &a, const ChannelSettings &b) {
    return {a.voltage + b.voltage, std::min(a.current, b.current), a.overVoltage + b.overVoltage,
            std::min(a.overCurrent, b.overCurrent)};
}

// The mirror image of series: currents add and the lower voltage rules, so two channels at 5 V and
// 1 A give 5 V and 2 A.
Output parallelOf(const ChannelSettings &a, const ChannelSettings &b) {
    return {std::min(a.voltage, b.voltage), a.current + b.current,
            std::min(a.overVoltage, b.overVoltage), a.overCurrent + b.overCurrent};
}

// Constant voltage or constant current, whichever limits first.
Reading regulate(const Output &out, double ohms) {
    // The voltage the load would need to draw the full current setting. With 5 V and 1 A set, 2
    // ohms needs only 2 V, so the current limits: 2 V, 1 A. With 10 ohms it would need 10 V, so
    // the voltage limits: 5 V, 0.5 A.
    const double limitedVoltage = out.current * ohms;
    if (limitedVoltage < out.voltage)
        return {limitedVoltage, out.current};
    return {out.voltage, out.voltage / ohms};
}

// Compares what the load really gets, not the setpoints: a voltage set above its protection level
// does not trip while the current limit holds the output below it. Reaching a level exactly does
// not trip either.
bool trips(const Output &out, double ohms) {
    const Reading r = regulate(out, ohms);
    return r.voltage > out.overVoltage || r.current > out.overCurrent;
}

// Takes one decimal digit, 0 to 9; a larger number would give some other character.
QByteArray digitLine(int digit) {
    QByteArray line(1, char('0' + digit));
    return line + LineEnd;
}

struct Decomposed {
    QByteArray digits; // six significant digits, or seven for the "A" form
    int exponent;
};

// Splits the C-locale text "d.ddddde+XX" into its digits and exponent.
Decomposed decompose(double magnitude, int decimals) {
    // The conversion rounds before the text is split, so a carry already shows in the exponent:
    // 12.5 with 5 decimals gives digits 125000 and exponent 1, and 9.999999 gives 100000 and
    // exponent 1.
    const QByteArray text = QByteArray::number(magnitude, 'e', decimals);
    const qsizetype e = text.indexOf('e');
    QByteArray digits = text.left(e);
    digits.remove(1, 1); // the point
    return {digits, text.mid(e + 1).toInt()};
}

// Writes exactly two exponent digits, so callers must keep the exponent within -99 to 99. With one
// lead character and five decimals the result is 12 characters long.
QByteArray assemble(bool negative, QByteArrayView lead, QByteArrayView decimals, int exponent) {
    QByteArray out;
    out.reserve(12);
    out += negative ? '-' : '+';
    out += lead;
    out += '.';
    out += decimals;
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    const int e = std::abs(exponent);
    out += char('0' + e / 10);
    out += char('0' + e % 10);
    return out;
}

} // namespace

// Gives fixed-width text, such as +5.00000E+00 for 5. NaN and both zeros become a positive zero,
// which also covers the 0/0 that regulate yields for 0 V into 0 ohms.
QByteArray formatNumeric(double value, bool aMantissa) {
    if (std::isnan(value) || value == 0.0)
        return QByteArrayLiteral("+0.00000E+00");
    if (std::isinf(value))
        return assemble(value < 0, "9", "99999", 99);
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);

    if (aMantissa) {
        // 10.0 to 10.99999 times a power of ten: one more digit, the leading "10" as "A".
        const Decomposed d = decompose(magnitude, 6);
        // 10.5 arrives as digits 1050000 with exponent 1 and leaves as +A.50000E+00. The exponent
        // drops by one because A stands for ten, so the range check is on the lowered value:
        // 1.05e100 still fits as +A.50000E+99. Other numbers fall through to the ordinary form.
        if (d.digits.startsWith("10") && d.exponent - 1 >= -99 && d.exponent - 1 <= 99)
            return assemble(negative, "A", QByteArrayView(d.digits).sliced(2), d.exponent - 1);
    }
    const Decomposed d = decompose(magnitude, 5);
    // Too small for two exponent digits becomes zero and loses its sign; too large is held at
    // 9.99999E+99 with its sign kept.
    if (d.exponent < -99)
        return QByteArrayLiteral("+0.00000E+00");
    if (d.exponent > 99)
        return assemble(negative, "9", "99999", 99);
    const QByteArrayView digits(d.digits);
    return assemble(negative, digits.first(1), digits.sliced(1), d.exponent);
}

std::optional<double> parseDecimal(QByteArrayView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double value = text.toByteArray().toDouble(&ok);
    // Well-formed text can still overflow, as 1e999 does.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

SupplyEngine::SupplyEngine(double loadOhms)
    : m_loadOhms(loadOhms) {
    m_channels.fill({DefaultVoltage, DefaultCurrent, DefaultOverVoltage, DefaultOverCurrent});
}

const QByteArray &SupplyEngine::identity() {
    static const QByteArray text = QByteArrayLiteral("Qelvan,VPS-2X30,SN00000001,V1.02\r\n");
    return text;
}

const QByteArray &SupplyEngine::version() {
    static const QByteArray text = QByteArrayLiteral("V1.02\r\n");
    return text;
}

// Input may be split anywhere: "APPL 2CRAP" yields one exchange for "APPL 2" and leaves "AP" for
// the next call. One call can yield several exchanges, or none.
QList<Exchange> SupplyEngine::feed(QByteArrayView bytes) {
    m_pending.append(bytes);
    QList<Exchange> done;
    qsizetype start = 0;
    for (qsizetype end = m_pending.indexOf(Terminator); end >= 0;
         end = m_pending.indexOf(Terminator, start)) {
        done.append(execute(QByteArrayView(m_pending).sliced(start, end - start)));
        start = end + Terminator.size();
    }
    // Removed once, after the loop, since the views given to execute point into this buffer.
    m_pending.remove(0, start);
    if (m_pending.size() > PendingLimit) {
        // Keep a trailing "C": it may be the first letter of the terminator.
        const qsizetype keep = m_pending.endsWith('C') ? 1 : 0;
        m_counters.droppedBytes += m_pending.size() - keep;
        m_pending.remove(0, m_pending.size() - keep);
    }
    return done;
}

Exchange SupplyEngine::execute(QByteArrayView command) {
    Exchange exchange = run(command.trimmed());
    // The command is recorded as received, blanks included, though run saw it trimmed.
    exchange.command = command.toByteArray();
    if (exchange.outcome == CommandOutcome::Unknown)
        ++m_counters.unknown;
    else if (exchange.outcome == CommandOutcome::Ignored)
        ++m_counters.ignored;
    return exchange;
}

Exchange SupplyEngine::run(QByteArrayView command) {
    qsizetype blank = 0;
    // The header ends at the first space or tab and must match exactly, case included.
    while (blank < command.size() && command[blank] != ' ' && command[blank] != '\t')
        ++blank;
    const QByteArrayView header = command.first(blank);
    const QByteArrayView value = command.sliced(blank).trimmed();
    const bool hasValue = !value.isEmpty();

    const auto numericOf = [this](double v) { return numeric(v); };

    QByteArray reply;
    if (header == "MEASure:SCALar:VOLTage:DC?")
        reply = numericOf(reading().voltage);
    else if (header == "MEASure:SCALar:CURRent:DC?")
        reply = numericOf(reading().current);
    else if (header == "VOLTage:LEVel?")
        reply = numericOf(joinedSetting(Quantity::Voltage));
    else if (header == "CURRent:LEVel?")
        reply = numericOf(joinedSetting(Quantity::Current));
    else if (header == "VOLTage:PROTection:LEVel?")
        reply = numericOf(joinedSetting(Quantity::OverVoltage));
    else if (header == "CURRent:PROTection:LEVel?")
        reply = numericOf(joinedSetting(Quantity::OverCurrent));
    else if (header == "OUTPut:STATe?")
        reply = digitLine(m_outputOn ? 1 : 0);
    else if (header == "SOUR:MODE?")
        reply = digitLine(int(m_mode));
    else if (header == "APPL?")
        reply = digitLine(m_activeChannel);
    else if (header == "SYST:VERS?")
        reply = version();
    else if (header == "*IDN?")
        reply = identity();

    // Every known query builds a non-empty reply, so an empty one means the header is no query. A
    // query followed by a value is refused and its reply dropped.
    if (!reply.isEmpty())
        return {{},
                hasValue ? CommandOutcome::Ignored : CommandOutcome::Query,
                hasValue ? QByteArray() : reply};

    // Stays Unknown when no header below matches, an empty command included.
    CommandOutcome outcome = CommandOutcome::Unknown;
    if (header == "VOLTage:LEVel")
        outcome = setQuantity(Quantity::Voltage, value);
    else if (header == "CURRent:LEVel")
        outcome = setQuantity(Quantity::Current, value);
    else if (header == "VOLTage:PROTection:LEVel")
        outcome = setQuantity(Quantity::OverVoltage, value);
    else if (header == "CURRent:PROTection:LEVel")
        outcome = setQuantity(Quantity::OverCurrent, value);
    else if (header == "SOUR:MODE")
        outcome = setMode(value);
    else if (header == "APPL")
        outcome = setChannel(value);
    else if (header == "OUTP")
        outcome = setOutput(value);
    else if (header == "OUTPut:PROTection:CLEar") {
        // Clearing releases the latch but leaves the output off; it has to be switched on again by
        // its own command.
        outcome = hasValue ? CommandOutcome::Ignored : CommandOutcome::Set;
        if (!hasValue)
            m_alarm = false;
    }
    // Any accepted setting, mode change or switch-on can push the load past a limit. Switching on
    // into an overload therefore still counts as Set, yet leaves the output off with the alarm
    // latched.
    if (outcome == CommandOutcome::Set)
        checkProtection();
    return {{}, outcome, {}};
}

// In the tracking modes the value is the joined one and is split so that joinedSetting gives it
// back: 30 V in series stores 15 V in each channel, and 4 A in parallel stores 2 A in each.
// Protection levels split in the same way as the quantity they guard.
CommandOutcome SupplyEngine::setQuantity(Quantity quantity, QByteArrayView value) {
    const std::optional<double> parsed = parseDecimal(value);
    if (!parsed || *parsed < 0.0)
        return CommandOutcome::Ignored;
    const double v = *parsed;
    const auto field = [quantity](ChannelSettings &c) -> double & {
        switch (quantity) {
        case Quantity::Voltage:
            return c.voltage;
        case Quantity::Current:
            return c.current;
        case Quantity::OverVoltage:
            return c.overVoltage;
        case Quantity::OverCurrent:
            break;
        }
        return c.overCurrent;
    };
    const bool voltageSide = quantity == Quantity::Voltage || quantity == Quantity::OverVoltage;
    switch (m_mode) {
    case SupplyMode::Independent:
        field(m_channels[m_activeChannel - 1]) = v;
        break;
    case SupplyMode::Series:
        // The joined voltage is shared by the two channels; the current is common.
        for (ChannelSettings &c : m_channels)
            field(c) = voltageSide ? v / 2 : v;
        break;
    case SupplyMode::Parallel:
        for (ChannelSettings &c : m_channels)
            field(c) = voltageSide ? v : v / 2;
        break;
    }
    return CommandOutcome::Set;
}

CommandOutcome SupplyEngine::setMode(QByteArrayView value) {
    if (value.size() != 1 || value[0] < '0' || value[0] > '2')
        return CommandOutcome::Ignored;
    // The digit is the enum's own value, and the mode query sends it back the same way. Repeating
    // the current mode copies nothing; going from one tracking mode to the other copies again.
    const auto mode = SupplyMode(value[0] - '0');
    // Entering a tracking mode, channel II follows channel I.
    if (mode != SupplyMode::Independent && mode != m_mode)
        m_channels[1] = m_channels[0];
    m_mode = mode;
    return CommandOutcome::Set;
}

CommandOutcome SupplyEngine::setChannel(QByteArrayView value) {
    if (value != "1" && value != "2")
        return CommandOutcome::Ignored;
    // Holds 1 or 2, which keeps the index m_activeChannel - 1 within the two channels.
    m_activeChannel = value[0] - '0';
    return CommandOutcome::Set;
}

CommandOutcome SupplyEngine::setOutput(QByteArrayView value) {
    if (value == "0") {
        m_outputOn = false;
        return CommandOutcome::Set;
    }
    // A latched alarm keeps the output off until it is cleared.
    if (value != "1" || m_alarm)
        return CommandOutcome::Ignored;
    m_outputOn = true;
    return CommandOutcome::Set;
}

// Reads as the inverse of setQuantity. The active channel matters only in independent mode; the
// tracking modes combine both channels whichever is selected.
double SupplyEngine::joinedSetting(Quantity quantity) const {
    Output out{};
    switch (m_mode) {
    case SupplyMode::Independent:
        out = outputOf(m_channels[m_activeChannel - 1]);
        break;
    case SupplyMode::Series:
        out = seriesOf(m_channels[0], m_channels[1]);
        break;
    case SupplyMode::Parallel:
        out = parallelOf(m_channels[0], m_channels[1]);
        break;
    }
    switch (quantity) {
    case Quantity::Voltage:
        return out.voltage;
    case Quantity::Current:
        return out.current;
    case Quantity::OverVoltage:
        return out.overVoltage;
    case Quantity::OverCurrent:
        break;
    }
    return out.overCurrent;
}

Reading SupplyEngine::reading() const {
    if (!m_outputOn)
        return {};
    const Output out{joinedSetting(Quantity::Voltage), joinedSetting(Quantity::Current),
                     joinedSetting(Quantity::OverVoltage), joinedSetting(Quantity::OverCurrent)};
    return regulate(out, m_loadOhms);
}

// In independent mode both channels are checked, each against the full load, even the one not
// selected. They share one output flag, so a trip on either switches off both.
void SupplyEngine::checkProtection() {
    if (!m_outputOn)
        return;
    bool tripped = false;
    if (m_mode == SupplyMode::Independent) {
        for (const ChannelSettings &c : m_channels)
            tripped = tripped || trips(outputOf(c), m_loadOhms);
    } else {
        tripped = trips(m_mode == SupplyMode::Series ? seriesOf(m_channels[0], m_channels[1])
                                                     : parallelOf(m_channels[0], m_channels[1]),
                        m_loadOhms);
    }
    if (tripped) {
        m_outputOn = false;
        // Latched here and released only by the clear command; until then setOutput refuses to
        // switch on.
        m_alarm = true;
    }
}

QByteArray SupplyEngine::numeric(double value) const {
    return formatNumeric(value, m_aMantissa) + LineEnd;
}

} // namespace Qelvan
