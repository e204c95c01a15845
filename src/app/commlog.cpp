#include "commlog.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace Qelvan {

namespace {
constexpr QStringView CrLf = u"\r\n";
constexpr QStringView Lf = u"\n";
constexpr QStringView TxMark = u"TX>>:";
constexpr QStringView RxMark = u"RX<<:";
} // namespace

CommLog::CommLog(QPlainTextEdit *view, QObject *parent)
    : QObject(parent)
    , m_view(view) {
    // The log is a record: the box's undo would take entries back out of it, and its undo
    // history would grow with every entry.
    m_view->setUndoRedoEnabled(false);
    connect(m_view, &QPlainTextEdit::textChanged, this, &CommLog::onViewEdited);
}

void CommLog::LogSent(const QString &command) {
    append({TxMark, command, CrLf});
}

void CommLog::LogPoll(const QString &query) {
    append({TxMark, query, Lf});
}

void CommLog::LogReceived(const QString &text) {
    append({CrLf, RxMark, text, CrLf});
}

void CommLog::ClearLog() {
    m_text.clear();
    m_pending.clear();
    m_pacer.forget();
    m_appending = true;
    m_view->clear();
    m_appending = false;
}

void CommLog::clearIfLongerThan(qsizetype limit) {
    if (m_text.size() > limit)
        ClearLog();
}

void CommLog::append(std::initializer_list<QStringView> parts) {
    // Piece by piece into both texts: an entry costs no string of its own.
    for (const QStringView part : parts) {
        m_text += part;
        m_pending += part;
    }
    m_pacer.count();
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &CommLog::flushBurstPaced, Qt::QueuedConnection);
}

void CommLog::flushBurstPaced() {
    // One entry, as polling brings them, goes in at once; many since the last turn are a
    // flood, which the box takes once a frame.
    if (m_pacer.mayRunNow())
        flush();
}

void CommLog::flush() {
    m_flushQueued = false;
    m_pacer.running(!m_pending.isEmpty());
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
