// The reply parser fed arbitrary reads in every poll position.
//
// Input: the first byte picks the position (0..18). Then a header byte before each read:
// below 0x80 it is the read's length (0..127; the read takes what is left when shorter);
// from 0x80 to 0xbf its low bits pick a new position, as a command storing one would
// between two reads; from 0xc0 on it is a poll tick, which moves to the next position.
// A tick sends the query of a position that has one. A tick or a command may hold a reply
// begun before it under the position it ends, and a command a reading still to come for
// the tick's query. A move to the version or identity position from a header of 0xa0 or
// more is a read of that line, whose reply a later command leaves awaited. A tracking-mode
// selection stores position 3, as the mode button's action does with the port open.
//
// Invariants: the receive buffer never exceeds its bound; every byte is counted once;
// every reading shown reads back as a finite number and belongs to the current position,
// to one a move ended since the last tick or to one a command ended before it; every
// received log entry has the form of one of them (a reading or digit reply that reaches
// the version or identity position is logged as what it is); the version and identity
// shown are their log entry without CR and LF.

#include "constants.h"
#include "invariant.h"
#include "numbertext.h"
#include "panelstate.h"
#include "pollcycle.h"
#include "pollstate.h"
#include "replyparser.h"

#include <QObject>

#include <algorithm>
#include <optional>

#include <cmath>
#include <cstdint>

using namespace Qelvan;
using QelvanFuzz::check;

namespace {

constexpr int PositionCount = LastPollState + 1;

bool isReadingChar(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'E';
}

struct Harness {
    PanelState state;
    ReplyParser parser{state};
    QObject context;
    // The version or identity just shown, waiting for its log entry.
    std::optional<QString> shownLine;
    qint16 selectedMode = 0;
    // The positions moves have ended since the last tick, that tick's own included, and
    // those commands ended before it: a reply begun before a move may be read under the
    // position it ended, and one a command held keeps its hold past the next tick.
    QList<qint16> movedFrom;
    // The positions commands have ended since the last tick.
    QList<qint16> commandsEnded;

    void commandMoves(qint16 to, bool read = false) {
        parser.commandSent(true, true);
        movedFrom.append(state.myTimer);
        commandsEnded.append(state.myTimer);
        state.myTimer = to;
        if (read && isLine(to))
            parser.lineQuerySent();
    }

    bool heldFormOf(const QString &t, bool line) const {
        return std::any_of(movedFrom.cbegin(), movedFrom.cend(),
                           [&](qint16 p) { return logFormOf(p, t) && isLine(p) == line; });
    }

    void logged(const QString &t) {
        const bool current = logFormOf(state.myTimer, t);
        const bool line = (current && isLine(state.myTimer)) || heldFormOf(t, true);
        // An entry another position could have made tells nothing of what was shown.
        const bool other = (current && !isLine(state.myTimer)) || heldFormOf(t, false);
        check(line || other, "a received entry has the form of its position", t);
        if (line && !other && !isReading(t) && !isDigitReply(t))
            checkShown(t);
        else if (other)
            shownLine.reset();
    }

    Harness() {
        QObject::connect(&parser, &ReplyParser::logReceived, &context,
                         [this](const QString &t) { logged(t); });
        QObject::connect(&parser, &ReplyParser::readingsReceived, &context,
                         [this](const ReadingRun &run) {
                             check(run.count > 0 && run.text == run.textAt(run.count - 1),
                                   "a run's text is its last reply's", run.text);
                             for (qsizetype i = 0; i < run.count; ++i) {
                                 logged(run.reply(i).toString());
                                 if (isReadingPosition(run.state))
                                     checkReading(run.state, run.textAt(i));
                             }
                         });
        QObject::connect(&parser, &ReplyParser::versionShown, &context,
                         [this](const QString &text) { shownLine = text; });
        QObject::connect(&parser, &ReplyParser::identityShown, &context,
                         [this](const QString &text) { shownLine = text; });
        QObject::connect(&parser, &ReplyParser::trackingModeSelected, &context,
                         [this](qint16 mode) {
                             check(mode >= 0 && mode <= 2, "tracking mode 0..2");
                             if (mode != selectedMode) {
                                 selectedMode = mode;
                                 state.PowerMode = mode;
                                 commandMoves(VoltageSetpoint);
                             }
                         });
        QObject::connect(&parser, &ReplyParser::channelSelected, &context, [](int channel) {
            check(channel == 1 || channel == 2, "channel 1 or 2");
        });
    }

    // A numeric reply's twelve characters: sign first, "E" at 9, exponent sign at 10.
    static bool isReading(const QString &text) {
        const auto isSign = [](QChar c) { return c == u'+' || c == u'-'; };
        return text.size() == NumericReplyLength && isSign(text[0]) && text[8] == u'E' &&
               isSign(text[9]);
    }

    static bool isDigitReply(const QString &text) {
        return text.size() == DigitReplyMinLength && text[0] >= u'0' && text[0] <= u'9' &&
               text[1] == u'\r' && text[2] == u'\n';
    }

    static bool isLine(qint16 position) {
        return position == VersionLine || position == IdentityLine;
    }

    static bool logFormOf(qint16 position, const QString &text) {
        if (position >= Idle && position <= OverCurrentLevel)
            return text.size() == NumericReplyLength;
        // A late reading ahead of the digit reply is logged as what it is; a held reply is
        // cut at its own line end.
        if (position >= OutputState && position <= ActiveChannel)
            return (text.size() >= 2 && text.size() <= DigitReplyMinLength) || isReading(text);
        // A reading or a digit reply that arrives here is logged as what it is.
        if (position == VersionLine || position == IdentityLine)
            return isReading(text) || isDigitReply(text) ||
                   (text.endsWith(QLatin1Char('\r')) && text.count(QLatin1Char('\r')) == 1);
        // An idle position logs nothing.
        return false;
    }

    void checkReading(qint16 position, const QString &text) {
        check(isReadingPosition(position), "a reading belongs to positions 1..6", text);
        check(position == state.myTimer || movedFrom.contains(position),
              "a reading is shown under the current position or one a move ended", text);
        check(!text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isReadingChar),
              "a reading is a number's text", text);
        const Converted<double> back = TextToNumber(text);
        check(back.ok() && std::isfinite(back.value), "a reading reads back finite", text);
    }

    void checkShown(const QString &logged) {
        QString expected = logged;
        expected.remove(QLatin1Char('\r'));
        expected.remove(QLatin1Char('\n'));
        check(shownLine.has_value() && *shownLine == expected,
              "shown line is its log entry without CR and LF", logged);
        shownLine.reset();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    Harness h;
    h.state.myTimer = static_cast<qint16>(data[0] % PositionCount);
    qint64 fed = 0;
    size_t pos = 1;
    while (pos < size) {
        const uint8_t header = data[pos++];
        if (header >= 0xc0) {
            h.movedFrom = h.commandsEnded;
            h.movedFrom.append(h.state.myTimer);
            h.commandsEnded.clear();
            h.parser.positionEnding();
            h.state.myTimer = nextPollState(h.state.myTimer);
            if (pollQuery(h.state.myTimer))
                h.parser.pollQuerySent();
            continue;
        }
        if (header & 0x80) {
            h.commandMoves(static_cast<qint16>((header & 0x3f) % PositionCount), header >= 0xa0);
            continue;
        }
        const size_t length = std::min<size_t>(header, size - pos);
        const QByteArray chunk(reinterpret_cast<const char *>(data + pos),
                               static_cast<qsizetype>(length));
        pos += length;
        h.parser.ParseReply(chunk);
        fed += chunk.size();

        check(h.state.RxMsgStr.size() <= ReceiveBufferLimit, "receive buffer within its bound",
              QString::number(h.state.RxMsgStr.size()));
        check(h.state.RxCount == fed, "every byte counted once", QString::number(h.state.RxCount));
        check(h.state.LastRxChunk == QString::fromLatin1(chunk), "last read kept");
        check(h.state.myTimer >= 0 && h.state.myTimer <= LastPollState, "position 0..18");
    }
    return 0;
}
