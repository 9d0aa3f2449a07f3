// Geometry and type of the main window: positions in 1/1440 inch (15 units
// are one pixel at 96 dpi; Qt's high-DPI scaling does the rest) and the two
// type faces with the installed fallbacks used where they are missing.
#pragma once

#include <QFont>
#include <QRect>

namespace canonix::browser {

constexpr int twips(int units)
{
    return (units + 7) / 15;
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// The Chinese face of the lists and boxes (a song-style serif).
QFont songFont(qreal pointSize);
// The Latin serif of the window and the entry view, with a Chinese serif
// after it so Chinese text never shows as empty boxes.
QFont serifFont(qreal pointSize);

} // namespace canonix::browser
