#pragma once

#include <QtGlobal>

#include <chrono>

namespace Qelvan {

using namespace std::chrono_literals;

// Timers
inline constexpr std::chrono::milliseconds PollInterval = 500ms;
// Under a flood of replies the log's box, the readings and the count are brought up to
// date at most this often, not once a read: twenty times a second still looks live, and
// each showing holds the window's thread for 0.3 to 1 ms, reads waiting.
inline constexpr std::chrono::milliseconds FloodRefreshInterval = 50ms;
inline constexpr std::chrono::milliseconds MessageTickInterval = 2000ms;
// Ticks of the message timer a message stays on the message line.
inline constexpr qint16 MessageTicks = 10;

// Port buffers, in characters.
inline constexpr int PortBufferSize = 1024;

// In the numeric positions a buffer longer than this holds no reply worth waiting for.
inline constexpr qsizetype NumericBufferLimit = 150;
// The receive buffer is emptied once it holds more than this many characters.
inline constexpr qsizetype ReceiveBufferLimit = 1024;
// A decoded numeric reply empties the log once the log is longer than this.
inline constexpr qsizetype LogLengthLimit = 4000;
// A supply that never answers, or answers nothing that decodes, sends no such reply, while
// the poll and the replies keep adding entries. Past this length any of them empties the
// log. A poll cycle with a decoded reading keeps the log well below it.
inline constexpr qsizetype LogUndecodedLengthLimit = 2 * LogLengthLimit;

// Reply forms.
inline constexpr qsizetype NumericReplyLength = 12;
inline constexpr qsizetype NumericLineMinLength = 14;
inline constexpr qsizetype DigitReplyMinLength = 3;
inline constexpr qsizetype VersionMinLength = 4;
inline constexpr qsizetype IdentityMinLength = 24;
// Version and identity reads whose lines the parser awaits at once, whatever position a
// command stores meanwhile.
inline constexpr qsizetype LinesToComeLimit = 4;

// Characters the operator can type into a setpoint entry.
inline constexpr int EntryTypedLimit = 6;

// Window geometry: 15 twips to a pixel at 96 dots per inch.
inline constexpr int TwipsPerPixel = 15;
inline constexpr int ClientWidthTwips = 9420;
inline constexpr int ClientHeightTwips = 9060;

} // namespace Qelvan
