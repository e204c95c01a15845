// A soak against a faulty line: the real serial layer, the poll cycle and the reply parser
// against several virtual supplies at once, each with its own chunking, delay (up to
// 300 ms) and stray bytes, and a shortened poll period.
//
// The supplies hold a known state, so every reply is known. A poll position's window runs
// from its tick to the next; a reply arrived intact when the bytes read in its window are
// exactly the supply's reply and no partial line was waiting when the window opened. For
// every intact reply the panel must show the supply's value for that position, once; any
// other outcome is a misreading. Late, garbled or split replies are counted, not judged:
// a reply that begins only after the next tick is read under that tick's position. Nor is
// a mode or channel reply whose output or mode reply before it did not arrive intact: the
// panel cannot tell it from that one coming late, and shows it nowhere.
//
// SOAK_REPLIES sets the number of replies (default 2000); SOAK_SEED varies the lanes.

#include "constants.h"
#include "conversation.h"
#include "deviceserialport.h"
#include "panelstate.h"
#include "pollstate.h"
#include "readings.h"
#include "virtualsupply.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>
#include <optional>

using namespace Qelvan;

namespace {

// The state every supply is put in: 12.5 V and 3 A set, 33 V and 5.5 A protection, the
// output on into the default 10 ohm load, so it regulates at constant voltage. Adjacent
// positions differ, so a reply shown one position late is seen.
const QByteArray SetupCommands = "VOLTage:LEVel 12.5CRCURRent:LEVel 3CR"
                                 "VOLTage:PROTection:LEVel 33CRCURRent:PROTection:LEVel 5.5CR"
                                 "OUTP 1CR";

struct Expected {
    QByteArray reply;
    QString shown; // the reading's display text; empty for the digit positions
};

// Indexed by position 1..9.
const std::array<Expected, 10> Replies = {{
    {},
    {"+1.25000E+01\r\n", "12.5"},
    {"+1.25000E+00\r\n", "1.25"},
    {"+1.25000E+01\r\n", "12.5"},
    {"+3.00000E+00\r\n", "3"},
    {"+3.30000E+01\r\n", "33"},
    {"+5.50000E+00\r\n", "5.5"},
    {"1\r\n", {}}, // output on
    {"0\r\n", {}}, // independent
    {"1\r\n", {}}, // channel I
}};

struct LaneOptions {
    int delayMs = 0;
    int chunk = 0; // 0: whole replies
    double noise = 0.0;
    quint32 seed = 1;

    QStringList arguments() const {
        QStringList args{QStringLiteral("--delay"), QString::number(delayMs)};
        if (chunk > 0)
            args << QStringLiteral("--chunk") << QString::number(chunk);
        if (noise > 0)
            args << QStringLiteral("--noise") << QString::number(noise) << QStringLiteral("--seed")
                 << QString::number(seed);
        return args;
    }
    // Long enough for the slowest reply (stray bytes can double it) to arrive in its window.
    int pollMs() const {
        const int pieces = chunk > 0 ? (2 * 14 + chunk - 1) / chunk : 1;
        return delayMs + pieces * 4 + 50;
    }
    QString describe() const {
        return QStringLiteral("delay %1 ms, chunk %2, noise %3, poll %4 ms")
            .arg(delayMs)
            .arg(chunk)
            .arg(noise)
            .arg(pollMs());
    }
};

struct Tally {
    int replies = 0;     // windows in which bytes arrived
    int intact = 0;      // of those, the exact reply in its own window
    int misreadings = 0; // intact replies the panel did not show as the supply's value
    int queries = 0;
};

// One supply and one panel conversation over the real serial layer.
class Lane : public QObject {
public:
    Lane(const LaneOptions &options, Tally &tally)
        : m_options(options)
        , m_tally(tally)
        , m_supply(options.arguments())
        , m_conversation(m_port, m_state) {
        ReplyParser &parser = m_conversation.parser();
        // Emitted with each read, before it is parsed: the read belongs to this window.
        connect(&parser, &ReplyParser::rxCountChanged, this,
                [this] { m_window += m_state.LastRxChunk.toLatin1(); });
        onEachReading(parser, this, [this](qint16 position, const QString &text) {
            record(position, QStringLiteral("reading ") + text);
        });
        connect(&parser, &ReplyParser::outputStateShown, this, [this](bool on) {
            record(OutputState, on ? QStringLiteral("on") : QStringLiteral("off"));
        });
        connect(&parser, &ReplyParser::trackingModeSelected, this,
                [this](qint16 mode) { record(TrackingMode, QStringLiteral("mode %1").arg(mode)); });
        connect(&parser, &ReplyParser::channelSelected, this, [this](int channel) {
            record(ActiveChannel, QStringLiteral("channel %1").arg(channel));
        });
        connect(&m_conversation, &Conversation::clockDue, this, &Lane::onTick);
        connect(&m_conversation, &Conversation::querySent, this, [this] { ++m_tally.queries; });
        connect(&m_port, &SerialPort::connectionLost, this, [this] { ++m_lost; });
    }

    bool start() {
        const QString path = m_supply.path();
        if (path.isEmpty())
            return false;
        m_port.setPortName(path);
        if (m_port.setSettings(QStringLiteral("9600,N,8,1")) != PortError::None ||
            m_port.open() != PortError::None)
            return false;
        m_state.RxMsgStr.clear();
        if (m_conversation.send(QString::fromLatin1(SetupCommands)) != PortError::None)
            return false;
        m_conversation.setPollInterval(std::chrono::milliseconds(m_options.pollMs()));
        m_conversation.TogglePolling();
        return m_conversation.isPolling();
    }
    void stop() {
        if (m_conversation.isPolling())
            m_conversation.TogglePolling();
        m_port.close();
    }
    int lost() const { return m_lost; }
    const QStringList &faults() const { return m_faults; }

private:
    static QString expectedEvent(qint16 position) {
        switch (position) {
        case OutputState:
            return QStringLiteral("on");
        case TrackingMode:
            return QStringLiteral("mode 0");
        case ActiveChannel:
            return QStringLiteral("channel 1");
        default:
            return QStringLiteral("reading ") + Replies[position].shown;
        }
    }

    static bool holdsPartialLine(const QString &buffer) {
        return buffer.size() > buffer.lastIndexOf(QLatin1Char('\n')) + 1;
    }

    void record(qint16 position, const QString &event) {
        m_events << QStringLiteral("%1:%2").arg(position).arg(event);
    }

    // Judges the window that ends, and opens the next.
    void onTick() {
        if (m_position && !m_window.isEmpty()) {
            ++m_tally.replies;
            const qint16 p = *m_position;
            const bool intact = m_window == Replies[p].reply && !m_partialAtOpen;
            const bool judged = intact && (p <= OutputState || m_digitsBeforeIntact);
            m_digitsBeforeIntact = intact && (p == OutputState || m_digitsBeforeIntact);
            if (judged) {
                ++m_tally.intact;
                const QStringList wanted{QStringLiteral("%1:%2").arg(p).arg(expectedEvent(p))};
                if (m_events != wanted) {
                    ++m_tally.misreadings;
                    if (m_faults.size() < 10)
                        m_faults << QStringLiteral("position %1 got %2, shown [%3]")
                                        .arg(p)
                                        .arg(QString::fromLatin1(m_window.toPercentEncoding()),
                                             m_events.join(QStringLiteral(", ")));
                }
            }
        }
        const qint16 now = m_state.myTimer;
        // A window with nothing in it: its reply did not arrive.
        if (m_position && m_window.isEmpty())
            m_digitsBeforeIntact = false;
        m_position.reset();
        if (now >= MeasuredVoltage && now <= ActiveChannel)
            m_position = now;
        m_window.clear();
        m_events.clear();
        m_partialAtOpen = holdsPartialLine(m_state.RxMsgStr);
    }

    LaneOptions m_options;
    Tally &m_tally;
    VirtualSupply m_supply;
    DeviceSerialPort m_port;
    PanelState m_state;
    Conversation m_conversation;

    std::optional<qint16> m_position;
    QByteArray m_window;
    QStringList m_events;
    bool m_partialAtOpen = false;
    // The output and mode replies of this cycle so far arrived intact.
    bool m_digitsBeforeIntact = false;
    QStringList m_faults;
    int m_lost = 0;
};

// Resident memory of this process, in kB.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int envNumber(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryIsMeasurable = false; // the sanitizer's quarantine holds freed memory
#else
constexpr bool MemoryIsMeasurable = true;
#endif

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void faultyLine();
};

void TestSoak::faultyLine() {
    const int target = envNumber("SOAK_REPLIES", 2000);
    QRandomGenerator random(quint32(envNumber("SOAK_SEED", 7)));

    // The first lane has the longest delay and the second stray bytes; the rest are drawn.
    std::vector<LaneOptions> options;
    options.push_back({300, 0, 0.0, 1});
    options.push_back({0, 0, 0.02, 2});
    const int chunks[] = {0, 1, 2, 3, 5, 8};
    const double noises[] = {0.0, 0.0, 0.005, 0.02};
    for (int i = 2; i < 12; ++i) {
        options.push_back({random.bounded(2) ? int(random.bounded(101)) : 0,
                           chunks[random.bounded(6)], noises[random.bounded(4)], quint32(100 + i)});
    }

    Tally tally;
    std::vector<std::unique_ptr<Lane>> lanes;
    for (const LaneOptions &o : options) {
        lanes.push_back(std::make_unique<Lane>(o, tally));
        QVERIFY2(lanes.back()->start(), qPrintable(o.describe()));
    }

    QElapsedTimer clock;
    clock.start();
    // Memory is compared from a point where the parser, the ports and the allocator have
    // settled.
    qint64 settledKb = -1;
    const int timeoutMs = 30000 + target * 60;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (settledKb < 0 && tally.replies >= target / 4)
                settledKb = residentKb();
            return tally.replies >= target;
        }(),
        timeoutMs);
    const qint64 endKb = residentKb();
    for (auto &lane : lanes)
        lane->stop();

    QStringList faults;
    int lost = 0;
    for (const auto &lane : lanes) {
        faults << lane->faults();
        lost += lane->lost();
    }
    qInfo("soak: %d lanes, %d queries, %d replies, %d intact, %d misreadings, %lld s, "
          "resident %lld kB after a quarter, %lld kB at the end",
          int(lanes.size()), tally.queries, tally.replies, tally.intact, tally.misreadings,
          clock.elapsed() / 1000, settledKb, endKb);
    for (const LaneOptions &o : options)
        qInfo("  lane: %s", qPrintable(o.describe()));

    QVERIFY2(tally.misreadings == 0, qPrintable(faults.join(QLatin1Char('\n'))));
    QCOMPARE(lost, 0);
    // The judgement must have had something to judge.
    QVERIFY2(
        tally.intact >= tally.replies / 2,
        qPrintable(
            QStringLiteral("only %1 of %2 replies intact").arg(tally.intact).arg(tally.replies)));
    if (MemoryIsMeasurable) {
        QVERIFY(settledKb > 0 && endKb > 0);
        // Flat: what a longer run adds stays within a few allocator pages per lane.
        QVERIFY2(endKb - settledKb < 4096,
                 qPrintable(QStringLiteral("resident memory grew from %1 kB to %2 kB")
                                .arg(settledKb)
                                .arg(endKb)));
    }
}

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak.moc"
