#pragma once

#include "constants.h"
#include "panelstate.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace Qelvan {

// Numeric replies decoded one after another under one position, as a read brings them: a
// flood's lines are taken together. Each is logged, and the log's length rule applies after
// each; the last one is shown when the position is a reading's. The text is the parser's
// and valid only while the signal is delivered: connect directly.
struct ReadingRun {
    // The position they were read under.
    qint16 state = 0;
    // The replies, each at the start of a stretch of `stride` characters.
    QStringView lines;
    qsizetype stride = 0;
    qsizetype count = 0;
    // The last one's display text.
    QString text;

    // The reply as the log takes it.
    QStringView reply(qsizetype i) const { return lines.mid(i * stride, NumericReplyLength); }
    // Any one's display text.
    QString textAt(qsizetype i) const;
};

// Collects what the supply sends and interprets it under the current poll position
// (PanelState::myTimer), or a reply begun before the last tick or command, or the tick's
// reading that a command overtook, under the position it answers. Every complete reply in
// a read is consumed. The signals are delivered synchronously: a handler may change the
// shared state (a tracking-mode button's action stores a new position), and the parse goes
// on with the new state.
class ReplyParser : public QObject {
    Q_OBJECT
public:
    explicit ReplyParser(PanelState &state, QObject *parent = nullptr);

    // One read from the port: counted, appended to the buffer and parsed.
    void ParseReply(const QByteArray &chunk);
    // The poll tick is about to move the position on. A reply already begun answers the
    // position now ending: it is read under that position when its line completes, if that
    // is before the next tick.
    void positionEnding();
    // The tick asked the supply for the current position's reply.
    void pollQuerySent();
    // A command went to the supply. When it supersedes digit replies, an output, mode or
    // channel reply on its way no longer counts: read after the command, it would undo what
    // the operator just chose, so held under its position it is logged and shown nowhere.
    // When the command stores a new position, a reading or a version or identity line on its
    // way is held as at a tick, and so is a reading still to come for the tick's query: the
    // supply answers in order, so the first text after the command is that reply if it
    // begins as a reading does and comes before the next tick.
    void commandSent(bool movesPosition, bool supersedesDigitReplies);
    // A version or identity read went to the supply; the position now is its line's. The
    // supply answers in order: the next line that begins as neither a reading nor a digit
    // reply is that read's, under its position even when a command moved the position
    // before it came, until the next tick.
    void lineQuerySent();
    // A new connection: nothing sent or asked on the last one is awaited, and the buffer is
    // empty.
    void newConnection();

signals:
    // The text to put in a received entry of the log: all but a decoded numeric reply.
    void logReceived(const QString &text);
    // Numeric replies decoded: logged, the log's length rule, and for positions 1 to 6 the
    // reading. A handler sees the run whole; what it changes governs the text after it.
    void readingsReceived(const ReadingRun &run);
    void outputStateShown(bool on);
    // Select the tracking-mode option button of `mode` (0, 1, 2).
    void trackingModeSelected(qint16 mode);
    // The tracking mode changed: run the voltage, then the current rating operation.
    void ratingsRecomputeRequested();
    // Select the channel option button of `channel` (1, 2).
    void channelSelected(int channel);
    void versionShown(const QString &text);
    void identityShown(const QString &text);
    void rxCountChanged(qint64 count);

private:
    // The position the reply at the buffer's head is read under.
    qint16 position() const { return m_heldPosition.value_or(m_state.myTimer); }
    // Holds the current position when a line of its reply has begun and is not complete, or
    // the reading position the tick queried when the line begins as a reading does.
    void holdBegunReply(bool outputModeOrChannel, std::optional<qint16> queriedReading);
    // The text after the last LF, less the CRs at its start that a line end left.
    QStringView partialLine() const;
    // Text other than line ends waits ahead of the partial line: a line the rules refused.
    bool wholeLineWaits() const;
    // Nothing a query or a command left is awaited any more: the reading a query awaits,
    // the one a command overtook, and the read lines to come.
    void forgetAwaitedReplies();
    // Holds what a command left awaited, the reading and the read lines to come, once its
    // text is at the buffer's head.
    void holdRepliesToCome();
    // Holds the reading to come for its position when the text it begins with has come.
    void holdReadingToCome();
    // Holds the first version or identity line to come when text that begins as neither a
    // reading nor a digit reply is at the buffer's head.
    void holdLineToCome();
    void forgetWaitingReply();
    // Whether the text since the last poll query, with this read's, is a reading begun
    // behind the line on its way: that query's reply, behind a stray byte. Only while no
    // text has counted since the query.
    bool readingBehindLine(const QByteArray &chunk);
    void digitReplyCame();
    // Each takes the next reply of its kind out of the buffer; true when text was consumed.
    bool parseNext();
    void dropLeadingLineEnds();
    // The text before the buffer's first CR has the numeric reply's form.
    bool startsWithReading() const;
    bool parseIdentityOrVersion(qint16 state);
    bool parseDigit(qint16 state);
    bool parseNumericLine();
    // The complete lines of the plain reading form at the buffer's head, if it may be
    // taken together: nothing is held or awaited.
    qsizetype plainReadingLines() const;
    // Reports the run; `text` is the last one's display text when already decoded.
    void takeReadings(QStringView lines, qsizetype stride, qsizetype count,
                      std::optional<QString> text = std::nullopt);

    PanelState &m_state;
    bool m_parsing = false;
    // The position a reply begun before the last tick or command answers, until that
    // reply's line is complete.
    std::optional<qint16> m_heldPosition;
    // The hold is of the tick's reading that a command overtook, made since the last tick:
    // it lasts through the next tick.
    bool m_heldSinceTick = false;
    // A command was sent while the waiting text had begun: held as an output, mode or channel
    // reply, it is logged and shown nowhere.
    bool m_digitReplySuperseded = false;
    // The reading position whose query the last tick sent, until text comes or the
    // position moves.
    std::optional<qint16> m_awaitedReading;
    // The reading position whose query the last tick sent, until the next tick: commands
    // that move the position ask for no reading.
    std::optional<qint16> m_queriedReading;
    // Text came since the last poll query: that query is no longer waiting for its reply.
    bool m_textSinceQuery = true;
    // The text since the last poll query while a line begun before it was on its way, up to
    // a reply's length.
    QString m_textBehindLine;
    // A command moved the position before any of that reading came: held once its first
    // character arrives, if it begins as a reading does.
    std::optional<qint16> m_readingToCome;
    // That reading comes behind the line that was on its way when the command went.
    bool m_readingBehindLine = false;
    // The positions of the version and identity reads whose line has not begun, oldest
    // first, until the next tick.
    QList<qint16> m_linesToCome;
    // The next output, mode or channel reply may not answer the last tick's query: one such
    // query before it in this cycle is still owed its reply, other text waited, a command
    // went since, or a reply was taken since. Until the next tick.
    bool m_digitReplyInDoubt = false;
    // Output, mode and channel queries of this cycle whose digit reply has not come.
    int m_digitRepliesOwed = 0;
    // Version and identity reads whose line has not been taken, up to the bound of those
    // to come.
    qsizetype m_linesOwed = 0;
    // The lines of the run being delivered.
    QString m_runLines;
};

} // namespace Qelvan
