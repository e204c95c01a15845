#pragma once

#include "pollstate.h"

#include <QString>

#include <optional>

namespace Qelvan {

// A command to send and what follows a successful send, which is logged in every case.
struct CommandPlan {
    QString text;                  // exactly what goes on the wire
    std::optional<PollState> next; // stored into myTimer after the write
    bool readPause = false;        // bReadVersion := true after the write
    // An output, mode or channel reply on its way may report what the command changes, so
    // the parser sets it aside. The alarm clear changes none of them.
    bool supersedesReplies = true;
};

CommandPlan trackingModeCommand(qint16 mode); // SOUR:MODE mCR, then position 3
CommandPlan channelCommand(int channel);      // APPL cCR
CommandPlan clearAlarmCommand();              // OUTPut:PROTection:CLEarCR
CommandPlan versionCommand();                 // SYST:VERS?CR, position 17, pause
CommandPlan identityCommand();                // *IDN?CR, position 18, pause

// The channel buttons are enabled exactly in independent mode.
bool channelsEnabled(qint16 mode);

// The output switch as its caption offers it: "开" switches on, anything else off.
struct OutputToggle {
    CommandPlan plan; // OUTP 1CR or OUTP 0CR, position 17
    QString caption;  // the caption afterwards
};
OutputToggle ToggleOutput(const QString &caption);

// The output switch's caption for an output that is on ("关") or off ("开"): it offers the
// other state.
QString outputCaption(bool outputOn);

} // namespace Qelvan
