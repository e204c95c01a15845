/*
 * Feeds chunks of bytes to ReplyParser and checks the signals it emits and the state it leaves in
 * PanelState. A recorder turns the signals into lines of text, so one list shows what was emitted
 * and in which order. The table tests deliver an input whole, cut in two at every byte boundary
 * and byte by byte, and expect the same outcome, since a serial read may end anywhere. The
 * position in myTimer picks the rules a line is read by: tests set it before the parse or move it
 * from a handler in the middle of one.
 */
#include "constants.h"
#include "panelstate.h"
#include "pollstate.h"
#include "replyparser.h"

#include <QtTest>

using namespace Qelvan;

namespace {

// CR and LF made visible, so a failing comparison shows where the line ends were.
QString visible(QString text) {
    text.replace(QLatin1Char('\r'), QStringLiteral("<CR>"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<LF>"));
    return text;
}

// Everything a parse did that others can see.
struct Outcome {
    QStringList events;
    // What is left in RxMsgStr after the last chunk: an incomplete line, or collected text.
    QString buffer;
    QString myCmd;
    // The last chunk alone, so it differs between the deliveries of one input.
    QString lastChunk;
    qint16 myTimer = 0;
    qint16 powerMode = 0;
    qint16 powerModeBack = 0;
    qint64 rxCount = 0;
    // The values carried by rxCountChanged, in order; their number tells how often the counter was
    // shown.
    QList<qint64> rxSignals;
};

// Records every signal of a parser, in order, as one line of text each.
void record(ReplyParser &parser, QStringList &events, QList<qint64> &rxSignals) {
    // The parser is sender and context at once, so the connections end with it. The handlers hold
    // references to the two lists, which must still exist at every parse.
    QObject::connect(&parser, &ReplyParser::logReceived, &parser,
                     [&events](const QString &t) { events << "log " + visible(t); });
    // A run taken together as its replies one by one: logged, decoded, and shown at a
    // reading's position.
    QObject::connect(
        &parser, &ReplyParser::readingsReceived, &parser, [&events](const ReadingRun &run) {
            // Spreading a run out gives the same list whether two plain lines came as one run or,
            // after a split read, as two. Without this, the deliveries of one input could not
            // share an expected list.
            for (qsizetype i = 0; i < run.count; ++i) {
                events << "log " + visible(run.reply(i).toString());
                events << QStringLiteral("decoded");
                // Uses the position stored in the run, not myTimer, which a handler may have moved
                // since. At other positions a reading is logged and decoded but gives no "reading"
                // line.
                if (isReadingPosition(run.state))
                    events << QStringLiteral("reading %1 %2").arg(run.state).arg(run.textAt(i));
            }
        });
    QObject::connect(&parser, &ReplyParser::outputStateShown, &parser,
                     [&events](bool on) { events << (on ? "output on" : "output off"); });
    QObject::connect(&parser, &ReplyParser::trackingModeSelected, &parser,
                     [&events](qint16 m) { events << QStringLiteral("mode %1").arg(m); });
    // Emitted without a value, so the list can show only that it came, and where.
    QObject::connect(&parser, &ReplyParser::ratingsRecomputeRequested, &parser,
                     [&events] { events << QStringLiteral("ratings"); });
    QObject::connect(&parser, &ReplyParser::channelSelected, &parser,
                     [&events](int c) { events << QStringLiteral("channel %1").arg(c); });
    QObject::connect(&parser, &ReplyParser::versionShown, &parser,
                     [&events](const QString &t) { events << "version " + visible(t); });
    QObject::connect(&parser, &ReplyParser::identityShown, &parser,
                     [&events](const QString &t) { events << "identity " + visible(t); });
    QObject::connect(&parser, &ReplyParser::rxCountChanged, &parser,
                     [&rxSignals](qint64 n) { rxSignals << n; });
}

// State and parser are made anew for each call, so deliveries cannot influence one another. The
// recorder is connected before the first chunk, and the outcome is copied from the state after the
// last one.
Outcome run(qint16 position, qint16 powerMode, const QList<QByteArray> &chunks) {
    PanelState state;
    state.myTimer = position;
    state.PowerMode = powerMode;
    ReplyParser parser(state);
    Outcome out;
    record(parser, out.events, out.rxSignals);
    for (const QByteArray &chunk : chunks)
        parser.ParseReply(chunk);
    out.buffer = state.RxMsgStr;
    out.myCmd = state.myCmd;
    out.lastChunk = state.LastRxChunk;
    out.myTimer = state.myTimer;
    out.powerMode = state.PowerMode;
    out.powerModeBack = state.PowerModeBack;
    out.rxCount = state.RxCount;
    return out;
}

// The ways to deliver one input: whole, split in two at every byte boundary, byte by byte.
struct Delivery {
    // Goes into the failure message, to tell which split broke the reply.
    QString name;
    QList<QByteArray> chunks;
};

// An input of n bytes, n above 1, gives n + 1 deliveries: "1\r\n" comes whole, split at 1, split
// at 2 and byte by byte, which is 4.
QList<Delivery> deliveries(const QByteArray &input) {
    QList<Delivery> out;
    out.append({QStringLiteral("whole"), {input}});
    for (qsizetype k = 1; k < input.size(); ++k)
        out.append({QStringLiteral("split at %1").arg(k), {input.left(k), input.mid(k)}});
    // A single byte is already covered by the whole delivery.
    if (input.size() > 1) {
        QList<QByteArray> bytes;
        for (const char c : input)
            bytes.append(QByteArray(1, c));
        out.append({QStringLiteral("byte by byte"), bytes});
    }
    return out;
}

} // namespace

// The two table tests share one set of columns and one check. The others set up their own parser
// where the input needs a position that moves, text already in the buffer, or a handler that acts
// on the parser.
class TestReplyParser : public QObject {
    Q_OBJECT

private slots:
    void numericReplies_data();
    void numericReplies() { checkEveryDelivery(); }
    void otherReplies_data();
    void otherReplies() { checkEveryDelivery(); }

    void repliesOutOfPlace_data();
    void repliesOutOfPlace();
    void strayByteNeverShowsAWrongValue_data();
    void strayByteNeverShowsAWrongValue();
    void strayLineDoesNotShiftLaterReadings();
    void failedLineDoesNotStopLaterLines();
    void bufferBoundKeepsRepliesOfALargeRead();
    void modeActionMovesPositionMidParse();
    void handlerMovingPositionGovernsNextLine();
    void readFromInsideHandlerIsCountedOnceAndParsedInOrder();
    void countersCountEveryReadInEveryPosition_data();
    void countersCountEveryReadInEveryPosition();

private:
    void columns();
    void checkEveryDelivery();
};

// The row helpers must stream their values in this order. Qt checks the types as they go in, but
// buffer and myCmd are both strings and the two modes at the end both qint16, so swapping either
// pair would go unnoticed there.
void TestReplyParser::columns() {
    QTest::addColumn<qint16>("position");
    QTest::addColumn<qint16>("powerModeBefore");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<QString>("myCmd");
    QTest::addColumn<qint16>("powerMode");
    QTest::addColumn<qint16>("powerModeBack");
}

// Holds the parser to one rule: how the bytes are cut into reads changes neither the events nor
// the state they leave. Only LastRxChunk and the number of counter signals depend on the cut, and
// those are compared with the delivery itself.
void TestReplyParser::checkEveryDelivery() {
    QFETCH(qint16, position);
    QFETCH(qint16, powerModeBefore);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, events);
    QFETCH(QString, buffer);
    QFETCH(QString, myCmd);
    QFETCH(qint16, powerMode);
    QFETCH(qint16, powerModeBack);

    for (const Delivery &d : deliveries(input)) {
        const Outcome out = run(position, powerModeBefore, d.chunks);
        // The arg call with several strings fills the places in one pass, so a percent sign in
        // received text is not taken for a place. The returned QByteArray lives until the check
        // around it ends, which keeps its constData valid.
        const auto differ = [&d](const char *what, const QString &got, const QString &want) {
            return QStringLiteral("%1, %2: got \"%3\", want \"%4\"")
                .arg(d.name, QLatin1String(what), got, want)
                .toLatin1();
        };
        const QString sep = QStringLiteral(" | ");
        QVERIFY2(out.events == events,
                 differ("events", out.events.join(sep), events.join(sep)).constData());
        QVERIFY2(out.buffer == buffer,
                 differ("buffer", visible(out.buffer), visible(buffer)).constData());
        QVERIFY2(out.myCmd == myCmd, differ("myCmd", out.myCmd, myCmd).constData());
        QVERIFY2(out.powerMode == powerMode && out.powerModeBack == powerModeBack,
                 differ("PowerMode/Back",
                        QStringLiteral("%1/%2").arg(out.powerMode).arg(out.powerModeBack),
                        QStringLiteral("%1/%2").arg(powerMode).arg(powerModeBack))
                     .constData());
        // No handler connected here moves the position, so a change would come from the parser,
        // which must leave that to others.
        QVERIFY2(
            out.myTimer == position,
            differ("myTimer", QString::number(out.myTimer), QString::number(position)).constData());
        // Every byte counted once, and the counter shown after every read.
        QVERIFY2(out.rxCount == input.size(),
                 differ("RxCount", QString::number(out.rxCount), QString::number(input.size()))
                     .constData());
        // One signal a chunk, also for chunks that complete no line, and the last one carries the
        // total.
        QVERIFY2(out.rxSignals.size() == d.chunks.size() && out.rxSignals.last() == input.size(),
                 differ("rxCountChanged", QString::number(out.rxSignals.size()),
                        QString::number(d.chunks.size()))
                     .constData());
        QVERIFY2(out.lastChunk == QString::fromLatin1(d.chunks.last()),
                 differ("LastRxChunk", visible(out.lastChunk),
                        visible(QString::fromLatin1(d.chunks.last())))
                     .constData());
    }
}

void TestReplyParser::numericReplies_data() {
    columns();
    const QString volt = QStringLiteral("MEASure:SCALar:VOLTage:DC?CR");
    const QString amp = QStringLiteral("MEASure:SCALar:CURRent:DC?CR");
    const QString cv = QStringLiteral("VOLTage:LEVel?CR");
    // These rows start with PowerMode 0 and expect 0 in both mode fields afterwards: a reading
    // must not touch the mode.
    const auto row = [](const char *tag, qint16 position, const QByteArray &input,
                        const QStringList &events, const QString &myCmd,
                        const QString &buffer = {}) {
        QTest::newRow(tag) << position << qint16(0) << input << events << buffer << myCmd
                           << qint16(0) << qint16(0);
    };
    // Builds the three events of a good reading: the log without its line end, the decoding, and
    // the value under its position.
    const auto shown = [](qint16 position, const char *reply, const char *text) {
        return QStringList{QStringLiteral("log ") + reply, QStringLiteral("decoded"),
                           QStringLiteral("reading %1 %2").arg(position).arg(text)};
    };

    // 1.25 times ten is 12.5. myCmd ends as the query of the position, which marks that the reply
    // was accepted; the refused rows below expect it empty.
    row("measuredVoltage", 1, "+1.25000E+01\r\n", shown(1, "+1.25000E+01", "12.5"), volt);
    row("measuredCurrentBelowOne", 2, "+5.00000E-01\r\n", shown(2, "+5.00000E-01", "0.5"), amp);
    row("negativeBelowOne", 2, "-5.00000E-01\r\n", shown(2, "-5.00000E-01", "-0.5"), amp);
    row("negativeKeepsSign", 1, "-1.50000E+00\r\n", shown(1, "-1.50000E+00", "-1.5"), volt);
    // The sign of a negative zero is not shown, while the log keeps the reply as received.
    row("negativeZeroShowsZero", 2, "-0.00000E+00\r\n", shown(2, "-0.00000E+00", "0"), amp);
    // An "A" ahead of the point counts as ten, so A.00000 with exponent 0 shows 10.
    row("mantissaTen", 3, "+A.00000E+00\r\n", shown(3, "+A.00000E+00", "10"), cv);
    row("zero", 3, "+0.00000E+00\r\n", shown(3, "+0.00000E+00", "0"), cv);
    row("one", 3, "+1.00000E+00\r\n", shown(3, "+1.00000E+00", "1"), cv);
    row("currentSetpoint", 4, "+3.00000E+00\r\n", shown(4, "+3.00000E+00", "3"),
        QStringLiteral("CURRent:LEVel?CR"));
    row("overVoltageLevel", 5, "+3.10000E+01\r\n", shown(5, "+3.10000E+01", "31"),
        QStringLiteral("VOLTage:PROTection:LEVel?CR"));
    row("overCurrentLevel", 6, "+5.15000E+00\r\n", shown(6, "+5.15000E+00", "5.15"),
        QStringLiteral("CURRent:PROTection:LEVel?CR"));
    // The blank stands where the CR would be, and the line is as long as a usual one with its LF.
    row("lineEndingInLfAlone", 1, "+1.25000E+01 \n", shown(1, "+1.25000E+01", "12.5"), volt);
    // A blank among the digits is passed over: "1.2500 " still reads as 1.25.
    row("blankInMantissa", 1, "+1.2500 E+01\r\n", shown(1, "+1.2500 E+01", "12.5"), volt);
    row("crBeforeLineEnd", 1, "+1.25000E+01\r\r\n", shown(1, "+1.25000E+01", "12.5"), volt);
    row("positionZeroShowsNothing", 0, "+1.25000E+01\r\n",
        {QStringLiteral("log +1.25000E+01"), QStringLiteral("decoded")}, QString());

    // Logged, taken off the buffer, nothing else.
    row("noSign", 1, " 1.25000E+01\r\n", {QStringLiteral("log  1.25000E+01")}, QString());
    // A refused line still reaches the log but is not decoded and leaves myCmd empty. It must also
    // leave the buffer, or it would stand ahead of the next reply.
    row("noExponentLetter", 5, "+1.25000X+01\r\n", {QStringLiteral("log +1.25000X+01")}, QString());
    row("exponentDigitsNotANumber", 1, "+1.25000E+x1\r\n", {QStringLiteral("log +1.25000E+x1")},
        QString());
    row("mantissaBeyondRange", 1, "+1D999EXX+00\r\n", {QStringLiteral("log +1D999EXX+00")},
        QString());
    row("scaledBeyondRange", 1, "+1D300EXX+99\r\n", {QStringLiteral("log +1D300EXX+99")},
        QString());
    // A second sign is a stray byte, and which of the two the supply sent cannot be told.
    row("signedMantissaNegative", 1, "--1.0000E+00\r\n", {QStringLiteral("log --1.0000E+00")},
        QString());
    row("signedMantissaBelowOne", 2, "+-.50000E+00\r\n", {QStringLiteral("log +-.50000E+00")},
        QString());
    row("signedMantissaPositive", 3, "++1.0000E+00\r\n", {QStringLiteral("log ++1.0000E+00")},
        QString());
    // A stray byte ahead of the line end moves the "E" or breaks a column: read as it stands,
    // the reply would show a cut or rescaled value.
    row("letterEBeforeItsColumn", 1, "+1.2E000E+01\r\n", {QStringLiteral("log +1.2E000E+01")},
        QString());
    row("unsignedExponent", 1, "+1.25000E 01\r\n", {QStringLiteral("log +1.25000E 01")}, QString());
    // The log holds the first twelve characters of a line. This one has thirteen ahead of its line
    // end, so the last "1" is cut off the entry.
    row("strayInMantissa", 1, "+1.25*000E+01\r\n", {QStringLiteral("log +1.25*000E+0")}, QString());
    row("strayDigitInMantissa", 1, "+1.253000E+01\r\n", {QStringLiteral("log +1.253000E+0")},
        QString());
    row("doubledExponentLetter", 1, "+1.25000EE+01\r\n", {QStringLiteral("log +1.25000EE+0")},
        QString());
    // The logged twelve characters look like a good reply here. The line is refused because of the
    // thirteenth, so the log alone does not tell why no value was shown.
    row("strayDigitInExponent", 1, "+1.25000E+011\r\n", {QStringLiteral("log +1.25000E+01")},
        QString());
    row("strayAfterReply", 1, "+1.25000E+01*\r\n", {QStringLiteral("log +1.25000E+01")}, QString());
    // A byte in place of a digit can leave a second point, or no digit at all: read by the
    // number rules, the first would show the part before the second point, the second 0.
    row("secondPointInMantissa", 1, "+1.2.456E+01\r\n", {QStringLiteral("log +1.2.456E+01")},
        QString());
    row("mantissaWithoutDigit", 1, "+  .    E+01\r\n", {QStringLiteral("log +  .    E+01")},
        QString());

    // A digit reply that strays into a reading position: too short for a reading, it goes without
    // even a log entry.
    row("shortLineDroppedUnlogged", 1, "1\r\n", {}, QString());
    // The CR does not end a line. The text stays in the buffer until the LF comes, and nothing is
    // emitted for it before that.
    row("incompleteLineWaits", 1, "+1.25000E+01\r", {}, QString(),
        QStringLiteral("+1.25000E+01\r"));
    // Without an LF the text could grow with every read; at 151 characters the buffer is emptied.
    // The next row has 150 and keeps them.
    row("longTextWithoutLfEmptied", 4, QByteArray(151, 'x'), {}, QString());
    row("textAtLimitKept", 4, QByteArray(150, 'x'), {}, QString(), QString(150, QLatin1Char('x')));
    // The bound counts a line with its LF: one of 150 characters is read, one of 151 goes.
    row("lineAtLimitRead", 4, QByteArray(149, 'x') + "\n", {QStringLiteral("log xxxxxxxxxxxx")},
        QString());
    // With its LF this line has 151 characters, one more than the longest that is read, and unlike
    // that one it leaves no log entry.
    row("lineBeyondLimitDroppedUnlogged", 4, QByteArray(150, 'x') + "\n", {}, QString());
    row("twoRepliesInOneRead", 1, "+1.25000E+01\r\n+2.50000E+01\r\n",
        shown(1, "+1.25000E+01", "12.5") + shown(1, "+2.50000E+01", "25"), volt);
    {
        // More replies in one read than the numeric bound holds: every one is shown.
        QByteArray many;
        QStringList events;
        // Twelve replies of 14 bytes are 168, more than the 150 a line may have. Emptying the
        // buffer by its total length before taking the lines out would lose them all.
        for (int n = 0; n < 12; ++n) {
            many += "+1.25000E+01\r\n";
            events += shown(1, "+1.25000E+01", "12.5");
        }
        row("manyRepliesInOneRead", 1, many, events, volt);
    }
    // The bound removes the long line alone. The reading that arrived in the same read behind its
    // LF must still be shown.
    row("overlongLineDroppedNextKept", 1, QByteArray(160, 'x') + "\n+1.25000E+01\r\n",
        shown(1, "+1.25000E+01", "12.5"), volt);
    row("strayLineBeforeReading", 1, "1\r\n+1.25000E+01\r\n", shown(1, "+1.25000E+01", "12.5"),
        volt);
    // The start of the next reply stays in the buffer as it came, ready for the rest of it in a
    // later read.
    row("partOfNextLineStays", 1, "+1.25000E+01\r\n+2.5", shown(1, "+1.25000E+01", "12.5"), volt,
        QStringLiteral("+2.5"));
    // Lines of the plainest form are taken together; each is still its own reply, in order
    // with the lines of other forms around it.
    row("plainAndOtherFormsInterleaved", 1,
        "+1.25000E+01\r\n+12.5000E-01\r\n+A.50000E+00\r\n+1.25000X+01\r\n-2.00000E-01\r\n",
        shown(1, "+1.25000E+01", "12.5") + shown(1, "+12.5000E-01", "1.25") +
            shown(1, "+A.50000E+00", "10.5") + QStringList{QStringLiteral("log +1.25000X+01")} +
            shown(1, "-2.00000E-01", "-0.2"),
        volt);
    // The edges of the plain form: 10.99999 times 10 to the 99th is 1.099999E+100, 0.00001 with
    // exponent -99 is 1E-104, and an exponent of minus zero changes nothing.
    row("plainFormExtremes", 2, "+A.99999E+99\r\n-0.00001E-99\r\n+9.99999E-00\r\n",
        shown(2, "+A.99999E+99", "1.099999E+100") + shown(2, "-0.00001E-99", "-1E-104") +
            shown(2, "+9.99999E-00", "9.99999"),
        amp);
}

void TestReplyParser::otherReplies_data() {
    columns();
    // Modes left out are 0 before and after. The expected myCmd is empty in each of these rows:
    // replies at positions 7 and up do not store a query there.
    const auto row = [](const char *tag, qint16 position, const QByteArray &input,
                        const QStringList &events, const QString &buffer = {},
                        qint16 modeBefore = 0, qint16 mode = 0, qint16 back = 0) {
        QTest::newRow(tag) << position << modeBefore << input << events << buffer << QString()
                           << mode << back;
    };

    // A digit reply is logged with its line end, unlike a reading: its three characters are the
    // digit, the CR and the LF.
    row("outputOff", 7, "0\r\n", {"log 0<CR><LF>", "output off"});
    row("outputOn", 7, "1\r\n", {"log 1<CR><LF>", "output on"});
    // A digit that is neither 0 nor 1 is taken off the buffer and logged, but the output is not
    // shown as on or off.
    row("outputOtherDigitConsumed", 7, "5\r\n", {"log 5<CR><LF>"});
    // The digit has to be followed by the line end at once. In "01" it is not, so the line is
    // logged by its first three characters and nothing is switched.
    row("outputStrayDigitFirst", 7, "01\r\n", {"log 01<CR>"});
    row("outputTextAfterDigit", 7, "1x\r\n", {"log 1x<CR>"});
    row("outputWaitsForLf", 7, "1\r", {}, QStringLiteral("1\r"));

    row("modeParallelRecomputes", 8, "1\r\n", {"log 1<CR><LF>", "mode 1", "ratings"}, {}, 0, 1, 1);
    row("modeSeries", 8, "2\r\n", {"log 2<CR><LF>", "mode 2", "ratings"}, {}, 0, 2, 2);
    // The mode is reported even when it stays the same, but the ratings are not recomputed:
    // PowerMode and PowerModeBack are both 0 already.
    row("modeUnchangedNoRecompute", 8, "0\r\n", {"log 0<CR><LF>", "mode 0"});
    row("modeOtherValue", 8, "7\r\n", {"log 7<CR><LF>"});
    // The reply 7 selects nothing, yet the ratings are recomputed: PowerMode is 2 and
    // PowerModeBack still 0 when it arrives. The recompute follows the difference of these two,
    // not the digit, and brings PowerModeBack up to 2.
    row("modeOtherValueAfterChangeElsewhere", 8, "7\r\n", {"log 7<CR><LF>", "ratings"}, {}, 2, 2,
        2);
    row("modeBeyondRange", 8, "1E999\r\n", {"log 1E9"});
    // A selection is sent to the supply: only the digit form selects.
    row("modeFromReadingSelectsNothing", 8, "+2.00000E+00\r\n", {"log +2.00000E+00", "decoded"});
    // Two plain readings in one read can be taken as one run, so that way too must not select a
    // mode from them.
    row("modeFromReadingsTogetherSelectsNothing", 8, "+2.00000E+00\r\n+1.00000E+00\r\n",
        {"log +2.00000E+00", "decoded", "log +1.00000E+00", "decoded"});

    row("channelOne", 9, "1\r\n", {"log 1<CR><LF>", "channel 1"});
    row("channelTwo", 9, "2\r\n", {"log 2<CR><LF>", "channel 2"});
    row("channelOtherValue", 9, "3\r\n", {"log 3<CR><LF>"});
    row("channelFromReadingSelectsNothing", 9, "+1.00000E+00\r\n", {"log +1.00000E+00", "decoded"});
    // The digit alone would already name the channel, but it is acted on only once the LF shows
    // that nothing else follows it.
    row("channelWaitsForThreeCharacters", 9, "2\r", {}, QStringLiteral("2\r"));

    // Line ends left from a reply taken at its CR belong to that one, not to the next. By
    // the number rules "\r\n1\r\n" reads as 0, which would switch the supply to independent.
    row("modeAfterStrayLineEnd", 8, "\r\n1\r\n", {"log 1<CR><LF>", "mode 1", "ratings"}, {}, 0, 1,
        1);
    // Half a line end is enough of a leftover: a lone LF goes the same way as a CR and LF.
    row("channelAfterStrayLf", 9, "\n2\r\n", {"log 2<CR><LF>", "channel 2"});
    row("outputAfterStrayLineEnd", 7, "\r\n1\r\n", {"log 1<CR><LF>", "output on"});
    row("lineEndsAloneDropped", 8, "\r\n\r\n", {});
    row("versionAfterStrayLineEnd", 17, "\r\nV2.10\r\n", {"version V2.10", "log V2.10<CR>"});

    // The version is shown before it is logged, the other way round from the digit replies. The
    // shown text has no line end, the logged one keeps its CR.
    row("version", 17, "V2.10\r\n", {"version V2.10", "log V2.10<CR>"});
    row("versionTooShort", 17, "V1\r", {}, QStringLiteral("V1\r"));
    const QByteArray identity = "QELVAN,VPS-2X30,SN001234,V2.1\r\n";
    row("identity", 18, identity,
        {"identity QELVAN,VPS-2X30,SN001234,V2.1", "log QELVAN,VPS-2X30,SN001234,V2.1<CR>"});
    const QByteArray noComma = "QELVAN VPS2X30 SN001234 V2\r\n";
    // The line is complete, but at position 18 it is held back as long as the buffer has no comma.
    row("identityWithoutCommaWaits", 18, noComma, {}, QString::fromLatin1(noComma));
    // The comma may come after the line end: it releases the line ahead of it and is not kept in
    // the buffer itself.
    row("identityCommaAfterLine", 18, noComma + ",",
        {"identity QELVAN VPS2X30 SN001234 V2", "log QELVAN VPS2X30 SN001234 V2<CR>"});
    // A comma and a line end are not enough; a text this short keeps waiting.
    row("identityTooShortWaits", 18, "A,B\r\n", {}, QStringLiteral("A,B\r\n"));

    // Collecting positions: kept until the bound.
    row("idleCollects", 12, "+1.25000E+01\r\n", {}, QStringLiteral("+1.25000E+01\r\n"));
    // Exactly the limit is kept and one character more empties the buffer, as the next row shows.
    // In the split deliveries it is the read that crosses the limit that empties it.
    row("idleAtBoundKept", 12, QByteArray(ReceiveBufferLimit, 'x'), {},
        QString(ReceiveBufferLimit, QLatin1Char('x')));
    row("idlePastBoundEmptied", 16, QByteArray(ReceiveBufferLimit + 1, 'x'), {});
    row("outputPastBoundEmptied", 7, QByteArray(ReceiveBufferLimit + 1, 'x'), {});
    // The added CR is the one character past the limit. With no LF there is no line to take out
    // first, so the whole text goes.
    row("identityPastBoundEmptied", 18, QByteArray(ReceiveBufferLimit, 'x') + "\r", {});
}

// Replies that reach a position other than their own, as when a read or a tick moved it
// while the reply was on its way.
void TestReplyParser::repliesOutOfPlace_data() {
    QTest::addColumn<qint16>("position");
    // Delivered just as listed, since where a reply is cut across two reads is part of the case.
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("events");

    // A late reading is recognized by its form at these positions too. It is logged and decoded
    // but not shown, and must not be taken for the reply expected there.
    const QStringList lateReading = {"log +3.10000E+01", "decoded"};
    const QStringList version = {"version V2.10", "log V2.10<CR>"};
    QTest::newRow("versionAfterReadingInOneRead")
        << qint16(17) << QList<QByteArray>{"+3.10000E+01\r\nV2.10\r\n"} << lateReading + version;
    QTest::newRow("versionAfterReadingSplitAtCr")
        << qint16(17) << QList<QByteArray>{"+3.10000E+01\r", "\nV2.10\r\n"}
        << lateReading + version;
    QTest::newRow("readingAloneShowsNoVersion")
        << qint16(17) << QList<QByteArray>{"+3.10000E+01\r\n"} << lateReading;
    // The digit is logged and dropped with no "output off", because only position 7 reads it as
    // the output state.
    QTest::newRow("versionAfterDigitReply") << qint16(17) << QList<QByteArray>{"0\r\n", "V2.10\r\n"}
                                            << QStringList{"log 0<CR><LF>"} + version;
    // A leading sign does not make a reading: "+1.02" lacks the exponent and the length, so it
    // stays a version text.
    QTest::newRow("versionWithSignIsStillVersion") << qint16(17) << QList<QByteArray>{"+1.02\r\n"}
                                                   << QStringList{"version +1.02", "log +1.02<CR>"};
    const QByteArray identity = "QELVAN,VPS-2X30,SN001234,V2.1\r\n";
    QTest::newRow("identityAfterReading")
        << qint16(18) << QList<QByteArray>{"+3.10000E+01\r\n", identity}
        << lateReading + QStringList{"identity QELVAN,VPS-2X30,SN001234,V2.1",
                                     "log QELVAN,VPS-2X30,SN001234,V2.1<CR>"};
    QTest::newRow("outputAfterReadingInOneRead")
        << qint16(7) << QList<QByteArray>{"+3.10000E+01\r\n1\r\n"}
        << lateReading + QStringList{"log 1<CR><LF>", "output on"};
    // The read ends between the CR and the LF of the late reading, so the LF opens the next one.
    // It must not spoil the digit behind it, since mode 2 is sent on to the supply.
    QTest::newRow("modeAfterReadingSplitAtCr")
        << qint16(8) << QList<QByteArray>{"+3.10000E+01\r", "\n2\r\n"}
        << lateReading + QStringList{"log 2<CR><LF>", "mode 2", "ratings"};
    QTest::newRow("channelAfterReadingInOneRead")
        << qint16(9) << QList<QByteArray>{"+3.10000E+01\r\n2\r\n"}
        << lateReading + QStringList{"log 2<CR><LF>", "channel 2"};
    QTest::newRow("identityAfterDigitReplyInOneRead")
        << qint16(18) << QList<QByteArray>{"1\r\n" + identity}
        << QStringList{"log 1<CR><LF>", "identity QELVAN,VPS-2X30,SN001234,V2.1",
                       "log QELVAN,VPS-2X30,SN001234,V2.1<CR>"};
}

void TestReplyParser::repliesOutOfPlace() {
    QFETCH(qint16, position);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, events);

    const Outcome out = run(position, 0, reads);
    QCOMPARE(out.events, events);
    // Nothing may stay behind, or it would stand ahead of the reply to the next query.
    QVERIFY2(out.buffer.isEmpty(), qPrintable(visible(out.buffer)));
}

void TestReplyParser::strayByteNeverShowsAWrongValue_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    // The rows differ in how the value is shown: 1.23456 times ten, a negative one scaled to
    // thousandths, and a mantissa of 10.5 that gives 105.
    QTest::newRow("aboveOne") << QByteArray("+1.23456E+01\r\n") << QStringLiteral("12.3456");
    QTest::newRow("belowOne") << QByteArray("-4.56789E-03\r\n") << QStringLiteral("-0.00456789");
    QTest::newRow("mantissaTen") << QByteArray("+A.50000E+01\r\n") << QStringLiteral("105");
}

// Every byte put in at every place of a reply: the reply's own value is shown, or nothing.
// Lost to noise, a reading comes again at the next cycle; a wrong one looks like a good one.
void TestReplyParser::strayByteNeverShowsAWrongValue() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    const QString right = QStringLiteral("reading 1 ") + text;
    for (int byte = 0; byte < 256; ++byte) {
        // The end of the reply counts as a place too. A reply of 14 bytes has 15 places, which
        // makes 3840 parses with the 256 byte values.
        for (qsizetype at = 0; at <= reply.size(); ++at) {
            QByteArray noisy = reply;
            noisy.insert(at, char(byte));
            // MeasuredVoltage has to be position 1, because the expected text starts with "reading
            // 1".
            const Outcome out = run(MeasuredVoltage, 0, {noisy});
            for (const QString &event : out.events) {
                // With no reading among the events the loop checks nothing and the case passes:
                // silence is allowed, a wrong value is not.
                if (event.startsWith(QStringLiteral("reading ")))
                    QVERIFY2(
                        event == right,
                        qPrintable(
                            QStringLiteral("byte %1 at %2 gave %3").arg(byte).arg(at).arg(event)));
            }
        }
    }
}

void TestReplyParser::strayLineDoesNotShiftLaterReadings() {
    PanelState state;
    ReplyParser parser(state);
    QStringList events;
    QList<qint64> rx;
    record(parser, events, rx);

    // A leftover reply from before, then the answers to three queries.
    state.RxMsgStr = QStringLiteral("+9.90000E+00\r\n");
    const QList<QPair<qint16, QByteArray>> answers = {
        {1, "+1.25000E+01\r\n"}, {2, "+5.00000E-01\r\n"}, {3, "+1.30000E+01\r\n"}};
    for (const auto &[position, reply] : answers) {
        // The leftover is taken out in the same parse as the first answer, so both are shown at
        // position 1. Taking one line a read would show 12.5 under position 2 and shift each later
        // answer by one query.
        state.myTimer = position;
        parser.ParseReply(reply);
    }
    const QStringList readings = events.filter(QStringLiteral("reading"));
    QCOMPARE(readings,
             (QStringList{"reading 1 9.9", "reading 1 12.5", "reading 2 0.5", "reading 3 13"}));
    QVERIFY(state.RxMsgStr.isEmpty());
}

void TestReplyParser::failedLineDoesNotStopLaterLines() {
    PanelState state;
    state.myTimer = 1;
    ReplyParser parser(state);
    QStringList events;
    QList<qint64> rx;
    record(parser, events, rx);

    // Two refused lines of different kinds stand ahead of a good one in a single read. Each is
    // logged and removed, and the reading behind them is still shown.
    parser.ParseReply("+1.25000X+01\r\n junk line!!\r\n+2.00000E+00\r\n");
    QCOMPARE(events, (QStringList{"log +1.25000X+01", "log  junk line!!", "log +2.00000E+00",
                                  "decoded", "reading 1 2"}));
}

void TestReplyParser::bufferBoundKeepsRepliesOfALargeRead() {
    // The bound applies to what a read leaves behind, so a reply at its head still counts.
    PanelState state;
    state.myTimer = 17;
    ReplyParser parser(state);
    QStringList events;
    QList<qint64> rx;
    record(parser, events, rx);

    // The version line is read first; the rest is 100 characters over the limit and is emptied.
    // Checking the limit before reading would have thrown the version away.
    parser.ParseReply("V2.10\r\n" + QByteArray(ReceiveBufferLimit + 100, 'x'));
    QCOMPARE(events, (QStringList{"version V2.10", "log V2.10<CR>"}));
    QVERIFY(state.RxMsgStr.isEmpty());

    // Position 13 takes no line out, so the reads add up: two halves fit the limit and the third
    // goes past it. The check asks only that the buffer stays within the limit, not what is left
    // in it.
    state.myTimer = 13;
    for (int i = 0; i < 3; ++i)
        parser.ParseReply(QByteArray(ReceiveBufferLimit / 2, 'y'));
    QVERIFY(state.RxMsgStr.size() <= ReceiveBufferLimit);
}

void TestReplyParser::modeActionMovesPositionMidParse() {
    PanelState state;
    state.myTimer = 8;
    ReplyParser parser(state);
    QStringList events;
    QList<qint64> rx;
    record(parser, events, rx);

    // What the tracking-mode button's action does when the parser selects it.
    QStringList sent;
    // Connected after the recorder, so "mode 1" is in the list before the handler changes
    // anything. The handler runs inside ParseReply: when the parser goes on, PowerMode and the
    // position have already changed.
    connect(&parser, &ReplyParser::trackingModeSelected, this, [&](qint16 mode) {
        sent << QStringLiteral("SOUR:MODE %1CR").arg(mode);
        state.PowerMode = mode;
        state.myTimer = 3;
    });

    parser.ParseReply("1\r\n");
    QCOMPARE(sent, QStringList{"SOUR:MODE 1CR"});
    // The ratings request still comes after the handler returns, although the position is 3 by
    // then.
    QCOMPARE(events, (QStringList{"log 1<CR><LF>", "mode 1", "ratings"}));
    QCOMPARE(state.PowerMode, qint16(1));
    QCOMPARE(state.PowerModeBack, qint16(1));
    // The parser must not write back the 8 it started with, or the position asked for by the
    // action would be lost.
    QCOMPARE(state.myTimer, qint16(3));
    QVERIFY(state.RxMsgStr.isEmpty());

    // The next reply is read as the voltage setpoint the action asked for.
    events.clear();
    parser.ParseReply("+5.00000E+00\r\n");
    QCOMPARE(events, (QStringList{"log +5.00000E+00", "decoded", "reading 3 5"}));
    QCOMPARE(state.myCmd, QStringLiteral("VOLTage:LEVel?CR"));
    // The reading at position 3 selects no mode, so no second command goes out.
    QCOMPARE(sent.size(), 1);
}

void TestReplyParser::handlerMovingPositionGovernsNextLine() {
    PanelState state;
    state.myTimer = 1;
    ReplyParser parser(state);
    QStringList events;
    QList<qint64> rx;
    record(parser, events, rx);
    // The digit reply behind the reading is in the buffer by now. It gives "output on" only if the
    // parser looks at the position again for the next line instead of keeping the one it started
    // with.
    connect(&parser, &ReplyParser::readingsReceived, this, [&state](const ReadingRun &run) {
        if (run.state == 1)
            state.myTimer = 7;
    });

    parser.ParseReply("+1.25000E+01\r\n1\r\n");
    QCOMPARE(events, (QStringList{"log +1.25000E+01", "decoded", "reading 1 12.5", "log 1<CR><LF>",
                                  "output on"}));
    QVERIFY(state.RxMsgStr.isEmpty());
}

void TestReplyParser::readFromInsideHandlerIsCountedOnceAndParsedInOrder() {
    PanelState state;
    state.myTimer = 1;
    ReplyParser parser(state);
    QStringList events;
    QList<qint64> rx;
    record(parser, events, rx);
    bool fed = false;
    // The first run feeds one more read from inside the parse. The flag is set before the nested
    // call, so that the run which this read leads to does not feed another, and so on without end.
    connect(&parser, &ReplyParser::readingsReceived, this, [&] {
        if (!std::exchange(fed, true))
            parser.ParseReply("+3.00000E+00\r\n");
    });

    parser.ParseReply("+1.25000E+01\r\n+2.00000E+00\r\n");
    // The nested reply goes behind the text already in the buffer: 2 was received before 3 and
    // must be shown before it.
    QCOMPARE(events.filter(QStringLiteral("reading")),
             (QStringList{"reading 1 12.5", "reading 1 2", "reading 1 3"}));
    // Three replies of 14 bytes: the nested read is counted when it comes in, and not a second
    // time by the outer parse.
    QCOMPARE(state.RxCount, qint64(42));
    // The counter is shown once, after the parse that consumed both reads.
    QCOMPARE(rx, (QList<qint64>{42}));
    QVERIFY(state.RxMsgStr.isEmpty());
}

void TestReplyParser::countersCountEveryReadInEveryPosition_data() {
    QTest::addColumn<qint16>("position");
    QTest::addColumn<QList<QByteArray>>("reads");
    // Running totals, one for each read, not the sizes of the reads.
    QTest::addColumn<QList<qint64>>("counts");

    // The reads have 6, 8 and 2 bytes, which gives 6, 14 and 16. The last one completes no line
    // and still counts.
    QTest::newRow("numericDecoded")
        << qint16(1) << QList<QByteArray>{"+1.250", "00E+01\r\n", "+2"} << QList<qint64>{6, 14, 16};
    // The line is refused, but its 14 bytes were received and are counted.
    QTest::newRow("numericFailed")
        << qint16(5) << QList<QByteArray>{"+1.25000X+01\r\n"} << QList<qint64>{14};
    QTest::newRow("collecting") << qint16(14) << QList<QByteArray>{"abc", "def\r\n"}
                                << QList<qint64>{3, 8};
    QTest::newRow("digit") << qint16(9) << QList<QByteArray>{"2", "\r\n"} << QList<qint64>{1, 3};
    // An empty read adds nothing, yet the counter is still shown, with 0.
    QTest::newRow("emptyRead") << qint16(1) << QList<QByteArray>{"", "1"} << QList<qint64>{0, 1};
    // Bytes above 0x7f count one each: four of them and the line end make 6, whatever text they
    // may stand for.
    QTest::newRow("highBytes") << qint16(17) << QList<QByteArray>{"\xb0\xe6\xb1\xbe\r\n"}
                               << QList<qint64>{6};
}

void TestReplyParser::countersCountEveryReadInEveryPosition() {
    QFETCH(qint16, position);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<qint64>, counts);

    const Outcome out = run(position, 0, reads);
    QCOMPARE(out.rxSignals, counts);
    QCOMPARE(out.rxCount, counts.last());
}

// No test here needs an event loop: the parser emits its signals directly during ParseReply.
QTEST_GUILESS_MAIN(TestReplyParser)
#include "tst_replyparser.moc"
