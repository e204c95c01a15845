/*
 * Runs data-driven Qt tests over the command builders, the output toggle and the rule that enables
 * the channels. A row gives the input and the expected parts of a plan: its text, the poll
 * position that follows and whether a read pause is wanted. For the builders, planFor turns a
 * row's Command into the matching call, so a single test body covers them. The CR closing the
 * expected texts is compared as two plain letters, not as a carriage return.
 */
#include "commands.h"

#include <QTest>

using namespace Qelvan;

namespace {

enum class Command { Mode, Channel, ClearAlarm, Version, Identity };

// Lets a table row name a builder by enum value. The argument reaches only the mode and channel
// builders, so the other rows pass a 0 that is ignored. The empty plan after the switch covers a
// value outside the enumerators.
CommandPlan planFor(Command command, int argument) {
    switch (command) {
    case Command::Mode:
        return trackingModeCommand(qint16(argument));
    case Command::Channel:
        return channelCommand(argument);
    case Command::ClearAlarm:
        return clearAlarmCommand();
    case Command::Version:
        return versionCommand();
    case Command::Identity:
        return identityCommand();
    }
    return {};
}

// Stands for a plan without a next position, so that an int column can express an empty optional.
// It must stay different from the positions in use, here 3, 17 and 18.
constexpr int NoPosition = -1;

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void plans_data();
    void plans();

    void toggleOutput_data();
    void toggleOutput();

    void channelsEnabled_data();
    void channelsEnabled();
};

void TestCommands::plans_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("argument");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("readPause");

    QTest::newRow("modeIndependent")
        << Command::Mode << 0 << QStringLiteral("SOUR:MODE 0CR") << 3 << false;
    QTest::newRow("modeParallel") << Command::Mode << 1 << QStringLiteral("SOUR:MODE 1CR") << 3
                                  << false;
    QTest::newRow("modeSeries") << Command::Mode << 2 << QStringLiteral("SOUR:MODE 2CR") << 3
                                << false;
    QTest::newRow("channelOne") << Command::Channel << 1 << QStringLiteral("APPL 1CR") << NoPosition
                                << false;
    QTest::newRow("channelTwo") << Command::Channel << 2 << QStringLiteral("APPL 2CR") << NoPosition
                                << false;
    QTest::newRow("clearAlarm") << Command::ClearAlarm << 0
                                << QStringLiteral("OUTPut:PROTection:CLEarCR") << NoPosition
                                << false;
    // The two queries are the rows that expect a read pause, and each leads to a position of its
    // own.
    QTest::newRow("readVersion") << Command::Version << 0 << QStringLiteral("SYST:VERS?CR") << 17
                                 << true;
    QTest::newRow("readIdentity") << Command::Identity << 0 << QStringLiteral("*IDN?CR") << 18
                                  << true;
}

// Only the alarm clear leaves a digit reply on its way standing: it changes nothing such a
// reply reports.
void TestCommands::plans() {
    QFETCH(Command, command);
    QFETCH(int, argument);
    QFETCH(QString, text);
    QFETCH(int, next);
    QFETCH(bool, readPause);

    const CommandPlan plan = planFor(command, argument);
    QCOMPARE(plan.text, text);
    // Dereferencing comes after the has_value check because an empty optional has no value to
    // cast.
    QCOMPARE(plan.next.has_value() ? int(*plan.next) : NoPosition, next);
    QCOMPARE(plan.readPause, readPause);
    // Derived from the command instead of a column, so a new enumerator is expected to supersede
    // replies unless it is exempted here.
    QCOMPARE(plan.supersedesReplies, command != Command::ClearAlarm);
}

// The caption names what the next click does: 开 (on) sends OUTP 1 and turns into 关 (off), which
// sends OUTP 0 and turns back.
void TestCommands::toggleOutput_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("captionAfter");

    QTest::newRow("offersOn") << QStringLiteral("开") << QStringLiteral("OUTP 1CR")
                              << QStringLiteral("关");
    QTest::newRow("offersOff") << QStringLiteral("关") << QStringLiteral("OUTP 0CR")
                               << QStringLiteral("开");
    // Only the exact caption switches on.
    QTest::newRow("emptyCaption") << QString() << QStringLiteral("OUTP 0CR")
                                  << QStringLiteral("开");
    QTest::newRow("leadingBlank") << QStringLiteral(" 开") << QStringLiteral("OUTP 0CR")
                                  << QStringLiteral("开");
    QTest::newRow("trailingBlank")
        << QStringLiteral("开 ") << QStringLiteral("OUTP 0CR") << QStringLiteral("开");
    QTest::newRow("doubled") << QStringLiteral("开开") << QStringLiteral("OUTP 0CR")
                             << QStringLiteral("开");
}

void TestCommands::toggleOutput() {
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, captionAfter);

    const OutputToggle toggle = ToggleOutput(caption);
    QCOMPARE(toggle.plan.text, text);
    QCOMPARE(toggle.caption, captionAfter);
    // Both directions lead to position 17. Comparing whole optionals makes a missing position fail
    // instead of being dereferenced.
    QCOMPARE(toggle.plan.next, std::optional<PollState>(PollState(17)));
    QVERIFY(!toggle.plan.readPause);

    // Two clicks come back to the caption they started from.
    if (caption == QStringLiteral("开") || caption == QStringLiteral("关"))
        QCOMPARE(ToggleOutput(toggle.caption).caption, caption);
}

void TestCommands::channelsEnabled_data() {
    QTest::addColumn<qint16>("mode");
    QTest::addColumn<bool>("enabled");

    // The casts matter: Qt Test checks a value's type against its column, and a plain 0 would be
    // an int.
    QTest::newRow("independent") << qint16(0) << true;
    QTest::newRow("parallel") << qint16(1) << false;
    QTest::newRow("series") << qint16(2) << false;
}

void TestCommands::channelsEnabled() {
    QFETCH(qint16, mode);
    QFETCH(bool, enabled);

    // The qualification is needed because the slot of the same name hides the namespace function
    // inside this class.
    QCOMPARE(Qelvan::channelsEnabled(mode), enabled);
}

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
