#include "browser/Look.h"

#include <QStringList>

namespace canonix::browser {

namespace {

const QStringList& cjkSerifs()
{
    static const QStringList families{QStringLiteral("SimSun"),
                                      QStringLiteral("宋体"),
                                      QStringLiteral("Noto Serif CJK SC"),
                                      QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("AR PL UMing CN"),
                                      QStringLiteral("WenQuanYi Zen Hei")};
    return families;
}

} // namespace

QFont songFont(qreal pointSize)
{
    QFont font;
    QStringList families = cjkSerifs();
    families << QStringLiteral("Liberation Serif") << QStringLiteral("serif");
    font.setFamilies(families);
    font.setPointSizeF(pointSize);
    return font;
}

QFont serifFont(qreal pointSize)
{
    QFont font;
    QStringList families{QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                         QStringLiteral("DejaVu Serif")};
    families << cjkSerifs() << QStringLiteral("serif");
    font.setFamilies(families);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace canonix::browser
