#include "commands.h"

namespace Qelvan {

namespace {

// The fixed parts, joined at send time.
const QString CommandEnd = QStringLiteral("CR");
const QString TrackingModeHead = QStringLiteral("SOUR:MODE ");
const QString ChannelHead = QStringLiteral("APPL ");
const QString OutputOnText = QStringLiteral("OUTP 1CR");
const QString OutputOffText = QStringLiteral("OUTP 0CR");
const QString ClearAlarmText = QStringLiteral("OUTPut:PROTection:CLEarCR");
const QString VersionQuery = QStringLiteral("SYST:VERS?");
const QString IdentityQuery = QStringLiteral("*IDN?");

} // namespace

CommandPlan trackingModeCommand(qint16 mode) {
    return {TrackingModeHead + QString::number(mode) + CommandEnd, VoltageSetpoint, false};
}

CommandPlan channelCommand(int channel) {
    return {ChannelHead + QString::number(channel) + CommandEnd, std::nullopt, false};
}

CommandPlan clearAlarmCommand() {
    return {ClearAlarmText, std::nullopt, false, false};
}

CommandPlan versionCommand() {
    return {VersionQuery + CommandEnd, VersionLine, true};
}

CommandPlan identityCommand() {
    return {IdentityQuery + CommandEnd, IdentityLine, true};
}

bool channelsEnabled(qint16 mode) {
    return mode == 0;
}

OutputToggle ToggleOutput(const QString &caption) {
    // Only the exact caption "开" switches on; any other caption switches off. Either way
    // the poll cycle goes on from position 17.
    if (caption == outputCaption(false))
        return {{OutputOnText, VersionLine, false}, outputCaption(true)};
    return {{OutputOffText, VersionLine, false}, outputCaption(false)};
}

QString outputCaption(bool outputOn) {
    return outputOn ? QStringLiteral("关") : QStringLiteral("开");
}

} // namespace Qelvan
