#pragma once

#include <QPixmap>
#include <QProxyStyle>

namespace Qelvan {

// The Fusion style, with its group-box frame drawn in code, and tall scroll bars and frames
// painted in bands. Fusion reads that frame from a picture on the first paint, and the image
// reader loads every image-format plugin to do it: a few milliseconds of start-up for a
// faint grey outline. The bands keep the painting on this thread, the log's scroll bar
// above all, repainted after every reply.
class PanelStyle : public QProxyStyle {
    Q_OBJECT
public:
    PanelStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

private:
    // Corners and edges for the frame, stretched over each box as Fusion stretches its own.
    mutable QPixmap m_groupFrame;
};

} // namespace Qelvan
