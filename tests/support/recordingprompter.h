#pragma once

#include "messagebox.h"

#include <QStringList>

#include <functional>

namespace Qelvan {

// Records message boxes instead of showing them: "warning|title|text" or "notice|title|text".
class RecordingPrompter : public MessagePrompter {
public:
    void warning(const QString &title, const QString &text) override {
        boxes << QStringLiteral("warning|") + title + QLatin1Char('|') + text;
        if (onShow)
            onShow();
    }
    void notice(const QString &title, const QString &text) override {
        boxes << QStringLiteral("notice|") + title + QLatin1Char('|') + text;
        if (onShow)
            onShow();
    }

    QStringList boxes;
    // Runs while a box would be on screen, to look at the window then.
    std::function<void()> onShow;
};

} // namespace Qelvan
