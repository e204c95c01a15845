#include "commlog.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace Qelvan {

namespace {
const QString CrLf = QStringLiteral("\r\n");
}

CommLog::CommLog(QPlainTextEdit *view, QObject *parent)
    : QObject(parent)
    , m_view(view) {
    connect(m_view, &QPlainTextEdit::textChanged, this, &CommLog::onViewEdited);
}

void CommLog::LogSent(const QString &command) {
    append(QStringLiteral("TX>>:") + command + CrLf);
}

void CommLog::LogPoll(const QString &query) {
    append(QStringLiteral("TX>>:") + query + QLatin1Char('\n'));
}

void CommLog::LogReceived(const QString &text) {
    append(CrLf + QStringLiteral("RX<<:") + text + CrLf);
}

void CommLog::ClearLog() {
    m_text.clear();
    m_appending = true;
    m_view->clear();
    m_appending = false;
}

void CommLog::clearIfLongerThan(qsizetype limit) {
    if (m_text.size() > limit)
        ClearLog();
}

void CommLog::append(const QString &entry) {
    m_text += entry;
    m_appending = true;
    // A cursor of our own: the operator's cursor and selection stay where they are.
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(entry);
    m_appending = false;
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void CommLog::onViewEdited() {
    // The operator typed into the box: what they typed is part of the log from now on.
    if (!m_appending)
        m_text = m_view->toPlainText();
}

} // namespace Qelvan
