/*
 * Tests how text typed for a setpoint is judged against the limits in a PanelState and turned into
 * a command. One test plants limits by hand to check which fields setpointRow points to. The other
 * two let ApplyVoltageRating and ApplyCurrentRating write the limits into the state, then hand
 * text to SetpointCommand and look at the check and the command it returns. The power mode is put
 * into the state before a rating is applied. Each test slot runs once per row of the table that
 * its _data slot fills.
 */
#include "setpoints.h"

#include "numbertext.h"
#include "ratings.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qelvan;

namespace Qelvan {
// QCOMPARE finds this overload through the namespace of its argument, so it has to stand beside
// the enum; elsewhere a failed comparison could not print the two names. Qt Test frees the
// returned text with delete[], hence a qstrdup copy and not the literal itself.
char *toString(SetpointCheck check) {
    return qstrdup(check == SetpointCheck::InRange ? "InRange" : "OutOfRange");
}
} // namespace Qelvan

namespace {

// Both rating calls write into the same state, so one object ends up with the voltage and the
// current limits. The mode is stored first and is already there when the ratings are applied.
// Empty texts must be accepted as well: entries_data passes two of them to get a state whose
// limits are all 0.
PanelState ratedState(const QString &voltage, const QString &current, qint16 mode) {
    PanelState state;
    state.PowerMode = mode;
    // The current rating is not tried once the voltage rating is refused. Either refusal ends the
    // program, since the rows built on this state would otherwise test against the wrong limits.
    if (!ApplyVoltageRating(voltage, state).ok() || !ApplyCurrentRating(current, state).ok())
        qFatal("rating refused");
    return state;
}

// The two bounds a range label shows, as text: "恒压值范围: 0 - 18.9" gives " 0", " 18.9".
QStringList labelBounds(const QString &label) {
    // Without a colon indexOf gives -1 and the whole label is split. The blank left before each
    // number does no harm, as TextToNumber drops blanks. A negative lower bound would split too: "
    // -5 - 10" gives three parts, which the count check in shownBounds catches.
    return label.mid(label.indexOf(QLatin1Char(':')) + 1).split(QStringLiteral(" -"));
}

// A text that reads back as exactly this double.
QString exactText(double value) {
    // Seventeen significant digits tell any two doubles apart. With 15, the neighbour of a limit
    // would print as the limit itself and the tests just beyond the bounds would lose their
    // meaning.
    return QString::number(value, 'g', 17);
}

// Used for row names only. Any value other than 0 and 1 gives "series", so a further mode would
// need its own name here to keep the rows distinct.
const char *modeName(qint16 mode) {
    return mode == 0 ? "independent" : mode == 1 ? "parallel" : "series";
}

} // namespace

class TestSetpoints : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();

    void shownBounds_data();
    void shownBounds();

    void entries_data();
    void entries();
};

// The numbers 1 to 8 are the ones rows() plants in the state, so the two lists must change
// together. The blank that ends each prefix is part of it: prefix, number and the letters CR are
// joined as they stand.
void TestSetpoints::rows_data() {
    QTest::addColumn<Setpoint>("which");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("next");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");

    // Limits told apart by value: each field of the record holds its own number.
    QTest::newRow("voltage") << Setpoint::Voltage << QStringLiteral("VOLTage:LEVel ") << 3 << 1.0
                             << 2.0;
    QTest::newRow("current") << Setpoint::Current << QStringLiteral("CURRent:LEVel ") << 4 << 3.0
                             << 4.0;
    QTest::newRow("overVoltage") << Setpoint::OverVoltage
                                 << QStringLiteral("VOLTage:PROTection:LEVel ") << 5 << 5.0 << 6.0;
    QTest::newRow("overCurrent") << Setpoint::OverCurrent
                                 << QStringLiteral("CURRent:PROTection:LEVel ") << 6 << 7.0 << 8.0;
}

void TestSetpoints::rows() {
    QFETCH(Setpoint, which);
    QFETCH(QString, prefix);
    QFETCH(int, next);
    QFETCH(double, lower);
    QFETCH(double, upper);

    // No rating is applied here. The limits are planted directly, so a failure points at the row
    // table and not at the rating code.
    PanelState state;
    state.CVSetValueMin = 1;
    state.CVSetValueMax = 2;
    state.CCSetValueMin = 3;
    state.CCSetValueMax = 4;
    state.OVPSetValueMin = 5;
    state.OVPSetValueMax = 6;
    state.OCPSetValueMin = 7;
    state.OCPSetValueMax = 8;

    const SetpointRow &row = setpointRow(which);
    // Catches a lookup that hands back the row of another setpoint.
    QCOMPARE(row.which, which);
    QCOMPARE(QString::fromLatin1(row.prefix), prefix);
    QCOMPARE(int(row.next), next);
    // The row holds pointers to members of PanelState, and .* reads the field they select. A
    // swapped pair shows at once: for OverCurrent, lower must give 7 and upper 8, and no other
    // field holds either number.
    QCOMPARE(state.*row.lower, lower);
    QCOMPARE(state.*row.upper, upper);
}

void TestSetpoints::shownBounds_data() {
    QTest::addColumn<Setpoint>("which");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("defaultEntry");
    QTest::addColumn<PanelState>("state");

    // Every list entry, and typed current ratings whose limits are shown rounded: the
    // stored maximum of "1.13 A" is 1.2429999999999999, shown as 1.243.
    const QStringList typedCurrents = {QStringLiteral("1.13 A"), QStringLiteral("4.52"),
                                       QStringLiteral("0.07 A")};
    // Every entry is run in all three modes, and each run starts from a fresh state, so no limit
    // from an earlier entry can make a later row pass.
    for (qint16 mode = 0; mode <= 2; ++mode) {
        for (const QString &entry : voltageRatingEntries()) {
            PanelState state;
            state.PowerMode = mode;
            const RatingOutcome outcome = ApplyVoltageRating(entry, state);
            // Label, default entry and state come from the same rating call and travel in one row;
            // mixing calls would compare a label with foreign limits. One call feeds two rows,
            // this one and the protection row below.
            QTest::addRow("%s/%s/voltage", qPrintable(entry), modeName(mode))
                << Setpoint::Voltage << outcome.display.setpointLabel
                << outcome.display.setpointEntry << state;
            QTest::addRow("%s/%s/overVoltage", qPrintable(entry), modeName(mode))
                << Setpoint::OverVoltage << outcome.display.protectionLabel
                << outcome.display.protectionEntry << state;
        }
        // The typed currents are appended to the listed ones because the rating also takes free
        // text, with or without the unit, as "4.52" shows.
        for (const QString &entry : currentRatingEntries() + typedCurrents) {
            PanelState state;
            state.PowerMode = mode;
            const RatingOutcome outcome = ApplyCurrentRating(entry, state);
            QTest::addRow("%s/%s/current", qPrintable(entry), modeName(mode))
                << Setpoint::Current << outcome.display.setpointLabel
                << outcome.display.setpointEntry << state;
            QTest::addRow("%s/%s/overCurrent", qPrintable(entry), modeName(mode))
                << Setpoint::OverCurrent << outcome.display.protectionLabel
                << outcome.display.protectionEntry << state;
        }
    }
}

// What the label shows is what the operator may type: both bounds and the default entry
// pass, and the next double beyond either bound, as stored or as shown, fails.
void TestSetpoints::shownBounds() {
    QFETCH(Setpoint, which);
    QFETCH(QString, label);
    QFETCH(QString, defaultEntry);
    QFETCH(PanelState, state);

    const SetpointRow &row = setpointRow(which);
    const QStringList bounds = labelBounds(label);
    // The lines below index bounds[0] and bounds[1], so a label that doesn't split into exactly
    // two parts has to stop the test here.
    QCOMPARE(bounds.size(), 2);

    // The bounds go in as cut from the label, rounding and leading blank included. For "1.13 A"
    // the label shows 1.243 while the stored maximum is a hair smaller, so a bare comparison with
    // the stored limit would refuse a value the operator was shown.
    for (const QString &bound : bounds + QStringList{defaultEntry}) {
        const SetpointRequest request = SetpointCommand(which, bound, state);
        QVERIFY2(request.check == SetpointCheck::InRange, qPrintable(label + " at " + bound));
        QVERIFY(request.command.startsWith(QLatin1String(row.prefix)));
        QVERIFY(request.command.endsWith(QLatin1String("CR")));
    }

    // Infinity only tells nextafter in which direction to step.
    const double inf = std::numeric_limits<double>::infinity();
    // Takes the outer of the stored and the shown bound on each side, since a value between the
    // two may pass. For "1.13 A" the upper start is 1.243, not 1.2429999999999999. From a lower
    // bound of 0 the next double down is about -4.9e-324, and even that must be refused, which
    // rules out any tolerance in the check.
    const double lower = std::min(state.*row.lower, TextToNumber(bounds[0]).value);
    const double upper = std::max(state.*row.upper, TextToNumber(bounds[1]).value);
    const QString below = exactText(std::nextafter(lower, -inf));
    const QString above = exactText(std::nextafter(upper, inf));
    QCOMPARE(SetpointCommand(which, below, state).check, SetpointCheck::OutOfRange);
    QCOMPARE(SetpointCommand(which, above, state).check, SetpointCheck::OutOfRange);
}

void TestSetpoints::entries_data() {
    QTest::addColumn<PanelState>("state");
    QTest::addColumn<Setpoint>("which");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<SetpointCheck>("check");
    QTest::addColumn<QString>("command");

    // The rows below rest on these limits: voltage 0 to 31.5 (30 * 1.05), over-voltage 3 to 33 (a
    // tenth of 30, and 30 * 1.1), current up to 0.105 and over-current 0.01 to 0.11.
    const PanelState rated = ratedState(QStringLiteral("30  V"), QStringLiteral("0.1 A"), 0);
    const SetpointCheck in = SetpointCheck::InRange;
    const SetpointCheck out = SetpointCheck::OutOfRange;

    // The limits of "30  V" and "0.1 A", independent.
    QTest::newRow("voltageAtUpper") << rated << Setpoint::Voltage << QStringLiteral("31.5") << in
                                    << QStringLiteral("VOLTage:LEVel 31.5CR");
    QTest::newRow("voltageAboveUpper")
        << rated << Setpoint::Voltage << QStringLiteral("31.6") << out << QString();
    QTest::newRow("voltageAtLower") << rated << Setpoint::Voltage << QStringLiteral("0") << in
                                    << QStringLiteral("VOLTage:LEVel 0CR");
    QTest::newRow("voltageBelowLower")
        << rated << Setpoint::Voltage << QStringLiteral("-1") << out << QString();
    QTest::newRow("currentAtUpper") << rated << Setpoint::Current << QStringLiteral("0.105") << in
                                    << QStringLiteral("CURRent:LEVel 0.105CR");
    QTest::newRow("overVoltageAtLower") << rated << Setpoint::OverVoltage << QStringLiteral("3")
                                        << in << QStringLiteral("VOLTage:PROTection:LEVel 3CR");
    QTest::newRow("overVoltageBelowLower")
        << rated << Setpoint::OverVoltage << QStringLiteral("2.99") << out << QString();
    QTest::newRow("overVoltageAtUpper") << rated << Setpoint::OverVoltage << QStringLiteral("33")
                                        << in << QStringLiteral("VOLTage:PROTection:LEVel 33CR");
    QTest::newRow("overCurrentAtUpper") << rated << Setpoint::OverCurrent << QStringLiteral("0.11")
                                        << in << QStringLiteral("CURRent:PROTection:LEVel 0.11CR");
    QTest::newRow("overCurrentBelowLower")
        << rated << Setpoint::OverCurrent << QStringLiteral("0.009") << out << QString();
    // In doubles 0.1 * 0.1 is 0.010000000000000002, above the double nearest to 0.01. A limit kept
    // as that bare product would refuse this entry.
    QTest::newRow("overCurrentAtLower") << rated << Setpoint::OverCurrent << QStringLiteral("0.01")
                                        << in << QStringLiteral("CURRent:PROTection:LEVel 0.01CR");

    // The wire gets the number's plain text, never the typed text.
    QTest::newRow("leadingPoint") << rated << Setpoint::Voltage << QStringLiteral(".5") << in
                                  << QStringLiteral("VOLTage:LEVel 0.5CR");
    QTest::newRow("unitTyped") << rated << Setpoint::Voltage << QStringLiteral("5V") << in
                               << QStringLiteral("VOLTage:LEVel 5CR");
    QTest::newRow("exponent") << rated << Setpoint::Voltage << QStringLiteral("1e1") << in
                              << QStringLiteral("VOLTage:LEVel 10CR");
    QTest::newRow("hexadecimal") << rated << Setpoint::Voltage << QStringLiteral("&H10") << in
                                 << QStringLiteral("VOLTage:LEVel 16CR");
    // Blanks are removed before the number is read, so this is 12 and not 1 followed by something
    // ignored.
    QTest::newRow("innerBlank") << rated << Setpoint::Voltage << QStringLiteral("1 2") << in
                                << QStringLiteral("VOLTage:LEVel 12CR");
    QTest::newRow("zerosTrimmed") << rated << Setpoint::Voltage << QStringLiteral("05.250") << in
                                  << QStringLiteral("VOLTage:LEVel 5.25CR");
    QTest::newRow("negativeZero") << rated << Setpoint::Voltage << QStringLiteral("-0") << in
                                  << QStringLiteral("VOLTage:LEVel 0CR");
    QTest::newRow("underflowIsZero") << rated << Setpoint::Voltage << QStringLiteral("1E-400") << in
                                     << QStringLiteral("VOLTage:LEVel 0CR");
    // Text without a leading number reads as 0 and is no error by itself. It passes here because
    // the lower current limit is 0; the same text is refused in the next row, where the limit
    // starts at 0.01.
    QTest::newRow("junkIsZero") << rated << Setpoint::Current << QStringLiteral("x;*?<>") << in
                                << QStringLiteral("CURRent:LEVel 0CR");
    QTest::newRow("junkOnProtection")
        << rated << Setpoint::OverCurrent << QStringLiteral("x;*?<>") << out << QString();
    QTest::newRow("emptyVoltage") << rated << Setpoint::Voltage << QString() << in
                                  << QStringLiteral("VOLTage:LEVel 0CR");
    QTest::newRow("emptyCurrent") << rated << Setpoint::Current << QString() << in
                                  << QStringLiteral("CURRent:LEVel 0CR");
    QTest::newRow("emptyOverVoltage")
        << rated << Setpoint::OverVoltage << QString() << out << QString();
    QTest::newRow("emptyOverCurrent")
        << rated << Setpoint::OverCurrent << QString() << out << QString();

    // A number beyond the double range is out of range, whatever the limits.
    QTest::newRow("overflow") << rated << Setpoint::Voltage << QStringLiteral("1E400") << out
                              << QString();
    QTest::newRow("negativeOverflow")
        << rated << Setpoint::Voltage << QStringLiteral("-1E400") << out << QString();
    // 300 hexadecimal digits reach about 10 to the power 361, while a double ends near 1.8e308.
    QTest::newRow("hexOverflow") << rated << Setpoint::Voltage
                                 << QStringLiteral("&H") + QString(300, QLatin1Char('F')) << out
                                 << QString();

    // No rating chosen, then a mode reply: every limit is 0 and only 0 passes.
    const PanelState zero = ratedState(QString(), QString(), 2);
    QTest::newRow("zeroLimitsZero") << zero << Setpoint::OverCurrent << QStringLiteral("0") << in
                                    << QStringLiteral("CURRent:PROTection:LEVel 0CR");
    QTest::newRow("zeroLimitsAbove")
        << zero << Setpoint::OverVoltage << QStringLiteral("0.001") << out << QString();
    QTest::newRow("zeroLimitsBelow")
        << zero << Setpoint::Voltage << QStringLiteral("-0.001") << out << QString();
}

// A refused entry must also carry an empty command, so that nothing is left to send. QCOMPARE
// takes a null and an empty QString as equal, so either form will do.
void TestSetpoints::entries() {
    QFETCH(PanelState, state);
    QFETCH(Setpoint, which);
    QFETCH(QString, entry);
    QFETCH(SetpointCheck, check);
    QFETCH(QString, command);

    const SetpointRequest request = SetpointCommand(which, entry, state);
    QCOMPARE(request.check, check);
    QCOMPARE(request.command, command);
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc file is included at
// the end because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestSetpoints)
#include "tst_setpoints.moc"
