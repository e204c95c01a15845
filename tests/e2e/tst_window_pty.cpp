// The real window over the real serial layer: opening a pseudo-terminal, port and line
// texts of every kind, and a supply that hangs up.
#include "pty.h"
#include "realpanel.h"
#include "virtualsupply.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

using namespace Qelvan;

namespace {

// Compared character for character with what the window shows, so the spelling and the full-width
// colon count.
const QString ClosedStatus = QStringLiteral("STATUS：COM Port Cloced");
const QString NotFoundMessage = QStringLiteral("没有发现此串口或被占用");
const QString RetryBox = QStringLiteral("warning|QELVAN电源|没有成功，请重试");

} // namespace

// Each case builds its own terminal and panel, so no state passes from one to the next. The checks
// compare port, status line, message, button caption and recorded boxes, so a failure that is only
// half shown is caught.
class TestWindowPty : public QObject {
    Q_OBJECT

private slots:
    void opensPseudoTerminal();
    void badPortTexts_data();
    void badPortTexts();
    void badLineTexts_data();
    void badLineTexts();
    void dataBitsNotANumberDoesNothing();
    void supplyHangsUp();
};

void TestWindowPty::opensPseudoTerminal() {
    Pty pty;
    QVERIFY(!pty.slavePath().isEmpty());
    RealPanel panel;
    panel.open(QStringLiteral("  ") + pty.slavePath() + QStringLiteral(" "));
    QVERIFY(panel.port.isOpen());
    QCOMPARE(panel.w().TxtStatus->text(), QStringLiteral("STATUS：  ") + pty.slavePath() +
                                              QStringLiteral("  OPEND，9600,N,8,1"));
    // Longer than its box: the line's start, with the port's name, is what shows.
    QVERIFY(panel.w().TxtStatus->fontMetrics().horizontalAdvance(panel.w().TxtStatus->text()) >
            panel.w().TxtStatus->width());
    // A line edit scrolls to keep its cursor in view, and setText() leaves it at the end; at 0 the
    // start shows.
    QCOMPARE(panel.w().TxtStatus->cursorPosition(), 0);
    QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("关闭串口"));
    QVERIFY(panel.w().ImgSwitchOn->isVisible());
    QVERIFY(panel.prompter.boxes.isEmpty());
    panel.w().CmdSwitch->click();
    QVERIFY(!panel.port.isOpen());
    QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
}

// Port names that lead nowhere here, a path that does not exist, and things that exist but are not
// terminals must fail alike. The regularFile row holds only a marker; the test puts the path of a
// fresh temporary file in its place.
void TestWindowPty::badPortTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("com12") << "COM12";
    QTest::newRow("comBlank7") << "COM 7";
    QTest::newRow("lowerCase") << "com3";
    QTest::newRow("trailingLetter") << "COM3x";
    QTest::newRow("outOfRange") << "COM999";
    QTest::newRow("empty") << "";
    QTest::newRow("missingPath") << "/dev/qelvan-no-such-port";
    QTest::newRow("devNull") << "/dev/null";
    QTest::newRow("regularFile") << "<file>";
    QTest::newRow("directory") << "/tmp";
}

void TestWindowPty::badPortTexts() {
    QFETCH(QString, text);
    // Declared at this level because its destructor deletes the file, which must still be there
    // when the panel tries it. It has a name only once open() has made it.
    QTemporaryFile file;
    if (text == QLatin1String("<file>")) {
        QVERIFY(file.open());
        text = file.fileName();
    }
    RealPanel panel;
    panel.open(text);
    QVERIFY(!panel.port.isOpen());
    QCOMPARE(panel.w().msgLab->text(), NotFoundMessage);
    QCOMPARE(panel.prompter.boxes, QStringList{RetryBox});
    QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
    QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("打开串口"));
    QVERIFY(panel.w().ImgSwitchOff->isVisible());
    // The window stays usable: a real port opens afterwards.
    Pty pty;
    // Drops the box from the failed try, so the last check sees only the second.
    panel.prompter.boxes.clear();
    panel.open(pty.slavePath());
    QVERIFY(panel.port.isOpen());
    QVERIFY(panel.prompter.boxes.isEmpty());
}

// Each row spoils one setting and leaves the others valid, so the refusal can be put down to it.
void TestWindowPty::badLineTexts_data() {
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("stopBits");
    QTest::newRow("baudLetters") << "abc"
                                 << "NONE"
                                 << "1";
    QTest::newRow("emptyParity") << "9600"
                                 << ""
                                 << "1";
    QTest::newRow("oneAndAHalfStopBits") << "9600"
                                         << "NONE"
                                         << "1.5";
}

// The terminal itself would open, so only the line text can cause the refusal; it has to be typed
// in before open(). The user gets the same message and box as for a bad port.
void TestWindowPty::badLineTexts() {
    QFETCH(QString, baud);
    QFETCH(QString, parity);
    QFETCH(QString, stopBits);
    Pty pty;
    RealPanel panel;
    panel.w().CboBaudrate->setEditText(baud);
    panel.w().CboParitybit->setEditText(parity);
    panel.w().CboStopbit->setEditText(stopBits);
    panel.open(pty.slavePath());
    QVERIFY(!panel.port.isOpen());
    QCOMPARE(panel.w().msgLab->text(), NotFoundMessage);
    QCOMPARE(panel.prompter.boxes, QStringList{RetryBox});
    QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
}

// Unlike the other bad line texts, this one brings no box and no message, and the status stays
// empty rather than turning to closed.
void TestWindowPty::dataBitsNotANumberDoesNothing() {
    Pty pty;
    RealPanel panel;
    panel.w().CboDatabit->setEditText(QStringLiteral("x"));
    panel.open(pty.slavePath());
    QVERIFY(!panel.port.isOpen());
    QVERIFY(panel.prompter.boxes.isEmpty());
    QCOMPARE(panel.w().msgLab->text(), QString());
    QCOMPARE(panel.w().TxtStatus->text(), QString());
}

// The supply hangs up after two answers, so the polling itself brings on the loss; 50 ms between
// polls makes that quick.
void TestWindowPty::supplyHangsUp() {
    VirtualSupply supply({QStringLiteral("--hangup-after"), QStringLiteral("2")});
    QVERIFY(!supply.path().isEmpty());
    RealPanel panel;
    panel.window->conversation().setPollInterval(std::chrono::milliseconds(50));
    QSignalSpy lost(&panel.port, &SerialPort::connectionLost);
    panel.open(supply.path());
    QVERIFY(panel.port.isOpen());
    panel.w().SeekCmd->click();
    QVERIFY(lost.wait(10000));
    QCOMPARE(panel.w().msgLab->text(), QStringLiteral("串口已断开，请检查连接"));
    QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
    QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("打开串口"));
    QVERIFY(panel.w().ImgSwitchOff->isVisible());
    // The caption may change only after connectionLost has been delivered, so this check retries.
    QTRY_COMPARE(panel.w().SeekCmd->text(), QStringLiteral("开始巡检"));
    QVERIFY(!panel.port.isOpen());
    QCOMPARE(lost.count(), 1);
}

QTEST_MAIN(TestWindowPty)
#include "tst_window_pty.moc"
