/*
 * Checks how parseLineSettings() reads a text of four comma-separated fields: rate, parity, data
 * bits and stop bits. No port is opened. One table pairs good texts with the values they must
 * yield, the other pairs bad texts with the SettingsError they must give. Qt Test runs accepted()
 * and refused() once for each row of their tables, so a new case needs only a new row.
 */
#include "linesettings.h"

#include <QTest>

using namespace Qelvan;

// Needed for the error column, whose cells are stored as QVariant.
Q_DECLARE_METATYPE(Qelvan::SettingsError)

class TstLineSettings : public QObject {
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

void TstLineSettings::accepted_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<QSerialPort::DataBits>("dataBits");
    QTest::addColumn<QSerialPort::StopBits>("stopBits");

    QTest::newRow("start values") << "9600,N,8,1" << 9600 << QSerialPort::NoParity
                                  << QSerialPort::Data8 << QSerialPort::OneStop;
    // From the first row to "mark", the table goes through all five parity letters and all four
    // word lengths, 5 to 8.
    QTest::newRow("odd 7 2") << "300,O,7,2" << 300 << QSerialPort::OddParity << QSerialPort::Data7
                             << QSerialPort::TwoStop;
    QTest::newRow("even 6") << "256000,E,6,1" << 256000 << QSerialPort::EvenParity
                            << QSerialPort::Data6 << QSerialPort::OneStop;
    QTest::newRow("space 5") << "1200,S,5,1" << 1200 << QSerialPort::SpaceParity
                             << QSerialPort::Data5 << QSerialPort::OneStop;
    QTest::newRow("mark") << "128000,M,8,2" << 128000 << QSerialPort::MarkParity
                          << QSerialPort::Data8 << QSerialPort::TwoStop;
    QTest::newRow("lower-case parity") << "9600,e,8,1" << 9600 << QSerialPort::EvenParity
                                       << QSerialPort::Data8 << QSerialPort::OneStop;
    // The rate is read as decimal whatever it starts with; taken as octal, 09600 would not even be
    // a number.
    QTest::newRow("leading zero baud") << "09600,N,8,1" << 9600 << QSerialPort::NoParity
                                       << QSerialPort::Data8 << QSerialPort::OneStop;
#ifndef Q_OS_WIN
    // termios asks for one and a half stop bits with five data bits by asking for two.
    QTest::newRow("five data bits, 1.5 stop bits") << "110,N,5,1.5" << 110 << QSerialPort::NoParity
                                                   << QSerialPort::Data5 << QSerialPort::TwoStop;
#endif
    // The top of the signed 32-bit range. One more, 2147483648, is in the refused table, so the
    // two rows pin the limit from both sides.
    QTest::newRow("largest baud") << "2147483647,N,8,1" << 2147483647 << QSerialPort::NoParity
                                  << QSerialPort::Data8 << QSerialPort::OneStop;
}

void TstLineSettings::accepted() {
    QFETCH(QString, text);
    const LineSettingsParse parsed = parseLineSettings(text);
    QCOMPARE(parsed.error, SettingsError::None);
    // ok() has to agree with the error field, as callers may test either one.
    QVERIFY(parsed.ok());
    QTEST(parsed.settings.baudRate, "baud");
    QTEST(parsed.settings.parity, "parity");
    QTEST(parsed.settings.dataBits, "dataBits");
    QTEST(parsed.settings.stopBits, "stopBits");
}

void TstLineSettings::refused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<SettingsError>("error");

    QTest::newRow("baud letters") << "abc,N,8,1" << SettingsError::BadBaudRate;
    QTest::newRow("baud empty") << ",N,8,1" << SettingsError::BadBaudRate;
    QTest::newRow("baud with letter inside") << "96x0,N,8,1" << SettingsError::BadBaudRate;
    QTest::newRow("baud zero") << "0,N,8,1" << SettingsError::BadBaudRate;
    // QString's own number conversion would take a leading plus sign or blank, so this row and the
    // next hold the parser to digits only.
    QTest::newRow("baud signed") << "+9600,N,8,1" << SettingsError::BadBaudRate;
    QTest::newRow("baud blank") << " 9600,N,8,1" << SettingsError::BadBaudRate;
    QTest::newRow("baud beyond 32 bits") << "2147483648,N,8,1" << SettingsError::BadBaudRate;
    QTest::newRow("baud decimal") << "9600.5,N,8,1" << SettingsError::BadBaudRate;

    QTest::newRow("parity empty") << "9600,,8,1" << SettingsError::BadParity;
    // Starts with a valid letter, so a parser that looked only at the first character would let it
    // through.
    QTest::newRow("parity word") << "9600,NONE,8,1" << SettingsError::BadParity;
    QTest::newRow("parity unknown letter") << "9600,X,8,1" << SettingsError::BadParity;

    QTest::newRow("data bits letter") << "9600,N,x,1" << SettingsError::BadDataBits;
    QTest::newRow("data bits 9") << "9600,N,9,1" << SettingsError::BadDataBits;
    QTest::newRow("data bits 4") << "9600,N,4,1" << SettingsError::BadDataBits;
    QTest::newRow("data bits empty") << "9600,N,,1" << SettingsError::BadDataBits;
    QTest::newRow("data bits negative") << "9600,N,-8,1" << SettingsError::BadDataBits;

    QTest::newRow("stop bits 3") << "9600,N,8,3" << SettingsError::BadStopBits;
    QTest::newRow("stop bits empty") << "9600,N,8," << SettingsError::BadStopBits;
    // Equal to 1 as a number but still refused: the field is matched by its spelling, not by its
    // value.
    QTest::newRow("stop bits 1.0") << "9600,N,8,1.0" << SettingsError::BadStopBits;
    // Unlike 3, this is a known stop bit count that merely does not go with eight data bits, hence
    // an error of its own.
    QTest::newRow("stop bits 1.5") << "9600,N,8,1.5" << SettingsError::UnsupportedStopBits;
    QTest::newRow("1.5 stop bits with six data bits")
        << "9600,N,6,1.5" << SettingsError::UnsupportedStopBits;
    // The line would carry one and a half.
    QTest::newRow("2 stop bits with five data bits")
        << "9600,N,5,2" << SettingsError::UnsupportedStopBits;

    // With no commas at all the field count is wrong, which is a different fault from ",N,8,1",
    // where four fields are present and the first is empty.
    QTest::newRow("empty text") << "" << SettingsError::BadFormat;
    QTest::newRow("three fields") << "9600,N,8" << SettingsError::BadFormat;
    QTest::newRow("five fields") << "9600,N,8,1,1" << SettingsError::BadFormat;
    QTest::newRow("semicolons") << "9600;N;8;1" << SettingsError::BadFormat;

    // The first bad field decides.
    QTest::newRow("baud before parity") << "abc,,8,1" << SettingsError::BadBaudRate;
    // Parity and data bits are both bad here; fields are judged from left to right, so parity is
    // the one reported.
    QTest::newRow("parity before data bits") << "9600,,x,1" << SettingsError::BadParity;
}

void TstLineSettings::refused() {
    QFETCH(QString, text);
    const LineSettingsParse parsed = parseLineSettings(text);
    QTEST(parsed.error, "error");
    QVERIFY(!parsed.ok());
    // Nothing half-read leaks out of a refused text.
    QCOMPARE(parsed.settings.baudRate, LineSettings{}.baudRate);
    // Compared with a fresh LineSettings rather than with literals, so the test stays right if the
    // defaults change.
    QCOMPARE(parsed.settings.parity, LineSettings{}.parity);
}

QTEST_GUILESS_MAIN(TstLineSettings)
#include "tst_linesettings.moc"
