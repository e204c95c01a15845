#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Qelvan {

// The query of a poll position, for positions 1 to 9; the others have none.
std::optional<QString> pollQuery(qint16 state);

// The position after `state`: 1..18, wrapping from 18 to 1.
qint16 nextPollState(qint16 state);

} // namespace Qelvan
