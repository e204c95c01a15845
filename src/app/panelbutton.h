#pragma once

#include <QPushButton>

namespace Qelvan {

// A command button whose caption wraps onto further lines when it is wider than the
// button, with its picture, if any, above the caption.
class PanelButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Qelvan
