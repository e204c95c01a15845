/*
 * Drives a simulated power supply in memory and checks the bytes it answers. Number formatting and
 * parsing are tested as free functions; the other tests each build a fresh engine per run, so no
 * state passes from one data row to the next. Commands enter through feed, which cuts the stream
 * at the letters C and R and returns one Exchange per finished command, or through execute, which
 * takes one command without that ending. The order inside a setup string matters, since a tracking
 * mode changes what a later setpoint means.
 */
#include "supplyengine.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using Qelvan::CommandOutcome;
using Qelvan::Exchange;
using Qelvan::SupplyEngine;

// QTest carries data columns as QVariant, so the enum and the optional are registered as
// meta-types. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CommandOutcome)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Every poll query's reply: a fingerprint of everything a client can see.
QByteArray visibleState(SupplyEngine &engine) {
    // The level queries answer for the active channel, or for the joined pair in a tracking mode,
    // so a change to the other channel's setpoints alone would not show in this fingerprint.
    static const QByteArrayList queries = {"MEASure:SCALar:VOLTage:DC?",
                                           "MEASure:SCALar:CURRent:DC?",
                                           "VOLTage:LEVel?",
                                           "CURRent:LEVel?",
                                           "VOLTage:PROTection:LEVel?",
                                           "CURRent:PROTection:LEVel?",
                                           "OUTPut:STATe?",
                                           "SOUR:MODE?",
                                           "APPL?"};
    QByteArray all;
    for (const QByteArray &q : queries)
        all += engine.execute(q).reply;
    return all;
}

// Runs the commands and fails if any of them was not applied.
void applyAll(SupplyEngine &engine, const QByteArray &commands) {
    // An empty setup yields no exchange, so the loop does nothing. A command left without its
    // closing letters would not be checked here, as feed returns finished ones. On a failure
    // QVERIFY2 returns from this helper, not from the calling test.
    for (const Exchange &e : engine.feed(commands))
        QVERIFY2(e.outcome == CommandOutcome::Set || e.outcome == CommandOutcome::Query,
                 e.command.constData());
}

// Replies end in the real bytes CR LF, while commands end in the two letters C and R.
const QByteArray Identity = "Qelvan,VPS-2X30,SN00000001,V1.02\r\n";

} // namespace

// QtTest finds the private slots through moc and runs a test once for each row its _data partner
// adds. The two are paired by name, so rename them together.
class TestSupplyEngine : public QObject {
    Q_OBJECT
private slots:
    void formatNumeric_data();
    void formatNumeric();
    void parseDecimal_data();
    void parseDecimal();
    void commands_data();
    void commands();
    void badInput_data();
    void badInput();
    void splitting_data();
    void splitting();
    void protection_data();
    void protection();
    void alarmLatchesUntilCleared();
};

void TestSupplyEngine::formatNumeric_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("aMantissa");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("12.5") << 12.5 << false << QByteArray("+1.25000E+01");
    QTest::newRow("zero") << 0.0 << false << QByteArray("+0.00000E+00");
    // The sign cannot be taken from the sign bit alone: negative zero must print exactly as zero
    // does.
    QTest::newRow("negative zero") << -0.0 << false << QByteArray("+0.00000E+00");
    QTest::newRow("half") << 0.5 << false << QByteArray("+5.00000E-01");
    QTest::newRow("one") << 1.0 << false << QByteArray("+1.00000E+00");
    QTest::newRow("negative below one") << -0.25 << false << QByteArray("-2.50000E-01");
    // The mantissa keeps five decimals: 1.234567 becomes 1.23457.
    QTest::newRow("rounds to six digits") << 123456.7 << false << QByteArray("+1.23457E+05");
    // Rounding can lift the mantissa to 10, which must then become 1.00000 with the exponent
    // raised by one. An exponent fixed before rounding would give a two-digit mantissa.
    QTest::newRow("carry into exponent") << 9.999995 << false << QByteArray("+1.00000E+01");
    QTest::newRow("carry to 100") << 99.9999951 << false << QByteArray("+1.00000E+02");
    QTest::newRow("just below carry") << 9.9999949 << false << QByteArray("+9.99999E+00");
    QTest::newRow("small") << 0.00012 << false << QByteArray("+1.20000E-04");
    QTest::newRow("largest exponent") << 1.5e99 << false << QByteArray("+1.50000E+99");
    QTest::newRow("smallest exponent") << 1.5e-99 << false << QByteArray("+1.50000E-99");
    // The exponent has two digits. A smaller value collapses to zero and a larger one, infinity
    // included, is held at the greatest number that fits, so the width stays fixed.
    QTest::newRow("below exponent range") << 1e-120 << false << QByteArray("+0.00000E+00");
    QTest::newRow("above exponent range") << 1e120 << false << QByteArray("+9.99999E+99");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false
                              << QByteArray("+9.99999E+99");
    QTest::newRow("nan") << std::nan("") << false << QByteArray("+0.00000E+00");

    // With aMantissa set, the letter A stands for a leading ten: A.00000E+00 is 10 x 1, where the
    // normal form is 1.00000E+01.
    QTest::newRow("A: ten") << 10.0 << true << QByteArray("+A.00000E+00");
    QTest::newRow("A: ten and a half") << 10.5 << true << QByteArray("+A.50000E+00");
    QTest::newRow("A: hundred") << 100.0 << true << QByteArray("+A.00000E+01");
    // One is ten tenths, so the exponent drops to -01.
    QTest::newRow("A: one") << 1.0 << true << QByteArray("+A.00000E-01");
    // The choice of form follows the rounded value: 9.9999996 becomes 10.00000 and so takes the A.
    QTest::newRow("A: rounds up to ten") << 9.9999996 << true << QByteArray("+A.00000E+00");
    // Here rounding gives 11.00000, which A cannot express, as it covers mantissas from 10 up to
    // but not including 11.
    QTest::newRow("A: rounds to eleven, normal form")
        << 10.9999996 << true << QByteArray("+1.10000E+01");
    QTest::newRow("A: not a ten") << 12.5 << true << QByteArray("+1.25000E+01");
    QTest::newRow("A: zero") << 0.0 << true << QByteArray("+0.00000E+00");
}

void TestSupplyEngine::formatNumeric() {
    QFETCH(double, value);
    QFETCH(bool, aMantissa);
    QFETCH(QByteArray, text);
    const QByteArray got = Qelvan::formatNumeric(value, aMantissa);
    QCOMPARE(got, text);
    // Sign, digit, point, five decimals, E, exponent sign and two digits: 1 + 1 + 1 + 5 + 1 + 1 +
    // 2 = 12.
    QCOMPARE(got.size(), 12);
}

void TestSupplyEngine::parseDecimal_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<double>>("value");

    const std::optional<double> none;
    QTest::newRow("decimal") << QByteArray("12.5") << std::optional(12.5);
    QTest::newRow("integer") << QByteArray("33") << std::optional(33.0);
    QTest::newRow("leading point") << QByteArray(".5") << std::optional(0.5);
    QTest::newRow("trailing point") << QByteArray("5.") << std::optional(5.0);
    QTest::newRow("exponent") << QByteArray("1.5E2") << std::optional(150.0);
    // The parser accepts a sign; refusing negative setpoints is left to the engine, as the "value
    // negative" row of badInput shows.
    QTest::newRow("signed") << QByteArray("-3") << std::optional(-3.0);
    QTest::newRow("empty") << QByteArray() << none;
    QTest::newRow("letters") << QByteArray("abc") << none;
    QTest::newRow("sign only") << QByteArray("+") << none;
    QTest::newRow("point only") << QByteArray(".") << none;
    QTest::newRow("unit after number") << QByteArray("5V") << none;
    QTest::newRow("comma decimal") << QByteArray("1,5") << none;
    QTest::newRow("two points") << QByteArray("1.2.3") << none;
    QTest::newRow("exponent without digits") << QByteArray("1e") << none;
    // Blanks are not skipped, so the one between a command and its value has to be removed before
    // the call.
    QTest::newRow("leading blank") << QByteArray(" 5") << none;
    // Overflow counts as a failed parse and does not become infinity.
    QTest::newRow("beyond double range") << QByteArray("1e400") << none;
    QTest::newRow("inf") << QByteArray("inf") << none;
    QTest::newRow("nan") << QByteArray("nan") << none;
    QTest::newRow("hex") << QByteArray("0x10") << none;
    // The explicit length keeps the NUL in the array; without it the text would end at the 5 and
    // parse as a valid number.
    QTest::newRow("NUL after digits") << QByteArray("5\0", 2) << none;
}

void TestSupplyEngine::parseDecimal() {
    QFETCH(QByteArray, text);
    QFETCH(std::optional<double>, value);
    // An empty optional differs from one holding 0, so a rejected text cannot pass as a zero.
    QCOMPARE(Qelvan::parseDecimal(text), value);
}

void TestSupplyEngine::commands_data() {
    QTest::addColumn<QByteArray>("setup");   // applied first, every one must be accepted
    QTest::addColumn<QByteArray>("command"); // without its closing "CR"
    QTest::addColumn<QByteArray>("reply");

    // The default load is 10 ohms; each channel starts at 5 V, 1 A, 33 V, 5.5 A.
    QTest::newRow("identity") << QByteArray() << QByteArray("*IDN?") << Identity;
    QTest::newRow("version") << QByteArray() << QByteArray("SYST:VERS?") << QByteArray("V1.02\r\n");
    QTest::newRow("voltage setpoint at start")
        << QByteArray() << QByteArray("VOLTage:LEVel?") << QByteArray("+5.00000E+00\r\n");
    QTest::newRow("current setpoint at start")
        << QByteArray() << QByteArray("CURRent:LEVel?") << QByteArray("+1.00000E+00\r\n");
    QTest::newRow("over-voltage at start")
        << QByteArray() << QByteArray("VOLTage:PROTection:LEVel?")
        << QByteArray("+3.30000E+01\r\n");
    QTest::newRow("over-current at start")
        << QByteArray() << QByteArray("CURRent:PROTection:LEVel?")
        << QByteArray("+5.50000E+00\r\n");
    QTest::newRow("output off at start")
        << QByteArray() << QByteArray("OUTPut:STATe?") << QByteArray("0\r\n");
    QTest::newRow("independent at start")
        << QByteArray() << QByteArray("SOUR:MODE?") << QByteArray("0\r\n");
    QTest::newRow("channel I at start")
        << QByteArray() << QByteArray("APPL?") << QByteArray("1\r\n");
    QTest::newRow("measured voltage, output off")
        << QByteArray() << QByteArray("MEASure:SCALar:VOLTage:DC?")
        << QByteArray("+0.00000E+00\r\n");

    QTest::newRow("voltage set, read back")
        << QByteArray("VOLTage:LEVel 12.5CR") << QByteArray("VOLTage:LEVel?")
        << QByteArray("+1.25000E+01\r\n");
    QTest::newRow("current set, read back")
        << QByteArray("CURRent:LEVel 0.105CR") << QByteArray("CURRent:LEVel?")
        << QByteArray("+1.05000E-01\r\n");
    QTest::newRow("over-voltage set, read back")
        << QByteArray("VOLTage:PROTection:LEVel 19.8CR") << QByteArray("VOLTage:PROTection:LEVel?")
        << QByteArray("+1.98000E+01\r\n");
    QTest::newRow("over-current set, read back")
        << QByteArray("CURRent:PROTection:LEVel 0.11CR") << QByteArray("CURRent:PROTection:LEVel?")
        << QByteArray("+1.10000E-01\r\n");
    QTest::newRow("voltage set to zero, read back")
        << QByteArray("VOLTage:LEVel 0CR") << QByteArray("VOLTage:LEVel?")
        << QByteArray("+0.00000E+00\r\n");
    QTest::newRow("output on") << QByteArray("OUTP 1CR") << QByteArray("OUTPut:STATe?")
                               << QByteArray("1\r\n");
    // The stream is cut at each letter pair CR, so this is OUTP 1 followed by OUTP 0.
    QTest::newRow("output on, off")
        << QByteArray("OUTP 1CROUTP 0CR") << QByteArray("OUTPut:STATe?") << QByteArray("0\r\n");
    QTest::newRow("series mode") << QByteArray("SOUR:MODE 2CR") << QByteArray("SOUR:MODE?")
                                 << QByteArray("2\r\n");
    QTest::newRow("channel II") << QByteArray("APPL 2CR") << QByteArray("APPL?")
                                << QByteArray("2\r\n");

    QTest::newRow("channel II has its own setpoint")
        << QByteArray("APPL 2CRVOLTage:LEVel 7CR") << QByteArray("VOLTage:LEVel?")
        << QByteArray("+7.00000E+00\r\n");
    QTest::newRow("channel I keeps its setpoint")
        << QByteArray("APPL 2CRVOLTage:LEVel 7CRAPPL 1CR") << QByteArray("VOLTage:LEVel?")
        << QByteArray("+5.00000E+00\r\n");

    // 5 V into 10 ohms draws 0.5 A, below the 1 A limit, so the voltage setpoint holds.
    QTest::newRow("constant voltage: V")
        << QByteArray("OUTP 1CR") << QByteArray("MEASure:SCALar:VOLTage:DC?")
        << QByteArray("+5.00000E+00\r\n");
    QTest::newRow("constant voltage: I")
        << QByteArray("OUTP 1CR") << QByteArray("MEASure:SCALar:CURRent:DC?")
        << QByteArray("+5.00000E-01\r\n");
    // The load would draw 0.5 A at 5 V. The 0.2 A limit takes over, and the voltage falls to 0.2 x
    // 10 = 2 V.
    QTest::newRow("constant current: V")
        << QByteArray("CURRent:LEVel 0.2CROUTP 1CR") << QByteArray("MEASure:SCALar:VOLTage:DC?")
        << QByteArray("+2.00000E+00\r\n");
    QTest::newRow("constant current: I")
        << QByteArray("CURRent:LEVel 0.2CROUTP 1CR") << QByteArray("MEASure:SCALar:CURRent:DC?")
        << QByteArray("+2.00000E-01\r\n");

    // Entering a tracking mode, channel II follows channel I.
    QTest::newRow("series adds the voltages")
        << QByteArray("SOUR:MODE 2CR") << QByteArray("VOLTage:LEVel?")
        << QByteArray("+1.00000E+01\r\n");
    // Both channels start at 33 V, and the joined level is their sum, 66 V.
    QTest::newRow("series joins the over-voltage levels")
        << QByteArray("SOUR:MODE 2CR") << QByteArray("VOLTage:PROTection:LEVel?")
        << QByteArray("+6.60000E+01\r\n");
    QTest::newRow("series keeps the current")
        << QByteArray("SOUR:MODE 2CR") << QByteArray("CURRent:LEVel?")
        << QByteArray("+1.00000E+00\r\n");
    QTest::newRow("series set is the joined voltage")
        << QByteArray("SOUR:MODE 2CRVOLTage:LEVel 20CR") << QByteArray("VOLTage:LEVel?")
        << QByteArray("+2.00000E+01\r\n");
    QTest::newRow("series set shared by the channels")
        << QByteArray("SOUR:MODE 2CRVOLTage:LEVel 20CRSOUR:MODE 0CR")
        << QByteArray("VOLTage:LEVel?") << QByteArray("+1.00000E+01\r\n");
    // The joined 10 V draws 1 A, exactly the starting limit; raising the limit to 2 A keeps the
    // row clear of that boundary.
    QTest::newRow("series measured voltage")
        << QByteArray("SOUR:MODE 2CRCURRent:LEVel 2CROUTP 1CR")
        << QByteArray("MEASure:SCALar:VOLTage:DC?") << QByteArray("+1.00000E+01\r\n");
    QTest::newRow("parallel adds the currents")
        << QByteArray("SOUR:MODE 1CR") << QByteArray("CURRent:LEVel?")
        << QByteArray("+2.00000E+00\r\n");
    QTest::newRow("parallel keeps the voltage")
        << QByteArray("SOUR:MODE 1CR") << QByteArray("VOLTage:LEVel?")
        << QByteArray("+5.00000E+00\r\n");
    // A joined limit of 0.4 A allows 0.4 x 10 = 4 V, less than the 5 V set, so the current is what
    // regulates.
    QTest::newRow("parallel constant current")
        << QByteArray("SOUR:MODE 1CRCURRent:LEVel 0.4CROUTP 1CR")
        << QByteArray("MEASure:SCALar:CURRent:DC?") << QByteArray("+4.00000E-01\r\n");
    // Channel II starts at 5 V and is never set here. It still reads 3 V after the mode is left,
    // so entering the mode copies the setpoint for good.
    QTest::newRow("channel II follows channel I")
        << QByteArray("VOLTage:LEVel 3CRSOUR:MODE 1CRSOUR:MODE 0CRAPPL 2CR")
        << QByteArray("VOLTage:LEVel?") << QByteArray("+3.00000E+00\r\n");

    QTest::newRow("alarm clear needs no alarm")
        << QByteArray("OUTPut:PROTection:CLEarCR") << QByteArray("OUTPut:STATe?")
        << QByteArray("0\r\n");
}

void TestSupplyEngine::commands() {
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);

    SupplyEngine engine;
    applyAll(engine, setup);
    // The setup was consumed whole, so just the command under test may come back, stripped of its
    // closing letters.
    const QList<Exchange> done = engine.feed(command + "CR");
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().command, command);
    QCOMPARE(done.first().outcome, CommandOutcome::Query);
    QCOMPARE(done.first().reply, reply);
    // The counters cover the setup as well as the command.
    QCOMPARE(engine.counters().unknown, 0);
    QCOMPARE(engine.counters().ignored, 0);
}

void TestSupplyEngine::badInput_data() {
    QTest::addColumn<QByteArray>("command"); // without its closing "CR"
    QTest::addColumn<CommandOutcome>("outcome");

    // Ignored means that the command is known but cannot be carried out as given; Unknown means
    // that its name is not recognised.
    QTest::newRow("value not a number")
        << QByteArray("VOLTage:LEVel abc") << CommandOutcome::Ignored;
    QTest::newRow("value missing") << QByteArray("VOLTage:LEVel") << CommandOutcome::Ignored;
    QTest::newRow("value negative") << QByteArray("CURRent:LEVel -1") << CommandOutcome::Ignored;
    // 16 bytes: 13 for the name, then the blank, the digit and the NUL, which a plain literal
    // would lose.
    QTest::newRow("value with NUL")
        << QByteArray("VOLTage:LEVel 1\0", 16) << CommandOutcome::Ignored;
    QTest::newRow("value above 127")
        << QByteArray("VOLTage:PROTection:LEVel 1\xb5") << CommandOutcome::Ignored;
    QTest::newRow("two values") << QByteArray("CURRent:PROTection:LEVel 1 2")
                                << CommandOutcome::Ignored;
    QTest::newRow("mode out of range") << QByteArray("SOUR:MODE 9") << CommandOutcome::Ignored;
    QTest::newRow("mode missing") << QByteArray("SOUR:MODE") << CommandOutcome::Ignored;
    QTest::newRow("channel out of range") << QByteArray("APPL 3") << CommandOutcome::Ignored;
    QTest::newRow("output not a switch") << QByteArray("OUTP 2") << CommandOutcome::Ignored;
    QTest::newRow("output missing") << QByteArray("OUTP") << CommandOutcome::Ignored;
    QTest::newRow("query with a value")
        << QByteArray("VOLTage:LEVel? 5") << CommandOutcome::Ignored;
    QTest::newRow("alarm clear with a value")
        << QByteArray("OUTPut:PROTection:CLEar 1") << CommandOutcome::Ignored;
    QTest::newRow("garbage") << QByteArray("#$%garbage") << CommandOutcome::Unknown;
    QTest::newRow("NUL bytes") << QByteArray("\0\0\0", 3) << CommandOutcome::Unknown;
    QTest::newRow("bytes above 127") << QByteArray("\xff\xfe\x80") << CommandOutcome::Unknown;
    QTest::newRow("NUL inside a query") << QByteArray("*ID\0N?", 6) << CommandOutcome::Unknown;
    // Two closing letters with nothing before them still make one exchange, counted as unknown.
    QTest::newRow("empty command") << QByteArray() << CommandOutcome::Unknown;
    // The short lower-case spelling is not accepted for VOLTage:LEVel?.
    QTest::newRow("other case") << QByteArray("volt:lev?") << CommandOutcome::Unknown;
    QTest::newRow("unknown set") << QByteArray("POWer:LEVel 5") << CommandOutcome::Unknown;
}

void TestSupplyEngine::badInput() {
    QFETCH(QByteArray, command);
    QFETCH(CommandOutcome, outcome);

    SupplyEngine engine;
    // Taken before the bad command, so the comparison below catches a partly applied one.
    const QByteArray before = visibleState(engine);
    const QList<Exchange> done = engine.feed(command + "CR");
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().outcome, outcome);
    QVERIFY(done.first().reply.isEmpty());
    QCOMPARE(engine.counters().unknown, outcome == CommandOutcome::Unknown ? 1 : 0);
    QCOMPARE(engine.counters().ignored, outcome == CommandOutcome::Ignored ? 1 : 0);
    QCOMPARE(visibleState(engine), before);
    // Still answering afterwards.
    QCOMPARE(engine.execute("*IDN?").reply, Identity);
}

void TestSupplyEngine::splitting_data() {
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<qsizetype>("dropped");
    QTest::addColumn<qsizetype>("pending");

    QTest::newRow("two commands in one read")
        << QByteArrayList{"APPL?CRSOUR:MODE?CR"} << QByteArrayList{"1\r\n", "0\r\n"} << qsizetype(0)
        << qsizetype(0);
    // The ending may straddle two reads, so a C at the end of the buffer has to wait for the next
    // byte.
    QTest::newRow("split between C and R")
        << QByteArrayList{"*IDN?C", "R"} << QByteArrayList{Identity} << qsizetype(0)
        << qsizetype(0);
    QTest::newRow("byte by byte") << QByteArrayList{"A", "P", "P", "L", "?", "C", "R"}
                                  << QByteArrayList{"1\r\n"} << qsizetype(0) << qsizetype(0);
    QTest::newRow("set between queries, set gives no reply")
        << QByteArrayList{"APPL 2CRAPPL?CR"} << QByteArrayList{"2\r\n"} << qsizetype(0)
        << qsizetype(0);
    // SOUR:MO stays buffered, which makes 7 pending bytes.
    QTest::newRow("incomplete tail waits")
        << QByteArrayList{"APPL?CRSOUR:MO"} << QByteArrayList{"1\r\n"} << qsizetype(0)
        << qsizetype(7);
    // Real line-end bytes do not close a command. Those in front of APPL? are stripped without
    // being counted as dropped, and the two behind it stay pending.
    QTest::newRow("CR LF bytes around a command")
        << QByteArrayList{"\r\nAPPL?CR\r\n"} << QByteArrayList{"1\r\n"} << qsizetype(0)
        << qsizetype(2);
    // If the garbage were kept, it would become the front of the next command and APPL? would go
    // unanswered.
    QTest::newRow("long garbage dropped, next command answered")
        << QByteArrayList{QByteArray(300, 'x'), "APPL?CR"} << QByteArrayList{"1\r\n"}
        << qsizetype(300) << qsizetype(0);
    // 256 bytes are still held; dropping starts above that.
    QTest::newRow("garbage at the bound is kept")
        << QByteArrayList{QByteArray(256, 'x')} << QByteArrayList{} << qsizetype(0)
        << qsizetype(256);
    // The C could be the first half of an ending, so 300 of the 301 bytes go. The R then completes
    // an empty command, which gives no reply and leaves nothing pending.
    QTest::newRow("trailing C survives the drop")
        << QByteArrayList{QByteArray(300, 'x') + 'C', "R"} << QByteArrayList{} << qsizetype(300)
        << qsizetype(0);
}

void TestSupplyEngine::splitting() {
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, replies);
    QFETCH(qsizetype, dropped);
    QFETCH(qsizetype, pending);

    SupplyEngine engine;
    QByteArrayList got;
    for (const QByteArray &chunk : chunks) {
        for (const Exchange &e : engine.feed(chunk)) {
            // Set and rejected commands reply with nothing, so just the answers are collected.
            if (!e.reply.isEmpty())
                got.append(e.reply);
        }
    }
    QCOMPARE(got, replies);
    QCOMPARE(engine.counters().droppedBytes, dropped);
    QCOMPARE(engine.pendingBytes(), pending);
}

void TestSupplyEngine::protection_data() {
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<bool>("alarm");

    // Default load 10 ohms, 5 V and 1 A: constant voltage, 0.5 A.
    QTest::newRow("over-voltage trips at output on")
        << QByteArray("VOLTage:PROTection:LEVel 4CROUTP 1CR") << true;
    // The current limit has to be raised first: at 1 A the load would hold the output at 10 V.
    // With 5 A allowed, 40 V draws 4 A and exceeds the 33 V level without reaching the 5.5 A one.
    QTest::newRow("over-voltage trips while on")
        << QByteArray("OUTP 1CRCURRent:LEVel 5CRVOLTage:LEVel 40CR") << true;
    QTest::newRow("over-current trips")
        << QByteArray("CURRent:PROTection:LEVel 0.4CROUTP 1CR") << true;
    // The output gives exactly 5 V and 0.5 A, so the comparison must be strictly greater.
    QTest::newRow("level equal to the reading holds")
        << QByteArray("VOLTage:PROTection:LEVel 5CRCURRent:PROTection:LEVel 0.5CROUTP 1CR")
        << false;
    // Unlimited, the load would draw 0.5 A and trip. The limit holds it at 0.3 A, equal to the
    // level.
    QTest::newRow("current limit below over-current holds")
        << QByteArray("CURRent:LEVel 0.3CRCURRent:PROTection:LEVel 0.3CROUTP 1CR") << false;
    // Both levels lie below what the output would deliver, so this row fails if setpoints are
    // compared instead of live readings.
    QTest::newRow("output off never trips")
        << QByteArray("VOLTage:PROTection:LEVel 1CRCURRent:PROTection:LEVel 0.1CR") << false;
    QTest::newRow("channel II trips while channel I is active")
        << QByteArray("APPL 2CRVOLTage:PROTection:LEVel 1CRAPPL 1CROUTP 1CR") << true;
    // 10 V into 10 ohms draws 1 A, under the 2 A limit, so the full 10 V is measured against 8 V.
    QTest::newRow("series: joined voltage over the joined level")
        << QByteArray("SOUR:MODE 2CRCURRent:LEVel 2CRVOLTage:PROTection:LEVel 8CROUTP 1CR") << true;
    QTest::newRow("series: joined level above the joined voltage")
        << QByteArray("SOUR:MODE 2CRCURRent:LEVel 2CRVOLTage:PROTection:LEVel 12CROUTP 1CR")
        << false;
    // 5 V drives 0.5 A through the load, above the joined 0.4 A.
    QTest::newRow("parallel: joined current over the joined level")
        << QByteArray("SOUR:MODE 1CRCURRent:PROTection:LEVel 0.4CROUTP 1CR") << true;
}

void TestSupplyEngine::protection() {
    QFETCH(QByteArray, commands);
    QFETCH(bool, alarm);

    SupplyEngine engine;
    applyAll(engine, commands);
    QCOMPARE(engine.alarm(), alarm);
    if (alarm) {
        // A trip turns off the whole output: in the channel II row these queries answer for
        // channel I, which was within its levels.
        QCOMPARE(engine.execute("OUTPut:STATe?").reply, QByteArray("0\r\n"));
        QCOMPARE(engine.execute("MEASure:SCALar:VOLTage:DC?").reply,
                 QByteArray("+0.00000E+00\r\n"));
        QCOMPARE(engine.execute("MEASure:SCALar:CURRent:DC?").reply,
                 QByteArray("+0.00000E+00\r\n"));
    }
}

void TestSupplyEngine::alarmLatchesUntilCleared() {
    SupplyEngine engine;
    applyAll(engine, "VOLTage:PROTection:LEVel 4CROUTP 1CR");
    QVERIFY(engine.alarm());

    // Raising the level does not clear the latch, nor can the output come on.
    applyAll(engine, "VOLTage:PROTection:LEVel 33CR");
    // The command is well formed; the latched alarm alone makes it Ignored.
    QCOMPARE(engine.execute("OUTP 1").outcome, CommandOutcome::Ignored);
    QVERIFY(!engine.outputOn());
    QVERIFY(engine.alarm());

    // Clearing the alarm does not restore the output, which needs its own OUTP 1 afterwards.
    applyAll(engine, "OUTPut:PROTection:CLEarCR");
    QVERIFY(!engine.alarm());
    QVERIFY(!engine.outputOn());
    applyAll(engine, "OUTP 1CR");
    QVERIFY(engine.outputOn());
    // 5 V is now under the raised 33 V level, so the output stays on.
    QCOMPARE(engine.execute("MEASure:SCALar:VOLTage:DC?").reply, QByteArray("+5.00000E+00\r\n"));
}

// The tests need no GUI, so a core application is enough. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSupplyEngine)
#include "tst_supplyengine.moc"
