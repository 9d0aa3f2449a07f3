// Case folding for matching: Latin letters (ASCII, accented and full-width)
// compare without regard to case, as the catalogue's filters always did; no
// other script is changed, and the length of the text is kept.
#pragma once

#include <QString>
#include <QStringView>

namespace canonix::store {

QString foldLatin(QStringView text);

// The folding of every UTF-16 code unit (65536 entries): folding a text is
// replacing each of its code units by its entry here.
const char16_t* foldLatinTable();

} // namespace canonix::store
