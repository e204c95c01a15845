#include "replyparser.h"

#include "constants.h"
#include "numbertext.h"
#include "plainreading.h"
#include "pollcycle.h"
#include "pollstate.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Qelvan {

namespace {

constexpr QLatin1Char Cr('\r');
constexpr QLatin1Char Lf('\n');

// The display text of a reading: the value with a "0" before a leading point and, for a
// reply that began with "-", its minus sign.
QString readingText(bool negative, double magnitude) {
    const double value = negative ? -magnitude : magnitude;
    // Zero stays "0" even from a reply that began with "-".
    return NumberToPlainText(value == 0 ? 0.0 : value);
}

// The first LF, -1 for none. A plain scan: the line end is mostly within a reply's length,
// where the library's vector search costs more than it saves.
qsizetype lineEnd(QStringView text) {
    const QChar *const begin = text.data();
    const QChar *const end = begin + text.size();
    const QChar *const found = std::find(begin, end, Lf);
    return found == end ? -1 : found - begin;
}

bool isDigitPosition(qint16 state) {
    return state >= OutputState && state <= ActiveChannel;
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isSign(QChar c) {
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

// Digits, blanks and at most one point, with a digit among them. Read by the number rules, a
// stray byte would end the number early, or a second sign be taken as the number's own, and
// show a value the supply never sent.
bool isMantissa(QStringView text) {
    bool point = false;
    bool digit = false;
    for (const QChar c : text) {
        if (isDigit(c))
            digit = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else if (c != QLatin1Char(' '))
            return false;
    }
    return digit;
}

// The twelve characters of a numeric reply: sign, mantissa, "E" at position 9, exponent sign
// and two digits. Nothing when the reply is not of that form: a stray byte ahead of position
// 13 moves the "E" or breaks a column, and read as it stands, the reply would show a cut or
// rescaled value as a good one.
std::optional<QString> decodeNumeric(QStringView reply) {
    if (reply.size() < NumericReplyLength)
        return std::nullopt;
    const QChar sign = reply[0];
    const QChar expSign = reply[9];
    if (!isSign(sign) || reply[8] != QLatin1Char('E') || !isSign(expSign) || !isDigit(reply[10]) ||
        !isDigit(reply[11]))
        return std::nullopt;

    QStringView mantissa = reply.mid(1, 7);
    // "A" stands for a first digit of ten.
    QString tens;
    if (mantissa.startsWith(QLatin1Char('A'))) {
        tens = mantissa.toString().replace(QLatin1Char('A'), QStringLiteral("10"));
        mantissa = tens;
    }
    if (!isMantissa(mantissa))
        return std::nullopt;

    const Converted<double> number = TextToNumber(mantissa);
    if (!number.ok())
        return std::nullopt;
    double value = number.value;

    const int steps = (reply[10].unicode() - u'0') * 10 + (reply[11].unicode() - u'0');
    // One power of ten at a time, each step rounded, so a reply always gives the same digits.
    for (int i = 0; i < steps; ++i) {
        if (expSign == QLatin1Char('+'))
            value *= 10;
        else
            value /= 10;
    }
    return readingText(sign == QLatin1Char('-'), value);
}

// After the twelve characters only blanks and CRs: a stray byte in the exponent's digits
// pushes the last of them here.
bool cleanLineTail(QStringView tail) {
    return std::all_of(tail.begin(), tail.end(),
                       [](QChar c) { return c == Cr || c == QLatin1Char(' '); });
}

// The digit of a reply of the form digit, CR; -1 for any other text.
int digitValue(QStringView reply) {
    if (reply.size() < 2 || reply[1] != Cr)
        return -1;
    return isDigit(reply[0]) ? reply[0].unicode() - u'0' : -1;
}

// A held line that begins with two reply starts, two signs or two digits, had a stray byte:
// after the position's reply, glued ahead of the next one (most often), or inside the held
// reply. Either reading of it may put a value in the wrong place, so it is shown nowhere.
bool twoReplyStarts(QStringView line) {
    return line.size() > 1 &&
           ((isSign(line[0]) && isSign(line[1])) || (isDigit(line[0]) && isDigit(line[1])));
}

// The CRs and LFs at the start.
qsizetype leadingLineEnds(QStringView text) {
    qsizetype n = 0;
    while (n < text.size() && (text[n] == Cr || text[n] == Lf))
        ++n;
    return n;
}

// Nothing but line ends: no text of a reply waits.
bool onlyLineEnds(QStringView text) {
    return leadingLineEnds(text) == text.size();
}

// Text other than line ends after the first LF of a read.
bool hasTextAfterLineEnd(const QByteArray &chunk) {
    // Inline: the rest of a line on its way comes a byte a read at slow line speeds.
    const char *const end = chunk.cend();
    const char *const lf = std::find(chunk.cbegin(), end, '\n');
    return lf != end && std::any_of(lf + 1, end, [](char c) { return c != '\r' && c != '\n'; });
}

// Whether a character after the last LF fits `fits`. From the end, as every read passes
// here and the last character mostly settles it.
template <typename Fits> bool lineEndHolds(const QString &buffer, Fits fits) {
    for (qsizetype i = buffer.size() - 1; i >= 0 && buffer[i] != Lf; --i) {
        if (fits(buffer[i]))
            return true;
    }
    return false;
}

// Text other than CRs after the last LF: a line has begun.
bool lineBegun(const QString &buffer) {
    return lineEndHolds(buffer, [](QChar c) { return c != Cr; });
}

// A line that may hold a reading or a digit reply is on its way at the end. Version and
// identity lines on their way are held; unheld, a line with neither a sign nor a digit is
// stray bytes, and what follows it new text.
bool replyBegun(const QString &buffer) {
    return lineEndHolds(buffer, [](QChar c) { return isSign(c) || isDigit(c); });
}

// A whole digit reply at the start: digit, CR, LF.
bool isDigitLine(QStringView text) {
    return text.size() >= DigitReplyMinLength && text[2] == Lf && digitValue(text) >= 0;
}

// The text before a line's CR has the numeric reply's form: sign, mantissa, "E" at
// position 9, exponent sign.
bool isReadingForm(QStringView line) {
    return line.size() == NumericReplyLength && isSign(line[0]) && line[8] == QLatin1Char('E') &&
           isSign(line[9]);
}

} // namespace

QString ReadingRun::textAt(qsizetype i) const {
    return decodeNumeric(reply(i)).value_or(QString());
}

ReplyParser::ReplyParser(PanelState &state, QObject *parent)
    : QObject(parent)
    , m_state(state) {}

void ReplyParser::ParseReply(const QByteArray &chunk) {
    m_state.RxCount += chunk.size();
    // Reuses the capacity of the last read: one read a byte must not cost an allocation.
    QString &last = m_state.LastRxChunk;
    if (last.size() != chunk.size())
        last.resize(chunk.size());
    QChar *out = last.data();
    for (const char byte : chunk)
        *out++ = QLatin1Char(byte);
    // A held reply is at the buffer's head until it is taken; an empty buffer holds none.
    if (m_state.RxMsgStr.isEmpty())
        forgetWaitingReply();
    // Whatever comes now is no longer awaited: it is the reply, or the supply sent other text.
    // The rest of a line on its way, held or not, is neither: it answers a query sent before.
    const bool lineOnItsWay = m_heldPosition || replyBegun(m_state.RxMsgStr);
    // Read before the append: it looks at the line on its way.
    const bool readingBehind = lineOnItsWay && !m_textSinceQuery && readingBehindLine(chunk);
    // Straight from the bytes: sharing the last read's text would copy it at the next read.
    m_state.RxMsgStr.append(QLatin1StringView(chunk));
    if (lineOnItsWay ? hasTextAfterLineEnd(chunk) || readingBehind : !chunk.isEmpty()) {
        m_awaitedReading.reset();
        m_textSinceQuery = true;
    }
    holdRepliesToCome();

    // A read that arrives from inside a handler is left to the parse already running,
    // which also shows the count.
    if (m_parsing)
        return;
    const QScopedValueRollback guard(m_parsing, true);

    // Every complete reply, each under the position current when it is reached: a
    // handler may have moved it. A held reply is the first taken; one whose line is
    // complete and was not taken is no reply of its position, and the text goes by the
    // current position's rules.
    for (;;) {
        if (parseNext()) {
            forgetWaitingReply();
            // The reading a command overtook may come behind the reply held ahead of it.
            holdRepliesToCome();
        } else if (m_heldPosition && m_state.RxMsgStr.contains(Lf)) {
            forgetWaitingReply();
        } else {
            break;
        }
    }

    if (m_state.RxMsgStr.size() > ReceiveBufferLimit)
        m_state.RxMsgStr.clear();
    // After the readings: the counter's box must not hold up what the reply means.
    emit rxCountChanged(m_state.RxCount);
}

bool ReplyParser::readingBehindLine(const QByteArray &chunk) {
    if (m_textBehindLine.size() > NumericReplyLength)
        return false;
    m_textBehindLine.append(QLatin1StringView(chunk.left(NumericReplyLength + 1)));
    // Behind a line with no sign, a sign begins a reading: within a reading a sign only
    // comes after its own first one.
    if (!m_heldPosition && !lineEndHolds(m_state.RxMsgStr, isSign) &&
        isSign(m_textBehindLine.front()))
        return true;
    // A whole reading behind a stray sign.
    const qsizetype cr = m_textBehindLine.indexOf(Cr);
    return cr >= 0 && isReadingForm(QStringView(m_textBehindLine).left(cr));
}

void ReplyParser::forgetWaitingReply() {
    m_heldPosition.reset();
    m_heldSinceTick = false;
    m_digitReplySuperseded = false;
}

void ReplyParser::positionEnding() {
    const std::optional<qint16> queried = std::exchange(m_queriedReading, std::nullopt);
    forgetAwaitedReplies();
    if (m_heldPosition) {
        // The tick's reading a command overtook began before this tick: it keeps its hold
        // as one begun before a tick does. Held at the last tick, or by a command but not as
        // the tick's reading, the text is older than this position and goes by the rules of
        // the position it is read in, as a reply that begins after a tick does: what such a
        // command held may be text the position it was held in never asked for.
        if (!std::exchange(m_heldSinceTick, false))
            m_heldPosition.reset();
    } else {
        holdBegunReply(true, queried);
        if (m_heldPosition && isDigitPosition(*m_heldPosition)) {
            // Begun, a digit reply has come. Held, one that may answer an earlier query is
            // shown nowhere, as one a command overtook is.
            digitReplyCame();
            if (m_digitReplyInDoubt)
                m_digitReplySuperseded = true;
        }
    }
    m_digitReplyInDoubt = false;
}

void ReplyParser::pollQuerySent() {
    // Behind a query still unanswered, the first text to come may be that query's reply.
    if (m_textSinceQuery && isReadingPosition(m_state.myTimer))
        m_awaitedReading = m_state.myTimer;
    if (isReadingPosition(m_state.myTimer))
        m_queriedReading = m_state.myTimer;
    // An output, mode or channel reply selects what it says only when it surely answers
    // this query: a late output, mode or channel reply, read as another position's, would
    // set a mode or a channel the supply never reported, and send its command. Sure when
    // every such query before it in this cycle got its digit reply (a late reading is told
    // by its form, a late digit is not), and no text waits but a reply held ahead of it.
    // The idle positions before a cycle's first query give any late reply time to come.
    const qint16 state = m_state.myTimer;
    if (state == MeasuredVoltage)
        m_digitRepliesOwed = 0;
    if (isDigitPosition(state)) {
        m_digitReplyInDoubt =
            m_digitRepliesOwed > 0 || !(m_heldPosition || onlyLineEnds(m_state.RxMsgStr));
        ++m_digitRepliesOwed;
    } else {
        m_digitReplyInDoubt = false;
    }
    m_textSinceQuery = false;
    m_textBehindLine.clear();
}

void ReplyParser::digitReplyCame() {
    if (m_digitRepliesOwed > 0)
        --m_digitRepliesOwed;
}

void ReplyParser::commandSent(bool movesPosition, bool supersedesDigitReplies) {
    if (supersedesDigitReplies) {
        // A held output, mode or channel reply keeps its hold: let go, it would be read
        // under the position now current, as a mode or a channel the supply never reported.
        m_digitReplySuperseded = m_digitReplySuperseded || lineBegun(m_state.RxMsgStr);
        m_digitReplyInDoubt = true;
    }
    if (!movesPosition)
        return;
    const bool heldBefore = m_heldPosition.has_value();
    if (!heldBefore) {
        holdBegunReply(false, m_queriedReading);
        // Begun since the tick's query, the reading keeps its hold through the next tick, as
        // the tick would have held it without the command.
        m_heldSinceTick = m_heldPosition && m_heldPosition == m_queriedReading;
    }
    // The tick's reading, none of it here yet, is still the supply's next reply: first into
    // an empty buffer, behind the reply held at the tick, or behind the line on its way when
    // the query went. Behind a whole line waiting it would not be at the buffer's head,
    // where a held reply is read.
    if (m_awaitedReading && (heldBefore || (!m_heldPosition && !wholeLineWaits()))) {
        m_readingToCome = m_awaitedReading;
        m_readingBehindLine = !heldBefore && lineBegun(m_state.RxMsgStr);
    }
    m_awaitedReading.reset();
}

void ReplyParser::lineQuerySent() {
    // Bounded: a read past the bound is read under the position its line comes in.
    if (m_linesToCome.size() < LinesToComeLimit)
        m_linesToCome.append(m_state.myTimer);
    m_linesOwed = std::min<qsizetype>(m_linesOwed + 1, LinesToComeLimit);
}

void ReplyParser::newConnection() {
    m_state.RxMsgStr.clear();
    forgetWaitingReply();
    forgetAwaitedReplies();
    m_queriedReading.reset();
    m_textSinceQuery = true;
    m_textBehindLine.clear();
    m_digitReplyInDoubt = false;
    m_digitRepliesOwed = 0;
    m_linesOwed = 0;
}

void ReplyParser::forgetAwaitedReplies() {
    m_awaitedReading.reset();
    m_readingToCome.reset();
    m_readingBehindLine = false;
    m_linesToCome.clear();
}

void ReplyParser::holdRepliesToCome() {
    // The tick's reading first: a read's line comes behind it.
    if (m_readingToCome)
        holdReadingToCome();
    if (!m_linesToCome.isEmpty())
        holdLineToCome();
}

void ReplyParser::holdReadingToCome() {
    // Set into an empty buffer or behind a held reply: once that is taken, what waits is
    // the first text since. Line ends at its start belong to the reply taken.
    if (m_heldPosition)
        return;
    QString &buffer = m_state.RxMsgStr;
    const qsizetype ends = leadingLineEnds(buffer);
    if (ends == buffer.size())
        return;
    if (m_readingBehindLine && !isSign(buffer[ends])) {
        // The line on its way when the command went comes first: once it is complete, the
        // first text after it is the reading's.
        if (QStringView(buffer).mid(ends).contains(Lf))
            m_readingBehindLine = false;
        return;
    }
    m_readingBehindLine = false;
    if (isSign(buffer[ends])) {
        buffer.remove(0, ends);
        m_heldPosition = m_readingToCome;
        m_heldSinceTick = true;
    }
    m_readingToCome.reset();
}

void ReplyParser::holdLineToCome() {
    // A reading or a digit reply at the head answers a query sent before the read: the
    // version or identity line comes behind it.
    if (m_heldPosition || m_readingToCome)
        return;
    QString &buffer = m_state.RxMsgStr;
    const qsizetype ends = leadingLineEnds(buffer);
    if (ends == buffer.size() || isSign(buffer[ends]))
        return;
    if (isDigit(buffer[ends]) && (ends + 1 == buffer.size() || buffer[ends + 1] == Cr))
        return;
    // Under the read's position, whatever a command stored since: the line at the head is
    // the read's from its first character on.
    buffer.remove(0, ends);
    m_heldPosition = m_linesToCome.takeFirst();
    m_heldSinceTick = true;
}

QStringView ReplyParser::partialLine() const {
    QStringView rest = QStringView(m_state.RxMsgStr).mid(m_state.RxMsgStr.lastIndexOf(Lf) + 1);
    while (!rest.isEmpty() && rest.front() == Cr)
        rest = rest.mid(1);
    return rest;
}

bool ReplyParser::wholeLineWaits() const {
    return !onlyLineEnds(QStringView(m_state.RxMsgStr).chopped(partialLine().size()));
}

void ReplyParser::holdBegunReply(bool outputModeOrChannel, std::optional<qint16> queriedReading) {
    // Only a line not yet complete, and only one that begins as this position's reply
    // does: a whole line still waiting is text this position's rules refused, and a stray
    // byte is no reply.
    const QStringView partial = partialLine();
    if (partial.isEmpty())
        return;
    // Only a line at the buffer's head, where a held reply is read: a refused line ahead of
    // it would be read in its place.
    if (wholeLineWaits())
        return;
    const QChar first = partial.front();
    // A command that moved the position asked for no reading: one begun is the tick's.
    if (queriedReading && isSign(first)) {
        m_heldPosition = queriedReading;
        return;
    }
    const qint16 state = m_state.myTimer;
    bool begun = false;
    if (isReadingPosition(state))
        begun = isSign(first);
    else if (isDigitPosition(state))
        begun = outputModeOrChannel && isDigit(first);
    else
        // Behind the lines asked for, text is no version or identity line.
        begun = (state == VersionLine || state == IdentityLine) && m_linesOwed > 0;
    if (begun)
        m_heldPosition = state;
}

bool ReplyParser::parseNext() {
    const qint16 state = position();
    switch (state) {
    case IdentityLine:
    case VersionLine:
    case OutputState:
    case TrackingMode:
    case ActiveChannel:
        dropLeadingLineEnds();
        // Another position's reading still on its way when a read moved the position is
        // not this position's reply: it is taken as what it is (logged whole, shown
        // nowhere), and the reply behind it counts.
        if (startsWithReading())
            return m_state.RxMsgStr.contains(Lf) && parseNumericLine();
        return state == IdentityLine || state == VersionLine ? parseIdentityOrVersion(state)
                                                             : parseDigit(state);
    default:
        break;
    }
    // The other idle positions only collect.
    if (state > OverCurrentLevel)
        return false;
    return parseNumericLine();
}

bool ReplyParser::startsWithReading() const {
    const QString &buffer = m_state.RxMsgStr;
    const qsizetype cr = buffer.indexOf(Cr);
    return cr >= 0 && isReadingForm(QStringView(buffer).left(cr));
}

void ReplyParser::dropLeadingLineEnds() {
    // The replies taken at their CR leave their LF behind when it comes in a later read:
    // line ends at the start belong to a reply already taken, not to the one that follows,
    // whose first character or whole line would otherwise be a line end.
    m_state.RxMsgStr.remove(0, leadingLineEnds(m_state.RxMsgStr));
}

bool ReplyParser::parseIdentityOrVersion(qint16 state) {
    QString &buffer = m_state.RxMsgStr;
    // A digit reply still on its way when a read moved the position is not the version or
    // identity either: it is logged as what it is, and the line after it counts.
    if (isDigitLine(buffer)) {
        digitReplyCame();
        const QString reply = buffer.left(DigitReplyMinLength);
        buffer.remove(0, DigitReplyMinLength);
        emit logReceived(reply);
        return true;
    }
    const qsizetype cr = buffer.indexOf(Cr);
    const bool identity = state == IdentityLine;
    if (buffer.size() < (identity ? IdentityMinLength : VersionMinLength) || cr < 0)
        return false;
    if (identity && !buffer.contains(QLatin1Char(',')))
        return false;

    const QString taken = buffer.left(cr + 1);
    // A held reply takes only its line: what follows answers the query sent since. So does
    // one with another read's line still to come, which may be what follows.
    if (m_heldPosition || !m_linesToCome.isEmpty())
        buffer.remove(0, cr + 1);
    else
        buffer.clear();
    if (m_linesOwed > 0)
        --m_linesOwed;
    QString shown = taken;
    shown.remove(Cr);
    shown.remove(Lf);
    if (identity)
        emit identityShown(shown);
    else
        emit versionShown(shown);
    emit logReceived(taken);
    return true;
}

bool ReplyParser::parseDigit(qint16 state) {
    QString &buffer = m_state.RxMsgStr;
    if (buffer.size() < DigitReplyMinLength || !buffer.contains(Cr) || !buffer.contains(Lf))
        return false;

    // A complete reply is consumed whatever it says; a held one only up to its line end, as
    // what follows answers the query sent since.
    const QString reply = m_heldPosition ? buffer.left(buffer.indexOf(Lf) + 1) : buffer;
    buffer.remove(0, reply.size());
    emit logReceived(reply.left(DigitReplyMinLength));
    // Begun before a command, the reply could undo what the operator just chose; and only
    // the first reply after the query answers it.
    const bool answersQuery =
        m_heldPosition ? !m_digitReplySuperseded : !std::exchange(m_digitReplyInDoubt, true);
    // A held one counted when it was held; other text is no digit reply.
    if (!m_heldPosition && digitValue(reply) >= 0)
        digitReplyCame();
    if (!answersQuery || (m_heldPosition && twoReplyStarts(reply)))
        return true;

    // Only a reply of the digit form means anything. A selection sends its command to the
    // supply, and a late reading ("+2.00000E+00"), read by the number rules, would set a
    // mode or channel the supply never reported; a stray "0" ahead of a "1" would show the
    // output off while it is on.
    const int value = digitValue(reply);
    if (state == OutputState) {
        if (value == 0)
            emit outputStateShown(false);
        else if (value == 1)
            emit outputStateShown(true);
        return true;
    }

    if (state == ActiveChannel) {
        if (value == 1)
            emit channelSelected(1);
        else if (value == 2)
            emit channelSelected(2);
        return true;
    }

    if (value >= 0 && value <= 2) {
        const auto mode = static_cast<qint16>(value);
        emit trackingModeSelected(mode);
        m_state.PowerMode = mode;
    }
    // Also catches a mode changed elsewhere since the last recomputation.
    if (m_state.PowerMode != m_state.PowerModeBack) {
        m_state.PowerModeBack = m_state.PowerMode;
        emit ratingsRecomputeRequested();
    }
    return true;
}

qsizetype ReplyParser::plainReadingLines() const {
    // A held reply or a reading to come is read under its own position, line by line.
    if (m_heldPosition || m_readingToCome)
        return 0;
    return plainReadingLinesAt(m_state.RxMsgStr);
}

void ReplyParser::takeReadings(QStringView lines, qsizetype stride, qsizetype count,
                               std::optional<QString> text) {
    const qint16 state = position();
    if (isReadingPosition(state))
        m_state.myCmd = pollQuery(state).value_or(m_state.myCmd);
    ReadingRun run{state, lines, stride, count, {}};
    run.text = text ? std::move(*text) : run.textAt(count - 1);
    emit readingsReceived(run);
}

bool ReplyParser::parseNumericLine() {
    QString &buffer = m_state.RxMsgStr;
    if (const qsizetype n = plainReadingLines()) {
        // Out of the buffer first, as a handler's read may move the buffer's text; copied
        // into a string kept from run to run, as a shared copy would make the buffer's
        // removal reallocate it.
        const qsizetype length = n * PlainReadingLineLength;
        m_runLines.resize(length);
        std::copy_n(buffer.constData(), length, m_runLines.data());
        buffer.remove(0, length);
        takeReadings(m_runLines, PlainReadingLineLength, n);
        return true;
    }
    const qsizetype lf = lineEnd(buffer);
    // Text that runs past the bound without a line end is no reply: it goes. Complete
    // replies behind one another are kept, however many a read brings.
    if (lf < 0 || lf >= NumericBufferLimit) {
        if (buffer.size() <= NumericBufferLimit)
            return false;
        buffer.remove(0, lf < 0 ? buffer.size() : lf + 1);
        return !buffer.isEmpty();
    }
    const qsizetype lineLength = lf + 1;
    // Too short for a reading: dropped unlogged. A late output, mode or channel reply
    // has come all the same.
    if (lineLength < NumericLineMinLength) {
        if (isDigitLine(buffer))
            digitReplyCame();
        buffer.remove(0, lineLength);
        return true;
    }
    const QString reply = buffer.left(NumericReplyLength);
    const bool tailClean = cleanLineTail(
        QStringView(buffer).mid(NumericReplyLength, lineLength - 1 - NumericReplyLength));
    buffer.remove(0, lineLength);
    std::optional<QString> text = tailClean ? decodeNumeric(reply) : std::nullopt;
    if (text)
        takeReadings(reply, NumericReplyLength, 1, std::move(text));
    else
        emit logReceived(reply);
    return true;
}

} // namespace Qelvan
