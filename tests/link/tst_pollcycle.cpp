/*
 * Runs the polling side of Conversation over a fake serial port and checks what a tick does to the
 * PanelState, to the bytes written and to the signals. Most tests call PollTick directly, so a
 * tick falls at a known place and needs no event loop; one test lets the timer run. Received bytes
 * go in through inject, and the reading, output, mode or channel they lead to is compared with the
 * position the reply belongs to. The position in myTimer ties both directions together: a tick
 * moves it and sends its query, and a reply is read by its rules.
 */
#include "conversation.h"
#include "fakeserialport.h"
#include "panelstate.h"
#include "pollcycle.h"
#include "pollstate.h"
#include "readings.h"

#include <QtTest>

using namespace Qelvan;

namespace {

// The trailing CR is two letters of the text, not a control character, and both count as written
// bytes: this query is 28 long.
const QString VoltQuery = QStringLiteral("MEASure:SCALar:VOLTage:DC?CR");

// The queries of one uninterrupted cycle, positions 1 to 9; 10 to 18 send nothing.
const QStringList CycleQueries = {
    QStringLiteral("MEASure:SCALar:VOLTage:DC?CR"),
    QStringLiteral("MEASure:SCALar:CURRent:DC?CR"),
    QStringLiteral("VOLTage:LEVel?CR"),
    QStringLiteral("CURRent:LEVel?CR"),
    QStringLiteral("VOLTage:PROTection:LEVel?CR"),
    QStringLiteral("CURRent:PROTection:LEVel?CR"),
    QStringLiteral("OUTPut:STATe?CR"),
    QStringLiteral("SOUR:MODE?CR"),
    QStringLiteral("APPL?CR"),
};

// Latin-1 turns one byte into one character, so the sizes of these strings can stand in for byte
// counts when TxCount is checked.
QStringList writesOf(const FakeSerialPort &port) {
    QStringList out;
    for (const QByteArray &w : port.writes)
        out << QString::fromLatin1(w);
    return out;
}

// A port whose device refuses every write while it stays open.
class RefusingPort : public FakeSerialPort {
public:
    using FakeSerialPort::FakeSerialPort;
    // Nothing is added to writes and the port stays open, which sets this failure apart from the
    // NotOpen of a closed port.
    PortError write(const QByteArray &) override { return PortError::DeviceFailed; }
};

// An open fake port, the conversation over it from `position`, and the readings it shows.
struct ReadingsShown {
    // The position is the one already asked for, so the first tick sends the query of the next:
    // from MeasuredCurrent, which is 2, it goes to 3. A failed check in here would only leave the
    // constructor, so the result of open is kept in opened for the test to verify. The handler
    // captures this, so the struct must stay where it was built.
    explicit ReadingsShown(qint16 position) {
        port.setPortName(QStringLiteral("COM3"));
        opened = port.open() == PortError::None;
        state.myTimer = position;
        onEachReading(conv.parser(), &conv, [this](qint16 s, const QString &text) {
            shown << QStringLiteral("reading %1 %2").arg(s).arg(text);
        });
    }
    FakeSerialPort port;
    PanelState state;
    // Built from port and state, so it has to be declared after them: members are initialized in
    // order of declaration.
    Conversation conv{port, state};
    QStringList shown;
    bool opened = false;
};

} // namespace

// A slot ending in _data fills the rows for the slot of the same name, which then runs once a row.
// Port, state and conversation are local to the test, so no position or counter carries over from
// one row to the next.
class TestPollCycle : public QObject {
    Q_OBJECT

private slots:
    void queryTable_data();
    void queryTable();
    void tick_data();
    void tick();
    void fullCycleWritesEachQueryOnce();
    void commandStoredDuringIdleMovesCycle();
    void writeFailureEndsTickQuietly();
    void toggleLeavesPositionAlone();
    void timerRunsTicks();
    void countersCountEveryWrittenByte();
    void receivedBytesReachParser();
    void replyBegunBeforeTickKeepsItsPosition_data();
    void replyBegunBeforeTickKeepsItsPosition();
    void lateReplyThenBegunOne();
    void strayByteThenCommandKeepsReadingInPlace_data();
    void strayByteThenCommandKeepsReadingInPlace();
};

// An empty query text stands for a position that sends nothing. Position 0 occurs only ahead of
// the first tick: the wrap at 18 leads back to 1, not to 0.
void TestPollCycle::queryTable_data() {
    QTest::addColumn<qint16>("state");
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint16>("next");

    QTest::newRow("beforeFirstTick") << qint16(0) << QString() << qint16(1);
    for (int i = 0; i < CycleQueries.size(); ++i) {
        // Positions count from 1 and the list from 0: index 0 is position 1 with 2 next, index 8
        // is position 9, "APPL?CR", with 10 next.
        const auto s = static_cast<qint16>(i + 1);
        QTest::addRow("position%d", s) << s << CycleQueries[i] << qint16(s + 1);
    }
    QTest::newRow("idle10") << qint16(10) << QString() << qint16(11);
    QTest::newRow("idle16") << qint16(16) << QString() << qint16(17);
    QTest::newRow("version17") << qint16(17) << QString() << qint16(18);
    QTest::newRow("identityWraps") << qint16(18) << QString() << qint16(1);
}

void TestPollCycle::queryTable() {
    QFETCH(qint16, state);
    QFETCH(QString, query);
    QFETCH(qint16, next);

    // Whether there is a query is checked before its text, because dereferencing an empty optional
    // is undefined.
    const std::optional<QString> q = pollQuery(state);
    QCOMPARE(q.has_value(), !query.isEmpty());
    if (q)
        QCOMPARE(*q, query);
    QCOMPARE(nextPollState(state), next);
}

// The columns pair the state before one tick with what it leaves behind. The position moves first
// and the query sent is that of the new position, so "before 8" expects the write of position 9.
void TestPollCycle::tick_data() {
    QTest::addColumn<qint16>("before");
    QTest::addColumn<bool>("readVersion");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<qint16>("after");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<int>("clockUpdates");
    QTest::addColumn<bool>("pollingAfter");
    QTest::addColumn<QString>("myCmdAfter");

    const QString appl = QStringLiteral("APPL?CR");
    // Every row starts with polling on and myCmd "APPL?CR", as after a normal position 9.
    QTest::newRow("firstTick") << qint16(0) << false << true << qint16(1) << QStringList{VoltQuery}
                               << 1 << true << VoltQuery;
    QTest::newRow("wrapsAfterIdentity") << qint16(18) << false << true << qint16(1)
                                        << QStringList{VoltQuery} << 1 << true << VoltQuery;
    QTest::newRow("channelQuery") << qint16(8) << false << true << qint16(9) << QStringList{appl}
                                  << 1 << true << appl;
    QTest::newRow("idleAfterChannel")
        << qint16(9) << false << true << qint16(10) << QStringList{} << 1 << true << appl;
    QTest::newRow("idleBeforeVersion")
        << qint16(16) << false << true << qint16(17) << QStringList{} << 1 << true << appl;
    QTest::newRow("idleIdentity") << qint16(17) << false << true << qint16(18) << QStringList{} << 1
                                  << true << appl;
    // A set bReadVersion makes the tick clear the flag and do nothing else: the position stays, no
    // clock update is due, and even a closed port leaves polling on, as the next row shows.
    QTest::newRow("readVersionPause")
        << qint16(17) << true << true << qint16(17) << QStringList{} << 0 << true << appl;
    QTest::newRow("readVersionPauseClosedPort")
        << qint16(18) << true << false << qint16(18) << QStringList{} << 0 << true << appl;
    // With the port closed the position still moves to 1 and myCmd takes the query, though nothing
    // is written. Polling goes off in the same tick.
    QTest::newRow("portClosedStopsPolling")
        << qint16(0) << false << false << qint16(1) << QStringList{} << 1 << false << VoltQuery;
    // The closed port is noticed in a position without a query too, so polling does not run on
    // until the next one that would write. myCmd keeps its old text there.
    QTest::newRow("portClosedInIdlePosition")
        << qint16(12) << false << false << qint16(13) << QStringList{} << 1 << false << appl;
}

void TestPollCycle::tick() {
    QFETCH(qint16, before);
    QFETCH(bool, readVersion);
    QFETCH(bool, portOpen);
    QFETCH(qint16, after);
    QFETCH(QStringList, writes);
    QFETCH(int, clockUpdates);
    QFETCH(bool, pollingAfter);
    QFETCH(QString, myCmdAfter);

    FakeSerialPort port;
    port.setPortName(QStringLiteral("COM3"));
    if (portOpen)
        QCOMPARE(port.open(), PortError::None);
    PanelState state;
    state.myTimer = before;
    state.bReadVersion = readVersion;
    state.myCmd = QStringLiteral("APPL?CR");
    Conversation conv(port, state);
    // TogglePolling starts the timer, but no event loop runs in this test, so the one tick is the
    // direct call below.
    conv.TogglePolling();
    QVERIFY(conv.isPolling());

    // The spies are made after polling was switched on; made earlier, the polling spy would also
    // count that change and the expected 0 or 1 would not hold.
    QSignalSpy clock(&conv, &Conversation::clockDue);
    QSignalSpy sent(&conv, &Conversation::querySent);
    QSignalSpy polling(&conv, &Conversation::pollingChanged);
    conv.PollTick();

    QCOMPARE(state.myTimer, after);
    // The flag is down after the tick in either case: it was never set, or the tick that paused
    // for it cleared it.
    QCOMPARE(state.bReadVersion, false);
    QCOMPARE(writesOf(port), writes);
    QCOMPARE(sent.size(), writes.size());
    if (!writes.isEmpty())
        QCOMPARE(sent.first().first().toString(), writes.first());
    QCOMPARE(clock.size(), clockUpdates);
    QCOMPARE(conv.isPolling(), pollingAfter);
    // Stopping is announced; staying on is not.
    QCOMPARE(polling.size(), pollingAfter ? 0 : 1);
    QCOMPARE(state.myCmd, myCmdAfter);
    // For the first tick this is 28, the length of the voltage query; for rows without a write the
    // joined text is empty and the count stays 0.
    QCOMPARE(state.TxCount, qint64(writes.join(QString()).size()));
}

// A fresh state stands ahead of position 1, so as many ticks as there are positions end on the
// last one. The clock is due in the silent positions as well, so its count is that of the ticks,
// while the writes are the nine queries.
void TestPollCycle::fullCycleWritesEachQueryOnce() {
    FakeSerialPort port;
    port.setPortName(QStringLiteral("COM3"));
    QCOMPARE(port.open(), PortError::None);
    PanelState state;
    Conversation conv(port, state);
    QSignalSpy sent(&conv, &Conversation::querySent);
    QSignalSpy clock(&conv, &Conversation::clockDue);

    for (int i = 0; i < LastPollState; ++i)
        conv.PollTick();
    QCOMPARE(writesOf(port), CycleQueries);
    QStringList logged;
    for (const QList<QVariant> &args : sent)
        logged << args.first().toString();
    QCOMPARE(logged, CycleQueries);
    QCOMPARE(clock.size(), int(LastPollState));
    QCOMPARE(state.myTimer, qint16(LastPollState));
    QCOMPARE(state.TxCount, qint64(CycleQueries.join(QString()).size()));

    // One tick more wraps to position 1 and asks for the voltage again, without a silent tick in
    // between.
    conv.PollTick();
    QCOMPARE(state.myTimer, qint16(1));
    QCOMPARE(writesOf(port).last(), VoltQuery);
}

void TestPollCycle::commandStoredDuringIdleMovesCycle() {
    FakeSerialPort port;
    port.setPortName(QStringLiteral("COM3"));
    QCOMPARE(port.open(), PortError::None);
    PanelState state;
    Conversation conv(port, state);
    for (int i = 0; i < 12; ++i)
        conv.PollTick();
    QCOMPARE(state.myTimer, qint16(12));

    // A voltage set stores 3 in position 12.
    state.myTimer = 3;
    // Drops the nine queries the first twelve ticks wrote, so the list below holds just the write
    // of the next tick. That tick moves on from the stored 3, which makes 4 and its query
    // CURRent:LEVel?, instead of going from 12 to 13.
    port.writes.clear();
    conv.PollTick();
    QCOMPARE(state.myTimer, qint16(4));
    QCOMPARE(writesOf(port), QStringList{"CURRent:LEVel?CR"});
}

// A refused write differs from a closed port: polling stays on. The position has moved by then, so
// the query is not repeated in the next tick, and neither querySent nor txCountChanged is emitted
// for bytes that did not go out.
void TestPollCycle::writeFailureEndsTickQuietly() {
    RefusingPort port;
    port.setPortName(QStringLiteral("COM3"));
    QCOMPARE(port.open(), PortError::None);
    PanelState state;
    Conversation conv(port, state);
    conv.TogglePolling();
    QSignalSpy sent(&conv, &Conversation::querySent);
    QSignalSpy tx(&conv, &Conversation::txCountChanged);

    conv.PollTick();
    QCOMPARE(state.myTimer, qint16(1));
    QVERIFY(conv.isPolling());
    QCOMPARE(sent.size(), 0);
    QCOMPARE(tx.size(), 0);
    QCOMPARE(state.TxCount, qint64(0));
    // A tick keeps the failure to itself, but send returns the port's error to its caller. The
    // count stays at 0 here too.
    QCOMPARE(conv.send(QStringLiteral("SOUR:MODE 1CR")), PortError::DeviceFailed);
    QCOMPARE(state.TxCount, qint64(0));
}

// Switching polling on and off runs no tick by itself, so position 5 is kept and a later start
// goes on from there. The port is not even opened, and no write is tried.
void TestPollCycle::toggleLeavesPositionAlone() {
    FakeSerialPort port;
    PanelState state;
    state.myTimer = 5;
    Conversation conv(port, state);
    QSignalSpy polling(&conv, &Conversation::pollingChanged);

    conv.TogglePolling();
    conv.TogglePolling();
    QCOMPARE(polling.size(), 2);
    QCOMPARE(polling.at(0).first().toBool(), true);
    QCOMPARE(polling.at(1).first().toBool(), false);
    QVERIFY(!conv.isPolling());
    QCOMPARE(state.myTimer, qint16(5));
    QVERIFY(port.writes.isEmpty());
}

// The one test in which the timer makes the ticks. It finds the timer by its object name, so
// renaming it fails here.
void TestPollCycle::timerRunsTicks() {
    FakeSerialPort port;
    port.setPortName(QStringLiteral("COM3"));
    QCOMPARE(port.open(), PortError::None);
    PanelState state;
    Conversation conv(port, state);
    const QTimer *timer = conv.findChild<QTimer *>(QStringLiteral("SysTickTimer"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 500);
    // A coarse timer, Qt's default, may be off by five percent, which is 25 ms at a period of 500
    // ms.
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QVERIFY(!timer->isActive());
    // Shortened after the 500 ms were checked and before polling starts, so the wait for two
    // queries stays brief.
    conv.setPollInterval(std::chrono::milliseconds(5));
    QSignalSpy sent(&conv, &Conversation::querySent);

    conv.TogglePolling();
    QTRY_VERIFY(sent.size() >= 2);
    conv.TogglePolling();
    // QTRY_VERIFY runs the event loop between its checks, and more than two ticks may pass before
    // it looks again, so only the first two writes are compared.
    QCOMPARE(writesOf(port).mid(0, 2), CycleQueries.mid(0, 2));
}

void TestPollCycle::countersCountEveryWrittenByte() {
    FakeSerialPort port;
    port.setPortName(QStringLiteral("COM3"));
    QCOMPARE(port.open(), PortError::None);
    PanelState state;
    Conversation conv(port, state);
    QSignalSpy tx(&conv, &Conversation::txCountChanged);
    QSignalSpy rx(&conv.parser(), &ReplyParser::rxCountChanged);

    QCOMPARE(conv.send(QStringLiteral("SOUR:MODE 1CR")), PortError::None);
    // "SOUR:MODE 1CR" has 13 characters. The tick then adds the 28 of the voltage query, which
    // makes 41 after two changes of the counter.
    QCOMPARE(state.TxCount, qint64(13));
    conv.PollTick();
    QCOMPARE(state.TxCount, qint64(13 + VoltQuery.size()));
    QCOMPARE(tx.size(), 2);
    QCOMPARE(tx.last().first().toLongLong(), state.TxCount);
    QCOMPARE(writesOf(port), (QStringList{"SOUR:MODE 1CR", VoltQuery}));

    port.inject("+1.25000E+01\r\n");
    // Twelve characters of the reading and its CR and LF: line ends count as received bytes.
    QCOMPARE(state.RxCount, qint64(14));

    // Emptied so that the sizes below count just what resetCounters emits, one signal for either
    // counter, both carrying 0.
    tx.clear();
    rx.clear();
    conv.resetCounters();
    QCOMPARE(state.TxCount, qint64(0));
    QCOMPARE(state.RxCount, qint64(0));
    QCOMPARE(tx.size(), 1);
    QCOMPARE(tx.first().first().toLongLong(), qint64(0));
    QCOMPARE(rx.size(), 1);
    QCOMPARE(rx.first().first().toLongLong(), qint64(0));

    // Closed port: nothing written, nothing counted.
    port.close();
    QCOMPARE(conv.send(QStringLiteral("APPL 1CR")), PortError::NotOpen);
    QCOMPARE(state.TxCount, qint64(0));
}

// The reply is cut in the middle of its mantissa. It has to come out as one reading at position 1,
// while LastRxChunk holds the last read alone and not the joined reply.
void TestPollCycle::receivedBytesReachParser() {
    FakeSerialPort port;
    port.setPortName(QStringLiteral("COM3"));
    QCOMPARE(port.open(), PortError::None);
    PanelState state;
    Conversation conv(port, state);
    QStringList shown;
    onEachReading(conv.parser(), this, [&](qint16 s, const QString &text) {
        shown << QStringLiteral("reading %1 %2").arg(s).arg(text);
    });

    conv.PollTick();
    port.inject("+1.250");
    port.inject("00E+01\r\n");
    QCOMPARE(shown, QStringList{QStringLiteral("reading 1 12.5")});
    QCOMPARE(state.LastRxChunk, QStringLiteral("00E+01\r\n"));
}

void TestPollCycle::replyBegunBeforeTickKeepsItsPosition_data() {
    // The position reached by the first tick, whose query the reply answers.
    QTest::addColumn<qint16>("position");
    QTest::addColumn<QByteArrayList>("head"); // the reads before the tick
    QTest::addColumn<int>("ticksBetween");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("events");

    // A slow line or a slow supply: the reply's first bytes come before the next tick, the
    // rest after it. It answers the query sent before the tick.
    QTest::newRow("reading") << qint16(1) << QByteArrayList{"+1.25000E+0"} << 1
                             << QByteArray("1\r\n")
                             << QStringList{QStringLiteral("reading 1 12.5")};
    // The parts join to +1.00000E-01, which is 0.1. The tail comes in position 7, where a reading
    // would not be shown at all.
    QTest::newRow("lastReadingAheadOfOutput")
        << qint16(6) << QByteArrayList{"+1.0"} << 1 << QByteArray("0000E-01\r\n")
        << QStringList{QStringLiteral("reading 6 0.1")};
    // Read under the mode position, the output reply "1" would switch the supply to
    // parallel.
    QTest::newRow("outputAheadOfMode")
        << qint16(7) << QByteArrayList{"1"} << 1 << QByteArray("\r\n")
        << QStringList{QStringLiteral("output on")};
    // A CR alone does not complete the reply: with its LF still to come it counts as begun, and
    // the tick leaves it with position 8.
    QTest::newRow("modeAheadOfChannel")
        << qint16(8) << QByteArrayList{"2\r"} << 1 << QByteArray("\n")
        << QStringList{QStringLiteral("mode 2")};
    // Position 10 only collects text, so without the hold the channel reply would be lost there.
    QTest::newRow("channelAheadOfIdle")
        << qint16(9) << QByteArrayList{"2"} << 1 << QByteArray("\r\n")
        << QStringList{QStringLiteral("channel 2")};
    // Only a reply begun before the tick is held, and for one tick: later text goes by the
    // rules of the position it is read in.
    QTest::newRow("wholeReplyAfterTick")
        << qint16(1) << QByteArrayList{} << 1 << QByteArray("+1.25000E+01\r\n")
        << QStringList{QStringLiteral("reading 2 12.5")};
    // Line ends with no text ahead of them begin no reply, so nothing is held and the reading goes
    // to position 2.
    QTest::newRow("lineEndsOnlyBeforeTick")
        << qint16(1) << QByteArrayList{"\r\n"} << 1 << QByteArray("+1.25000E+01\r\n")
        << QStringList{QStringLiteral("reading 2 12.5")};
    // A held line its position's rules refuse, once complete, holds up nothing behind it.
    QTest::newRow("refusedIdentityThenReading")
        << qint16(18) << QByteArrayList{"VPS2X30"} << 1 << QByteArray("\r\n+1.25000E+01\r\n")
        << QStringList{QStringLiteral("reading 1 12.5")};
    // A stray byte after the position's reply looks like a reply begun: glued to the next
    // position's reply, it must not carry that one into this one's label or switch. A
    // stray inside a held reply looks the same, so neither position gets the line.
    QTest::newRow("strayByteAfterReading")
        << qint16(5) << QByteArrayList{"+5.00000E+00\r\n", "+"} << 1
        << QByteArray("+6.00000E+00\r\n") << QStringList{QStringLiteral("reading 5 5")};
    // The joined line "02" is neither an output nor a mode reply. Read as a mode, its 2 would
    // switch the supply.
    QTest::newRow("strayDigitAfterOutput")
        << qint16(7) << QByteArrayList{"1\r\n", "0"} << 1 << QByteArray("2\r\n")
        << QStringList{QStringLiteral("output on")};
    // A refused line ahead of the begun one would be read in its place, and the output reply
    // behind it as the mode.
    QTest::newRow("refusedLineAheadOfOutput")
        << qint16(7) << QByteArrayList{"x\n1"} << 1 << QByteArray("\r\n") << QStringList{};
    // The reply begun in position 1 ends two ticks later and is read whole in position 3: the text
    // is kept when the hold ends, but its label is not.
    QTest::newRow("heldForOneTickOnly")
        << qint16(1) << QByteArrayList{"+1.25000E+0"} << 2 << QByteArray("1\r\n")
        << QStringList{QStringLiteral("reading 3 12.5")};
}

void TestPollCycle::replyBegunBeforeTickKeepsItsPosition() {
    QFETCH(qint16, position);
    QFETCH(QByteArrayList, head);
    QFETCH(int, ticksBetween);
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, events);

    FakeSerialPort port;
    port.setPortName(QStringLiteral("COM3"));
    QCOMPARE(port.open(), PortError::None);
    PanelState state;
    // One less than the position under test, so the first tick lands on it and sends its query;
    // for position 1 this is the 0 of a fresh state.
    state.myTimer = static_cast<qint16>(position - 1);
    Conversation conv(port, state);
    ReplyParser &parser = conv.parser();
    QStringList seen;
    onEachReading(parser, this, [&](qint16 s, const QString &text) {
        seen << QStringLiteral("reading %1 %2").arg(s).arg(text);
    });
    connect(&parser, &ReplyParser::outputStateShown, this, [&](bool on) {
        seen << (on ? QStringLiteral("output on") : QStringLiteral("output off"));
    });
    connect(&parser, &ReplyParser::trackingModeSelected, this,
            [&](qint16 mode) { seen << QStringLiteral("mode %1").arg(mode); });
    connect(&parser, &ReplyParser::channelSelected, this,
            [&](int channel) { seen << QStringLiteral("channel %1").arg(channel); });

    conv.PollTick();
    QCOMPARE(state.myTimer, position);
    // Each entry goes in as a read of its own, since where a read ends is part of the case.
    for (const QByteArray &read : head)
        port.inject(read);
    // The last of these ticks leaves from position + ticksBetween - 1, which the final check uses:
    // two ticks from 1 leave from 2 and end on 3, one tick from 18 wraps to 1.
    for (int i = 0; i < ticksBetween; ++i)
        conv.PollTick();
    port.inject(tail);
    QCOMPARE(seen, events);
    // The position moves on as it would have.
    QCOMPARE(state.myTimer, nextPollState(position + ticksBetween - 1));
}

void TestPollCycle::lateReplyThenBegunOne() {
    // A reply more than a period late is read under the position it comes in; the reply
    // behind it, begun before the next tick, keeps its own position.
    ReadingsShown f(MeasuredCurrent);
    QVERIFY(f.opened);

    f.conv.PollTick(); // asks for position 3
    f.conv.PollTick(); // asks for position 4, nothing heard yet
    // One read brings the whole late reply and the start of the one for position 4. Only the start
    // is still there when the tick moves on to 5, and it is shown as reading 4 once its rest
    // arrives.
    f.port.inject("+3.00000E+00\r\n+4.0");
    f.conv.PollTick();
    f.port.inject("0000E+00\r\n");
    QCOMPARE(f.shown, (QStringList{"reading 4 3", "reading 4 4"}));
}

void TestPollCycle::strayByteThenCommandKeepsReadingInPlace_data() {
    QTest::addColumn<QByteArray>("stray");
    QTest::addColumn<bool>("bytewise");
    QTest::newRow("clean") << QByteArray() << false;
    QTest::newRow("strayAfterLineEnd") << QByteArray("*") << false;
    QTest::newRow("strayAfterLineEndBytewise") << QByteArray("*") << true;
    QTest::newRow("strayDigitAfterLineEnd") << QByteArray("7") << false;
}

// A stray byte behind a reply is no line on its way: the whole reading after it answers the
// next query, and a command that moves the position leaves the reading of the query after
// that in its own place.
void TestPollCycle::strayByteThenCommandKeepsReadingInPlace() {
    QFETCH(QByteArray, stray);
    QFETCH(bool, bytewise);
    ReadingsShown f(MeasuredCurrent);
    QVERIFY(f.opened);

    f.conv.PollTick(); // asks for position 3
    f.port.inject("+1.00000E+00\r\n" + stray);
    f.conv.PollTick(); // asks for position 4
    const QByteArray reply = "+6.45879E-01\r\n";
    // Byte by byte, the parser sees the stray byte with a growing part of the reply behind it, and
    // must not settle on a position before the line is complete.
    if (bytewise) {
        for (const char c : reply)
            f.port.inject(QByteArray(1, c));
    } else {
        f.port.inject(reply);
    }
    // Moves to the over-voltage query, whose answer is the +3.10000E+01 below. The command then
    // puts the position on 6 before that answer comes, so reading by myTimer alone would label 31
    // as the over-current level.
    f.conv.PollTick(); // asks for position 5
    // An over-current set, as the window sends it.
    f.conv.parser().commandSent(true, true);
    f.state.myTimer = OverCurrentLevel;
    f.port.inject("+3.10000E+01\r\n");
    // Looks for the one reading instead of comparing the list, because whether the reading hit by
    // the stray byte is shown is left open here. The joined list goes into the message.
    QVERIFY2(f.shown.contains(QStringLiteral("reading 5 31")), qPrintable(f.shown.join(u',')));
    QVERIFY2(!f.shown.contains(QStringLiteral("reading 6 31")), qPrintable(f.shown.join(u',')));
}

// Makes a main with a QCoreApplication: timers and signals work without a display. The moc output
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPollCycle)
#include "tst_pollcycle.moc"
