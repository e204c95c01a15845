/*
 * Runs ChoosePort and orderPortNames through tables of typed port texts and port-name lists. Qt
 * Test calls a slot once for each row that the slot with the same name plus _data has added, and
 * the body compares the result with the row's columns. Rows share no state, so their order does
 * not matter.
 */
#include "portchoice.h"

#include <QTest>

using namespace Qelvan;

class TstPortChoice : public QObject {
    Q_OBJECT
private slots:
    void choosePort_data();
    void choosePort();
    void orderPortNames_data();
    void orderPortNames();
};

void TstPortChoice::choosePort_data() {
    // QFETCH and QTEST find columns by these strings and check the type, so a change here needs
    // the same change in choosePort.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("deviceName");

    QTest::newRow("COM12") << "COM12" << 12 << "COM12";
    QTest::newRow("blank inside") << "COM 7" << 7 << "COM7";
    QTest::newRow("lower case") << "com3" << 0 << "";
    QTest::newRow("mixed case") << "Com3" << 0 << "";
    QTest::newRow("trailing letter") << "COM3x" << 3 << "COM3";
    QTest::newRow("beyond 255") << "COM999" << 0 << "";
    QTest::newRow("256") << "COM256" << 0 << "";
    // 255 is the largest number accepted. One more gives 0 and an empty name, not a device called
    // COM256.
    QTest::newRow("255") << "COM255" << 255 << "COM255";
    QTest::newRow("negative") << "COM-1" << 0 << "";
    QTest::newRow("COM alone") << "COM" << 0 << "";
    QTest::newRow("COM0") << "COM0" << 0 << "";
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("blanks only") << "   " << 0 << "";
    QTest::newRow("surrounding blanks") << "  COM4 " << 4 << "COM4";
    // Taking out both COMs joins 1 and 2 to 12, and the expected name follows the number, not the
    // typed text.
    QTest::newRow("every COM removed") << "COM1COM2" << 12 << "COM12";
    QTest::newRow("fraction rounds half to even") << "COM2.5" << 2 << "COM2";
    QTest::newRow("hex") << "COM&H10" << 16 << "COM16";

    // Number 0 with a name means a port known by its device name; 0 with an empty name means no
    // port.
    QTest::newRow("pty path") << "/dev/pts/7" << 0 << "/dev/pts/7";
    QTest::newRow("device name trimmed") << " ttyUSB0 " << 0 << "ttyUSB0";
    QTest::newRow("device with COM inside") << "/dev/COM3" << 0 << "/dev/COM3";
}

void TstPortChoice::choosePort() {
    QFETCH(QString, text);
    const PortChoice choice = ChoosePort(text);
    QTEST(int(choice.number), "number");
    QTEST(choice.deviceName, "deviceName");
}

void TstPortChoice::orderPortNames_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ordered");

    QTest::newRow("COM by number") << QStringList{"COM12", "COM3", "COM1", "COM256"}
                                   << QStringList{"COM1", "COM3", "COM12", "COM256"};
    QTest::newRow("COM before others") << QStringList{"ttyUSB0", "COM3", "ttyACM0", "COM1"}
                                       << QStringList{"COM1", "COM3", "ttyACM0", "ttyUSB0"};
    // Plain text order would put ttyS10 before ttyS2.
    QTest::newRow("others by name, numbers by value")
        << QStringList{"ttyS10", "ttyS2", "ttyS0", "ttyS1"}
        << QStringList{"ttyS0", "ttyS1", "ttyS2", "ttyS10"};
    QTest::newRow("duplicates dropped")
        << QStringList{"COM3", "ttyS0", "COM3", "ttyS0"} << QStringList{"COM3", "ttyS0"};
    QTest::newRow("COM with a suffix is another name")
        << QStringList{"COMx", "COM2"} << QStringList{"COM2", "COMx"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void TstPortChoice::orderPortNames() {
    QFETCH(QStringList, names);
    // The qualifier is needed: inside the class the bare name finds the slot, which takes no
    // arguments.
    QTEST(Qelvan::orderPortNames(names), "ordered");
}

QTEST_GUILESS_MAIN(TstPortChoice)
#include "tst_portchoice.moc"
