// Unplug and replug through the real window: a virtual supply hangs up while the panel
// polls it, fifty times in a row, each time with a new supply on a new port.

#include "commlog.h"
#include "deviceserialport.h"
#include "qelvanmain.h"
#include "realpanel.h"
#include "recordingprompter.h"
#include "virtualsupply.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <memory>

using namespace Qelvan;

namespace {

constexpr int Cycles = 50;
constexpr int HangupTimeoutMs = 10000;
constexpr auto FastPoll = std::chrono::milliseconds(20);
// Process CPU time allowed in the second after a hangup.
constexpr qint64 IdleCpuLimitUs = 50000;

const QString ClosedStatus = QStringLiteral("STATUS：COM Port Cloced");
const QString LostMessage = QStringLiteral("串口已断开，请检查连接");

qint64 cpuMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

struct UnplugPanel : RealPanel {
    UnplugPanel() { window->conversation().setPollInterval(FastPoll); }

    // Types the port's path over whatever the list held, as the operator would.
    void typePort(const QString &path) {
        QLineEdit *edit = w().CboCom->lineEdit();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, path);
    }
};

} // namespace

class TestUnplug : public QObject {
    Q_OBJECT
private slots:
    void unplugAndReplug();
};

void TestUnplug::unplugAndReplug() {
    UnplugPanel panel;
    QSignalSpy lost(&panel.port, &SerialPort::connectionLost);
    qint64 worstIdleUs = 0;

    for (int cycle = 0; cycle < Cycles; ++cycle) {
        const QString where = QStringLiteral("cycle %1").arg(cycle);
        // A few replies, so the hangup comes at a different point of the cycle each time.
        VirtualSupply supply({QStringLiteral("--hangup-after"), QString::number(2 + cycle % 7)});
        const QString path = supply.path();
        QVERIFY2(!path.isEmpty(), qPrintable(where));

        panel.typePort(path);
        QCOMPARE(panel.w().CboCom->currentText(), path);
        panel.w().CmdSwitch->click();
        QVERIFY2(panel.port.isOpen(), qPrintable(where));
        QCOMPARE(panel.w().TxtStatus->text(),
                 QStringLiteral("STATUS：") + path + QStringLiteral(" OPEND，9600,N,8,1"));
        QVERIFY(panel.prompter.boxes.isEmpty());

        const qint64 rxBefore = panel.window->state().RxCount;
        panel.w().SeekCmd->click();
        QCOMPARE(panel.w().SeekCmd->text(), QStringLiteral("停止巡检"));

        const int lostBefore = lost.count();
        QVERIFY2(lost.wait(HangupTimeoutMs), qPrintable(where));
        const qint64 cpuAtHangup = cpuMicroseconds();
        QElapsedTimer second;
        second.start();

        // The disconnect shows at once.
        QCOMPARE(lost.count(), lostBefore + 1);
        QVERIFY(!panel.port.isOpen());
        QCOMPARE(panel.w().msgLab->text(), LostMessage);
        QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
        QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("打开串口"));
        QVERIFY(panel.w().ImgSwitchOff->isVisible());
        QVERIFY(!panel.w().ImgSwitchOn->isVisible());
        QVERIFY2(panel.window->state().RxCount > rxBefore, "replies came before the hangup");

        // The next tick finds the port closed and stops polling.
        QTRY_COMPARE(panel.w().SeekCmd->text(), QStringLiteral("开始巡检"));
        QVERIFY(!panel.window->conversation().isPolling());

        // The rest of the second: nothing may spin.
        QVERIFY(QTest::qWaitFor([&] { return second.elapsed() >= 1000; }, 5000));
        const qint64 idleUs = cpuMicroseconds() - cpuAtHangup;
        worstIdleUs = std::max(worstIdleUs, idleUs);
        QVERIFY2(idleUs < IdleCpuLimitUs,
                 qPrintable(QStringLiteral("%1: %2 us of CPU in the second after the hangup")
                                .arg(where)
                                .arg(idleUs)));
        QCOMPARE(lost.count(), lostBefore + 1);
        QVERIFY(panel.prompter.boxes.isEmpty());
    }

    // After the last hangup a new supply's port opens and answers.
    VirtualSupply supply({});
    const QString path = supply.path();
    QVERIFY(!path.isEmpty());
    panel.typePort(path);
    panel.w().CmdSwitch->click();
    QVERIFY(panel.port.isOpen());
    panel.window->state().myTimer = 0;
    panel.w().SeekCmd->click();
    // The measured voltage with the output off.
    QTRY_VERIFY_WITH_TIMEOUT(
        panel.window->log().text().contains(QStringLiteral("RX<<:+0.00000E+00")), HangupTimeoutMs);
    panel.w().SeekCmd->click();
    panel.w().CmdSwitch->click();
    QVERIFY(!panel.port.isOpen());
    qInfo("unplug: %d cycles, 0 failures, at most %lld us of CPU in the second after a hangup",
          Cycles, worstIdleUs);
}

QTEST_MAIN(TestUnplug)
#include "tst_unplug.moc"
