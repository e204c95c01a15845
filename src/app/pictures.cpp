/*
 * Draws the panel's pictures as scalable icons. Each public function hands a drawing function and
 * the side of its unit square to an icon engine owned by the returned QIcon. Qt then asks that
 * engine to paint or to supply a pixmap, and both routes reach drawInto, which centres and scales
 * the square before calling the drawing function. The drawing functions work in their own units
 * and leave their pen and brush set; drawInto restores the painter afterwards.
 */
#include "pictures.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Qelvan {

namespace {

using Draw = void (*)(QPainter &);

// One picture, drawn in its own square of `side` units scaled to the rectangle asked for.
class PictureEngine final : public QIconEngine {
public:
    // `side` must be above zero, since drawInto divides by it, and must match the units `draw`
    // uses: 32 for the button pictures, 64 for drawSupply.
    PictureEngine(Draw draw, int side)
        : m_draw(draw)
        , m_side(side) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Drawn straight onto the target, so the strokes stay sharp at the device's own
        // resolution.
        if (mode == QIcon::Normal || mode == QIcon::Active) {
            drawInto(*painter, rect);
            return;
        }
        // The style's disabled and selected looks work on pixels.
        const qreal ratio = painter->device()->devicePixelRatio();
        // `rect` is in logical units, the pixmap in pixels: 16 by 16 at ratio 2 asks for 32 by 32,
        // and the ratio set below brings it back to 16 units on screen. pixmap() does not call
        // paint(), so the two cannot recurse.
        QPixmap look = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        look.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, look);
    }

    // The result is square with the shorter side of `size`: 40 by 24 gives 24 by 24. An empty size
    // gives a null pixmap, before a painter is opened on an empty image.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        const QSize square = actualSize(size, mode, state);
        if (square.isEmpty())
            return QPixmap();
        QImage image(square, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is moved from; an image must not
            // be given away while it is being painted on.
            QPainter painter(&image);
            drawInto(painter, image.rect());
        }
        QPixmap picture = QPixmap::fromImage(std::move(image));
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        // The disabled and selected looks come from the widget style, which exists only with a
        // QApplication; without one the plain picture stands in.
        if (mode == QIcon::Normal || mode == QIcon::Active || !app)
            return picture;
        QStyleOption option(0);
        option.palette = QApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, picture, &option);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
        // A negative width or height counts as zero, which pixmap() then treats as empty.
        const int side = std::max(0, std::min(size.width(), size.height()));
        return QSize(side, side);
    }

    QIconEngine *clone() const override { return new PictureEngine(*this); }
    QString key() const override { return QStringLiteral("QelvanPicture"); }

private:
    void drawInto(QPainter &painter, const QRect &rect) const {
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the square on the longer side. For a 40 by 24 rectangle and a 32 unit picture,
        // the side is 24, the shift is 8 across and 0 down, and the scale is 0.75. The shift must
        // precede the scale, or it would be scaled too.
        painter.translate(rect.x() + (rect.width() - side) / 2.0,
                          rect.y() + (rect.height() - side) / 2.0);
        painter.scale(qreal(side) / m_side, qreal(side) / m_side);
        m_draw(painter);
        painter.restore();
    }

    Draw m_draw;
    int m_side;
};

QIcon picture(Draw draw, int side) {
    return QIcon(new PictureEngine(draw, side));
}

// Strokes as the pictures were first drawn: butt ends and mitred corners unless told.
QPen stroke(QRgb colour, qreal width, Qt::PenCapStyle cap = Qt::FlatCap,
            Qt::PenJoinStyle join = Qt::MiterJoin) {
    // fromRgb ignores the alpha byte, so a colour written as 0xRRGGBB comes out opaque.
    QPen pen(QColor::fromRgb(colour), width, Qt::SolidLine, cap, join);
    pen.setMiterLimit(4);
    return pen;
}

// Leaves the painter without a pen: a caller that draws lines afterwards must set one again, as
// drawPortClosed does.
void dot(QPainter &p, qreal x, qreal y, qreal r, QRgb colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(colour));
    p.drawEllipse(QPointF(x, y), r, r);
}

void drawAlarm(QPainter &p) {
    p.setPen(stroke(0x8a6d00, 2, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(QColor::fromRgb(0xffcc00));
    const QPointF triangle[] = {{16, 3}, {30, 28}, {2, 28}};
    p.drawPolygon(triangle, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(0x222222));
    p.drawRect(QRectF(14.5, 11, 3, 9));
    p.drawRect(QRectF(14.5, 22, 3, 3));
}

void drawClearLog(QPainter &p) {
    p.setPen(stroke(0x555555, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 3, 18, 24));
    p.setPen(stroke(0x777777, 1.5));
    p.drawLine(QPointF(9, 9), QPointF(21, 9));
    p.drawLine(QPointF(9, 13), QPointF(21, 13));
    p.drawLine(QPointF(9, 17), QPointF(17, 17));
    p.setPen(stroke(0xc00000, 3, Qt::RoundCap));
    p.drawLine(QPointF(18, 20), QPointF(28, 30));
    p.drawLine(QPointF(28, 20), QPointF(18, 30));
}

void drawExit(QPainter &p) {
    p.setPen(stroke(0x6b5530, 1.5));
    p.setBrush(QColor::fromRgb(0xd9c29a));
    p.drawRect(QRectF(4, 3, 15, 26));
    p.setPen(stroke(0xc00000, 3, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(14, 16), QPointF(29, 16));
    const QPointF head[] = {{24, 11}, {29, 16}, {24, 21}};
    p.drawPolyline(head, 3);
}

void drawOutput(QPainter &p) {
    // The ring runs the long way round from (10, 8) to (22, 8), radius 11, open at the top.
    const qreal radius = 11;
    const qreal halfGap = 6;
    // With radius 11 and half gap 6, the rise is about 9.22 and the gap angle about 56.9 degrees.
    // Qt counts angles anticlockwise from three o'clock, so the arc starts near 123.1 and sweeps
    // about 293.9, ending at (22, 8).
    const qreal rise = std::sqrt(radius * radius - halfGap * halfGap);
    const qreal gapAngle = qRadiansToDegrees(std::atan2(rise, halfGap));
    const QRectF circle(16 - radius, 8 + rise - radius, 2 * radius, 2 * radius);
    QPainterPath ring;
    // Without this move, arcTo would add a line from the path's origin to the start of the arc.
    ring.arcMoveTo(circle, 180 - gapAngle);
    ring.arcTo(circle, 180 - gapAngle, 180 + 2 * gapAngle);
    p.setPen(stroke(0x1f4fa8, 3.5, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ring);
    p.drawLine(QPointF(16, 3), QPointF(16, 16));
}

void drawPort(QPainter &p, QRgb body, QRgb edge, QRgb pins) {
    p.setPen(stroke(edge, 1.5));
    p.setBrush(QColor::fromRgb(body));
    p.drawRoundedRect(QRectF(3, 9, 26, 14), 3, 3);
    for (qreal x : {10, 16, 22})
        dot(p, x, 16, 2, pins);
}

void drawPortClosed(QPainter &p) {
    drawPort(p, 0x7a7a7a, 0x333333, 0x222222);
    p.setPen(stroke(0xc00000, 3, Qt::RoundCap));
    p.drawLine(QPointF(6, 27), QPointF(26, 5));
}

void drawPortOpen(QPainter &p) {
    drawPort(p, 0x2e9e3e, 0x145c1f, 0xe8ffe8);
}

// A seven-segment digit whose top left corner is (x, top); segments a to g as bits 0 to 6.
// The corners run left and right at the top, the middle and the bottom.
void segmentDigit(QPainter &p, qreal x, qreal top, int segments) {
    // Uses the caller's pen. For example 0x5b has bits 0, 1, 3, 4 and 6 set, which draws a, b, d,
    // e and g: a 2.
    const qreal w = 4;
    const qreal h = 8;
    const QPointF corner[] = {{x, top},     {x + w, top},    {x, top + h / 2}, {x + w, top + h / 2},
                              {x, top + h}, {x + w, top + h}};
    const int ends[7][2] = {{0, 1}, {1, 3}, {3, 5}, {4, 5}, {2, 4}, {0, 2}, {2, 3}};
    for (int s = 0; s < 7; ++s) {
        if (segments & (1 << s))
            p.drawLine(corner[ends[s][0]], corner[ends[s][1]]);
    }
}

void drawSupply(QPainter &p) {
    p.setPen(stroke(0x1b2430, 2));
    p.setBrush(QColor::fromRgb(0x3b4a5e));
    p.drawRoundedRect(QRectF(4, 10, 56, 44), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(0x0d1a0d));
    p.drawRect(QRectF(10, 16, 30, 14));

    // "12.50" on the display, as strokes rather than text so that no font is loaded.
    const int one = 0x06, two = 0x5b, five = 0x6d, zero = 0x3f;
    const qreal top = 19.5;
    p.setPen(stroke(0x4cff4c, 1.2, Qt::RoundCap, Qt::RoundJoin));
    segmentDigit(p, 12.5, top, one);
    segmentDigit(p, 18.5, top, two);
    segmentDigit(p, 27, top, five);
    segmentDigit(p, 33, top, zero);
    // Midway between the 2, which ends at 22.5, and the 5, which starts at 27. It comes after the
    // digits because dot() drops their pen.
    dot(p, 24.75, top + 7.4, 0.75, 0x4cff4c);

    dot(p, 50, 23, 5, 0xc9c9c9);
    dot(p, 16, 44, 5, 0xd62020);
    dot(p, 32, 44, 5, 0x202020);
    dot(p, 48, 44, 5, 0x2d8a2d);
}

} // namespace

QIcon alarmPicture() {
    return picture(drawAlarm, 32);
}

QIcon outputPicture() {
    return picture(drawOutput, 32);
}

QIcon clearLogPicture() {
    return picture(drawClearLog, 32);
}

QIcon exitPicture() {
    return picture(drawExit, 32);
}

QIcon portClosedPicture() {
    return picture(drawPortClosed, 32);
}

QIcon portOpenPicture() {
    return picture(drawPortOpen, 32);
}

QIcon supplyPicture() {
    return picture(drawSupply, 64);
}

} // namespace Qelvan
