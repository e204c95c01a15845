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

} // namespace

QFont songFont(double pointSize, bool bold) {
    QFont font;
    font.setFamilies(songFamilies());
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont panelFont() {
    return songFont(9);
}

} // namespace Qelvan
