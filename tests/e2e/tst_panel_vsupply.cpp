// The whole panel against the virtual supply: setpoints, output, and full poll cycles
// over a slow or fragmented line. Every reading must show the value of its own query.
#include "commlog.h"
#include "deviceserialport.h"
#include "qelvanmain.h"
#include "readings.h"
#include "recordingprompter.h"
#include "virtualsupply.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qelvan;

namespace {

constexpr int CycleTicks = 18;

// Joins one supply process to one window over a real port and works the window through its
// widgets. The member order matters: destruction runs backwards, so the window goes before the
// prompter and port handed to it, and the directory goes last, after the supply that writes its
// trace there.
struct SupplyPanel {
    QTemporaryDir dir;
    std::unique_ptr<VirtualSupply> supply;
    DeviceSerialPort port;
    RecordingPrompter prompter;
    std::unique_ptr<QelvanMain> window;

    // tracePath() can be called here because dir is the first member and so already exists. The
    // fixed options come after the caller's and give the 10 ohm load that the expected readings
    // rely on.
    explicit SupplyPanel(QStringList options) {
        options << QStringLiteral("--load") << QStringLiteral("10") << QStringLiteral("--trace")
                << tracePath();
        supply = std::make_unique<VirtualSupply>(options);
        window = std::make_unique<QelvanMain>(port, prompter, QStringList(),
                                              [] { return QStringList(); });
        window->show();
    }
    QString tracePath() const { return dir.filePath(QStringLiteral("trace.txt")); }
    const PanelWidgets &w() const { return window->widgets(); }
    // The commands the supply received, in order.
    QStringList received() const {
        // Before the trace exists the list is just empty, so a caller compares with a retrying
        // check.
        QFile file(tracePath());
        QStringList commands;
        if (!file.open(QIODevice::ReadOnly))
            return commands;
        while (!file.atEnd()) {
            // "<time> <command>CR <outcome>"; the command itself may hold blanks.
            const QByteArray line = file.readLine().trimmed();
            // Cutting at the outer blanks keeps those inside a command: in "12 VOLTage:LEVel
            // 12.5CR ok" they are at 2 and 23, and the 20 characters between are "VOLTage:LEVel
            // 12.5CR". With fewer than two blanks, first and last are equal and the line is
            // skipped.
            const qsizetype first = line.indexOf(' ');
            const qsizetype last = line.lastIndexOf(' ');
            if (first > 0 && last > first)
                commands << QString::fromLatin1(line.mid(first + 1, last - first - 1));
        }
        return commands;
    }
    bool open() {
        w().CboCom->setEditText(supply->path());
        w().CmdSwitch->click();
        return port.isOpen();
    }
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so it is
    // emitted by hand. The entry must match exactly, inner blanks included; an unknown one gives
    // index -1.
    static void pick(QComboBox *list, const QString &entry) {
        const int index = list->findText(entry);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    void set(QLineEdit *box, QPushButton *button, const QString &value) {
        box->setText(value);
        button->click();
    }
    // Polls until `ticks` queries have gone out and the last reply has been shown.
    bool poll(int queries, std::chrono::milliseconds interval) {
        QSignalSpy sent(&window->conversation(), &Conversation::querySent);
        window->conversation().setPollInterval(interval);
        w().SeekCmd->click();
        const bool done = QTest::qWaitFor([&] { return sent.count() >= queries; }, 120000);
        // The same button stops the polling, also after a timeout, so a failed run does not go on
        // sending.
        w().SeekCmd->click();
        // Let the reply to the last query arrive.
        QSignalSpy rx(&window->conversation().parser(), &ReplyParser::rxCountChanged);
        rx.wait(1500);
        return done;
    }
};

} // namespace

class TestPanelVsupply : public QObject {
    Q_OBJECT

private slots:
    void fullCycles_data();
    void fullCycles();
    void modeReportRecomputesLimits();
};

void TestPanelVsupply::fullCycles_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("oneByteChunks") << QStringList{"--chunk", "1"} << 200;
    // The 200 ms delay stays under the 350 ms interval, so a reply can arrive before the poll
    // moves on.
    QTest::newRow("slowReplies") << QStringList{"--delay", "200"} << 350;
}

void TestPanelVsupply::fullCycles() {
    QFETCH(QStringList, options);
    QFETCH(int, intervalMs);
    SupplyPanel panel(options);
    QVERIFY(panel.open());
    const PanelWidgets &w = panel.w();
    SupplyPanel::pick(w.PowerTypeCombVol, QStringLiteral("30  V"));
    SupplyPanel::pick(w.PowerTypeCombCur, QStringLiteral("5   A"));
    // These four clicks and the output switch send the five commands that open the wire list
    // below, in this order; the range picks above send nothing.
    panel.set(w.CVSetText, w.VOLSetCmd, QStringLiteral("12.5"));
    panel.set(w.CCSetText, w.CURSetCmd, QStringLiteral("1.2"));
    panel.set(w.OVPSetText, w.OVPSetCmd, QStringLiteral("20"));
    panel.set(w.OCPSetText, w.OCPSetCmd, QStringLiteral("3"));
    w.OutPutButton->click();
    QVERIFY(panel.prompter.boxes.isEmpty());

    QMap<qint16, QStringList> shown;
    onEachReading(panel.window->conversation().parser(), this,
                  [&shown](qint16 state, const QString &text) { shown[state] << text; });

    // The output switch leaves position 17: three full cycles of queries from there.
    QVERIFY(panel.poll(3 * 9, std::chrono::milliseconds(intervalMs)));

    // 10 ohms, 12.5 V and 1.2 A: the supply limits at 1.2 A, so 12 V.
    const QMap<qint16, QString> expected = {{MeasuredVoltage, "12"},   {MeasuredCurrent, "1.2"},
                                            {VoltageSetpoint, "12.5"}, {CurrentSetpoint, "1.2"},
                                            {OverVoltageLevel, "20"},  {OverCurrentLevel, "3"}};
    // Three readings per state, one for each cycle: a lost reply gives fewer, and one credited to
    // the wrong query shows up as a wrong count or value. A state that was not reported yields an
    // empty list and fails the size check.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QCOMPARE(shown.value(it.key()).size(), 3);
        for (const QString &text : shown.value(it.key()))
            QCOMPARE(text, it.value());
    }
    QCOMPARE(w.ReadVolLab->text(), QStringLiteral("12"));
    QCOMPARE(w.ReadCurrentLab->text(), QStringLiteral("1.2"));
    QCOMPARE(w.CVLab->text(), QStringLiteral("12.5"));
    QCOMPARE(w.CCLab->text(), QStringLiteral("1.2"));
    QCOMPARE(w.OVPLab->text(), QStringLiteral("20"));
    QCOMPARE(w.OCPLab->text(), QStringLiteral("3"));
    QCOMPARE(w.OutPutButton->text(), QStringLiteral("关"));
    QVERIFY(w.INDcmd->isChecked());
    QVERIFY(w.OP1->isChecked());

    // On the wire: the commands, then the nine queries of each cycle and nothing else.
    QStringList wire = {"VOLTage:LEVel 12.5CR", "CURRent:LEVel 1.2CR",
                        "VOLTage:PROTection:LEVel 20CR", "CURRent:PROTection:LEVel 3CR",
                        "OUTP 1CR"};
    const QStringList cycle = {"MEASure:SCALar:VOLTage:DC?CR",
                               "MEASure:SCALar:CURRent:DC?CR",
                               "VOLTage:LEVel?CR",
                               "CURRent:LEVel?CR",
                               "VOLTage:PROTection:LEVel?CR",
                               "CURRent:PROTection:LEVel?CR",
                               "OUTPut:STATe?CR",
                               "SOUR:MODE?CR",
                               "APPL?CR"};
    for (int n = 0; n < 3; ++n)
        wire << cycle;
    // The supply writes the trace in its own process and may lag behind, hence the retry.
    QTRY_COMPARE(panel.received(), wire);
    // CR goes out as two letters and both count: 104 characters of commands and 3 × 176 of queries
    // give TX:632.
    QCOMPARE(panel.w().TxtTXCount->text(),
             QStringLiteral("TX:%1").arg(wire.join(QString()).size()));
}

// Limits follow the mode the supply reports, not the button: they are checked after the click,
// then again once a poll has asked for the mode.
void TestPanelVsupply::modeReportRecomputesLimits() {
    SupplyPanel panel({});
    QVERIFY(panel.open());
    const PanelWidgets &w = panel.w();
    SupplyPanel::pick(w.PowerTypeCombVol, QStringLiteral("30  V"));
    SupplyPanel::pick(w.PowerTypeCombCur, QStringLiteral("5   A"));
    w.SERcmd->click();
    // The button alone changes the mode, not the limits.
    QCOMPARE(w.VOLSetLab->text(), QStringLiteral("恒压值范围: 0 - 31.5"));
    // Starting the poll at the output query brings the mode query next, as in the cycle listed
    // above, without a full round first.
    panel.window->state().myTimer = OutputState;
    panel.window->conversation().setPollInterval(std::chrono::milliseconds(100));
    w.SeekCmd->click();
    // The voltage limit doubles from 1.05 × 30 = 31.5 to 63, while the current limit below is 1.05
    // × 5 = 5.25.
    QTRY_COMPARE_WITH_TIMEOUT(w.VOLSetLab->text(), QStringLiteral("恒压值范围: 0 - 63"), 10000);
    w.SeekCmd->click();
    QCOMPARE(w.OVPSetLab->text(), QStringLiteral("过压值范围: 6 - 66"));
    QCOMPARE(w.CURSetLab->text(), QStringLiteral("恒流值范围:0 - 5.25"));
    QVERIFY(w.SERcmd->isChecked());
}

QTEST_MAIN(TestPanelVsupply)
#include "tst_panel_vsupply.moc"
