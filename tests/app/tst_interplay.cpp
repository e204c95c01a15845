// Poll ticks and operator commands against a supply that answers every query in order, its
// replies cut into chunks that come before the next tick, across it, or ticks late. Each row
// runs fixed seeds; the first broken rule fails it with the seed and the trace that led there.
#include "commands.h"
#include "constants.h"
#include "panelfixture.h"
#include "pollcycle.h"
#include "replyparser.h"

#include <QLabel>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <deque>
#include <iterator>
#include <utility>
#include <vector>

using namespace Qelvan;

namespace {

constexpr int TicksPerRun = 30;

enum class Kind { Reading, Output, Mode, Channel, Version, Identity };

const char *kindName(Kind kind) {
    switch (kind) {
    case Kind::Reading:
        return "reading";
    case Kind::Output:
        return "output";
    case Kind::Mode:
        return "mode";
    case Kind::Channel:
        return "channel";
    case Kind::Version:
        return "version";
    case Kind::Identity:
        return "identity";
    }
    return "?";
}

// A reply the supply owes or has sent.
struct Reply {
    Kind kind = Kind::Reading;
    int digit = -1; // output, mode and channel replies
    QByteArray bytes;
    qsizetype needed = 0; // the bytes the parser needs to take it
    qsizetype delivered = 0;
    int queryStep = 0;
    // The poll position a reading answers, -1 when no parser could tell.
    qint16 position = -1;
    int completeStep = -1;
    bool complete = false;
    // Taken by a selection or a caption, or gone with the emptied buffer.
    bool consumed = false;
    // Operator commands written while it was on its way: it answers the state before them.
    QStringList overtakenBy;
};

struct Chunk {
    int reply = 0;
    QByteArray bytes;
    int interval = 0; // delivered from this interval on
};

enum class Context { Tick, Operator, Read };

QString escaped(const QByteArray &bytes) {
    QString text = QString::fromLatin1(bytes);
    return text.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// The digit of "SOUR:MODE nCR" or "APPL nCR", -1 for other text.
int commandDigit(const QString &text, const QString &head) {
    if (!text.startsWith(head) || text.size() != head.size() + 3 || !text.endsWith("CR"))
        return -1;
    return text.at(head.size()).digitValue();
}

// One seed's run: the window over the fake port, the simulated supply behind it, and the
// rules checked after every step.
class Interplay {
public:
    Interplay(quint32 seed, double lateShare, double strayShare)
        : m_seed(seed)
        , m_random(seed)
        , m_lateShare(lateShare)
        , m_strayShare(strayShare)
        // A reply late by a tick is read under the position after its own.
        , m_readingsChecked(lateShare == 0)
        // A stray byte at a line's end or start is shown with the version or identity, and
        // may spoil a reading.
        , m_linesChecked(lateShare == 0 && strayShare == 0) {}

    // Empty when every rule held.
    QString run();

private:
    int below(int n) { return int(m_random.bounded(n)); }
    bool chance(double p) { return m_random.generateDouble() < p; }

    void tick();
    void operatorAction();
    void deliverDue();
    void takeWrites(Context context);
    void supplyFollows(const QString &command);
    void makeReply(Kind kind, int interval);
    void planChunks(int reply, int interval);
    void credit(Kind kind, int digit, const QString &what, const QString &overtakingHead);
    void creditReading(qint16 position, QStringView text);
    void checkAfterStep();
    void fail(const QString &what);
    void note(const QString &text) { m_trace.push_back({m_step, text}); }

    const quint32 m_seed;
    QRandomGenerator m_random;
    const double m_lateShare;
    const double m_strayShare;
    const bool m_readingsChecked;
    const bool m_linesChecked;

    PanelFixture m_panel;
    std::vector<Reply> m_replies;
    std::deque<Chunk> m_chunks;
    int m_interval = 0;
    int m_step = 0;
    qsizetype m_writesSeen = 0;
    // The supply's own state.
    int m_output = 0;
    int m_mode = 0;
    int m_channel = 1;
    // The caption the output button may show: the last one shown from a reply or toggled.
    QString m_caption;
    qint64 m_lineEnds = 0;
    qint64 m_logged = 0;
    struct Entry {
        int step;
        QString text;
    };
    std::vector<Entry> m_trace;
    std::vector<qint16> m_positionAtStep;
    QString m_failure;
};

QString Interplay::run() {
    const PanelWidgets &w = m_panel.w();
    // Both ratings chosen: every setpoint button sends.
    PanelFixture::pick(w.PowerTypeCombVol, QStringLiteral("30  V"));
    PanelFixture::pick(w.PowerTypeCombCur, QStringLiteral("5   A"));
    m_panel.open();
    m_caption = w.OutPutButton->text();

    ReplyParser &parser = m_panel.window->conversation().parser();
    QObject *const context = m_panel.window.get();
    QObject::connect(&parser, &ReplyParser::outputStateShown, context, [this](bool on) {
        note(QStringLiteral("output shown %1").arg(int(on)));
        credit(Kind::Output, on ? 1 : 0,
               QStringLiteral("the output caption showed %1").arg(int(on)),
               QStringLiteral("OUTP "));
        m_caption = outputCaption(on);
    });
    QObject::connect(&parser, &ReplyParser::logReceived, context, [this] { ++m_logged; });
    // With no reply late, each read's line shows under its own label.
    const auto lineShown = [this, context, &parser](auto signal, const char *label,
                                                    const QString &line) {
        QObject::connect(&parser, signal, context, [this, label, line](const QString &text) {
            note(QStringLiteral("%1 shows %2").arg(QLatin1String(label), text));
            if (m_linesChecked && text != line)
                fail(QStringLiteral("%1 shows %2").arg(QLatin1String(label), text));
        });
    };
    lineShown(&ReplyParser::versionShown, "LabVersion", QStringLiteral("V1.02"));
    lineShown(&ReplyParser::identityShown, "LabSeries", QStringLiteral("Qelvan,QPS,SN0001,V1.02"));
    QObject::connect(&parser, &ReplyParser::readingsReceived, context,
                     [this](const ReadingRun &run) {
                         m_logged += run.count;
                         if (m_readingsChecked && isReadingPosition(run.state))
                             for (qsizetype i = 0; i < run.count; ++i)
                                 creditReading(run.state, run.reply(i));
                     });

    m_panel.state().myTimer = qint16(below(LastPollState + 1));
    m_positionAtStep.push_back(m_panel.state().myTimer);
    for (m_interval = 0; m_interval < TicksPerRun && m_failure.isEmpty(); ++m_interval) {
        // Up to two operator actions, mixed with the chunks due, then the tick.
        int actions = 0;
        while (m_failure.isEmpty()) {
            const bool due = !m_chunks.empty() && m_chunks.front().interval <= m_interval;
            if (actions < 2 && chance(0.15)) {
                ++actions;
                operatorAction();
            } else if (due) {
                deliverDue();
            } else {
                break;
            }
            checkAfterStep();
        }
        if (m_failure.isEmpty()) {
            tick();
            checkAfterStep();
        }
    }
    return m_failure;
}

void Interplay::tick() {
    const bool paused = m_panel.state().bReadVersion;
    m_panel.window->conversation().PollTick();
    note(paused ? QStringLiteral("tick (paused)")
                : QStringLiteral("tick to %1").arg(m_panel.state().myTimer));
    takeWrites(Context::Tick);
}

void Interplay::operatorAction() {
    const PanelWidgets &w = m_panel.w();
    QAbstractButton *const buttons[] = {w.ClrAlarmAmd, w.OP1,       w.Op2,          w.INDcmd,
                                        w.PARcmd,      w.SERcmd,    w.OutPutButton, w.VOLSetCmd,
                                        w.CURSetCmd,   w.OVPSetCmd, w.OCPSetCmd};
    constexpr int ButtonCount = int(std::size(buttons));
    const int which = below(ButtonCount + 2);
    if (which < ButtonCount) {
        note(QStringLiteral("click ") + buttons[which]->objectName());
        buttons[which]->click();
        if (buttons[which] == w.OutPutButton)
            m_caption = w.OutPutButton->text();
    } else if (which == ButtonCount) {
        note(QStringLiteral("double-click LabVersion"));
        PanelFixture::doubleClick(w.LabVersion);
    } else {
        note(QStringLiteral("click LabSeries"));
        QTest::mouseClick(w.LabSeries, Qt::LeftButton);
    }
    takeWrites(Context::Operator);
}

void Interplay::deliverDue() {
    // One chunk, sometimes two or three of those due together in one read.
    QByteArray bytes;
    int count = chance(0.2) ? 2 + below(2) : 1;
    while (count-- > 0 && !m_chunks.empty() && m_chunks.front().interval <= m_interval) {
        const Chunk chunk = m_chunks.front();
        m_chunks.pop_front();
        bytes += chunk.bytes;
        Reply &reply = m_replies[std::size_t(chunk.reply)];
        reply.delivered += chunk.bytes.size();
        if (!reply.complete && reply.delivered >= reply.needed) {
            reply.complete = true;
            reply.completeStep = m_step;
        }
    }
    if (chance(m_strayShare))
        bytes.insert(chance(0.5) ? 0 : bytes.size(), "*#x"[below(3)]);
    m_lineEnds += bytes.count('\r') + bytes.count('\n');
    note(QStringLiteral("in ") + escaped(bytes));
    m_panel.port.inject(bytes);
    takeWrites(Context::Read);
}

void Interplay::takeWrites(Context context) {
    const QList<QByteArray> &writes = m_panel.port.writes;
    int queries = 0;
    for (; m_writesSeen < writes.size() && m_failure.isEmpty(); ++m_writesSeen) {
        const QString text = QString::fromLatin1(writes[m_writesSeen]);
        note(QStringLiteral("write ") + text);
        const int mode = commandDigit(text, QStringLiteral("SOUR:MODE "));
        const int channel = commandDigit(text, QStringLiteral("APPL "));
        if (context == Context::Tick) {
            Kind kind = Kind::Reading;
            const qint16 position = m_panel.state().myTimer;
            if (++queries > 1 || pollQuery(position) != text) {
                fail(QStringLiteral("the tick wrote %1").arg(text));
                return;
            }
            if (position == OutputState)
                kind = Kind::Output;
            else if (position == TrackingMode)
                kind = Kind::Mode;
            else if (position == ActiveChannel)
                kind = Kind::Channel;
            // A tick's reply comes after the tick: from the next interval on.
            makeReply(kind, m_interval + 1);
            // Behind a whole line the rules refused, a reading's position cannot be told.
            const QString &buffer = m_panel.state().RxMsgStr;
            const qsizetype lastLf = buffer.lastIndexOf(QLatin1Char('\n'));
            const bool lineWaits = std::any_of(
                buffer.cbegin(), buffer.cbegin() + std::max<qsizetype>(lastLf, 0),
                [](QChar c) { return c != QLatin1Char('\r') && c != QLatin1Char('\n'); });
            m_replies.back().position = lineWaits ? -1 : position;
            continue;
        }
        if (context == Context::Read) {
            // Only a selection that a mode or channel reply made sends anything.
            if (mode >= 0)
                credit(Kind::Mode, mode, QStringLiteral("a read wrote ") + text,
                       QStringLiteral("SOUR:MODE "));
            else if (channel >= 0)
                credit(Kind::Channel, channel, QStringLiteral("a read wrote ") + text,
                       QStringLiteral("APPL "));
            else
                fail(QStringLiteral("a read wrote %1").arg(text));
        } else {
            for (Reply &reply : m_replies)
                if (!reply.complete)
                    reply.overtakenBy << text;
        }
        if (mode >= 0)
            m_mode = mode;
        else if (channel >= 0)
            m_channel = channel;
        supplyFollows(text);
    }
}

void Interplay::supplyFollows(const QString &command) {
    if (command == QLatin1String("OUTP 1CR"))
        m_output = 1;
    else if (command == QLatin1String("OUTP 0CR"))
        m_output = 0;
    else if (command == QLatin1String("SYST:VERS?CR"))
        makeReply(Kind::Version, m_interval);
    else if (command == QLatin1String("*IDN?CR"))
        makeReply(Kind::Identity, m_interval);
}

void Interplay::makeReply(Kind kind, int interval) {
    Reply reply;
    reply.kind = kind;
    reply.queryStep = m_step;
    // Now and then the supply's state changed on its own, as from its front panel.
    const auto digit = [this](int &state, int first, int count) {
        if (chance(0.15))
            state = first + below(count);
        return state;
    };
    switch (kind) {
    case Kind::Reading:
        reply.bytes = QStringLiteral("+%1.%2E%3%4\r\n")
                          .arg(1 + below(9))
                          .arg(below(100000), 5, 10, QLatin1Char('0'))
                          .arg(chance(0.5) ? '+' : '-')
                          .arg(below(2), 2, 10, QLatin1Char('0'))
                          .toLatin1();
        break;
    case Kind::Output:
        reply.digit = digit(m_output, 0, 2);
        break;
    case Kind::Mode:
        reply.digit = digit(m_mode, 0, 3);
        break;
    case Kind::Channel:
        reply.digit = digit(m_channel, 1, 2);
        break;
    case Kind::Version:
        reply.bytes = "V1.02\r\n";
        break;
    case Kind::Identity:
        reply.bytes = "Qelvan,QPS,SN0001,V1.02\r\n";
        break;
    }
    if (reply.digit >= 0)
        reply.bytes = QByteArray::number(reply.digit) + "\r\n";
    // A version or identity line is taken at its CR.
    reply.needed = kind == Kind::Version || kind == Kind::Identity ? reply.bytes.indexOf('\r') + 1
                                                                   : reply.bytes.size();
    m_replies.push_back(reply);
    planChunks(int(m_replies.size()) - 1, interval);
}

void Interplay::planChunks(int index, int interval) {
    const QByteArray &bytes = m_replies[std::size_t(index)].bytes;
    const int size = int(bytes.size());
    int pieces = chance(0.3) ? 1 : 1 + below(4);
    if (chance(0.1))
        pieces = size;
    std::vector<int> cuts{0};
    for (int i = 1; i < pieces; ++i)
        cuts.push_back(1 + below(size - 1));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Before the next tick, across one (the later pieces after it), or one or two ticks late.
    const double plan = m_random.generateDouble();
    const bool straddle = plan >= m_lateShare && plan < m_lateShare + 0.33;
    if (straddle && cuts.size() == 1)
        cuts.push_back(1 + below(size - 1));
    const int lateBy = plan < m_lateShare ? 1 + below(2) : 0;
    const int straddleFrom = straddle ? 1 + below(int(cuts.size()) - 1) : int(cuts.size());
    cuts.push_back(size);
    // The supply answers in order: no piece comes before the one ahead of it.
    int last = m_chunks.empty() ? 0 : m_chunks.back().interval;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const int at = interval + lateBy + (int(i) >= straddleFrom ? 1 : 0);
        last = std::max(last, at);
        m_chunks.push_back({index, bytes.mid(cuts[i], cuts[i + 1] - cuts[i]), last});
    }
}

void Interplay::credit(Kind kind, int digit, const QString &what, const QString &overtakingHead) {
    for (Reply &reply : m_replies) {
        if (reply.kind != kind || !reply.complete || reply.consumed || reply.digit != digit)
            continue;
        reply.consumed = true;
        for (const QString &command : std::as_const(reply.overtakenBy))
            if (command.startsWith(overtakingHead))
                fail(QStringLiteral("%1 undoes the operator's %2: the %3 reply %4 was asked "
                                    "for before it, at step %5")
                         .arg(what, command, kindName(kind), escaped(reply.bytes))
                         .arg(reply.queryStep));
        return;
    }
    // The reply it most likely came from: the last one complete and not taken with that digit.
    Reply *source = nullptr;
    for (Reply &reply : m_replies)
        if (reply.complete && !reply.consumed && reply.digit == digit)
            source = &reply;
    fail(QStringLiteral("%1, yet no %2 reply %3 from the supply waits; likely source: %4")
             .arg(what, kindName(kind))
             .arg(digit)
             .arg(source ? QStringLiteral("the %1 reply %2 asked for at step %3")
                               .arg(kindName(source->kind), escaped(source->bytes))
                               .arg(source->queryStep)
                         : QStringLiteral("none")));
}

// A reading shown under `position` is the supply's reply to that position's query.
void Interplay::creditReading(qint16 position, QStringView text) {
    for (Reply &reply : m_replies) {
        if (reply.kind != Kind::Reading || !reply.complete || reply.consumed ||
            !QLatin1String(reply.bytes).startsWith(text))
            continue;
        reply.consumed = true;
        if (reply.position >= 0 && reply.position != position)
            fail(QStringLiteral("the reading %1 asked for at position %2, step %3, was shown "
                                "under position %4")
                     .arg(escaped(reply.bytes))
                     .arg(reply.position)
                     .arg(reply.queryStep)
                     .arg(position));
        return;
    }
    fail(QStringLiteral("the reading %1 was shown under position %2, yet the supply sent no "
                        "such reading")
             .arg(text)
             .arg(position));
}

void Interplay::checkAfterStep() {
    const PanelState &state = m_panel.state();
    if (state.RxMsgStr.size() > ReceiveBufferLimit)
        fail(QStringLiteral("the receive buffer holds %1 characters").arg(state.RxMsgStr.size()));
    // Each reply logged takes at least one line end with it: more entries mean a loop.
    if (m_logged > m_lineEnds)
        fail(QStringLiteral("%1 replies logged from %2 line ends").arg(m_logged).arg(m_lineEnds));
    if (m_panel.w().OutPutButton->text() != m_caption)
        fail(QStringLiteral("the output button shows %1, neither shown from a reply nor toggled")
                 .arg(m_panel.w().OutPutButton->text()));
    // An empty buffer holds no reply: none before now can still be taken. On a clean line
    // every reading whose position can be told has been shown by then.
    if (state.RxMsgStr.isEmpty()) {
        for (Reply &reply : m_replies) {
            if (m_linesChecked && reply.kind == Kind::Reading && reply.complete &&
                !reply.consumed && reply.position >= 0)
                fail(QStringLiteral("the reading %1 asked for at position %2, step %3, was "
                                    "never shown")
                         .arg(escaped(reply.bytes))
                         .arg(reply.position)
                         .arg(reply.queryStep));
            reply.consumed = reply.consumed || reply.complete;
        }
    }
    ++m_step;
    m_positionAtStep.push_back(state.myTimer);
}

void Interplay::fail(const QString &what) {
    if (!m_failure.isEmpty())
        return;
    // From the query of the oldest reply not yet taken, and back to the query of every reply
    // still on its way by then: what came before is settled.
    int from = m_step;
    for (const Reply &reply : m_replies)
        if (!reply.consumed)
            from = std::min(from, reply.queryStep);
    for (auto it = m_replies.rbegin(); it != m_replies.rend(); ++it)
        if (it->queryStep < from && (it->completeStep < 0 || it->completeStep >= from))
            from = it->queryStep;
    QStringList trace;
    for (const Entry &entry : m_trace)
        if (entry.step >= from)
            trace << entry.text;
    m_failure = QStringLiteral("seed %1, step %2: %3\nfrom step %4 at position %5: %6")
                    .arg(m_seed)
                    .arg(m_step)
                    .arg(what)
                    .arg(from)
                    .arg(m_positionAtStep[std::size_t(from)])
                    .arg(trace.join(QLatin1String(" | ")));
}

} // namespace

class TestInterplay : public QObject {
    Q_OBJECT

private slots:
    void repliesNeverActUnasked_data();
    void repliesNeverActUnasked();
};

void TestInterplay::repliesNeverActUnasked_data() {
    QTest::addColumn<double>("lateShare");
    QTest::addColumn<double>("strayShare");
    QTest::addColumn<int>("firstSeed");
    QTest::addColumn<int>("seeds");

    // Every reply before the next tick or across one; some one or two ticks late; and reads
    // with a stray byte at one end, among late replies or with every reply on time, where
    // each reading must still show under its own position.
    QTest::newRow("cleanLine") << 0.0 << 0.0 << 1 << 900;
    QTest::newRow("lateReplies") << 0.12 << 0.0 << 1001 << 900;
    QTest::newRow("strayBytes") << 0.12 << 0.05 << 2501 << 900;
    QTest::newRow("strayBytesOnTime") << 0.0 << 0.1 << 4001 << 2000;
}

// A mode or channel command goes out only for a click or a reply of that kind and value the
// supply sent; a reply from before a click never undoes it; the output caption shows only
// an output reply or the operator's toggle; with no reply late, every reading shows under
// the position that asked for it, and on a clean line every one shows; the parser's work
// stays bounded by its input.
void TestInterplay::repliesNeverActUnasked() {
    QFETCH(double, lateShare);
    QFETCH(double, strayShare);
    QFETCH(int, firstSeed);
    QFETCH(int, seeds);

    for (int seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        const QString failure = Interplay(quint32(seed), lateShare, strayShare).run();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
}

QTEST_MAIN(TestInterplay)
#include "tst_interplay.moc"
