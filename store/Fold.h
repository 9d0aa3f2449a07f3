// Case folding for matching: Latin letters (ASCII, accented and full-width)
// compare without regard to case, as the catalogue's filters always did; no
// other script is changed, and the length of the text is kept.
#pragma once

#include <QString>
#include <QStringView>

namespace canonix::store {

QString foldLatin(QStringView text);

} // namespace canonix::store
