#include "panelstyle.h"

#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtWidgets/qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Qelvan {

namespace {

// Fusion's measures: the frame's corners stay 6 pixels whole, and its top sits 3 pixels
// below the title.
constexpr int FrameCorner = 6;
constexpr int TitleGap = 3;

// The raster engine hands every fill of 96 spans or more to the thread pool and waits for
// it; a pool thread woken for a few thousand pixels costs far more than filling them.
constexpr int UnhandedFillSpans = 95;

// The painter's scale from its coordinates to its device's pixels, when it is one whole
// number on both axes; nothing under any other transformation, where the bands' edges
// would fall between pixels. The device itself does not tell: a widget rendered into an
// image paints at the image's pixel ratio.
std::optional<int> wholePixelScale(const QPainter *painter) {
    const QTransform transform = painter->deviceTransform();
    const qreal scale = transform.m11();
    if (transform.type() > QTransform::TxScale || transform.m22() != scale || scale < 1 ||
        scale != std::floor(scale))
        return std::nullopt;
    return int(scale);
}

// The rows of a band in which a picture of `spansPerRow` spans a row stays on this thread,
// in the painter's coordinates at `scale` device pixels to one.
int bandRows(int scale, int spansPerRow) {
    return std::max(1, UnhandedFillSpans / spansPerRow / scale);
}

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
    const QRect frame = option->rect.adjusted(0, top, 0, 0);
    // Each of the frame's pieces is a span a row; clipped to bands, a tall box's inside
    // and sides stay on this thread.
    const std::optional<int> scale = wholePixelScale(painter);
    const int rows = scale ? bandRows(*scale, 1) : std::max(1, frame.height());
    for (int bandTop = frame.top(); bandTop <= frame.bottom(); bandTop += rows) {
        painter->save();
        painter->setClipRect(QRect(frame.left(), bandTop, frame.width(), rows), Qt::IntersectClip);
        qDrawBorderPixmap(painter, frame, corners, m_groupFrame);
        painter->restore();
    }
}

void PanelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                    QPainter *painter, const QWidget *widget) const {
    const QRect whole = option->rect;
    const std::optional<int> wholeScale =
        control == CC_ScrollBar ? wholePixelScale(painter) : std::nullopt;
    // A rectangle's outline is two spans a row.
    const int rows = wholeScale ? bandRows(*wholeScale, 2) : 0;
    if (!wholeScale || whole.height() <= rows) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const int scale = *wholeScale;
    // The same picture, drawn band by band into an image no taller than a band: a clip
    // would not do, as Fusion sets clips of its own. Composing the bands over what is
    // below gives what drawing straight onto it gives.
    QImage band(QSize(whole.width(), rows) * scale, QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(scale);
    for (int top = whole.top(); top <= whole.bottom(); top += rows) {
        const int height = std::min(rows, whole.bottom() + 1 - top);
        band.fill(Qt::transparent);
        QPainter bandPainter(&band);
        bandPainter.setRenderHints(painter->renderHints());
        bandPainter.translate(-whole.left(), -top);
        QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
        bandPainter.end();
        painter->drawImage(QRect(whole.left(), top, whole.width(), height), band,
                           QRect(QPoint(0, 0), QSize(whole.width(), height) * scale));
    }
}

} // namespace Qelvan
