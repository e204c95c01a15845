#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;

namespace Qelvan {

// The communication log shown in a text box the operator may also type into.
// The text keeps every entry exactly as appended, CR and LF included; the box renders
// it. An append costs time in proportion to the entry, not to the log.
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

private:
    void append(const QString &entry);
    void onViewEdited();

    QPlainTextEdit *m_view;
    QString m_text;
    bool m_appending = false;
};

} // namespace Qelvan
