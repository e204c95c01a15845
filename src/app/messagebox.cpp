/*
 * Shows modal message boxes; each call runs a nested event loop and returns once the box is
 * dismissed.
 */
#include "messagebox.h"

#include <QMessageBox>

namespace Qelvan {

namespace {

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Automatic format detection would render text that looks like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void WidgetPrompter::warning(const QString &title, const QString &text) {
    showBox(m_parent, QMessageBox::Warning, title, text);
}

void WidgetPrompter::notice(const QString &title, const QString &text) {
    showBox(m_parent, QMessageBox::NoIcon, title, text);
}

} // namespace Qelvan
