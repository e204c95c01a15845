// The window's commands, ratings, poll and parser wiring over the fake port.
#include "commlog.h"
#include "panelfixture.h"
#include "readings.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qelvan;

namespace {

const QString PortClosedMessage = QStringLiteral("串口没有打开，请打开串口");
const QString OutOfRangeBox = QStringLiteral("notice|Qelvan电源|设定值超出合法范围");

void typeInto(QLineEdit *box, const QString &text) {
    box->clear();
    QTest::keyClicks(box, text);
}

// The tick that asks for `position`'s reply: after a command, the reply to the query sent
// before it no longer counts.
void pollInto(PanelFixture &panel, qint16 position) {
    panel.state().myTimer = static_cast<qint16>(position - 1);
    panel.window->conversation().PollTick();
}

} // namespace

class TestPanelCommands : public QObject {
    Q_OBJECT

private slots:
    void ratingPickShowsLimits();
    void typedEntryTextIsNoPick_data();
    void typedEntryTextIsNoPick();
    void ratingRecomputedOnModeReply();
    void modeReplyRecomputesAfterModeButtons();
    void modeReplyBeforeAnyRating();
    void overflowingTypedRatingLeavesDisplay_data();
    void overflowingTypedRatingLeavesDisplay();
    void modeButtonNeverLeavesWiderLimits_data();
    void modeButtonNeverLeavesWiderLimits();
    void doubledLimitsLeaveWithTheirMode_data();
    void doubledLimitsLeaveWithTheirMode();
    void longDefaultKeptWholeTypingLimited();
    void editsOfLongDefault_data();
    void editsOfLongDefault();
    void typedTextIsNotCompleted_data();
    void typedTextIsNotCompleted();

    void setpointEntries_data();
    void setpointEntries();
    void rangeCheckComesBeforePortCheck();
    void setpointMovesPollCycle();
    void replyOnItsWayAtCommandKeepsItsPosition();
    void commandsAndRepliesOnTheirWay_data();
    void commandsAndRepliesOnTheirWay();

    void modeWithPortClosed();
    void modeWithPortOpen();
    void parserSelectsMode();
    void parserSelectsChannel();
    void outputSwitch();
    void outputSwitchPortClosed();
    void alarmClearIsLogged();
    void reads();

    void pollTickLogsAndShows();
    void countersCountAndReset();
    void logLengthRule();
    void logKeptPastAnyByteCount_data();
    void logKeptPastAnyByteCount();
    void logBoundedWithoutDecodedReadings_data();
    void logBoundedWithoutDecodedReadings();
    void floodShowsNewestOncePerFrame();
    void supplyTextIsPlain();
};

void TestPanelCommands::ratingPickShowsLimits() {
    PanelFixture panel;
    const PanelWidgets &w = panel.w();
    PanelFixture::pick(w.PowerTypeCombVol, QStringLiteral(" 5  V"));
    QCOMPARE(w.VOLSetLab->text(), QStringLiteral("恒压值范围: 0 - 5.25"));
    QCOMPARE(w.OVPSetLab->text(), QStringLiteral("过压值范围: .5 - 5.5"));
    QCOMPARE(w.CVSetText->text(), QStringLiteral("0"));
    QCOMPARE(w.OVPSetText->text(), QStringLiteral("5.5"));
    QVERIFY(w.VOLSetCmd->isEnabled() && w.OVPSetCmd->isEnabled());
    QVERIFY(!w.CURSetCmd->isEnabled());

    PanelFixture::pick(w.PowerTypeCombCur, QStringLiteral("0.1 A"));
    QCOMPARE(w.CURSetLab->text(), QStringLiteral("恒流值范围:0 - 0.105"));
    QCOMPARE(w.OCPSetLab->text(), QStringLiteral("过流值范围: 0.01 - 0.11"));
    QCOMPARE(w.OCPSetText->text(), QStringLiteral("0.11"));
    QVERIFY(w.CURSetCmd->isEnabled() && w.OCPSetCmd->isEnabled());
}

// A rating operation runs when the operator picks an entry, by the list or its arrow keys.
// Typing an entry's text is no pick: the text is read when the supply's mode reply recomputes
// the limits, and the entries typed into the setpoint boxes stay.
void TestPanelCommands::typedEntryTextIsNoPick_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<bool>("picked");
    QTest::newRow("voltageEntryTypedThenReturn") << "PowerTypeCombVol"
                                                 << "30  V"
                                                 << "return" << false;
    QTest::newRow("currentEntryTypedThenFocusOut") << "PowerTypeCombCur"
                                                   << "5   A"
                                                   << "focusOut" << false;
    QTest::newRow("currentEntryTypedThenReturn") << "PowerTypeCombCur"
                                                 << "0.1 A"
                                                 << "return" << false;
    QTest::newRow("voltageArrowKeyPicks") << "PowerTypeCombVol"
                                          << ""
                                          << "down" << true;
    QTest::newRow("currentArrowKeyPicks") << "PowerTypeCombCur"
                                          << ""
                                          << "down" << true;
}

void TestPanelCommands::typedEntryTextIsNoPick() {
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, finish);
    QFETCH(bool, picked);
    PanelFixture panel;
    const PanelWidgets &w = panel.w();
    auto *box = panel.window->findChild<QComboBox *>(list);
    const bool voltage = box == w.PowerTypeCombVol;
    QLabel *const caption = voltage ? w.VOLSetLab : w.CURSetLab;
    QLineEdit *const entry = voltage ? w.CVSetText : w.CCSetText;
    const QString captionBefore = caption->text();
    entry->setText(QStringLiteral("1.5"));

    if (!typed.isEmpty())
        QTest::keyClicks(box->lineEdit(), typed);
    if (finish == QLatin1String("return")) {
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    } else if (finish == QLatin1String("focusOut")) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box->lineEdit(), &out);
    } else {
        QTest::keyClick(box, Qt::Key_Down);
    }

    QCOMPARE(caption->text() != captionBefore, picked);
    QCOMPARE((voltage ? w.VOLSetCmd : w.CURSetCmd)->isEnabled(), picked);
    QCOMPARE(entry->text(), picked ? QStringLiteral("0") : QStringLiteral("1.5"));
    if (!picked)
        QCOMPARE(box->currentText(), typed);
}

void TestPanelCommands::ratingRecomputedOnModeReply() {
    PanelFixture panel;
    const PanelWidgets &w = panel.w();
    PanelFixture::pick(w.PowerTypeCombVol, QStringLiteral("30  V"));
    PanelFixture::pick(w.PowerTypeCombCur, QStringLiteral("5   A"));
    w.CVSetText->setText(QStringLiteral("12"));
    panel.open();
    panel.state().myTimer = TrackingMode;
    panel.port.inject("2\r\n");

    QVERIFY(w.SERcmd->isChecked());
    QCOMPARE(panel.state().PowerMode, qint16(2));
    QCOMPARE(w.VOLSetLab->text(), QStringLiteral("恒压值范围: 0 - 63"));
    QCOMPARE(w.OVPSetLab->text(), QStringLiteral("过压值范围: 6 - 66"));
    QCOMPARE(w.CURSetLab->text(), QStringLiteral("恒流值范围:0 - 5.25"));
    QCOMPARE(w.OCPSetLab->text(), QStringLiteral("过流值范围: 0.5 - 5.5"));
    QCOMPARE(w.CVSetText->text(), QStringLiteral("0"));
    QCOMPARE(w.OVPSetText->text(), QStringLiteral("66"));
    QCOMPARE(w.OCPSetText->text(), QStringLiteral("5.5"));
}

void TestPanelCommands::modeReplyRecomputesAfterModeButtons() {
    // Each rating chosen under a doubling mode, then back to independent before the
    // supply's mode reply, which reports the mode the parser last recomputed for: what the
    // reply leaves in force must be the independent limits.
    PanelFixture panel;
    const PanelWidgets &w = panel.w();
    panel.open();
    w.PARcmd->click();
    PanelFixture::pick(w.PowerTypeCombCur, QStringLiteral("5   A"));
    QCOMPARE(w.CURSetLab->text(), QStringLiteral("恒流值范围:0 - 10.5"));
    w.SERcmd->click();
    PanelFixture::pick(w.PowerTypeCombVol, QStringLiteral("30  V"));
    QCOMPARE(w.VOLSetLab->text(), QStringLiteral("恒压值范围: 0 - 63"));
    w.INDcmd->click();

    pollInto(panel, TrackingMode);
    panel.port.inject("0\r\n");
    QCOMPARE(w.VOLSetLab->text(), QStringLiteral("恒压值范围: 0 - 31.5"));
    QCOMPARE(w.CURSetLab->text(), QStringLiteral("恒流值范围:0 - 5.25"));
    QCOMPARE(panel.state().CVSetValueMax, 31.5);

    // Confirmed and unchanged since: the next reply leaves the operator's entries alone, and
    // so it does after mode buttons with no rating chosen in between.
    w.CVSetText->setText(QStringLiteral("12"));
    pollInto(panel, TrackingMode);
    panel.port.inject("0\r\n");
    QCOMPARE(w.CVSetText->text(), QStringLiteral("12"));
    w.PARcmd->click();
    w.INDcmd->click();
    pollInto(panel, TrackingMode);
    panel.port.inject("0\r\n");
    QCOMPARE(w.CVSetText->text(), QStringLiteral("12"));
}

void TestPanelCommands::modeReplyBeforeAnyRating() {
    // No rating chosen yet: the recompute makes every limit 0, so each row sets 0 only.
    PanelFixture panel;
    const PanelWidgets &w = panel.w();
    panel.open();
    panel.state().myTimer = TrackingMode;
    panel.port.inject("1\r\n");
    QCOMPARE(panel.state().PowerMode, qint16(1));
    QCOMPARE(w.VOLSetLab->text(), QStringLiteral("恒压值范围: 0 - 0"));
    for (int row = 0; row < 4; ++row) {
        QVERIFY(setButton(w, row)->isEnabled());
        QCOMPARE(entryBox(w, row)->text(), QStringLiteral("0"));
        panel.port.writes.clear();
        setButton(w, row)->click();
        QCOMPARE(panel.port.writes.size(), 1);
        QVERIFY(panel.port.writes.constFirst().endsWith(" 0CR"));
        typeInto(entryBox(w, row), QStringLiteral("0.001"));
        setButton(w, row)->click();
        QCOMPARE(panel.port.writes.size(), 1);
        QCOMPARE(panel.prompter.boxes.size(), row + 1);
    }
}

void TestPanelCommands::overflowingTypedRatingLeavesDisplay_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("modeReply");
    QTest::newRow("roundingOverflow") << "40000" << QByteArray("1\r\n");
    // The undoubled rating fits, its double does not.
    QTest::newRow("seriesDoublingOverflow") << "20000" << QByteArray("2\r\n");
}

void TestPanelCommands::overflowingTypedRatingLeavesDisplay() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, modeReply);
    PanelFixture panel;
    const PanelWidgets &w = panel.w();
    PanelFixture::pick(w.PowerTypeCombVol, QStringLiteral("30  V"));
    w.PowerTypeCombVol->setEditText(typed);
    panel.open();
    panel.state().myTimer = TrackingMode;
    panel.port.inject(modeReply);
    // The voltage side keeps what it showed; the current side still ran.
    QCOMPARE(w.VOLSetLab->text(), QStringLiteral("恒压值范围: 0 - 31.5"));
    QCOMPARE(w.CURSetLab->text(), QStringLiteral("恒流值范围:0 - 0"));
    QVERIFY(w.CURSetCmd->isEnabled());
    QVERIFY(panel.window->isVisible());

    // And the range it checks is the range it shows.
    panel.port.writes.clear();
    typeInto(w.CVSetText, QStringLiteral("100"));
    w.VOLSetCmd->click();
    QCOMPARE(panel.port.writes, QList<QByteArray>{});
    QCOMPARE(panel.prompter.boxes, QStringList{OutOfRangeBox});
    typeInto(w.CVSetText, QStringLiteral("31.5"));
    w.VOLSetCmd->click();
    QCOMPARE(panel.port.writes, QList<QByteArray>{"VOLTage:LEVel 31.5CR"});
}

void TestPanelCommands::modeButtonNeverLeavesWiderLimits_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sent");

    // Leaving a doubling mode narrows its side at once.
    QTest::newRow("seriesToIndependent") << "SERcmd"
                                         << "INDcmd"
                                         << "VOLSetLab"
                                         << "恒压值范围: 0 - 31.5" << 0 << "60" << false;
    QTest::newRow("seriesToIndependentProtection") << "SERcmd"
                                                   << "INDcmd"
                                                   << "OVPSetLab"
                                                   << "过压值范围: 3 - 33" << 2 << "66" << false;
    QTest::newRow("seriesToParallel") << "SERcmd"
                                      << "PARcmd"
                                      << "VOLSetLab"
                                      << "恒压值范围: 0 - 31.5" << 0 << "60" << false;
    QTest::newRow("parallelToIndependent") << "PARcmd"
                                           << "INDcmd"
                                           << "CURSetLab"
                                           << "恒流值范围:0 - 5.25" << 1 << "10" << false;
    QTest::newRow("parallelToSeries") << "PARcmd"
                                      << "SERcmd"
                                      << "OCPSetLab"
                                      << "过流值范围: 0.5 - 5.5" << 3 << "11" << false;
    // Entering one waits for the supply's mode reply: the narrower limits stay meanwhile.
    QTest::newRow("independentToSeries") << "INDcmd"
                                         << "SERcmd"
                                         << "VOLSetLab"
                                         << "恒压值范围: 0 - 31.5" << 0 << "31.5" << true;
    QTest::newRow("independentToParallel") << "INDcmd"
                                           << "PARcmd"
                                           << "CURSetLab"
                                           << "恒流值范围:0 - 5.25" << 1 << "5.25" << true;
}

void TestPanelCommands::modeButtonNeverLeavesWiderLimits() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QFETCH(int, row);
    QFETCH(QString, value);
    QFETCH(bool, sent);
    PanelFixture panel;
    const PanelWidgets &w = panel.w();
    panel.open();
    panel.window->findChild<QRadioButton *>(from)->click();
    PanelFixture::pick(w.PowerTypeCombVol, QStringLiteral("30  V"));
    PanelFixture::pick(w.PowerTypeCombCur, QStringLiteral("5   A"));
    panel.window->findChild<QRadioButton *>(to)->click();

    QCOMPARE(panel.window->findChild<QLabel *>(label)->text(), shown);
    panel.port.writes.clear();
    typeInto(entryBox(w, row), value);
    setButton(w, row)->click();
    QCOMPARE(panel.port.writes.size(), sent ? 1 : 0);
    QCOMPARE(panel.prompter.boxes.size(), sent ? 0 : 1);
}

// Text typed into a rating list and not picked is no rating: when it does not read, or allows
// more, the limits a doubling mode gave its side still end with that mode.
void TestPanelCommands::doubledLimitsLeaveWithTheirMode_data() {
    QTest::addColumn<QByteArray>("doublingReply");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byButton"); // else by the supply's reply of independent mode
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("doubled");
    QTest::addColumn<QString>("within");

    QTest::newRow("seriesUnreadableThenButton")
        << QByteArray("2\r\n") << "-40000" << true << 0 << "63"
        << "31.5";
    QTest::newRow("seriesUnreadableThenReply")
        << QByteArray("2\r\n") << "-40000" << false << 0 << "63"
        << "31.5";
    QTest::newRow("seriesUnreadableProtection")
        << QByteArray("2\r\n") << "-40000" << true << 2 << "66"
        << "33";
    QTest::newRow("parallelUnreadableThenButton")
        << QByteArray("1\r\n") << "-1e400" << true << 1 << "10.5"
        << "5.25";
    QTest::newRow("parallelUnreadableThenReply")
        << QByteArray("1\r\n") << "-1e400" << false << 3 << "11"
        << "5.5";
    QTest::newRow("seriesLargerTypedThenButton")
        << QByteArray("2\r\n") << "100" << true << 0 << "63"
        << "31.5";
    QTest::newRow("parallelLargerTypedThenButton")
        << QByteArray("1\r\n") << "40 A" << true << 1 << "10.5"
        << "5.25";
}

void TestPanelCommands::doubledLimitsLeaveWithTheirMode() {
    QFETCH(QByteArray, doublingReply);
    QFETCH(QString, typed);
    QFETCH(bool, byButton);
    QFETCH(int, row);
    QFETCH(QString, doubled);
    QFETCH(QString, within);
    PanelFixture panel;
    const PanelWidgets &w = panel.w();
    panel.open();
    PanelFixture::pick(w.PowerTypeCombVol, QStringLiteral("30  V"));
    PanelFixture::pick(w.PowerTypeCombCur, QStringLiteral("5   A"));
    pollInto(panel, TrackingMode);
    panel.port.inject(doublingReply);
    (row % 2 == 0 ? w.PowerTypeCombVol : w.PowerTypeCombCur)->setEditText(typed);
    if (byButton) {
        w.INDcmd->click();
    } else {
        pollInto(panel, TrackingMode);
        panel.port.inject("0\r\n");
    }
    QVERIFY(w.INDcmd->isChecked());

    panel.port.writes.clear();
    typeInto(entryBox(w, row), doubled);
    setButton(w, row)->click();
    QCOMPARE(panel.port.writes, QList<QByteArray>{});
    QCOMPARE(panel.prompter.boxes, QStringList{OutOfRangeBox});
    typeInto(entryBox(w, row), within);
    setButton(w, row)->click();
    QCOMPARE(panel.port.writes.size(), 1);
    QVERIFY(panel.port.writes.constFirst().endsWith(" " + within.toLatin1() + "CR"));
}

void TestPanelCommands::typedTextIsNotCompleted_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    // Each is the start of an entry of its list.
    QTest::newRow("voltageRating") << "PowerTypeCombVol"
                                   << "3";
    QTest::newRow("currentRating") << "PowerTypeCombCur"
                                   << "1";
    QTest::newRow("port") << "CboCom"
                          << "COM";
    QTest::newRow("baudRate") << "CboBaudrate"
                              << "12";
}

// An edit field holds what the operator typed: no entry of the list is filled in for them.
void TestPanelCommands::typedTextIsNotCompleted() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    PanelFixture panel;
    auto *combo = panel.window->findChild<QComboBox *>(box);
    QVERIFY(combo);
    panel.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel.window.get()));
    combo->setFocus();
    QVERIFY(combo->hasFocus());
    combo->lineEdit()->clear();
    QTest::keyClicks(combo, typed);
    QCOMPARE(combo->currentText(), typed);
}

void TestPanelCommands::setpointEntries_data() {
    // Ratings "30  V" and "5   A", independent: CV 0..31.5, CC 0..5.25, OVP 3..33, OCP 0.5..5.5.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // empty: the out-of-range box
    const char *prefixes[] = {"VOLTage:LEVel ", "CURRent:LEVel ", "VOLTage:PROTection:LEVel ",
                              "CURRent:PROTection:LEVel "};
    const char *names[] = {"cv", "cc", "ovp", "ocp"};
    const char *lower[] = {"0", "0", "3", "0.5"};
    const char *belowLower[] = {"-0.01", "-0.01", "2.99", "0.49"};
    const char *upper[] = {"31.5", "5.25", "33", "5.5"};
    const char *aboveUpper[] = {"31.51", "5.26", "33.01", "5.51"};
    for (int row = 0; row < 4; ++row) {
        const QString prefix = QString::fromLatin1(prefixes[row]);
        const bool setpoint = row < 2;
        auto add = [&](const char *tag, const QString &typed, const QString &value) {
            QTest::addRow("%s_%s", names[row], tag)
                << row << typed << (value.isEmpty() ? QString() : prefix + value + "CR");
        };
        add("empty", "", setpoint ? "0" : "");
        add("leadingPoint", ".5", row == 2 ? "" : "0.5");
        add("unitSuffix", "5V", "5");
        add("exponent", "1e1", row == 2 ? "10" : (row == 0 ? "10" : ""));
        add("hex", "&H10", row == 0 || row == 2 ? "16" : "");
        add("innerBlank", "1 2", row == 0 || row == 2 ? "12" : "");
        add("negative", "-1", "");
        add("atLower", lower[row], lower[row]);
        add("belowLower", belowLower[row], "");
        add("atUpper", upper[row], upper[row]);
        add("aboveUpper", aboveUpper[row], "");
        add("overflow", "1E400", "");
        add("junk", "ab#$%z", setpoint ? "0" : "");
    }
}

void TestPanelCommands::setpointEntries() {
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    PanelFixture panel;
    PanelFixture::pick(panel.w().PowerTypeCombVol, QStringLiteral("30  V"));
    PanelFixture::pick(panel.w().PowerTypeCombCur, QStringLiteral("5   A"));
    panel.open();
    typeInto(entryBox(panel.w(), row), typed);
    setButton(panel.w(), row)->click();
    if (sent.isEmpty()) {
        QCOMPARE(panel.prompter.boxes, QStringList{OutOfRangeBox});
        QVERIFY(panel.port.writes.isEmpty());
        QCOMPARE(panel.window->log().text(), QString());
    } else {
        QVERIFY(panel.prompter.boxes.isEmpty());
        QCOMPARE(panel.port.writes, QList<QByteArray>{sent.toLatin1()});
        QCOMPARE(panel.window->log().text(), QStringLiteral("TX>>:") + sent + "\r\n");
        QCOMPARE(panel.state().myTimer, qint16(VoltageSetpoint + row % 2 + (row / 2) * 2));
    }
}

void TestPanelCommands::rangeCheckComesBeforePortCheck() {
    PanelFixture panel;
    PanelFixture::pick(panel.w().PowerTypeCombVol, QStringLiteral("30  V"));
    panel.state().myTimer = 12;
    panel.w().CVSetText->setText(QStringLiteral("40"));
    panel.w().VOLSetCmd->click();
    QCOMPARE(panel.prompter.boxes, QStringList{OutOfRangeBox});
    QCOMPARE(panel.w().msgLab->text(), QString());

    panel.w().CVSetText->setText(QStringLiteral("12.5"));
    panel.w().VOLSetCmd->click();
    QCOMPARE(panel.prompter.boxes.size(), 1);
    QCOMPARE(panel.w().msgLab->text(), PortClosedMessage);
    QCOMPARE(panel.state().myTimer, qint16(12));
    QVERIFY(panel.port.writes.isEmpty());
}

void TestPanelCommands::longDefaultKeptWholeTypingLimited() {
    PanelFixture panel;
    const PanelWidgets &w = panel.w();
    w.PowerTypeCombVol->setEditText(QStringLiteral("9999"));
    panel.open();
    panel.state().myTimer = TrackingMode;
    panel.port.inject("1\r\n");
    QCOMPARE(w.OVPSetLab->text(), QStringLiteral("过压值范围: 999.9 - 10998.9"));
    QCOMPARE(w.OVPSetText->text(), QStringLiteral("10998.9"));
    w.OVPSetCmd->click();
    QCOMPARE(panel.port.writes.last(), QByteArray("VOLTage:PROTection:LEVel 10998.9CR"));

    // The operator cannot lengthen it, and once shortened it is held to six again.
    QLineEdit *box = w.OVPSetText;
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("1"));
    QCOMPARE(box->text(), QStringLiteral("10998.9"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QStringLiteral("123"));
    QCOMPARE(box->text(), QStringLiteral("109981"));

    // A correction inside the text stays where it is typed, and can be undone.
    setEntryText(box, QStringLiteral("12.5"));
    box->setCursorPosition(1);
    QTest::keyClicks(box, QStringLiteral("34"));
    QCOMPARE(box->text(), QStringLiteral("1342.5"));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->text(), QStringLiteral("12.5"));
}

void TestPanelCommands::editsOfLongDefault_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // An edit that adds characters leaves at most six: what it keeps plus what fits.
    QTest::newRow("pasteOverWholeCutToSix") << "10998.9" << 0 << 7 << "7654321"
                                            << ""
                                            << "765432";
    QTest::newRow("pasteOverTailCutToFit") << "10998.9" << 5 << 2 << "55"
                                           << ""
                                           << "109985";
    QTest::newRow("typedOverOneCharRefused") << "10998.9" << 6 << 1 << ""
                                             << "8"
                                             << "10998.9";
    QTest::newRow("typedOverTwoOfEightRefused") << "123456.7" << 5 << 2 << ""
                                                << "9"
                                                << "123456.7";
    QTest::newRow("pasteWithoutRoomRefused") << "10998.9" << 0 << 0 << "5"
                                             << ""
                                             << "10998.9";
    // Deleting alone may leave more than six; typing over it all starts afresh.
    QTest::newRow("deletionKeepsTheRest") << "123456.7" << 0 << 1 << ""
                                          << ""
                                          << "23456.7";
    QTest::newRow("typedOverWholeStartsAfresh") << "10998.9" << 0 << 7 << ""
                                                << "1234567"
                                                << "123456";
}

void TestPanelCommands::editsOfLongDefault() {
    QFETCH(QString, shown);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, pasted);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    PanelFixture panel;
    QLineEdit *box = panel.w().OVPSetText;
    setEntryText(box, shown);
    box->setFocus();
    box->setSelection(selectionStart, selectionLength);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else if (!typed.isEmpty()) {
        QTest::keyClicks(box, typed);
    } else {
        QTest::keyClick(box, Qt::Key_Delete);
    }
    QCOMPARE(box->text(), expected);
    // Once an edit has left six or fewer, the box holds to six.
    if (expected.size() <= 6) {
        box->end(false);
        QTest::keyClicks(box, QStringLiteral("9"));
        QCOMPARE(box->text().size(), 6);
    }
}

void TestPanelCommands::setpointMovesPollCycle() {
    PanelFixture panel;
    PanelFixture::pick(panel.w().PowerTypeCombVol, QStringLiteral("30  V"));
    panel.open();
    panel.state().myTimer = 12;
    panel.w().CVSetText->setText(QStringLiteral("12.5"));
    panel.w().VOLSetCmd->click();
    panel.window->conversation().PollTick();
    QCOMPARE(panel.port.writes, (QList<QByteArray>{"VOLTage:LEVel 12.5CR", "CURRent:LEVel?CR"}));
}

void TestPanelCommands::replyOnItsWayAtCommandKeepsItsPosition() {
    PanelFixture panel;
    PanelFixture::pick(panel.w().PowerTypeCombVol, QStringLiteral("30  V"));
    panel.open();
    panel.window->conversation().PollTick();
    const QString setpointShown = panel.w().CVLab->text();
    // The measured voltage is half received when the setpoint command moves the cycle.
    panel.port.inject("+1.25000E+0");
    panel.w().CVSetText->setText(QStringLiteral("5"));
    panel.w().VOLSetCmd->click();
    panel.port.inject("1\r\n");
    QTRY_COMPARE(panel.w().ReadVolLab->text(), QStringLiteral("12.5"));
    QCOMPARE(panel.w().CVLab->text(), setpointShown);
}

void TestPanelCommands::commandsAndRepliesOnTheirWay_data() {
    QTest::addColumn<int>("start");
    // "tick", "in:<bytes>" received, "mark" (writes are compared from here), "click:<name>",
    // "version" (double click), "identity" (click), "at:<position>" (myTimer set),
    // "pick:<list>=<entry>".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("writes");
    // "<objectName>=<text>" for a label or button, "<objectName>" for a checked option.
    QTest::addColumn<QStringList>("shown");

    // The operator's command wins over an output, mode or channel reply on its way.
    QTest::newRow("modeClickBeatsModeReply")
        << 7 << QStringList{"tick", "in:0", "mark", "click:PARcmd", "in:\r\n"}
        << QStringList{"SOUR:MODE 1CR"} << QStringList{"PARcmd"};
    QTest::newRow("outputClickBeatsOutputReply")
        << 6 << QStringList{"tick", "in:0", "mark", "click:OutPutButton", "in:\r\n"}
        << QStringList{"OUTP 1CR"} << QStringList{QStringLiteral("OutPutButton=关")};
    QTest::newRow("channelClickBeatsChannelReplyAcrossTick")
        << 8 << QStringList{"tick", "in:1", "mark", "click:Op2", "tick", "in:\r\n"}
        << QStringList{"APPL 2CR"} << QStringList{"Op2"};
    // Held across a tick, a reply stays under its position: read under the next one, an
    // output reply would select a mode and a mode reply a channel, each sending its
    // command. Begun before a channel click, it is shown nowhere; the alarm clear changes
    // nothing such a reply reports, so it shows under its own position.
    QTest::newRow("alarmClearAfterTickKeepsOutputReplyOffModes")
        << 6 << QStringList{"tick", "in:1", "tick", "mark", "click:ClrAlarmAmd", "in:\r\n"}
        << QStringList{"OUTPut:PROTection:CLEarCR"}
        << QStringList{QStringLiteral("OutPutButton=关"), "INDcmd"};
    QTest::newRow("channelClickAfterTickKeepsOutputReplyOffModes")
        << 6 << QStringList{"tick", "in:1", "tick", "mark", "click:Op2", "in:\r\n"}
        << QStringList{"APPL 2CR"} << QStringList{"INDcmd", "Op2"};
    QTest::newRow("alarmClearAfterTickKeepsModeReplyOffChannels")
        << 7 << QStringList{"tick", "in:2", "tick", "mark", "click:ClrAlarmAmd", "in:\r\n"}
        << QStringList{"OUTPut:PROTection:CLEarCR", "SOUR:MODE 2CR"}
        << QStringList{"SERcmd", "OP1"};
    QTest::newRow("alarmClearBeforeTickKeepsOutputReplyOffModes")
        << 6 << QStringList{"tick", "in:1", "mark", "click:ClrAlarmAmd", "tick", "in:\r\n"}
        << QStringList{"OUTPut:PROTection:CLEarCR", "SOUR:MODE?CR"}
        << QStringList{QStringLiteral("OutPutButton=关"), "INDcmd"};
    // Without a command the held reply shows.
    QTest::newRow("heldOutputReplyShows")
        << 6 << QStringList{"tick", "in:1", "tick", "mark", "in:\r\n"} << QStringList{}
        << QStringList{QStringLiteral("OutPutButton=关"), "INDcmd"};
    // The channel command does not move the position: the reply to the channel query sent
    // before it, begun or not, would select the old channel again and send it.
    QTest::newRow("channelClickBeatsChannelReplyBegun")
        << 8 << QStringList{"tick", "in:1", "mark", "click:Op2", "in:\r\n"}
        << QStringList{"APPL 2CR"} << QStringList{"Op2"};
    QTest::newRow("channelClickBeatsChannelReplyToCome")
        << 8 << QStringList{"tick", "mark", "click:Op2", "in:1\r\n"} << QStringList{"APPL 2CR"}
        << QStringList{"Op2"};
    // A late reply is not the next position's: an output reply would select a mode, a mode
    // reply a channel, and the start of a reading eaten with a line left waiting leaves a
    // digit line behind.
    QTest::newRow("lateOutputReplyNotReadAsMode")
        << 0 << QStringList{"click:PARcmd", "at:6", "tick", "tick", "mark", "in:0\r\n"}
        << QStringList{} << QStringList{"PARcmd"};
    QTest::newRow("lateModeReplyNotReadAsChannel")
        << 0 << QStringList{"click:SERcmd", "at:7", "tick", "tick", "mark", "in:2\r\n"}
        << QStringList{} << QStringList{"SERcmd", "OP1"};
    // Only a digit reply counts as the reply that came, and a held one for its own query.
    QTest::newRow("lateOutputReplyBehindOtherLineNotReadAsMode")
        << 0
        << QStringList{"click:PARcmd", "at:6", "tick", "in:V1.02\r\n", "tick", "mark", "in:0\r\n"}
        << QStringList{} << QStringList{"PARcmd"};
    QTest::newRow("lateModeReplyAfterHeldOutputNotReadAsChannel")
        << 6 << QStringList{"tick", "in:0", "tick", "in:\r\n", "tick", "mark", "in:2\r\n"}
        << QStringList{} << QStringList{"OP1", QStringLiteral("OutPutButton=开")};
    QTest::newRow("readingTailNotReadAsMode") << 17
                                              << QStringList{"pick:PowerTypeCombCur=5   A",
                                                             "tick",
                                                             "in:V1.02\r\n",
                                                             "tick",
                                                             "click:OCPSetCmd",
                                                             "tick",
                                                             "tick",
                                                             "mark",
                                                             "in:+1.32606E-0",
                                                             "in:1\r\n"}
                                              << QStringList{} << QStringList{"INDcmd"};
    // A mode reply begun before a command and completed after the next tick is not the
    // output reply.
    QTest::newRow("modeReplyNotReadAsOutput")
        << 0
        << QStringList{"pick:PowerTypeCombCur=5   A",
                       "click:PARcmd",
                       "at:7",
                       "tick",
                       "in:1",
                       "click:OCPSetCmd",
                       "in:\r",
                       "tick",
                       "mark",
                       "in:\n"}
        << QStringList{} << QStringList{QStringLiteral("OutPutButton=开"), "PARcmd"};
    // The rest of a reply held at a tick answers no query: the tick's reading is still to
    // come when a command moves the position, and keeps its label.
    QTest::newRow("readingToComeAfterHeldReplyCompleted")
        << 0 << QStringList{"tick", "in:+1.0", "tick", "in:0816E-01\r\n",   "click:VOLSetCmd",
                            "in:+", "tick",    "mark", "in:1.08366E+01\r\n"}
        << QStringList{} << QStringList{"ReadVolLab=0.100816", "ReadCurrentLab=10.8366", "CVLab=0"};
    QTest::newRow("readingToComeBehindHeldReply")
        << 2 << QStringList{"tick",
                            "in:+1.0",
                            "tick",
                            "click:VOLSetCmd",
                            "in:0730E+00\r\n",
                            "mark",
                            "in:+1.08480E-01\r\n"}
        << QStringList{} << QStringList{"CVLab=1.0073", "CCLab=0.10848"};
    // The alarm clear changes nothing an output or mode reply on its way reports: the reply
    // still counts.
    QTest::newRow("alarmClearKeepsOutputReply")
        << 6 << QStringList{"tick", "mark", "click:ClrAlarmAmd", "in:1\r\n"}
        << QStringList{"OUTPut:PROTection:CLEarCR"} << QStringList{"OutPutButton=关"};
    QTest::newRow("alarmClearKeepsModeReply")
        << 7 << QStringList{"tick", "mark", "click:ClrAlarmAmd", "in:2\r\n"}
        << QStringList{"OUTPut:PROTection:CLEarCR", "SOUR:MODE 2CR"} << QStringList{"SERcmd"};
    // A mode reply read under the mode position would select a mode, whose action moves
    // the cycle off the version read.
    QTest::newRow("versionReadBeatsModeReply")
        << 7 << QStringList{"tick", "in:1", "mark", "version", "in:\r\n", "tick", "in:V1.02\r\n"}
        << QStringList{"SYST:VERS?CR"} << QStringList{"LabVersion=V1.02", "INDcmd"};
    // Held, an identity takes only its own line; the reading behind it is the next
    // position's.
    QTest::newRow("heldIdentityLeavesReadingBehindIt")
        << 0 << QStringList{"identity", "tick", "in:Qelvan,QPS,SN00",
                            "tick",     "mark", "in:01,V1.02\r\n+1.25000E+01\r\n"}
        << QStringList{} << QStringList{"LabSeries=Qelvan,QPS,SN0001,V1.02", "ReadVolLab=12.5"};
    // The Part lets a version or identity line end in CR alone: the line behind it in the
    // same read is the next read's.
    QTest::newRow("versionEndingInCrThenIdentity")
        << 0 << QStringList{"version", "identity", "in:V1.02\rQelvan,QPS,SN0001,V1.02\r\n"}
        << QStringList{"SYST:VERS?CR", "*IDN?CR"}
        << QStringList{"LabVersion=V1.02", "LabSeries=Qelvan,QPS,SN0001,V1.02"};
    QTest::newRow("identityEndingInCrThenVersion")
        << 0 << QStringList{"identity", "version", "in:Qelvan,QPS,SN0001,V1.02\rV1.02\r\n"}
        << QStringList{"*IDN?CR", "SYST:VERS?CR"}
        << QStringList{"LabVersion=V1.02", "LabSeries=Qelvan,QPS,SN0001,V1.02"};
    // The line of a read before a reconnect, come since, is taken as the new read's; the new
    // read's own line behind it still shows.
    QTest::newRow("reconnectVersionJoined")
        << 0 << QStringList{"version", "click:CmdSwitch", "click:CmdSwitch",
                            "mark",    "version",         "in:V1.01\r\nV1.02\r\n"}
        << QStringList{"SYST:VERS?CR"} << QStringList{"LabVersion=V1.02"};
    QTest::newRow("reconnectVersionCut")
        << 0 << QStringList{"version", "click:CmdSwitch",  "click:CmdSwitch", "mark",
                            "version", "in:V1.01\r\nV1.0", "in:2\r\n"}
        << QStringList{"SYST:VERS?CR"} << QStringList{"LabVersion=V1.02"};
    QTest::newRow("reconnectIdentityJoined")
        << 0 << QStringList{"identity",
                            "click:CmdSwitch",
                            "click:CmdSwitch",
                            "mark",
                            "identity",
                            "in:Qelvan,QPS,SN0001,V1.01\r\nQelvan,QPS,SN0001,V1.02\r\n"}
        << QStringList{"*IDN?CR"} << QStringList{"LabSeries=Qelvan,QPS,SN0001,V1.02"};
    // The output switch stores the version position and asks for nothing: the reading
    // behind the held line answers the tick's query sent before it.
    // Behind the answer to the output query, a second digit reply held across the tick may
    // answer an earlier query: it is shown nowhere.
    QTest::newRow("secondOutputReplyAcrossTickShownNowhere")
        << 6 << QStringList{"tick", "in:0\r\n", "in:1", "tick", "mark", "in:\r\n"} << QStringList{}
        << QStringList{QStringLiteral("OutPutButton=开"), "INDcmd"};
    // The output switch moves the position to the version line without asking for one: text
    // held there at a tick is no version.
    QTest::newRow("textAtUnaskedVersionLineIsNoVersion")
        << 0 << QStringList{"click:OutPutButton", "in:V9.99", "tick", "mark", "in:\r\n"}
        << QStringList{} << QStringList{"LabVersion="};
    QTest::newRow("readingBehindHeldIdentityAfterOutputSwitch")
        << 0
        << QStringList{"identity",
                       "in:Qelvan,QPS,SN00",
                       "tick",
                       "tick",
                       "click:OutPutButton",
                       "mark",
                       "in:01,V1.02\r\n+1.25000E+01\r\n"}
        << QStringList{} << QStringList{"LabSeries=Qelvan,QPS,SN0001,V1.02", "ReadVolLab=12.5"};
    QTest::newRow("readingBehindHeldVersionAfterOutputSwitch")
        << 0 << QStringList{"version",      "in:V1.",
                            "click:PARcmd", "tick",
                            "tick",         "click:OutPutButton",
                            "mark",         "in:02\r\n+1.23456E+01\r\n"}
        << QStringList{} << QStringList{"LabVersion=V1.02", "CCLab=12.3456"};
    // A whole line the identity rules refused is not a reply on its way.
    QTest::newRow("refusedIdentityNotHeld")
        << 0
        << QStringList{"identity", "in:VPS2X30\r\n", "tick", "tick", "mark", "in:+1.25000E+01\r\n"}
        << QStringList{} << QStringList{"ReadVolLab=12.5"};
    // Held by a command, an identity line the rules refuse ends its hold when it is
    // complete: the version read after it, with no tick between, still shows.
    QTest::newRow("refusedHeldIdentityHoldsNothingAfter")
        << 0 << QStringList{"identity", "in:VPS",  "click:PARcmd", "in:2X30\r\n",
                            "mark",     "version", "in:V1.02\r\n"}
        << QStringList{"SYST:VERS?CR"} << QStringList{"LabVersion=V1.02"};
    // A read's line that has not begun when a command moves the cycle is still the supply's
    // next line: the output switch stores the version position, yet the identity read
    // before it gets the identity.
    QTest::newRow("identityReadThenOutputSwitch")
        << 0
        << QStringList{"mark", "identity", "click:OutPutButton", "in:Qelvan,QPS,SN0001,V1.02\r\n"}
        << QStringList{"*IDN?CR", "OUTP 1CR"}
        << QStringList{"LabSeries=Qelvan,QPS,SN0001,V1.02", "LabVersion="};
    QTest::newRow("versionThenIdentityRead")
        << 0 << QStringList{"version", "identity", "in:V1.02\r\n", "in:Qelvan,QPS,SN0001,V1.02\r\n"}
        << QStringList{"SYST:VERS?CR", "*IDN?CR"}
        << QStringList{"LabVersion=V1.02", "LabSeries=Qelvan,QPS,SN0001,V1.02"};
    QTest::newRow("versionThenIdentityReadOneRead")
        << 0 << QStringList{"version", "identity", "in:V1.02\r\nQelvan,QPS,SN0001,V1.02\r\n"}
        << QStringList{"SYST:VERS?CR", "*IDN?CR"}
        << QStringList{"LabVersion=V1.02", "LabSeries=Qelvan,QPS,SN0001,V1.02"};
    QTest::newRow("identityThenVersionRead")
        << 0 << QStringList{"identity", "version", "in:Qelvan,QPS,SN0001,V1.02\r\n", "in:V1.02\r\n"}
        << QStringList{"*IDN?CR", "SYST:VERS?CR"}
        << QStringList{"LabVersion=V1.02", "LabSeries=Qelvan,QPS,SN0001,V1.02"};
    // Behind the reading the tick asked for, which comes first.
    QTest::newRow("identityReadBehindTicksReading")
        << 0
        << QStringList{"tick", "identity", "click:OutPutButton",
                       "in:+1.25000E+01\r\nQelvan,QPS,SN0001,V1.02\r\n"}
        << QStringList{"MEASure:SCALar:VOLTage:DC?CR", "*IDN?CR", "OUTP 1CR"}
        << QStringList{"ReadVolLab=12.5", "LabSeries=Qelvan,QPS,SN0001,V1.02", "LabVersion="};
    // The tick that moves the cycle on (the read's pause tick does not) ends the wait, and so
    // does a new connection: the line is then read under the position it comes in, as any
    // line is.
    QTest::newRow("lineToComeEndsAtTick")
        << 0 << QStringList{"identity", "click:OutPutButton",
                            "tick",     "tick",
                            "at:17",    "in:Qelvan,QPS,SN0001,V1.02\r\n"}
        << QStringList{"*IDN?CR", "OUTP 1CR"}
        << QStringList{"LabVersion=Qelvan,QPS,SN0001,V1.02", "LabSeries="};
    QTest::newRow("lineToComeEndsWithConnection")
        << 0
        << QStringList{"identity",        "click:OutPutButton", "click:CmdSwitch",
                       "click:CmdSwitch", "click:OutPutButton", "in:Qelvan,QPS,SN0001,V1.02\r\n"}
        << QStringList{"*IDN?CR", "OUTP 1CR", "OUTP 0CR"}
        << QStringList{"LabVersion=Qelvan,QPS,SN0001,V1.02", "LabSeries="};
    // The supply answers in order: a reading that begins after a command that moves the
    // cycle, when nothing came since the tick's query, answers that query.
    QTest::newRow("setpointClickBeforeReadingBegins")
        << 0 << QStringList{"tick", "mark", "click:VOLSetCmd", "in:+1.25000E+01\r\n"}
        << QStringList{"VOLTage:LEVel 0CR"} << QStringList{"ReadVolLab=12.5", "CVLab=0"};
    QTest::newRow("twoClicksBeforeReadingBegins")
        << 0
        << QStringList{"tick", "mark", "click:VOLSetCmd", "click:OVPSetCmd", "in:+1.25000E+01\r\n"}
        << QStringList{"VOLTage:LEVel 0CR", "VOLTage:PROTection:LEVel 33CR"}
        << QStringList{"ReadVolLab=12.5", "CVLab=0", "OVPLab=0"};
    QTest::newRow("versionReadBeforeReadingBegins")
        << 1 << QStringList{"tick", "mark", "version", "in:+1.25000E+00\r\nV1.02\r\n"}
        << QStringList{"SYST:VERS?CR"} << QStringList{"ReadCurrentLab=1.25", "LabVersion=V1.02"};
    // Held between two ticks, a reading is still read under its position when it is
    // complete after the next tick, as one begun before a tick is.
    QTest::newRow("readingToComeCompletedAfterTick")
        << 0 << QStringList{"tick", "click:VOLSetCmd", "in:+1.2", "tick", "mark", "in:5000E+01\r\n"}
        << QStringList{} << QStringList{"ReadVolLab=12.5", "CVLab=0", "CCLab=0.000"};
    // So is one begun before the command: the tick would have held it without the command.
    QTest::newRow("readingBegunBeforeCommandCompletedAfterTick")
        << 0 << QStringList{"tick", "in:+1.2", "click:VOLSetCmd", "tick", "mark", "in:5000E+01\r\n"}
        << QStringList{} << QStringList{"ReadVolLab=12.5", "CVLab=0", "CCLab=0.000"};
    QTest::newRow("readingBegunBeforeTwoCommandsCompletedAfterTick")
        << 1 << QStringList{"tick", "in:+5.0", "click:OVPSetCmd", "click:VOLSetCmd",
                            "tick", "mark",    "in:0000E-01\r\n"}
        << QStringList{} << QStringList{"ReadCurrentLab=0.5", "OVPLab=0", "CCLab=0.000"};
    QTest::newRow("readingToComeForCommandsOwnPositionAfterTick")
        << 2 << QStringList{"tick", "click:VOLSetCmd", "in:+1.2", "tick", "mark", "in:5000E+01\r\n"}
        << QStringList{} << QStringList{"CVLab=12.5", "CCLab=0.000"};
    // The end of a line begun before the tick's query is not that query's reply: the reading
    // after it is, and a command that overtakes it leaves it its label.
    QTest::newRow("lineEndAfterQueryLeavesReadingAwaited")
        << 7 << QStringList{"tick",  "click:PARcmd",    "in:1\r",          "tick",
                            "in:\n", "click:VOLSetCmd", "in:+4.00016E+00", "tick",
                            "mark",  "in:\r\n"}
        << QStringList{} << QStringList{"CCLab=4.00016", "CVLab=0"};
    // A command that moves the position asks for no reading: a reading begun after the
    // tick's query is the tick's, whatever position an earlier command stored.
    QTest::newRow("readingBegunAfterTwoCommandsIsTicks")
        << 8 << QStringList{"tick",  "in:1",     "click:SERcmd", "tick", "click:INDcmd",
                            "in:\r", "in:\n+5.", "version",      "mark", "in:99986E+00\r\n"}
        << QStringList{} << QStringList{"CCLab=5.99986", "CVLab=0"};
    // The tick's reading comes behind a line on its way when the query went.
    QTest::newRow("readingToComeBehindLineOnItsWay")
        << 8 << QStringList{"tick",         "click:PARcmd", "in:1\r", "tick",
                            "click:INDcmd", "in:\n",        "mark",   "in:+5.31659E+01\r\n"}
        << QStringList{} << QStringList{"CCLab=53.1659", "CVLab=0"};
    // Behind a query still unanswered, the first reading to come may answer that one.
    QTest::newRow("backlogNotTakenAsTicksReading")
        << 0
        << QStringList{"tick", "tick", "version", "mark", "in:+1.25000E+01\r\n+2.00000E+00\r\n"}
        << QStringList{} << QStringList{"ReadVolLab=0", "ReadCurrentLab=0.000", "LabVersion="};
    // Only a reading is taken so, and only until the next tick.
    QTest::newRow("unansweredQueryLeavesVersionAlone")
        << 0 << QStringList{"tick", "mark", "version", "in:V1.02\r\n"}
        << QStringList{"SYST:VERS?CR"} << QStringList{"LabVersion=V1.02", "ReadVolLab=0"};
    QTest::newRow("readingAfterNextTickIsThatTicks")
        << 0 << QStringList{"tick", "click:VOLSetCmd", "mark", "tick", "in:+1.25000E+01\r\n"}
        << QStringList{"CURRent:LEVel?CR"} << QStringList{"CCLab=12.5", "ReadVolLab=0"};
    // Nor is a stray byte that no reading begins with: the version after it still shows.
    QTest::newRow("strayByteNotHeldAsReading")
        << 0
        << QStringList{"tick", "in:+1.25000E+01\r\n*", "version", "tick", "mark", "in:V1.02\r\n"}
        << QStringList{} << QStringList{"ReadVolLab=12.5", "LabVersion=*V1.02"};
}

void TestPanelCommands::commandsAndRepliesOnTheirWay() {
    QFETCH(int, start);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, writes);
    QFETCH(QStringList, shown);

    PanelFixture panel;
    PanelFixture::pick(panel.w().PowerTypeCombVol, QStringLiteral("30  V"));
    panel.open();
    panel.state().myTimer = static_cast<qint16>(start);
    qsizetype mark = 0;
    for (const QString &step : steps) {
        if (step == QLatin1String("tick"))
            panel.window->conversation().PollTick();
        else if (step.startsWith(QLatin1String("in:")))
            panel.port.inject(step.mid(3).toLatin1());
        else if (step == QLatin1String("mark"))
            mark = panel.port.writes.size();
        else if (step.startsWith(QLatin1String("click:")))
            panel.window->findChild<QAbstractButton *>(step.mid(6))->click();
        else if (step == QLatin1String("version"))
            PanelFixture::doubleClick(panel.w().LabVersion);
        else if (step == QLatin1String("identity"))
            QTest::mouseClick(panel.w().LabSeries, Qt::LeftButton);
        else if (step.startsWith(QLatin1String("at:")))
            panel.state().myTimer = static_cast<qint16>(step.mid(3).toShort());
        else if (step.startsWith(QLatin1String("pick:")))
            PanelFixture::pick(panel.window->findChild<QComboBox *>(step.mid(5).section('=', 0, 0)),
                               step.section('=', 1));
        else
            QFAIL(qPrintable(step));
    }
    QStringList written;
    for (qsizetype i = mark; i < panel.port.writes.size(); ++i)
        written << QString::fromLatin1(panel.port.writes[i]);
    QCOMPARE(written, writes);
    for (const QString &item : shown) {
        const QString name = item.section(QLatin1Char('='), 0, 0);
        QWidget *widget = panel.window->findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        if (!item.contains(QLatin1Char('='))) {
            QVERIFY2(qobject_cast<QAbstractButton *>(widget)->isChecked(), qPrintable(name));
            continue;
        }
        const QString text = item.section(QLatin1Char('='), 1);
        if (auto *label = qobject_cast<QLabel *>(widget))
            QTRY_COMPARE(label->text(), text);
        else
            QCOMPARE(qobject_cast<QAbstractButton *>(widget)->text(), text);
    }
}

void TestPanelCommands::modeWithPortClosed() {
    PanelFixture panel;
    panel.state().myTimer = 5;
    panel.w().PARcmd->click();
    QCOMPARE(panel.w().msgLab->text(), PortClosedMessage);
    QVERIFY(panel.w().PARcmd->isChecked());
    QCOMPARE(panel.state().PowerMode, qint16(1));
    QVERIFY(!panel.w().OP1->isEnabled() && !panel.w().Op2->isEnabled());
    QVERIFY(panel.port.writes.isEmpty());
    QCOMPARE(panel.window->log().text(), QString());
    QCOMPARE(panel.state().myTimer, qint16(5));
}

void TestPanelCommands::modeWithPortOpen() {
    PanelFixture panel;
    panel.w().PARcmd->click();
    panel.open();
    panel.w().INDcmd->click();
    QCOMPARE(panel.port.writes, QList<QByteArray>{"SOUR:MODE 0CR"});
    QCOMPARE(panel.window->log().text(), QStringLiteral("TX>>:SOUR:MODE 0CR\r\n"));
    QCOMPARE(panel.state().myTimer, qint16(3));
    QCOMPARE(panel.state().PowerMode, qint16(0));
    QVERIFY(panel.w().OP1->isEnabled() && panel.w().Op2->isEnabled());
    panel.window->conversation().PollTick();
    QCOMPARE(panel.port.writes.last(), QByteArray("CURRent:LEVel?CR"));
}

void TestPanelCommands::parserSelectsMode() {
    PanelFixture panel;
    panel.open();
    panel.state().myTimer = TrackingMode;
    panel.port.inject("2\r\n");
    QCOMPARE(panel.port.writes, QList<QByteArray>{"SOUR:MODE 2CR"});
    // The reply's entry first, then the command its selection sent.
    QCOMPARE(panel.window->log().text(),
             QStringLiteral("\r\nRX<<:2\r\n\r\nTX>>:SOUR:MODE 2CR\r\n"));
    QCOMPARE(panel.state().myTimer, qint16(3));
    QVERIFY(!panel.w().OP1->isEnabled());
    QCOMPARE(panel.state().RxMsgStr, QString());

    // Reporting the selected mode again runs nothing.
    panel.state().myTimer = TrackingMode;
    panel.port.inject("2\r\n");
    QCOMPARE(panel.port.writes.size(), 1);
}

void TestPanelCommands::parserSelectsChannel() {
    PanelFixture panel;
    panel.open();
    panel.state().myTimer = ActiveChannel;
    panel.port.inject("2\r\n");
    QVERIFY(panel.w().Op2->isChecked());
    QVERIFY(!panel.w().OP1->isChecked());
    QCOMPARE(panel.port.writes, QList<QByteArray>{"APPL 2CR"});
    QCOMPARE(panel.state().myTimer, qint16(ActiveChannel));
    panel.port.inject("3\r\n");
    QCOMPARE(panel.port.writes.size(), 1);
    QVERIFY(panel.w().Op2->isChecked());
}

void TestPanelCommands::outputSwitch() {
    PanelFixture panel;
    panel.open();
    panel.w().OutPutButton->click();
    QCOMPARE(panel.port.writes, QList<QByteArray>{"OUTP 1CR"});
    QCOMPARE(panel.w().OutPutButton->text(), QStringLiteral("关"));
    QCOMPARE(panel.state().myTimer, qint16(17));
    QCOMPARE(panel.window->log().text(), QStringLiteral("TX>>:OUTP 1CR\r\n"));
    QCOMPARE(panel.w().TxtTXCount->text(), QStringLiteral("TX:8"));
    panel.w().OutPutButton->click();
    QCOMPARE(panel.port.writes.last(), QByteArray("OUTP 0CR"));
    QCOMPARE(panel.w().OutPutButton->text(), QStringLiteral("开"));
    // The supply's report at the next poll wins.
    pollInto(panel, OutputState);
    panel.port.inject("1\r\n");
    QCOMPARE(panel.w().OutPutButton->text(), QStringLiteral("关"));
}

void TestPanelCommands::outputSwitchPortClosed() {
    PanelFixture panel;
    panel.state().myTimer = 4;
    panel.w().OutPutButton->click();
    QCOMPARE(panel.w().msgLab->text(), PortClosedMessage);
    QCOMPARE(panel.w().OutPutButton->text(), QStringLiteral("开"));
    QCOMPARE(panel.state().myTimer, qint16(4));
}

void TestPanelCommands::alarmClearIsLogged() {
    PanelFixture panel;
    panel.open();
    panel.state().myTimer = 6;
    panel.w().ClrAlarmAmd->click();
    QCOMPARE(panel.port.writes, QList<QByteArray>{"OUTPut:PROTection:CLEarCR"});
    QCOMPARE(panel.window->log().text(), QStringLiteral("TX>>:OUTPut:PROTection:CLEarCR\r\n"));
    QCOMPARE(panel.state().myTimer, qint16(6));
}

void TestPanelCommands::reads() {
    PanelFixture panel;
    // With the port closed a read empties its label and moves nothing.
    panel.state().myTimer = 5;
    panel.w().LabVersion->setText(QStringLiteral("V1"));
    PanelFixture::doubleClick(panel.w().FrameVersion);
    QCOMPARE(panel.w().LabVersion->text(), QString());
    QCOMPARE(panel.w().msgLab->text(), PortClosedMessage);
    QVERIFY(!panel.state().bReadVersion);
    QCOMPARE(panel.state().myTimer, qint16(5));
    panel.w().LabSeries->setText(QStringLiteral("old"));
    PanelFixture::doubleClick(panel.w().Veries);
    QCOMPARE(panel.w().LabSeries->text(), QString());
    QVERIFY(!panel.state().bReadVersion);
    QCOMPARE(panel.state().myTimer, qint16(5));
    QVERIFY(panel.port.writes.isEmpty());

    panel.open();
    panel.w().LabSeries->setText(QStringLiteral("old"));
    QTest::mouseClick(panel.w().LabSeries, Qt::LeftButton);
    QCOMPARE(panel.w().LabSeries->text(), QString());
    QCOMPARE(panel.port.writes, QList<QByteArray>{"*IDN?CR"});
    QCOMPARE(panel.state().myTimer, qint16(18));
    QVERIFY(panel.state().bReadVersion);
    QCOMPARE(panel.window->log().text(), QStringLiteral("TX>>:*IDN?CR\r\n"));

    // The read holds its position one tick, then the reply fills the label.
    panel.window->conversation().PollTick();
    QCOMPARE(panel.state().myTimer, qint16(18));
    panel.port.inject("Qelvan,VPS-2X30,SN0000001,V1.02\r\n");
    QCOMPARE(panel.w().LabSeries->text(), QStringLiteral("Qelvan,VPS-2X30,SN0000001,V1.02"));

    PanelFixture::doubleClick(panel.w().LabVersion);
    QCOMPARE(panel.port.writes.last(), QByteArray("SYST:VERS?CR"));
    QCOMPARE(panel.state().myTimer, qint16(17));
    panel.port.inject("V1.02\r\n");
    QCOMPARE(panel.w().LabVersion->text(), QStringLiteral("V1.02"));

    // A double click reads once, on a frame or on the label inside it.
    const QList<QPair<QWidget *, QByteArray>> doubleClicks = {
        {panel.w().Veries, "*IDN?CR"},
        {panel.w().LabSeries, "*IDN?CR"},
        {panel.w().FrameVersion, "SYST:VERS?CR"},
        {panel.w().LabVersion, "SYST:VERS?CR"}};
    for (const auto &[widget, command] : doubleClicks) {
        panel.port.writes.clear();
        PanelFixture::doubleClick(widget);
        QCOMPARE(panel.port.writes, QList<QByteArray>{command});
    }
}

void TestPanelCommands::pollTickLogsAndShows() {
    PanelFixture panel;
    panel.open();
    panel.w().SeekCmd->click();
    QCOMPARE(panel.w().SeekCmd->text(), QStringLiteral("停止巡检"));
    panel.window->conversation().PollTick();
    QCOMPARE(panel.port.writes, QList<QByteArray>{"MEASure:SCALar:VOLTage:DC?CR"});
    QCOMPARE(panel.window->log().text(), QStringLiteral("TX>>:MEASure:SCALar:VOLTage:DC?CR\n"));
    QVERIFY(panel.w().LblNowTime->text() != QStringLiteral("当前时间"));
    QVERIFY(panel.w().LblNewDate->text() != QStringLiteral("显示日前"));
    panel.port.inject("+1.25000E+01\r\n");
    QCOMPARE(panel.w().ReadVolLab->text(), QStringLiteral("12.5"));
    QCOMPARE(panel.window->log().text(), QStringLiteral("TX>>:MEASure:SCALar:VOLTage:DC?CR\n"
                                                        "\r\nRX<<:+1.25000E+01\r\n"));
    QCOMPARE(panel.w().TxtRXCount->text(), QStringLiteral("RX:14"));
    panel.w().SeekCmd->click();
    QCOMPARE(panel.w().SeekCmd->text(), QStringLiteral("开始巡检"));
}

void TestPanelCommands::countersCountAndReset() {
    PanelFixture panel;
    panel.open();
    panel.window->conversation().PollTick();
    panel.port.inject("+1.25000E+01\r\n");
    QCOMPARE(panel.w().TxtTXCount->text(), QStringLiteral("TX:28"));
    QCOMPARE(panel.w().TxtRXCount->text(), QStringLiteral("RX:14"));
    const QString logBefore = panel.window->log().text();
    panel.w().CmdClearCounter->click();
    QCOMPARE(panel.w().TxtRXCount->text(), QStringLiteral("RX:0"));
    QCOMPARE(panel.w().TxtTXCount->text(), QStringLiteral("TX:0"));
    QCOMPARE(panel.window->log().text(), logBefore);
    // Clearing the log leaves the counters.
    panel.state().myTimer = 0;
    panel.port.inject("+1.00000E+00\r\n");
    panel.w().Command1->click();
    QCOMPARE(panel.window->log().text(), QString());
    QCOMPARE(panel.w().TxtReceive->toPlainText(), QString());
    QCOMPARE(panel.w().TxtRXCount->text(), QStringLiteral("RX:14"));
}

void TestPanelCommands::logLengthRule() {
    PanelFixture panel;
    panel.open();
    panel.w().TxtReceive->setPlainText(QString(4001, QLatin1Char('x')));
    QCOMPARE(panel.window->log().text().size(), 4001);
    panel.state().myTimer = MeasuredVoltage;
    panel.port.inject("+1.25000E+01\r\n");
    QCOMPARE(panel.window->log().text(), QString());
    QCOMPARE(panel.w().ReadVolLab->text(), QStringLiteral("12.5"));

    // Under the limit the operator's text stays, and entries follow it directly.
    panel.w().TxtReceive->setPlainText(QStringLiteral("note"));
    panel.w().ClrAlarmAmd->click();
    QCOMPARE(panel.window->log().text(), QStringLiteral("noteTX>>:OUTPut:PROTection:CLEarCR\r\n"));
}

// The log is bounded by its own length only: a large received-byte count never empties it,
// which would wipe it at every reading for the rest of a long run.
void TestPanelCommands::logKeptPastAnyByteCount_data() {
    QTest::addColumn<qint64>("countAfter");
    QTest::newRow("countReachesLimitOfOldRule") << qint64(65534);
    QTest::newRow("countPastLimitOfOldRule") << qint64(65535);
    QTest::newRow("countFarPast32Bits") << (qint64(1) << 40);
}

void TestPanelCommands::logKeptPastAnyByteCount() {
    QFETCH(qint64, countAfter);
    PanelFixture panel;
    panel.open();
    panel.state().myTimer = MeasuredVoltage;
    const QByteArray reading("+1.25000E+01\r\n");
    panel.state().RxCount = countAfter - reading.size();
    panel.port.inject(reading);
    QCOMPARE(panel.window->log().text(), QStringLiteral("\r\nRX<<:+1.25000E+01\r\n"));
    QCOMPARE(panel.w().TxtRXCount->text(), QStringLiteral("RX:%1").arg(countAfter));
    QCOMPARE(panel.w().ReadVolLab->text(), QStringLiteral("12.5"));
}

// Only a decoded reading empties the log at its limit. A supply that never answers, or
// answers nothing that decodes, must not grow it without end while polling runs.
void TestPanelCommands::logBoundedWithoutDecodedReadings_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("silentSupply") << int(MeasuredVoltage) << QByteArray();
    QTest::newRow("errorLineForReading")
        << int(MeasuredVoltage) << QByteArrayLiteral("-113,\"Undefined header\"\r\n");
    QTest::newRow("wrongSpeedGarbage")
        << int(MeasuredCurrent)
        << QByteArrayLiteral("\xf8\x80\x7f\xfe\x80\xf8\x00\x80\xfe\x7f\xf8\x80\r\n");
    QTest::newRow("digitReplies") << int(TrackingMode) << QByteArrayLiteral("0\r\n");
}

void TestPanelCommands::logBoundedWithoutDecodedReadings() {
    QFETCH(int, position);
    QFETCH(QByteArray, reply);
    PanelFixture panel;
    panel.open();
    qsizetype longest = 0;
    qsizetype appended = 0;
    for (int i = 0; i < 2000; ++i) {
        const qsizetype before = panel.window->log().text().size();
        pollInto(panel, qint16(position));
        if (!reply.isEmpty())
            panel.port.inject(reply);
        const qsizetype after = panel.window->log().text().size();
        appended += std::max<qsizetype>(after - before, 0);
        longest = std::max(longest, after);
    }
    QVERIFY2(appended > 3 * LogUndecodedLengthLimit, "the entries are logged");
    QVERIFY2(longest <= LogUndecodedLengthLimit, qPrintable(QString::number(longest)));
}

// A supply that sends faster than it is asked: every reply is parsed and logged, and the
// label and count catch up with the newest once a frame rather than once a read.
void TestPanelCommands::floodShowsNewestOncePerFrame() {
    PanelFixture panel;
    panel.open();
    panel.state().myTimer = MeasuredVoltage;
    QSignalSpy shown(panel.window.get(), &QelvanMain::readingsShown);
    QStringList parsed;
    onEachReading(panel.window->conversation().parser(), this,
                  [&parsed](qint16, const QString &text) { parsed << text; });

    // One reply in a read, as polling brings it: shown at once.
    panel.port.inject("+1.00000E+00\r\n");
    QCOMPARE(panel.w().ReadVolLab->text(), QStringLiteral("1"));
    QCOMPARE(shown.size(), 1);

    // Reads of several replies each, straight after: they may wait for the frame's end,
    // and the newest is what shows.
    panel.port.inject("+2.00000E+00\r\n+3.00000E+00\r\n");
    panel.port.inject("+4.00000E+00\r\n+5.00000E+00\r\n+6.00000E+00\r\n");
    QCOMPARE(parsed, QStringList({"1", "2", "3", "4", "5", "6"}));
    QTRY_COMPARE(panel.w().ReadVolLab->text(), QStringLiteral("6"));
    QTRY_COMPARE(panel.w().TxtRXCount->text(), QStringLiteral("RX:84"));
    QCOMPARE(panel.window->log().text().count(QStringLiteral("RX<<:")), 6);
    QTRY_COMPARE(panel.w().TxtReceive->toPlainText().count(QStringLiteral("RX<<:")), 6);
}

void TestPanelCommands::supplyTextIsPlain() {
    PanelFixture panel;
    panel.open();
    panel.state().myTimer = IdentityLine;
    const QString hostile = QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">,a,b,c,d");
    panel.port.inject(hostile.toLatin1() + "\r\n");
    QCOMPARE(panel.w().LabSeries->text(), hostile);
    QCOMPARE(panel.w().LabSeries->textFormat(), Qt::PlainText);
    QTRY_VERIFY(panel.w().TxtReceive->toPlainText().contains(hostile));
}

QTEST_MAIN(TestPanelCommands)
#include "tst_panelcommands.moc"
