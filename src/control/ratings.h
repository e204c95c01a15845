#pragma once

#include "panelstate.h"

#include <QString>
#include <QStringList>

namespace Qelvan {

enum class RatingError {
    None,
    Overflow, // the rating, its doubling or a product leaves the range
};

// What one rating operation shows on its side of the window.
struct RatingDisplay {
    QString setpointLabel;   // VOLSetLab / CURSetLab
    QString protectionLabel; // OVPSetLab / OCPSetLab
    QString setpointEntry;   // CVSetText / CCSetText
    QString protectionEntry; // OVPSetText / OCPSetText
};

struct RatingOutcome {
    RatingError error = RatingError::None;
    RatingDisplay display; // valid only without error

    bool ok() const { return error == RatingError::None; }
};

// The entries of the two rating lists, in list order; each is five characters.
const QStringList &voltageRatingEntries();
const QStringList &currentRatingEntries();

// Derive the voltage-side limits from the rating text (" 5  V") and state.PowerMode.
// On Overflow the limits keep their values and the display must be left alone.
RatingOutcome ApplyVoltageRating(const QString &ratingText, PanelState &state);
// The same for the current side ("0.1 A").
RatingOutcome ApplyCurrentRating(const QString &ratingText, PanelState &state);

} // namespace Qelvan
