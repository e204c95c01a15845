#pragma once

#include "framepacer.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <initializer_list>

class QPlainTextEdit;

namespace Qelvan {

struct ReadingRun;

// The communication log shown in a text box the operator may also type into.
// The text keeps every entry exactly as appended, CR and LF included; the box renders
// it, with no undo history of its own. An append costs time in proportion to the entry, not
// to the log: entries reach the box at the next turn of the event loop, together, so a
// reading is never held up behind the log's layout; many at once within a frame of the
// last (a flood) wait for the frame's end, so the box is laid out and painted once a frame.
class CommLog : public QObject {
    Q_OBJECT
public:
    explicit CommLog(QPlainTextEdit *view, QObject *parent = nullptr);

    // "TX>>:" + command + CR LF
    void LogSent(const QString &command);
    // "TX>>:" + query + LF: the poll tick's own form
    void LogPoll(const QString &query);
    // CR LF + "RX<<:" + text + CR LF
    void LogReceived(const QString &text);
    // Each reply of the run as LogReceived logs it, the log emptied after any one that makes
    // it longer than `limit`.
    void LogReadings(const ReadingRun &run, qsizetype limit);
    void ClearLog();
    // Empties the log when it is longer than `limit`.
    void clearIfLonger(qsizetype limit);

    const QString &text() const { return m_text; }
    // Puts the entries not yet in the box into it now.
    void flush();

private:
    void append(std::initializer_list<QStringView> parts);
    // Brings the box up to date at the next turn of the event loop, or at the frame's end.
    void entriesAppended(qsizetype count);
    void flushBurstPaced();
    void onViewEdited();

    QPlainTextEdit *m_view;
    QString m_text;
    // Appended but not yet in the box.
    QString m_pending;
    bool m_flushQueued = false;
    // Counts the entries appended since the box last took them.
    FramePacer m_pacer{this, &CommLog::flush};
    bool m_appending = false;
};

} // namespace Qelvan
