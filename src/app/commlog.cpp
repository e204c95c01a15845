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
    m_pending.clear();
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
    m_pending += entry;
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &CommLog::flush, Qt::QueuedConnection);
    }
}

void CommLog::flush() {
    m_flushQueued = false;
    if (m_pending.isEmpty())
        return;
    m_appending = true;
    // Without updates the box scrolls by a repaint at the next frame instead of moving
    // its whole picture once for every batch of entries.
    QWidget *viewport = m_view->viewport();
    const bool updates = viewport->updatesEnabled();
    viewport->setUpdatesEnabled(false);
    // A cursor of our own: the operator's cursor and selection stay where they are.
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_pending);
    m_pending.clear();
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());
    viewport->setUpdatesEnabled(updates);
    m_appending = false;
}

void CommLog::onViewEdited() {
    // The operator typed into the box: what they typed is part of the log from now on,
    // ahead of the entries still on their way to the box.
    if (!m_appending)
        m_text = m_view->toPlainText() + m_pending;
}

} // namespace Qelvan
