/*
 * Paints a button in two passes: the style draws it without caption or icon, then both go on top,
 * the caption wrapped below the icon.
 */
#include "panelbutton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace Qelvan {

void PanelButton::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    const QIcon picture = option.icon;
    // Left in, the style would draw its own label under ours.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = rect().adjusted(2, 2, -2, -2);
    if (!picture.isNull()) {
        const QSize size = iconSize();
        const QRect iconRect(area.center().x() - size.width() / 2, area.top(), size.width(),
                             size.height());
        picture.paint(&painter, iconRect, Qt::AlignCenter,
                      isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // A 14-pixel icon from row 2 ends at row 15, so the caption's area starts at 16.
        area.setTop(iconRect.bottom() + 1);
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, caption);
}

} // namespace Qelvan
