#include "plainreading.h"

#include <QtTest>

using namespace Qelvan;

namespace {

// The form as written, a column a character: "s" a sign, "m" a digit or "A", "d" a digit;
// anything else stands for itself.
bool plainByRule(QStringView line) {
    static const QString form = QStringLiteral("sm.dddddEsdd\r\n");
    if (line.size() != form.size())
        return false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const bool digit = c >= u'0' && c <= u'9';
        const QChar f = form[i];
        const bool ok = f == u's'   ? c == u'+' || c == u'-'
                        : f == u'm' ? digit || c == u'A'
                        : f == u'd' ? digit
                                    : c == f;
        if (!ok)
            return false;
    }
    return true;
}

const QString Plain = QStringLiteral("+1.25000E+01\r\n");

} // namespace

class TestPlainReading : public QObject {
    Q_OBJECT

private slots:
    // Every character in every column, against the rule: the second of three lines carries
    // it, so a line refused stops the count there.
    void everyCharacterInEveryColumn_data() {
        QTest::addColumn<int>("column");
        for (int column = 0; column < PlainReadingLineLength; ++column)
            QTest::newRow(qPrintable(QStringLiteral("column%1").arg(column))) << column;
    }
    void everyCharacterInEveryColumn() {
        QFETCH(int, column);
        QList<char16_t> codes;
        for (char16_t c = 0; c < 0x200; ++c)
            codes << c;
        // Low byte of a character the form allows, or the signed lanes' edges.
        codes << 0x0a2b << 0x2b2d << 0x7fff << 0x8000 << 0x802b << 0xff0b << 0xffff;
        for (const char16_t code : std::as_const(codes)) {
            QString line = Plain;
            line[column] = QChar(code);
            const qsizetype expected = plainByRule(line) ? 3 : 1;
            QCOMPARE(plainReadingLinesAt(Plain + line + Plain), expected);
        }
    }

    void runLengths_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("oneLine") << Plain << 1;
        QTest::newRow("partialLineBehind") << Plain + Plain.left(13) << 1;
        QTest::newRow("minusAndAMantissa") << Plain + QStringLiteral("-A.00000E-03\r\n") << 2;
        QTest::newRow("lineEndsFirst") << QStringLiteral("\r\n") + Plain << 0;
        QTest::newRow("shorterLineBetween")
            << Plain + QStringLiteral("+1.2500E+01\r\n") + Plain << 1;
        QTest::newRow("longerLineFirst") << QStringLiteral("+1.250000E+01\r\n") + Plain << 0;
    }
    void runLengths() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QCOMPARE(plainReadingLinesAt(text), lines);
    }
};

QTEST_GUILESS_MAIN(TestPlainReading)
#include "tst_plainreading.moc"
