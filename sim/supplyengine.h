#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <optional>

namespace Qelvan {

// What the engine made of one command.
enum class CommandOutcome {
    Query,   // answered
    Set,     // applied, no reply
    Ignored, // a known command whose value could not be applied
    Unknown, // not a command of this supply
};

struct Exchange {
    QByteArray command; // as received, without the closing letters "CR"
    CommandOutcome outcome = CommandOutcome::Unknown;
    QByteArray reply; // empty for everything but a query
};

struct EngineCounters {
    int unknown = 0;
    int ignored = 0;
    qsizetype droppedBytes = 0; // bytes that never completed a command
};

enum class SupplyMode { Independent = 0, Parallel = 1, Series = 2 };

struct ChannelSettings {
    double voltage = 0.0; // constant-voltage setpoint
    double current = 0.0; // constant-current setpoint
    double overVoltage = 0.0;
    double overCurrent = 0.0;
};

struct Reading {
    double voltage = 0.0;
    double current = 0.0;
};

// The protocol engine of a two-channel supply with a resistive load: bytes in,
// replies out. No I/O of its own, so it can be driven directly by tests.
//
// Load model. With the output off every reading is 0. With it on, an output regulates
// at constant voltage or constant current, whichever limits first, into the load R:
// V = min(Vset, Iset * R), I = V / R.
// - Independent: each channel drives a load of its own; readings and setpoint
//   queries are those of the active channel, and set commands address it.
// - Series: the two channels in series across one load. The joined output has the
//   sum of the two channels' voltage setpoints (and over-voltage levels) and the
//   smaller of their current setpoints (and over-current levels). A voltage value
//   that is set is the joined value, shared equally by the channels; a current value
//   is given to both.
// - Parallel: the two channels side by side on one load, the same with voltage and
//   current swapped: the currents add, the voltage is the smaller of the two.
// This matches the panel's ratings, which double the joined quantity.
//
// Protection: any output whose voltage is above its over-voltage level or whose
// current is above its over-current level switches the output off and latches the
// alarm. While the alarm is latched the output cannot be switched on;
// "OUTPut:PROTection:CLEar" clears it.
class SupplyEngine {
public:
    static constexpr double DefaultLoadOhms = 10.0;
    // Bytes without a closing "CR" beyond this many are dropped.
    static constexpr qsizetype PendingLimit = 256;
    static constexpr int ChannelCount = 2;

    explicit SupplyEngine(double loadOhms = DefaultLoadOhms);

    // Splits the bytes into commands (each ending in the letters "CR") and runs every
    // complete one, in order. An incomplete tail is kept for the next call.
    QList<Exchange> feed(QByteArrayView bytes);
    // Runs one command given without its closing "CR".
    Exchange execute(QByteArrayView command);

    // Writes a leading mantissa digit of ten as "A" (10.0 -> "+A.00000E+00").
    void setAMantissa(bool on) { m_aMantissa = on; }
    bool aMantissa() const { return m_aMantissa; }
    void setLoadOhms(double ohms) { m_loadOhms = ohms; }
    double loadOhms() const { return m_loadOhms; }

    bool outputOn() const { return m_outputOn; }
    bool alarm() const { return m_alarm; }
    SupplyMode mode() const { return m_mode; }
    int activeChannel() const { return m_activeChannel; }
    // channel is 1 or 2.
    const ChannelSettings &channel(int channel) const { return m_channels.at(channel - 1); }
    Reading reading() const;
    const EngineCounters &counters() const { return m_counters; }
    qsizetype pendingBytes() const { return m_pending.size(); }

    static const QByteArray &identity();
    static const QByteArray &version();

private:
    enum class Quantity { Voltage, Current, OverVoltage, OverCurrent };

    Exchange run(QByteArrayView command);
    CommandOutcome setQuantity(Quantity quantity, QByteArrayView value);
    CommandOutcome setMode(QByteArrayView value);
    CommandOutcome setChannel(QByteArrayView value);
    CommandOutcome setOutput(QByteArrayView value);
    double joinedSetting(Quantity quantity) const;
    QByteArray numeric(double value) const;
    void checkProtection();

    std::array<ChannelSettings, ChannelCount> m_channels;
    SupplyMode m_mode = SupplyMode::Independent;
    int m_activeChannel = 1;
    bool m_outputOn = false;
    bool m_alarm = false;
    bool m_aMantissa = false;
    double m_loadOhms;
    QByteArray m_pending;
    EngineCounters m_counters;
};

// The 12-character numeric form without its line end: sign, digit, ".", five digits,
// "E", exponent sign, two digits. With aMantissa a mantissa of 10.00000 to 10.99999 is
// written with "A" as its first digit. Magnitudes beyond the two exponent digits are
// clamped to 0 or to +-9.99999E+99.
QByteArray formatNumeric(double value, bool aMantissa = false);

// A locale-free decimal: optional sign, digits with an optional fraction, optional
// exponent; nothing else. Surrounding blanks are not allowed.
std::optional<double> parseDecimal(QByteArrayView text);

} // namespace Qelvan
