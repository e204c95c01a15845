#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;

namespace Qelvan {

// The communication log shown in a text box the operator may also type into.
// The text keeps every entry exactly as appended, CR and LF included; the box renders
// it. An append costs time in proportion to the entry, not to the log: entries reach the
// box once per turn of the event loop, together, so a burst of replies lays out and
// scrolls the box once, and a reading is never held up behind the log's layout.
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
    void ClearLog();
    // Empties the log when it holds more than `limit` characters.
    void clearIfLongerThan(qsizetype limit);

    const QString &text() const { return m_text; }
    // Puts the entries appended since the last turn of the event loop into the box now.
    void flush();

private:
    void append(const QString &entry);
    void onViewEdited();

    QPlainTextEdit *m_view;
    QString m_text;
    // Appended but not yet in the box.
    QString m_pending;
    bool m_flushQueued = false;
    bool m_appending = false;
};

} // namespace Qelvan
