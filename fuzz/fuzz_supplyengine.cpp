// The virtual supply's command engine fed arbitrary bytes in arbitrary pieces.
//
// Input: the first byte sets the engine's options (bit 0: the "A" mantissa; bits 1-3: the
// load). Then a header byte before each piece gives its length (0..255); the piece takes
// what is left when shorter. The last eight bytes, read as a double, also go through the
// numeric reply form.
//
// Invariants: a reply comes exactly for a query, in one of the protocol's forms; every
// numeric reply is read by the panel's parser as a finite reading, and a formatted value
// reads back within the six digits the form keeps; the engine's state stays valid and its
// pending bytes stay within their bound.

#include "invariant.h"
#include "numbertext.h"
#include "panelstate.h"
#include "pollstate.h"
#include "replyparser.h"
#include "supplyengine.h"

#include <QObject>

#include <algorithm>
#include <optional>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace Qelvan;
using QelvanFuzz::check;

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// sign, digit or "A", ".", five digits, "E", sign, two digits
bool isNumericForm(const QByteArray &r) {
    if (r.size() != 12)
        return false;
    const bool ok = (r[0] == '+' || r[0] == '-') && (isDigit(r[1]) || r[1] == 'A') && r[2] == '.' &&
                    r[8] == 'E' && (r[9] == '+' || r[9] == '-') && isDigit(r[10]) && isDigit(r[11]);
    return ok && std::all_of(r.cbegin() + 3, r.cbegin() + 8, isDigit);
}

// What the panel shows for one numeric line at position 1, or nothing.
std::optional<QString> panelReading(const QByteArray &line) {
    PanelState state;
    state.myTimer = MeasuredVoltage;
    ReplyParser parser(state);
    QObject context;
    std::optional<QString> shown;
    QObject::connect(&parser, &ReplyParser::readingsReceived, &context,
                     [&shown](const ReadingRun &run) { shown = run.text; });
    parser.ParseReply(line);
    return shown;
}

void checkReply(const Exchange &exchange) {
    const QByteArray &reply = exchange.reply;
    check((exchange.outcome == CommandOutcome::Query) == !reply.isEmpty(),
          "a reply exactly for a query", exchange.command);
    if (reply.isEmpty())
        return;
    if (reply == SupplyEngine::identity() || reply == SupplyEngine::version())
        return;
    check(reply.endsWith("\r\n"), "a reply ends in CR LF", reply);
    const QByteArray body = reply.chopped(2);
    if (body.size() == 1) {
        check(body[0] >= '0' && body[0] <= '2', "a digit reply is 0, 1 or 2", reply);
        return;
    }
    check(isNumericForm(body), "a numeric reply has the 12-character form", reply);
    const std::optional<QString> shown = panelReading(reply);
    check(shown.has_value(), "the panel reads every numeric reply", reply);
    const Converted<double> value = TextToNumber(*shown);
    check(value.ok() && std::isfinite(value.value), "a numeric reply is finite", reply);
}

// A value in the form's range reads back within its six digits, sign included.
void checkFormat(double x, bool aMantissa) {
    const QByteArray line = formatNumeric(x, aMantissa);
    check(isNumericForm(line), "formatNumeric gives the 12-character form", line);
    const double magnitude = std::fabs(x);
    if (!std::isfinite(x) || magnitude < 1e-98 || magnitude > 9.9e99)
        return;
    const std::optional<QString> shown = panelReading(line + "\r\n");
    check(shown.has_value(), "the panel reads a formatted value", line);
    const Converted<double> back = TextToNumber(*shown);
    check(back.ok(), "a formatted value reads back", line);
    check(std::fabs(back.value - x) <= 1e-5 * magnitude, "a formatted value keeps six digits",
          line + " " + shown->toLatin1());
}

void checkState(const SupplyEngine &engine) {
    check(engine.pendingBytes() <= SupplyEngine::PendingLimit, "pending bytes within bound");
    check(int(engine.mode()) >= 0 && int(engine.mode()) <= 2, "mode 0..2");
    check(engine.activeChannel() == 1 || engine.activeChannel() == 2, "channel 1 or 2");
    check(!(engine.alarm() && engine.outputOn()), "a latched alarm keeps the output off");
    check(engine.counters().unknown >= 0 && engine.counters().ignored >= 0 &&
              engine.counters().droppedBytes >= 0,
          "counters count up");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    static constexpr double Loads[] = {10.0, 1.0, 0.001, 1e6, 4.0, 1e-300, 1e300, 0.5};
    SupplyEngine engine(Loads[(data[0] >> 1) & 7]);
    engine.setAMantissa(data[0] & 1);

    size_t pos = 1;
    while (pos < size) {
        const size_t header = data[pos++];
        const size_t length = std::min<size_t>(header, size - pos);
        const QByteArrayView piece(reinterpret_cast<const char *>(data + pos),
                                   static_cast<qsizetype>(length));
        pos += length;
        for (const Exchange &exchange : engine.feed(piece))
            checkReply(exchange);
        checkState(engine);
    }

    if (size >= 1 + sizeof(double)) {
        double x;
        std::memcpy(&x, data + size - sizeof x, sizeof x);
        checkFormat(x, engine.aMantissa());
    }
    return 0;
}
