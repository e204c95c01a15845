#include "panelstyle.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtWidgets/qdrawutil.h>

#include <algorithm>

namespace Qelvan {

namespace {

// Fusion's measures: the frame's corners stay 6 pixels whole, and its top sits 3 pixels
// below the title.
constexpr int FrameCorner = 6;
constexpr int TitleGap = 3;

// Fusion's outline: a transparent pixel above and left of it, a translucent grey line, a
// fainter line inside it and a fainter tint within, corners rounded by a pixel.
QPixmap groupFramePicture() {
    constexpr int Size = 2 * FrameCorner + 1;
    QPixmap picture(Size, Size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline(1, 1, Size - 1, Size - 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 3));
    painter.drawRect(outline.adjusted(2, 2, -2, -2));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(0, 0, 0, 7));
    painter.drawRect(outline.adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setPen(QColor(117, 117, 117, 50));
    painter.drawRoundedRect(outline.adjusted(0.5, 0.5, -0.5, -0.5), 1, 1);
    return picture;
}

} // namespace

PanelStyle::PanelStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void PanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const {
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Where Fusion puts the frame's top: just below the title, or near the top of a box
    // with no title and no check box.
    int top = TitleGap;
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    if (!box || box->isCheckable() || !box->title().isEmpty())
        top += std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                        option->fontMetrics.height());
    if (m_groupFrame.isNull())
        m_groupFrame = groupFramePicture();
    const QMargins corners(FrameCorner, FrameCorner, FrameCorner, FrameCorner);
    qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), corners, m_groupFrame);
}

} // namespace Qelvan
