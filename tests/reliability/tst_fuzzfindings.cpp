// Inputs the fuzzers found or lean on, kept as regular cases: number texts at the edge of
// the double range, and the virtual supply's numeric form read back by the panel's parser.

#include "numbertext.h"
#include "panelstate.h"
#include "readings.h"
#include "replyparser.h"
#include "supplyengine.h"

#include <QTest>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace Qelvan;

// Both pairs are round trips: a double written as text and read back, and a value put in the
// supply's form and parsed as a reply. They guard the agreement between writer and reader, so
// changing one side alone can fail here.
class TestFuzzFindings : public QObject {
    Q_OBJECT
private slots:
    void writtenNumberReadsBack_data();
    void writtenNumberReadsBack();
    void supplyFormReadByPanel_data();
    void supplyFormReadByPanel();
};

void TestFuzzFindings::writtenNumberReadsBack_data() {
    QTest::addColumn<double>("value");
    // Rounded to 15 digits, the largest doubles were written as 1.79769313486232E+308,
    // which lies past the double range and reads back as an overflow.
    QTest::newRow("largest") << DBL_MAX;
    QTest::newRow("largestNegative") << -DBL_MAX;
    QTest::newRow("belowLargest") << std::nextafter(DBL_MAX, 0.0);
    // The largest 15-digit value that still fits: DBL_MAX is about 1.797693134862316E+308, and
    // rounding it up in the last digit gives ...232, which does not.
    QTest::newRow("largest15Digits") << 1.79769313486231e308;
    QTest::newRow("smallestNormal") << DBL_MIN;
    QTest::newRow("smallestSubnormal") << std::numeric_limits<double>::denorm_min();
    QTest::newRow("negativeZero") << -0.0;
}

void TestFuzzFindings::writtenNumberReadsBack() {
    QFETCH(double, value);
    const QString texts[] = {NumberToPlainText(value), NumberToSignedText(value),
                             NumberToTrimmedText(value)};
    for (const QString &text : texts) {
        const Converted<double> back = TextToNumber(text);
        QVERIFY2(back.ok(), qPrintable(text));
        QVERIFY2(std::isfinite(back.value), qPrintable(text));
        // Rounding to 15 digits changes a value by at most 5e-15 of its size, within the 1e-14
        // allowed. Below DBL_MIN doubles lose digits, so there and for zero it is enough that the
        // text reads back as a finite number.
        if (std::fabs(value) >= DBL_MIN)
            QVERIFY2(std::fabs(back.value - value) <= 1e-14 * std::fabs(value), qPrintable(text));
    }
}

void TestFuzzFindings::supplyFormReadByPanel_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("aMantissa");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ordinary") << 12.5 << false << QByteArray("+1.25000E+01") << "12.5";
    QTest::newRow("negative") << -1.5 << false << QByteArray("-1.50000E+00") << "-1.5";
    QTest::newRow("negativeBelowOne") << -0.5 << false << QByteArray("-5.00000E-01") << "-0.5";
    QTest::newRow("tenAsA") << 10.0 << true << QByteArray("+A.00000E+00") << "10";
    // With the A mantissa 105 is written as 10.5 times ten, giving A.50000 and exponent +01.
    QTest::newRow("tenAsAScaled") << 105.0 << true << QByteArray("+A.50000E+01") << "105";
    QTest::newRow("largestForm") << 9.99999e99 << false << QByteArray("+9.99999E+99")
                                 << "9.99999E+99";
    // The exponent has two digits, so larger values are held at the largest form and do not spill
    // into a third digit.
    QTest::newRow("beyondFormClamped")
        << 1e300 << false << QByteArray("+9.99999E+99") << "9.99999E+99";
    QTest::newRow("infinityClamped") << std::numeric_limits<double>::infinity() << false
                                     << QByteArray("+9.99999E+99") << "9.99999E+99";
    QTest::newRow("smallestForm") << 1e-99 << false << QByteArray("+1.00000E-99") << "1E-99";
    // Values too small for exponent -99 become zero, written with a positive sign and exponent 00.
    QTest::newRow("belowFormIsZero") << 1e-300 << false << QByteArray("+0.00000E+00") << "0";
    QTest::newRow("notANumberIsZero")
        << std::numeric_limits<double>::quiet_NaN() << false << QByteArray("+0.00000E+00") << "0";
}

void TestFuzzFindings::supplyFormReadByPanel() {
    QFETCH(double, value);
    QFETCH(bool, aMantissa);
    QFETCH(QByteArray, form);
    QFETCH(QString, shown);

    QCOMPARE(formatNumeric(value, aMantissa), form);
    PanelState state;
    state.myTimer = 3; // the voltage setpoint
    ReplyParser parser(state);
    QStringList readings;
    // Connected before the parse, so the reading is caught as it is emitted; the position argument
    // is ignored because it stays 3.
    onEachReading(parser, &parser, [&](qint16, const QString &text) { readings << text; });
    // formatNumeric gives no line end, and without the LF the parser would keep waiting.
    parser.ParseReply(form + "\r\n");
    QCOMPARE(readings, QStringList{shown});
}

QTEST_GUILESS_MAIN(TestFuzzFindings)
#include "tst_fuzzfindings.moc"
