#pragma once

#include "pollstate.h"
#include "replyparser.h"

#include <QObject>

namespace Qelvan {

// Calls `shown(position, text)` for each reading the parser shows, one by one and in order:
// a run taken together comes as its readings.
template <typename Shown>
QMetaObject::Connection onEachReading(ReplyParser &parser, QObject *context, Shown shown) {
    return QObject::connect(&parser, &ReplyParser::readingsReceived, context,
                            [shown](const ReadingRun &run) {
                                if (!isReadingPosition(run.state))
                                    return;
                                for (qsizetype i = 0; i < run.count; ++i)
                                    shown(run.state, run.textAt(i));
                            });
}

} // namespace Qelvan
