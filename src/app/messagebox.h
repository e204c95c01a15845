#pragma once

#include <QString>

class QWidget;

namespace Qelvan {

// The panel's modal message boxes, behind an interface so tests can record them.
class MessagePrompter {
public:
    virtual ~MessagePrompter() = default;
    // A box with an exclamation icon and an OK button.
    virtual void warning(const QString &title, const QString &text) = 0;
    // A box with no icon and an OK button.
    virtual void notice(const QString &title, const QString &text) = 0;
};

class WidgetPrompter : public MessagePrompter {
public:
    explicit WidgetPrompter(QWidget *parent = nullptr)
        : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void warning(const QString &title, const QString &text) override;
    void notice(const QString &title, const QString &text) override;

private:
    QWidget *m_parent;
};

} // namespace Qelvan
