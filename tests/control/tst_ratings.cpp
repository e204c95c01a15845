/*
 * Checks how a rating text becomes the limits in PanelState and the texts shown for them, for
 * voltage and current separately. Each data row runs on a fresh state whose limits hold a marker
 * value, so a test sees both what an operation wrote and what it left alone. Ordinary ratings are
 * checked with their labels and entries, while the overflow tables check that a refused rating
 * stores no limits. The power mode decides the doubling: series (2) doubles the voltage side and
 * parallel (1) the current side.
 */
#include "ratings.h"

#include "numbertext.h"

#include <QTest>

using namespace Qelvan;

namespace Qelvan {
// QCOMPARE uses this to print the enum on failure. It sits in Qelvan so that argument-dependent
// lookup can find it, and it returns a qstrdup copy because Qt Test frees the string with
// delete[]. A new enumerator would print as Overflow until it gets its own case.
char *toString(RatingError error) {
    return qstrdup(error == RatingError::None ? "None" : "Overflow");
}
} // namespace Qelvan

namespace {

// Doubles compared bit for bit (QCOMPARE on doubles is fuzzy), shown in full on failure.
QByteArray exact(double value) {
    // Seventeen significant digits tell any two different finite doubles apart. For example, 0.1 *
    // 1.1 gives 0.11000000000000001, which a fuzzy comparison would accept as 0.11.
    return QByteArray::number(value, 'g', 17);
}

// A value no rating operation computes: a field still holding it was not written.
constexpr double Untouched = -7.25;

// Marks the six limits the two operations compute between them. CVSetValueMin and CCSetValueMin
// are left at their defaults, and the rating tests expect them to be 0 afterwards.
PanelState untouchedState(qint16 mode) {
    PanelState state;
    state.PowerMode = mode;
    state.CVSetValueMax = state.OVPSetValueMin = state.OVPSetValueMax = Untouched;
    state.CCSetValueMax = state.OCPSetValueMin = state.OCPSetValueMax = Untouched;
    return state;
}

// Supplies the mode part of a row name. Anything other than 0 or 1 reads as series, so a further
// mode would need its own case to be told apart.
const char *modeName(qint16 mode) {
    switch (mode) {
    case 0:
        return "independent";
    case 1:
        return "parallel";
    default:
        return "series";
    }
}

// Shared by the voltage and current tables. The order here must match the order in which addRow
// streams its values, since Qt Test assigns them to columns by position.
void limitColumns() {
    QTest::addColumn<QString>("rating");
    QTest::addColumn<qint16>("mode");
    QTest::addColumn<double>("setpointMax");
    QTest::addColumn<double>("protectionMin");
    QTest::addColumn<double>("protectionMax");
    QTest::addColumn<QString>("setpointLabel");
    QTest::addColumn<QString>("protectionLabel");
    QTest::addColumn<QString>("protectionEntry");
}

void addRow(const char *name, const QString &rating, qint16 mode, double setpointMax,
            double protectionMin, double protectionMax, const QString &setpointLabel,
            const QString &protectionLabel, const QString &protectionEntry) {
    // Builds names such as "5V/series", so the same example can appear under several modes and
    // still be told apart in the output.
    QTest::addRow("%s/%s", name, modeName(mode))
        << rating << mode << setpointMax << protectionMin << protectionMax << setpointLabel
        << protectionLabel << protectionEntry;
}

// Worked-example rows in the modes that leave a side undoubled.
void addRows(std::initializer_list<qint16> modes, const char *name, const QString &rating,
             double setpointMax, double protectionMin, double protectionMax,
             const QString &setpointLabel, const QString &protectionLabel,
             const QString &protectionEntry) {
    // Every listed mode gets the same expectations, which suits only modes that treat this side
    // alike.
    for (qint16 mode : modes)
        addRow(name, rating, mode, setpointMax, protectionMin, protectionMax, setpointLabel,
               protectionLabel, protectionEntry);
}

// Leaves out the label columns, because the overflow tests check the error and the stored limits,
// not the display texts.
void overflowColumns() {
    QTest::addColumn<QString>("rating");
    QTest::addColumn<qint16>("mode");
    QTest::addColumn<RatingError>("error");
    QTest::addColumn<double>("setpointMax");
    QTest::addColumn<double>("protectionMin");
    QTest::addColumn<double>("protectionMax");
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot's _data partner first to fill its
// table. ratingLists has no partner and runs once.
class TestRatings : public QObject {
    Q_OBJECT

private slots:
    void ratingLists();

    void voltageRating_data();
    void voltageRating();

    void currentRating_data();
    void currentRating();

    void voltageOverflow_data();
    void voltageOverflow();

    void currentOverflow_data();
    void currentOverflow();
};

// Pins the size of both lists and a few fixed positions, so inserting, dropping or reordering an
// entry shows up here. The blanks inside the entries are part of the expected text.
void TestRatings::ratingLists() {
    const QStringList &volts = voltageRatingEntries();
    const QStringList &amps = currentRatingEntries();
    QCOMPARE(volts.size(), 19);
    QCOMPARE(amps.size(), 24);
    QCOMPARE(volts.first(), QStringLiteral(" 5  V"));
    QCOMPARE(volts.at(11), QStringLiteral("100 V"));
    QCOMPARE(volts.last(), QStringLiteral("500 V"));
    QCOMPARE(amps.first(), QStringLiteral("0.1 A"));
    QCOMPARE(amps.at(6), QStringLiteral("1   A"));
    QCOMPARE(amps.at(17), QStringLiteral("10  A"));
    QCOMPARE(amps.last(), QStringLiteral("30  A"));

    // Every entry is five characters with its unit last, and the ratings rise.
    double previous = 0;
    // Each entry goes through the real operation, which also proves that its padded text can be
    // read. The strict comparison rejects duplicates as well as wrong order, and starting from 0
    // requires the first limit to be positive. The mode is the same default for all entries, so it
    // cannot disturb the order.
    for (const QString &entry : volts) {
        QCOMPARE(entry.size(), 5);
        QVERIFY(entry.endsWith(QLatin1String(" V")));
        PanelState state;
        QVERIFY(ApplyVoltageRating(entry, state).ok());
        QVERIFY2(state.CVSetValueMax > previous, qPrintable(entry));
        previous = state.CVSetValueMax;
    }
    // Without this reset the 0.1 A entry would be compared with the limit left over from 500 V and
    // fail.
    previous = 0;
    for (const QString &entry : amps) {
        QCOMPARE(entry.size(), 5);
        QVERIFY(entry.endsWith(QLatin1String(" A")));
        PanelState state;
        QVERIFY(ApplyCurrentRating(entry, state).ok());
        QVERIFY2(state.CCSetValueMax > previous, qPrintable(entry));
        previous = state.CCSetValueMax;
    }
}

void TestRatings::voltageRating_data() {
    limitColumns();
    // A braced list assigned to auto becomes a std::initializer_list, the type addRows takes. The
    // qint16 casts give it the right element type.
    const auto undoubled = {qint16(0), qint16(1)};
    const auto series = {qint16(2)};

    // The worked examples.
    addRows(undoubled, "5V", QStringLiteral(" 5  V"), 5 * 1.05, 5 / 10.0, 5 * 1.1,
            QStringLiteral("恒压值范围: 0 - 5.25"), QStringLiteral("过压值范围: .5 - 5.5"),
            QStringLiteral("5.5"));
    // In series a 5 V rating counts as 10 V: the setpoint limit is 5.25 * 2 = 10.5, and protection
    // runs from 10 / 10 = 1 to 10 * 1.1 = 11. The divisor is written 10.0 because these are
    // integer literals, and 5 / 10 in the undoubled rows would give 0.
    addRows(series, "5V", QStringLiteral(" 5  V"), (5 * 1.05) * 2, 10 / 10.0, 10 * 1.1,
            QStringLiteral("恒压值范围: 0 - 10.5"), QStringLiteral("过压值范围: 1 - 11"),
            QStringLiteral("11"));
    addRows(undoubled, "18V", QStringLiteral("18  V"), 18 * 1.05, 18 / 10.0, 18 * 1.1,
            QStringLiteral("恒压值范围: 0 - 18.9"), QStringLiteral("过压值范围: 1.8 - 19.8"),
            QStringLiteral("19.8"));
    addRows(series, "18V", QStringLiteral("18  V"), (18 * 1.05) * 2, 36 / 10.0, 36 * 1.1,
            QStringLiteral("恒压值范围: 0 - 37.8"), QStringLiteral("过压值范围: 3.6 - 39.6"),
            QStringLiteral("39.6"));
    addRows(undoubled, "30V", QStringLiteral("30  V"), 30 * 1.05, 30 / 10.0, 30 * 1.1,
            QStringLiteral("恒压值范围: 0 - 31.5"), QStringLiteral("过压值范围: 3 - 33"),
            QStringLiteral("33"));
    addRows(series, "30V", QStringLiteral("30  V"), (30 * 1.05) * 2, 60 / 10.0, 60 * 1.1,
            QStringLiteral("恒压值范围: 0 - 63"), QStringLiteral("过压值范围: 6 - 66"),
            QStringLiteral("66"));
    // The highest list entry, giving 525 for the setpoint and 50 to 550 for protection. The
    // protection entry is filled with the upper limit, while the setpoint entry is expected to be
    // "0".
    addRows(undoubled, "500V", QStringLiteral("500 V"), 500 * 1.05, 500 / 10.0, 500 * 1.1,
            QStringLiteral("恒压值范围: 0 - 525"), QStringLiteral("过压值范围: 50 - 550"),
            QStringLiteral("550"));
    addRows(series, "500V", QStringLiteral("500 V"), (500 * 1.05) * 2, 1000 / 10.0, 1000 * 1.1,
            QStringLiteral("恒压值范围: 0 - 1050"), QStringLiteral("过压值范围: 100 - 1100"),
            QStringLiteral("1100"));

    // Typed ratings.
    addRow("halfRoundsDownToEven", QStringLiteral("12.5V"), 0, 12 * 1.05, 12 / 10.0, 12 * 1.1,
           QStringLiteral("恒压值范围: 0 - 12.6"), QStringLiteral("过压值范围: 1.2 - 13.2"),
           QStringLiteral("13.2"));
    // Together with the row above this shows that ties go to the even neighbour: 12.5 becomes 12
    // and 13.5 becomes 14. The limits then come from the rounded number, here 14 * 1.05 = 14.7.
    addRow("halfRoundsUpToEven", QStringLiteral("13.5"), 0, 14 * 1.05, 14 / 10.0, 14 * 1.1,
           QStringLiteral("恒压值范围: 0 - 14.7"), QStringLiteral("过压值范围: 1.4 - 15.4"),
           QStringLiteral("15.4"));
    // The capital unit letter is dropped wherever it stands, so "V5" reads as 5.
    addRow("unitBeforeNumber", QStringLiteral("V5"), 0, 5 * 1.05, 5 / 10.0, 5 * 1.1,
           QStringLiteral("恒压值范围: 0 - 5.25"), QStringLiteral("过压值范围: .5 - 5.5"),
           QStringLiteral("5.5"));
    // A lower-case v is not removed and keeps the number from being read. The result is a rating
    // of 0 with no error, not a refusal.
    addRow("lowerCaseUnitStays", QStringLiteral("v5"), 0, 0, 0, 0,
           QStringLiteral("恒压值范围: 0 - 0"), QStringLiteral("过压值范围: 0 - 0"),
           QStringLiteral("0"));
    addRow("empty", QString(), 0, 0, 0, 0, QStringLiteral("恒压值范围: 0 - 0"),
           QStringLiteral("过压值范围: 0 - 0"), QStringLiteral("0"));
    addRow("empty", QString(), 2, 0, 0, 0, QStringLiteral("恒压值范围: 0 - 0"),
           QStringLiteral("过压值范围: 0 - 0"), QStringLiteral("0"));
    // The voltage labels keep a place for the sign in front of each number: a blank for a positive
    // value, a minus for a negative one. That is why "0 - 5.25" becomes "0 --5.25". Negative
    // ratings are accepted, and the upper protection limit is then the lower number.
    addRow("negative", QStringLiteral("-5"), 0, -5 * 1.05, -5 / 10.0, -5 * 1.1,
           QStringLiteral("恒压值范围: 0 --5.25"), QStringLiteral("过压值范围:-.5 --5.5"),
           QStringLiteral("-5.5"));
    // The highest whole rating a signed 16-bit number holds. Only the rating is bound by that
    // range: the limits are doubles and may pass it, as 34405.35 does.
    addRow("largestRating", QStringLiteral("32767"), 0, 32767 * 1.05, 32767 / 10.0, 32767 * 1.1,
           QStringLiteral("恒压值范围: 0 - 34405.35"),
           QStringLiteral("过压值范围: 3276.7 - 36043.7"), QStringLiteral("36043.7"));
    // Doubles to 32766, which still fits in 16 bits. One more, 16384, would give 32768 and is
    // refused in the overflow table.
    addRow("largestDoubled", QStringLiteral("16383"), 2, (16383 * 1.05) * 2, 32766 / 10.0,
           32766 * 1.1, QStringLiteral("恒压值范围: 0 - 34404.3"),
           QStringLiteral("过压值范围: 3276.6 - 36042.6"), QStringLiteral("36042.6"));
}

void TestRatings::voltageRating() {
    QFETCH(QString, rating);
    QFETCH(qint16, mode);
    QFETCH(double, setpointMax);
    QFETCH(double, protectionMin);
    QFETCH(double, protectionMax);
    QFETCH(QString, setpointLabel);
    QFETCH(QString, protectionLabel);
    QFETCH(QString, protectionEntry);

    PanelState state = untouchedState(mode);
    const RatingOutcome outcome = ApplyVoltageRating(rating, state);

    // Checked first, so that a rating refused by mistake is reported as an error and not as a
    // puzzling marker value in the limits.
    QCOMPARE(outcome.error, RatingError::None);
    QCOMPARE(exact(state.CVSetValueMax), exact(setpointMax));
    QCOMPARE(exact(state.OVPSetValueMin), exact(protectionMin));
    QCOMPARE(exact(state.OVPSetValueMax), exact(protectionMax));
    QCOMPARE(exact(state.CVSetValueMin), exact(0.0));
    QCOMPARE(outcome.display.setpointLabel, setpointLabel);
    QCOMPARE(outcome.display.protectionLabel, protectionLabel);
    QCOMPARE(outcome.display.setpointEntry, QStringLiteral("0"));
    QCOMPARE(outcome.display.protectionEntry, protectionEntry);
    // The current side is not this operation's.
    QCOMPARE(exact(state.CCSetValueMax), exact(Untouched));
    QCOMPARE(exact(state.OCPSetValueMin), exact(Untouched));
    QCOMPARE(exact(state.OCPSetValueMax), exact(Untouched));
}

// The counterpart of the voltage table, with three differences: parallel is the mode that doubles,
// the rating is not rounded to a whole number, and the current labels are laid out differently.
// They write 0.01 with its leading zero, where the voltage labels write .5.
void TestRatings::currentRating_data() {
    limitColumns();
    const auto undoubled = {qint16(0), qint16(2)};
    const auto parallel = {qint16(1)};

    // The worked examples.
    addRows(undoubled, "0.1A", QStringLiteral("0.1 A"), 0.1 * 1.05, 0.1 / 10, 0.1 * 1.1,
            QStringLiteral("恒流值范围:0 - 0.105"), QStringLiteral("过流值范围: 0.01 - 0.11"),
            QStringLiteral("0.11"));
    // The rating is doubled before the factors are applied: 0.2 * 1.05 = 0.21, 0.2 / 10 = 0.02 and
    // 0.2 * 1.1 = 0.22. Doubling is exact in binary floating point at these sizes, so the grouping
    // does not change a bit of the result.
    addRows(parallel, "0.1A", QStringLiteral("0.1 A"), (2 * 0.1) * 1.05, (2 * 0.1) / 10,
            (2 * 0.1) * 1.1, QStringLiteral("恒流值范围:0 - 0.21"),
            QStringLiteral("过流值范围: 0.02 - 0.22"), QStringLiteral("0.22"));
    addRows(undoubled, "0.8A", QStringLiteral("0.8 A"), 0.8 * 1.05, 0.8 / 10, 0.8 * 1.1,
            QStringLiteral("恒流值范围:0 - 0.84"), QStringLiteral("过流值范围: 0.08 - 0.88"),
            QStringLiteral("0.88"));
    addRows(parallel, "0.8A", QStringLiteral("0.8 A"), (2 * 0.8) * 1.05, (2 * 0.8) / 10,
            (2 * 0.8) * 1.1, QStringLiteral("恒流值范围:0 - 1.68"),
            QStringLiteral("过流值范围: 0.16 - 1.76"), QStringLiteral("1.76"));
    // Mode 2, which doubles the voltage side, leaves the current at 5, so the series row shares
    // the independent row's expectations.
    addRows(undoubled, "5A", QStringLiteral("5   A"), 5 * 1.05, 5 / 10.0, 5 * 1.1,
            QStringLiteral("恒流值范围:0 - 5.25"), QStringLiteral("过流值范围: 0.5 - 5.5"),
            QStringLiteral("5.5"));
    addRows(parallel, "5A", QStringLiteral("5   A"), 10 * 1.05, 10 / 10.0, 10 * 1.1,
            QStringLiteral("恒流值范围:0 - 10.5"), QStringLiteral("过流值范围: 1 - 11"),
            QStringLiteral("11"));
    addRows(undoubled, "30A", QStringLiteral("30  A"), 30 * 1.05, 30 / 10.0, 30 * 1.1,
            QStringLiteral("恒流值范围:0 - 31.5"), QStringLiteral("过流值范围: 3 - 33"),
            QStringLiteral("33"));
    addRows(parallel, "30A", QStringLiteral("30  A"), 60 * 1.05, 60 / 10.0, 60 * 1.1,
            QStringLiteral("恒流值范围:0 - 63"), QStringLiteral("过流值范围: 6 - 66"),
            QStringLiteral("66"));

    // Typed ratings: the current is used unrounded.
    addRow("unrounded", QStringLiteral("0.25"), 0, 0.25 * 1.05, 0.25 / 10, 0.25 * 1.1,
           QStringLiteral("恒流值范围:0 - 0.2625"), QStringLiteral("过流值范围: 0.025 - 0.275"),
           QStringLiteral("0.275"));
    // As with the voltage, a lower-case unit is not removed, and the text counts as 0 without an
    // error.
    addRow("lowerCaseUnitStays", QStringLiteral("a5"), 0, 0, 0, 0,
           QStringLiteral("恒流值范围:0 - 0"), QStringLiteral("过流值范围: 0 - 0"),
           QStringLiteral("0"));
    addRow("empty", QString(), 0, 0, 0, 0, QStringLiteral("恒流值范围:0 - 0"),
           QStringLiteral("过流值范围: 0 - 0"), QStringLiteral("0"));
    // Repeated in the doubling mode, where twice 0 must still give 0 and the same texts.
    addRow("empty", QString(), 1, 0, 0, 0, QStringLiteral("恒流值范围:0 - 0"),
           QStringLiteral("过流值范围: 0 - 0"), QStringLiteral("0"));
    // The trimmed form puts no zero before the point of a negative value.
    addRow("negative", QStringLiteral("-0.5"), 0, -0.5 * 1.05, -0.5 / 10, -0.5 * 1.1,
           QStringLiteral("恒流值范围:0 - -.525"), QStringLiteral("过流值范围: -.05 - -.55"),
           QStringLiteral("-.55"));
}

void TestRatings::currentRating() {
    QFETCH(QString, rating);
    QFETCH(qint16, mode);
    QFETCH(double, setpointMax);
    QFETCH(double, protectionMin);
    QFETCH(double, protectionMax);
    QFETCH(QString, setpointLabel);
    QFETCH(QString, protectionLabel);
    QFETCH(QString, protectionEntry);

    // A new state for every row keeps limits written by one rating from hiding a missing write in
    // the next.
    PanelState state = untouchedState(mode);
    const RatingOutcome outcome = ApplyCurrentRating(rating, state);

    QCOMPARE(outcome.error, RatingError::None);
    QCOMPARE(exact(state.CCSetValueMax), exact(setpointMax));
    QCOMPARE(exact(state.OCPSetValueMin), exact(protectionMin));
    QCOMPARE(exact(state.OCPSetValueMax), exact(protectionMax));
    QCOMPARE(exact(state.CCSetValueMin), exact(0.0));
    QCOMPARE(outcome.display.setpointLabel, setpointLabel);
    QCOMPARE(outcome.display.protectionLabel, protectionLabel);
    QCOMPARE(outcome.display.setpointEntry, QStringLiteral("0"));
    QCOMPARE(outcome.display.protectionEntry, protectionEntry);
    // The reverse of the check in voltageRating: a current rating must leave the voltage limits at
    // the marker.
    QCOMPARE(exact(state.CVSetValueMax), exact(Untouched));
    QCOMPARE(exact(state.OVPSetValueMin), exact(Untouched));
    QCOMPARE(exact(state.OVPSetValueMax), exact(Untouched));
}

// Refusals come from two steps, the conversion to a 16-bit whole number and the doubling in
// series. Rows that expect an error expect the marker in all three limits.
void TestRatings::voltageOverflow_data() {
    overflowColumns();
    const RatingError overflow = RatingError::Overflow;

    QTest::newRow("ratingOverflow") << QStringLiteral("40000 V") << qint16(0) << overflow
                                    << Untouched << Untouched << Untouched;
    QTest::newRow("ratingUnderflow") << QStringLiteral("-40000 V") << qint16(0) << overflow
                                     << Untouched << Untouched << Untouched;
    // The text itself is barely above 32767, but the tie rounds to the even 32768, which no longer
    // fits. The range therefore has to hold after rounding.
    QTest::newRow("halfRoundsPastRange") << QStringLiteral("32767.5") << qint16(0) << overflow
                                         << Untouched << Untouched << Untouched;
    // Too large even for a double, so this fails before there is a number to round.
    QTest::newRow("numberOverflow")
        << QStringLiteral("1e400") << qint16(0) << overflow << Untouched << Untouched << Untouched;
    // A doubling that fails stores nothing: undoubled limits would not match the labels,
    // which keep the last rating's range.
    QTest::newRow("doublingOverflow")
        << QStringLiteral("20000") << qint16(2) << overflow << Untouched << Untouched << Untouched;
    // The smallest whole rating that series mode refuses: 16384 * 2 = 32768, one past the 16-bit
    // maximum.
    QTest::newRow("doublingJustOverflows")
        << QStringLiteral("16384") << qint16(2) << overflow << Untouched << Untouched << Untouched;
    // Doubles to -32770, below the 16-bit minimum of -32768.
    QTest::newRow("doublingUnderflow")
        << QStringLiteral("-16385") << qint16(2) << overflow << Untouched << Untouched << Untouched;
    // The negative side reaches one step further than the positive: -16384 doubles to exactly
    // -32768, so it is accepted while 16384 is not.
    QTest::newRow("doublingJustFits") << QStringLiteral("-16384") << qint16(2) << RatingError::None
                                      << (-16384 * 1.05) * 2 << -32768 / 10.0 << -32768 * 1.1;
    // The rating refused in series passes here, because parallel does not double the voltage: the
    // limits are 21000, 2000 and 22000.
    QTest::newRow("undoubledInParallel")
        << QStringLiteral("20000") << qint16(1) << RatingError::None << 20000 * 1.05 << 20000 / 10.0
        << 20000 * 1.1;
}

void TestRatings::voltageOverflow() {
    QFETCH(QString, rating);
    QFETCH(qint16, mode);
    QFETCH(RatingError, error);
    QFETCH(double, setpointMax);
    QFETCH(double, protectionMin);
    QFETCH(double, protectionMax);

    PanelState state = untouchedState(mode);
    const RatingOutcome outcome = ApplyVoltageRating(rating, state);

    QCOMPARE(outcome.error, error);
    // ok() has to agree with the error code, since ratingLists relies on ok() alone.
    QCOMPARE(outcome.ok(), error == RatingError::None);
    // For a refused row the expected value is the marker, so these three checks prove that nothing
    // was stored, not even in part.
    QCOMPARE(exact(state.CVSetValueMax), exact(setpointMax));
    QCOMPARE(exact(state.OVPSetValueMin), exact(protectionMin));
    QCOMPARE(exact(state.OVPSetValueMax), exact(protectionMax));
}

// Currents have no 16-bit step, so only the range of a double, about 1.798e308, can refuse them.
// The rows reach it through the text, the doubling or one of the products.
void TestRatings::currentOverflow_data() {
    overflowColumns();
    const RatingError overflow = RatingError::Overflow;

    QTest::newRow("numberOverflow") << QStringLiteral("1e400 A") << qint16(0) << overflow
                                    << Untouched << Untouched << Untouched;
    // The rating itself is finite, but 1.75e308 * 1.05 is about 1.84e308 and passes the range. The
    // row below gets through this product with 1.785e308 and fails on 1.7e308 * 1.1 = 1.87e308.
    QTest::newRow("setpointProductOverflow") << QStringLiteral("1.75e308") << qint16(0) << overflow
                                             << Untouched << Untouched << Untouched;
    // One product beyond the range stores none of them, the finite ones included.
    QTest::newRow("protectionProductOverflow") << QStringLiteral("1.7e308") << qint16(0) << overflow
                                               << Untouched << Untouched << Untouched;
    // Parallel doubles the rating to 2e308, which is already out of range before any factor is
    // applied.
    QTest::newRow("doublingOverflow")
        << QStringLiteral("1e308") << qint16(1) << overflow << Untouched << Untouched << Untouched;
    // The same rating in series is not doubled, and its largest product, 1.1e308, still fits. This
    // shows that size alone is no reason for refusal.
    QTest::newRow("largeButFinite") << QStringLiteral("1e308") << qint16(2) << RatingError::None
                                    << 1e308 * 1.05 << 1e308 / 10 << 1e308 * 1.1;
}

void TestRatings::currentOverflow() {
    QFETCH(QString, rating);
    QFETCH(qint16, mode);
    QFETCH(RatingError, error);
    QFETCH(double, setpointMax);
    QFETCH(double, protectionMin);
    QFETCH(double, protectionMax);

    PanelState state = untouchedState(mode);
    // Stores its limits only after all of them have proved finite, which the marker checks below
    // confirm for the refused rows.
    const RatingOutcome outcome = ApplyCurrentRating(rating, state);

    QCOMPARE(outcome.error, error);
    QCOMPARE(outcome.ok(), error == RatingError::None);
    QCOMPARE(exact(state.CCSetValueMax), exact(setpointMax));
    QCOMPARE(exact(state.OCPSetValueMin), exact(protectionMin));
    QCOMPARE(exact(state.OCPSetValueMax), exact(protectionMax));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include that follows
// supplies the meta-object code for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestRatings)
#include "tst_ratings.moc"
