/*
 * Pins down the conversions between text and numbers: TextToNumber and TextToInteger read,
 * NumberToSignedText, NumberToPlainText and NumberToTrimmedText write, RoundToInteger and
 * ToPortByte narrow a double. Tables give the edge cases, and two seeded random tests compare
 * against std::from_chars and std::to_chars. Readers and narrowing calls return a value with an
 * error code, and the tests look at the value only when the code is None. initTestCase switches to
 * a German locale before the first test, so every conversion has to ignore the decimal comma.
 */
#include "numbertext.h"

#include <QLocale>
#include <QtTest>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace Qelvan;

// Lets ConvertError travel through addColumn and QFETCH. The macro specialises a Qt template, so
// it must stand outside any namespace, name the type in full and come before the first use.
Q_DECLARE_METATYPE(Qelvan::ConvertError)

namespace {

// Exact comparison: QCOMPARE on doubles is fuzzy and would hide a one-ulp error.
bool sameDouble(double a, double b) {
    // The == alone takes 0.0 and -0.0 as equal, so the sign bit is compared as well. A NaN equals
    // nothing, itself included, and so counts as a mismatch.
    return a == b && std::signbit(a) == std::signbit(b);
}

QByteArray describe(double v) {
    return QByteArray::number(v, 'g', 17);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void textToNumber_data();
    void textToNumber();
    void textToNumberReadsPlainDecimalsCorrectlyRounded();
    void numberToSignedText_data();
    void numberToSignedText();
    void numberToPlainText_data();
    void numberToPlainText();
    void numberToPlainTextMatchesFifteenDigitRounding();
    void numberToTrimmedText_data();
    void numberToTrimmedText();
    void textToInteger_data();
    void textToInteger();
    void roundToInteger_data();
    void roundToInteger();
    void toPortByte_data();
    void toPortByte();
    void localeIndependence();

private:
    // Stays false when no German locale name is known to the C library. It only decides whether a
    // notice is printed; the tests run either way.
    bool m_cLocaleSet = false;
};

// Every test runs under a locale whose decimal separator is a comma.
void TestNumberText::initTestCase() {
    // Qt's default locale and the C library's locale are separate settings. Both are switched,
    // because a conversion could pick up a comma from either one.
    QLocale::setDefault(QLocale(QLocale::German));
    // The spelling of the name differs between systems. setlocale returns null for a name it
    // doesn't know and changes nothing, so the loop can go on to the next one.
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name)) {
            m_cLocaleSet = true;
            break;
        }
    }
    if (!m_cLocaleSet)
        qInfo("no German C locale installed; only the Qt default locale is German");
}

// Sets both locales to "C" outright instead of going back to the ones found at the start.
void TestNumberText::cleanupTestCase() {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

// In the rows that expect OutOfRange the 0.0 is only a filler, since textToNumber does not compare
// the value there.
void TestNumberText::textToNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::addColumn<ConvertError>("error");

    const auto ok = ConvertError::None;
    const auto range = ConvertError::OutOfRange;

    QTest::newRow("empty") << "" << 0.0 << ok;
    QTest::newRow("signOnly") << "+" << 0.0 << ok;
    QTest::newRow("pointOnly") << "." << 0.0 << ok;
    QTest::newRow("lettersOnly") << "abc" << 0.0 << ok;
    // Reading stops at the first character that can't continue the number. What was read so far
    // counts, and the rest is no error.
    QTest::newRow("digitsThenLetters") << "12abc" << 12.0 << ok;
    QTest::newRow("blankBetweenDigits") << "1 2" << 12.0 << ok;
    // Blank, tab and line feed are taken out wherever they stand, so the digits on both sides
    // join. A carriage return is not among them: "1\r2" further down stops at 1.
    QTest::newRow("tabAndLineFeedRemoved") << "\t1\n2 " << 12.0 << ok;
    // Becomes "1.5E+2" once the blanks are gone.
    QTest::newRow("blankInsideExponent") << "1.5 E +2" << 150.0 << ok;
    QTest::newRow("commaStops") << "1,5" << 1.0 << ok;
    QTest::newRow("carriageReturnStops") << "1\r\n" << 1.0 << ok;
    QTest::newRow("carriageReturnBetweenDigits") << "1\r2" << 1.0 << ok;
    QTest::newRow("nonBreakingSpaceStops") << QString::fromUtf8("5\u00a06") << 5.0 << ok;
    QTest::newRow("fullWidthDigitIsNoDigit") << QString::fromUtf8("\uff11") << 0.0 << ok;
    QTest::newRow("negative") << "-3" << -3.0 << ok;
    QTest::newRow("plusSign") << "+7" << 7.0 << ok;
    QTest::newRow("secondSignStops") << "+-7" << 0.0 << ok;
    QTest::newRow("leadingZeros") << "007" << 7.0 << ok;
    QTest::newRow("leadingPoint") << ".5" << 0.5 << ok;
    QTest::newRow("negativeLeadingPoint") << "-.5" << -0.5 << ok;
    QTest::newRow("trailingPoint") << "5." << 5.0 << ok;
    QTest::newRow("secondPointStops") << "1.2.3" << 1.2 << ok;
    QTest::newRow("trailingZeros") << "10.00000" << 10.0 << ok;
    QTest::newRow("exponentUpper") << "1.5E2" << 150.0 << ok;
    QTest::newRow("exponentLowerNegative") << "25e-1" << 2.5 << ok;
    // D marks an exponent just as E does, in either case.
    QTest::newRow("exponentD") << "1.5D2" << 150.0 << ok;
    QTest::newRow("exponentLowerDSigned") << "1d+3" << 1000.0 << ok;
    QTest::newRow("replyMantissa") << "1.25000" << 1.25 << ok;
    // An exponent letter with no digits after it is dropped, and the mantissa stands.
    QTest::newRow("exponentLetterOnly") << "1e" << 1.0 << ok;
    QTest::newRow("exponentSignOnly") << "1e+" << 1.0 << ok;
    QTest::newRow("exponentSignThenLetter") << "1E-x" << 1.0 << ok;
    QTest::newRow("exponentWithoutMantissa") << "e5" << 0.0 << ok;
    QTest::newRow("nearestDouble") << "0.11" << 0.11 << ok;
    // These are the leading digits of the exact value of the double 0.1. Rounding first to fewer
    // digits and then again to a double could land on a neighbour.
    QTest::newRow("longMantissaRoundsOnce") << "0.1000000000000000055511151231257827" << 0.1 << ok;
    // 2^53 + 1 lies halfway between two doubles, and the tie goes to the even one, 2^53. In the
    // next row a tiny remainder decides for the upper one, so digits far to the right can't simply
    // be cut off.
    QTest::newRow("halfwayTiesToEven") << "9007199254740993" << 9007199254740992.0 << ok;
    QTest::newRow("aboveHalfwayRoundsUp")
        << "9007199254740993.000000001" << 9007199254740994.0 << ok;
    QTest::newRow("largestDouble")
        << "1.7976931348623157e308" << std::numeric_limits<double>::max() << ok;
    QTest::newRow("smallestSubnormal")
        << "4.9406564584124654e-324" << std::numeric_limits<double>::denorm_min() << ok;
    QTest::newRow("underflowIsZero") << "1e-400" << 0.0 << ok;
    // Underflow is no error, but the sign survives: sameDouble insists on -0.0 here.
    QTest::newRow("negativeUnderflowIsZero") << "-1e-400" << -0.0 << ok;
    // The exponent has 20 digits and overflows a 64-bit integer. A counter that wraps around could
    // turn this into a large number, so the reader has to cap it.
    QTest::newRow("hugeNegativeExponent") << "1e-99999999999999999999" << 0.0 << ok;
    // A zero mantissa wins over any exponent, so this is 0 and not an overflow.
    QTest::newRow("zeroWithHugeExponent") << "0e99999" << 0.0 << ok;
    QTest::newRow("exponentOverflow") << "1E400" << 0.0 << range;
    QTest::newRow("exponentOverflowD") << "1D400" << 0.0 << range;
    QTest::newRow("negativeExponentOverflow") << "-1e400" << 0.0 << range;
    QTest::newRow("justAboveLargestDouble") << "1.8e308" << 0.0 << range;
    // The value is 1e309. Neither the exponent nor the mantissa shows the overflow by itself; only
    // both together do.
    QTest::newRow("smallMantissaBigExponent") << "0.0001e313" << 0.0 << range;
    QTest::newRow("hugeExponent") << "1e99999999999999999999" << 0.0 << range;
    QTest::newRow("manyDigitsOverflow") << QString(400, QLatin1Char('9')) << 0.0 << range;
    QTest::newRow("hex") << "&H10" << 16.0 << ok;
    QTest::newRow("hexLower") << "&hff" << 255.0 << ok;
    QTest::newRow("hexStopsAtNonDigit") << "&H1G" << 1.0 << ok;
    QTest::newRow("hexWithoutDigits") << "&H" << 0.0 << ok;
    // Hexadecimal text is read as a plain non-negative number: 65535, where a signed 16-bit
    // reading would give -1.
    QTest::newRow("hexNotWrappedTo16Bits") << "&HFFFF" << 65535.0 << ok;
    QTest::newRow("hexBeyond32Bits") << "&H100000000" << 4294967296.0 << ok;
    QTest::newRow("hexOverflow") << "&H" + QString(300, QLatin1Char('F')) << 0.0 << range;
    QTest::newRow("octal") << "&O17" << 15.0 << ok;
    QTest::newRow("octalLower") << "&o7" << 7.0 << ok;
    // 8 is no octal digit, so reading stops after the 1.
    QTest::newRow("octalStopsAtEight") << "&o18" << 1.0 << ok;
    QTest::newRow("ampersandAlone") << "&" << 0.0 << ok;
    QTest::newRow("ampersandOtherLetter") << "&X1" << 0.0 << ok;
}

void TestNumberText::textToNumber() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(ConvertError, error);

    const Converted<double> result = TextToNumber(text);
    QCOMPARE(result.error, error);
    // On an error only the code is checked, so nothing here depends on what value comes with it.
    if (error == ConvertError::None)
        QVERIFY2(sameDouble(result.value, expected),
                 describe(result.value) + " != " + describe(expected));
}

// Digits around a point, as a supply's mantissa holds them, read to the nearest double:
// the same value the general parse gives, up to and past the 15 digits of the quick path.
void TestNumberText::textToNumberReadsPlainDecimalsCorrectlyRounded() {
    // The fixed seed repeats the same texts on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(54321);
    std::uniform_int_distribution<int> length(1, 17);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 200000; ++i) {
        const int digits = length(random);
        std::string text;
        // Every third text is all nines, the largest mantissa of its length. Seventeen nines are
        // above 2^53, where a double no longer holds every integer, so a shortcut that is right
        // for 15 digits would fail here.
        for (int d = 0; d < digits; ++d)
            text.push_back(char('0' + (i % 3 == 0 ? 9 : digit(random))));
        // The point may land before, between or after the digits: "12" can become ".12", "1.2" or
        // "12.".
        text.insert(std::size_t(std::uniform_int_distribution<int>(0, digits)(random)), 1, '.');
        double expected = 0;
        // std::from_chars rounds to the nearest double and ignores the locale, which makes it a
        // fit reference under the German setting.
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const Converted<double> got = TextToNumber(QString::fromStdString(text));
        if (!got.ok() || !sameDouble(got.value, expected))
            QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3")
                                 .arg(QString::fromStdString(text),
                                      QString::fromLatin1(describe(got.value)),
                                      QString::fromLatin1(describe(expected)))));
    }
}

// A number that isn't negative starts with a blank in the place of the minus sign, and a zero
// before the point is left out: 0.5 gives " .5" and -0.25 gives "-.25".
void TestNumberText::numberToSignedText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << " 0";
    QTest::newRow("negativeZero") << -0.0 << " 0";
    QTest::newRow("fourDecimals") << 12.3456 << " 12.3456";
    QTest::newRow("twoDecimals") << 5.25 << " 5.25";
    QTest::newRow("integer") << 525.0 << " 525";
    QTest::newRow("belowOneNoLeadingZero") << 0.011 << " .011";
    QTest::newRow("half") << 0.5 << " .5";
    QTest::newRow("negative") << -1.5 << "-1.5";
    QTest::newRow("negativeBelowOne") << -0.25 << "-.25";
    // 18 * 1.05 is 18.900000000000002 as a double. Rounding to 15 significant digits takes the
    // last 2 away, and the trailing zeros go as well.
    QTest::newRow("productNoise") << 18 * 1.05 << " 18.9";
    QTest::newRow("noiseAboveInteger") << 33.000000000000004 << " 33";
    QTest::newRow("noiseBelowOne") << 0.11000000000000001 << " .11";
    QTest::newRow("noiseBelowInteger") << 0.1 * 3 * 10 << " 3";
    QTest::newRow("fifteenDigits") << 123456789012345.0 << " 123456789012345";
    QTest::newRow("roundedToFifteenDigits") << 2.0 / 3.0 << " .666666666666667";
    // 0.0001 is the smallest magnitude written without an exponent; a tenth of it already gives
    // "1E-05", with at least two exponent digits.
    QTest::newRow("smallestFixed") << 0.0001 << " .0001";
    QTest::newRow("belowFixedRange") << 0.00001 << " 1E-05";
    QTest::newRow("negativeBelowFixedRange") << -2.5e-7 << "-2.5E-07";
    QTest::newRow("aboveFixedRange") << 1.5e15 << " 1.5E+15";
    // Rounding to 15 digits carries this up to 1e15, where the exponent form begins. The form
    // therefore has to be chosen after rounding; choosing it before would give sixteen plain
    // digits.
    QTest::newRow("roundsUpIntoExponentForm") << 999999999999999.9 << " 1E+15";
}

void TestNumberText::numberToSignedText() {
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(NumberToSignedText(value), expected);
}

// Unlike the signed text, this form has no blank in front and keeps the zero before the point.
void TestNumberText::numberToPlainText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negativeZero") << -0.0 << "0";
    QTest::newRow("oneDecimal") << 5.5 << "5.5";
    QTest::newRow("integer") << 525.0 << "525";
    QTest::newRow("leadingZeroKept") << 0.5 << "0.5";
    QTest::newRow("negativeLeadingZeroKept") << -0.25 << "-0.25";
    QTest::newRow("noiseAboveInteger") << 33.000000000000004 << "33";
    QTest::newRow("noiseBelowOne") << 0.11000000000000001 << "0.11";
    QTest::newRow("productNoise") << 18 * 1.05 << "18.9";
    QTest::newRow("roundedToFifteenDigits") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("belowFixedRange") << 0.00001 << "1E-05";
    QTest::newRow("lowestFixed") << 0.0001 << "0.0001";
    QTest::newRow("highestFixed") << 999999999999999.0 << "999999999999999";
    QTest::newRow("aboveFixedRange") << 1e15 << "1E+15";
    QTest::newRow("exponentFormWithDigits") << 1.5e-7 << "1.5E-07";
    QTest::newRow("threeDigitExponent") << 2.5e100 << "2.5E+100";
    // Trimming zeros must stop at the decimal point; otherwise 120000 would shrink to "12".
    QTest::newRow("integerWithZerosToPad") << 120000.0 << "120000";
    QTest::newRow("seventeenDigitsRounded") << 0.1 + 0.2 << "0.3";
    QTest::newRow("subnormal") << 5e-324 << "4.94065645841247E-324";
    // The double is about 2.2250738585072014E-308. Its fifteenth digit is a 0 after rounding and
    // is trimmed, so only 14 digits remain.
    QTest::newRow("smallestNormal") << std::numeric_limits<double>::min() << "2.2250738585072E-308";
    QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.79769313486231E+308";
}

// Every magnitude gives the text of its value rounded to 15 significant digits: the
// decimal, shortest-digits and rounding routes agree everywhere they apply.
void TestNumberText::numberToPlainTextMatchesFifteenDigitRounding() {
    std::mt19937_64 random(12345);
    std::uniform_int_distribution<quint64> bits;
    std::uniform_int_distribution<int> shortDigits(0, 999999);
    std::uniform_int_distribution<int> scale(-8, 20);
    for (int i = 0; i < 200000; ++i) {
        double value = 0;
        // Even rounds take arbitrary bit patterns. The odd ones alternate between short readings
        // and decimals of up to 15 digits, because random bits alone would hardly ever give a
        // short number.
        if (i % 2 == 0) {
            // Any bit pattern: most need all 17 digits.
            const quint64 b = bits(random);
            // Copying the bytes is the defined way to view an integer's bits as a double; a
            // pointer cast would break the aliasing rules.
            std::memcpy(&value, &b, sizeof value);
            // Infinities and NaNs turn up among random bits and have no decimal text to compare.
            if (!std::isfinite(value))
                continue;
        } else if (i % 4 == 1) {
            // Readings as a supply sends them: few digits, any decade.
            value = shortDigits(random) * std::pow(10.0, scale(random));
        } else {
            // Decimals of up to 15 digits and up to 15 places, the plain form's quick path.
            const int digits = std::uniform_int_distribution<int>(1, 15)(random);
            // The remainder is below 10^15 and thus below 2^53, so the cast to double is exact and
            // only the division rounds.
            const quint64 whole = bits(random) % quint64(std::pow(10.0, digits));
            value =
                double(whole) / std::pow(10.0, std::uniform_int_distribution<int>(0, 15)(random));
        }
        char buf[64];
        // The magnitude is formatted without its sign, and the minus is put back only for values
        // below 0, so -0.0 is expected as "0". The general format with precision 15 trims trailing
        // zeros and changes to an exponent at the same limits as the plain text.
        const auto res =
            std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::general, 15);
        // to_chars writes no terminating null, so the length comes from res.ptr. It also writes a
        // small e, which toUpper turns into the expected E.
        QString expected = QString::fromLatin1(buf, res.ptr - buf).toUpper();
        if (value < 0)
            expected.prepend(QLatin1Char('-'));
        const QString got = NumberToPlainText(value);
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3")
                                 .arg(QString::fromLatin1(describe(value)), got, expected)));
    }
}

void TestNumberText::numberToPlainText() {
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(NumberToPlainText(value), expected);
}

void TestNumberText::numberToTrimmedText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("half") << 0.5 << "0.5";
    // The odd one out: a zero before the point is kept in "0.5" but dropped after a minus sign.
    QTest::newRow("negativeBelowOneKeepsNoZero") << -0.5 << "-.5";
    QTest::newRow("aboveOne") << 12.5 << "12.5";
    QTest::newRow("negativeAboveOne") << -12.5 << "-12.5";
    QTest::newRow("productNoise") << 3 * 1.1 << "3.3";
}

void TestNumberText::numberToTrimmedText() {
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(NumberToTrimmedText(value), expected);
    // From 0 upwards the trimmed and the plain text must be the same; they part only for negative
    // values such as -0.5.
    if (value >= 0)
        QCOMPARE(NumberToTrimmedText(value), NumberToPlainText(value));
}

// Stricter than TextToNumber: apart from blanks around it, the whole text must be a plain decimal.
// "12abc", "1e1" and empty text are errors here, where the other reader gives 12, 10 and 0.
void TestNumberText::textToInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<ConvertError>("error");

    const auto ok = ConvertError::None;
    const auto notNumber = ConvertError::NotANumber;
    const auto range = ConvertError::OutOfRange;

    QTest::newRow("digit") << "8" << 8 << ok;
    QTest::newRow("leadingZero") << "01" << 1 << ok;
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, and 3.5 gives 4.
    QTest::newRow("oddHalfUp") << "1.5" << 2 << ok;
    QTest::newRow("evenHalfDown") << "2.5" << 2 << ok;
    QTest::newRow("oddHalfUpAgain") << "3.5" << 4 << ok;
    QTest::newRow("negativeEvenHalf") << "-2.5" << -2 << ok;
    QTest::newRow("negativeOddHalf") << "-1.5" << -2 << ok;
    // As a double this text is exactly 2.5 and would round to 2. The expected 3 means that the
    // digits of the text itself have to decide.
    QTest::newRow("justAboveHalf") << "2.5000000000000000001" << 3 << ok;
    QTest::newRow("justBelowHalf") << "2.4999999999999999999" << 2 << ok;
    QTest::newRow("zeroHalf") << ".5" << 0 << ok;
    QTest::newRow("trailingPoint") << "5." << 5 << ok;
    QTest::newRow("surroundingBlanks") << " \t7 " << 7 << ok;
    QTest::newRow("plusSign") << "+3" << 3 << ok;
    QTest::newRow("negativeZero") << "-0.4" << 0 << ok;
    QTest::newRow("upperLimit") << "32767" << 32767 << ok;
    QTest::newRow("lowerLimit") << "-32768" << -32768 << ok;
    QTest::newRow("roundsToLowerLimit") << "-32768.4" << -32768 << ok;
    // The range is checked after rounding. This tie goes to the even -32768 and fits, while
    // 32767.5 goes to 32768 and doesn't.
    QTest::newRow("evenHalfAtLowerLimit") << "-32768.5" << -32768 << ok;
    QTest::newRow("letter") << "x" << 0 << notNumber;
    QTest::newRow("empty") << "" << 0 << notNumber;
    QTest::newRow("blanksOnly") << "  " << 0 << notNumber;
    QTest::newRow("signOnly") << "+" << 0 << notNumber;
    QTest::newRow("pointOnly") << "." << 0 << notNumber;
    QTest::newRow("blankBetweenDigits") << "1 2" << 0 << notNumber;
    QTest::newRow("blankAfterSign") << "- 1" << 0 << notNumber;
    QTest::newRow("exponent") << "1e1" << 0 << notNumber;
    QTest::newRow("secondPoint") << "1.2.3" << 0 << notNumber;
    QTest::newRow("trailingLetter") << "12abc" << 0 << notNumber;
    QTest::newRow("carriageReturn") << "1\r" << 0 << notNumber;
    QTest::newRow("hex") << "&H10" << 0 << notNumber;
    QTest::newRow("halfAboveUpperLimit") << "32767.5" << 0 << range;
    QTest::newRow("aboveUpperLimit") << "32768" << 0 << range;
    QTest::newRow("belowLowerLimit") << "-32769" << 0 << range;
    QTest::newRow("roundsBelowLowerLimit") << "-32768.6" << 0 << range;
    // Far more digits than a 64-bit integer holds; the result must be an error, not a wrapped
    // value that happens to fit.
    QTest::newRow("manyDigits") << "99999999999999999999999" << 0 << range;
}

void TestNumberText::textToInteger() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(ConvertError, error);

    // The column holds an int, so the qint16 is widened before the comparison.
    const Converted<qint16> result = TextToInteger(text);
    QCOMPARE(result.error, error);
    if (error == ConvertError::None)
        QCOMPARE(int(result.value), expected);
}

void TestNumberText::roundToInteger_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<ConvertError>("error");

    const auto ok = ConvertError::None;
    const auto range = ConvertError::OutOfRange;

    QTest::newRow("evenHalfDown") << 2.5 << 2 << ok;
    QTest::newRow("oddHalfUp") << 3.5 << 4 << ok;
    QTest::newRow("negativeEvenHalf") << -2.5 << -2 << ok;
    QTest::newRow("negativeOddHalf") << -3.5 << -4 << ok;
    QTest::newRow("belowHalf") << 1.4 << 1 << ok;
    QTest::newRow("aboveHalf") << 1.6 << 2 << ok;
    // floor(x + 0.5) would give 1 here.
    QTest::newRow("largestBelowHalf") << 0.49999999999999994 << 0 << ok;
    QTest::newRow("rating") << 30.0 << 30 << ok;
    QTest::newRow("upperLimit") << 32767.4 << 32767 << ok;
    QTest::newRow("evenHalfAtLowerLimit") << -32768.5 << -32768 << ok;
    QTest::newRow("halfAboveUpperLimit") << 32767.5 << 0 << range;
    // Just past the tie: this rounds to -32769 and is refused, although -32768.5 is accepted.
    QTest::newRow("belowLowerLimit") << -32768.51 << 0 << range;
    QTest::newRow("huge") << 1e300 << 0 << range;
    // Every ordering comparison with NaN is false, so a test for "too small or too large" would
    // let it through. It must come out as out of range.
    QTest::newRow("notANumber") << kNaN << 0 << range;
    QTest::newRow("infinity") << kInf << 0 << range;
    QTest::newRow("negativeInfinity") << -kInf << 0 << range;
}

void TestNumberText::roundToInteger() {
    QFETCH(double, value);
    QFETCH(int, expected);
    QFETCH(ConvertError, error);

    const Converted<qint16> result = RoundToInteger(value);
    QCOMPARE(result.error, error);
    if (error == ConvertError::None)
        QCOMPARE(int(result.value), expected);
}

// The same rounding to even as above, but the rounded result must lie within 0 to 255.
void TestNumberText::toPortByte_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<ConvertError>("error");

    const auto ok = ConvertError::None;
    const auto range = ConvertError::OutOfRange;

    QTest::newRow("zero") << 0.0 << 0 << ok;
    QTest::newRow("port") << 12.0 << 12 << ok;
    QTest::newRow("evenHalfDown") << 12.5 << 12 << ok;
    QTest::newRow("oddHalfUp") << 13.5 << 14 << ok;
    // The tie goes to 0, so a slightly negative value is still accepted. -0.6 rounds to -1 and is
    // refused.
    QTest::newRow("negativeHalfToZero") << -0.5 << 0 << ok;
    QTest::newRow("upperLimit") << 255.0 << 255 << ok;
    QTest::newRow("roundsToUpperLimit") << 255.4 << 255 << ok;
    // Rounds to 256, one more than a byte holds, while 255.4 still gives 255.
    QTest::newRow("halfAboveUpperLimit") << 255.5 << 0 << range;
    QTest::newRow("aboveUpperLimit") << 256.0 << 0 << range;
    QTest::newRow("roundsBelowZero") << -0.6 << 0 << range;
    QTest::newRow("negative") << -1.0 << 0 << range;
    QTest::newRow("notANumber") << kNaN << 0 << range;
    QTest::newRow("infinity") << kInf << 0 << range;
}

void TestNumberText::toPortByte() {
    QFETCH(double, value);
    QFETCH(int, expected);
    QFETCH(ConvertError, error);

    const Converted<quint8> result = ToPortByte(value);
    QCOMPARE(result.error, error);
    if (error == ConvertError::None)
        QCOMPARE(int(result.value), expected);
}

// The German locale writes 1234,5 and 1.234,5; none of that may leak into the wire format.
void TestNumberText::localeIndependence() {
    // Makes sure the German default is really in force; under a locale with a decimal point the
    // checks below would prove nothing.
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));

    QVERIFY(sameDouble(TextToNumber(u"1234.5").value, 1234.5));
    // In German notation this would be one and a half. The comma has to end the number instead,
    // which leaves 1.
    QVERIFY(sameDouble(TextToNumber(u"1,5").value, 1.0));
    QCOMPARE(NumberToSignedText(1234.5), QStringLiteral(" 1234.5"));
    QCOMPARE(NumberToPlainText(-0.25), QStringLiteral("-0.25"));
    QCOMPARE(NumberToTrimmedText(0.5), QStringLiteral("0.5"));
    QCOMPARE(int(TextToInteger(u"2.5").value), 2);
    // The strict reader doesn't stop at the comma but refuses the whole text.
    QCOMPARE(TextToInteger(u"2,5").error, ConvertError::NotANumber);
}

// The generated main() runs initTestCase before the first test and cleanupTestCase after the last,
// so the locale is in place for each test, also when a single one is chosen on the command line.
QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
