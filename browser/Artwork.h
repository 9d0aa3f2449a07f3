// The window's pictures: SVG sources rendered by Qt at the screen's pixel
// density. A picture is looked up in the program folder's pic/art/ first, so
// a folder can carry its own skin, and in the built-in copy otherwise.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QSvgRenderer;

namespace canonix::browser {

class Artwork {
public:
    // Where to look first for pictures; empty means only the built-in copies.
    static void setFolder(const QString& folder);
    static QString path(const QString& name);
    // The picture drawn at `size` logical pixels for the given pixel ratio;
    // a null pixmap when it cannot be loaded.
    static QPixmap pixmap(const QString& name, QSize size, qreal devicePixelRatio);
};

} // namespace canonix::browser
