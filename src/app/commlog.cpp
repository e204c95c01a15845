#include "commlog.h"

#include "replyparser.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace Qelvan {

namespace {
constexpr QStringView CrLf = u"\r\n";
constexpr QStringView Lf = u"\n";
constexpr QStringView TxMark = u"TX>>:";
constexpr QStringView RxMark = u"RX<<:";
// Room for the longest entry the panel makes without a heap allocation.
constexpr qsizetype EntryBufferLength = 128;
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

void CommLog::LogReadings(const ReadingRun &run, qsizetype limit) {
    // Only the entries after the last emptying are built: a flood's read empties the log
    // more than once.
    const qsizetype frame = 2 * CrLf.size() + RxMark.size();
    qsizetype length = m_text.size();
    qsizetype first = -1;
    for (qsizetype i = 0; i < run.count; ++i) {
        length += frame + run.reply(i).size();
        if (length > limit) {
            length = 0;
            first = i + 1;
        }
    }
    if (first >= 0)
        ClearLog();
    const qsizetype from = std::max<qsizetype>(first, 0);
    if (from == run.count)
        return;
    // Written straight into the pending text, then copied once into the log's; `length`
    // is what the log holds after them.
    const qsizetype start = m_pending.size();
    m_pending.resize(start + length - m_text.size());
    QChar *out = m_pending.data() + start;
    const auto put = [&out](QStringView part) { out = std::copy(part.begin(), part.end(), out); };
    for (qsizetype i = from; i < run.count; ++i) {
        put(CrLf);
        put(RxMark);
        put(run.reply(i));
        put(CrLf);
    }
    m_text += QStringView(m_pending).sliced(start);
    entriesAppended(run.count - from);
}

void CommLog::ClearLog() {
    // Emptied, not freed: a flood fills and empties the log many times a frame.
    m_text.truncate(0);
    m_pending.truncate(0);
    m_pacer.forget();
    // The box is empty already when the entries since the last clear have not reached it.
    if (m_view->document()->isEmpty())
        return;
    m_appending = true;
    m_view->clear();
    m_appending = false;
}

void CommLog::clearIfLonger(qsizetype limit) {
    if (m_text.size() > limit)
        ClearLog();
}

void CommLog::append(std::initializer_list<QStringView> parts) {
    // Put together on the stack, then into both texts: an entry costs no string of its own.
    QVarLengthArray<QChar, EntryBufferLength> entry;
    for (const QStringView part : parts)
        entry.append(part.data(), part.size());
    const QStringView whole(entry.constData(), entry.size());
    m_text += whole;
    m_pending += whole;
    entriesAppended(1);
}

void CommLog::entriesAppended(qsizetype count) {
    m_pacer.count(count);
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
    // The operator changed the box: what they typed is part of the log from now on, ahead
    // of the entries still on their way to the box. The box holds each CR LF, lone CR or
    // LF of the text as one line break, so the change is found by comparing the two, and
    // only it goes into the text: the line ends of the entries stay as they were, and a
    // line break the operator makes is a CR LF.
    if (m_appending)
        return;
    const QString box = m_view->document()->toRawText();
    const qsizetype flushed = m_text.size() - m_pending.size();
    // The text in the box's form, and where each of its characters starts in the text.
    QString shown;
    std::vector<qsizetype> starts;
    shown.reserve(flushed);
    starts.reserve(std::size_t(flushed) + 1);
    for (qsizetype i = 0; i < flushed; ++i) {
        starts.push_back(i);
        const QChar c = m_text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < flushed && m_text[i + 1] == u'\n')
                ++i;
            shown += QChar::ParagraphSeparator;
        } else {
            shown += c;
        }
    }
    starts.push_back(flushed);

    const qsizetype common = std::min(shown.size(), box.size());
    qsizetype head = 0;
    while (head < common && shown[head] == box[head])
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && shown[shown.size() - 1 - tail] == box[box.size() - 1 - tail])
        ++tail;
    QString typed = box.mid(head, box.size() - tail - head);
    typed.replace(QChar(QChar::ParagraphSeparator), CrLf.toString());
    // Shift+Enter makes a line separator, a line break all the same.
    typed.replace(QChar(QChar::LineSeparator), CrLf.toString());
    const qsizetype from = starts[std::size_t(head)];
    m_text.replace(from, starts[std::size_t(shown.size() - tail)] - from, typed);
    // A deletion that brings a lone CR up to a lone LF must not make one CR LF of the
    // two line breaks the box still shows.
    if (typed.isEmpty() && from > 0 && from < m_text.size() && m_text[from - 1] == u'\r' &&
        m_text[from] == u'\n')
        m_text.insert(from, u'\r');
}

} // namespace Qelvan
