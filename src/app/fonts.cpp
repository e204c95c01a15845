#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace Qelvan {

namespace {

// The first installed family of `wanted`, looked up once: naming absent families in every
// font sends each new size and weight through the whole fallback search.
QStringList resolved(const QStringList &wanted) {
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return {family};
    }
    return wanted;
}

const QStringList &songFamilies() {
    static const QStringList families =
        resolved({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                  QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    return families;
}

// The regular face's style name when the family has one. The window's Song face has no
// bold of its own on the operator's platform, which draws its bold by thickening the
// regular face; asked for by this name with a bold weight, the toolkit does the same
// here, and a bold text opens no second face file (tens of megabytes) at start-up.
const QString &regularStyle() {
    static const QString style = [] {
        const QString regular = QStringLiteral("Regular");
        return QFontDatabase::styles(songFamilies().constFirst()).contains(regular) ? regular
                                                                                    : QString();
    }();
    return style;
}

} // namespace

QFont songFont(double pointSize, bool bold) {
    QFont font;
    font.setFamilies(songFamilies());
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    if (bold)
        font.setStyleName(regularStyle());
    return font;
}

QFont panelFont() {
    return songFont(9);
}

} // namespace Qelvan
