// Synthetic catalogues for measuring the program on catalogues far larger
// than the shipped one.
//
// The entries are shaped like real ones: Chinese titles with their pinyin,
// English and Chinese authors, annotations of 100 to 600 characters mixing
// English and Chinese (some over several lines), some NULLs, and 20
// categories whose lists overlap. The same count and seed always give the
// same catalogue: the generator draws from std::mt19937, whose output the
// C++ standard fixes, through its own distributions.
//
// A few terms are planted so that measurements can search for a known share
// of the entries; see `planted`.
#pragma once

#include "store/Catalogue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace canonix::tools {

namespace planted {
// In the titles (zd11) of three entries and in the annotations (zd7, a
// scrambled column) of two others, in mixed case: a vague search finds five
// entries, a search by title three (fewer in catalogues under five entries).
inline const QString rareTerm = QStringLiteral("mibao");
// In the titles of about one entry in five, and nowhere else.
inline const QString commonTerm = QStringLiteral("jiyao");
// In no entry.
inline const QString absentTerm = QStringLiteral("zzyzx");
// The category whose name about one entry in ten has in its list (zd13).
QString tenPercentCategory();
} // namespace planted

// The 20 category names, in stored order.
QStringList generatedCategoryNames();

struct GeneratedTables {
    store::Table categories;
    store::Table entries; // scrambled columns in clear
};

// The tables of a catalogue of `entries` entries (ids 1 .. entries).
GeneratedTables generateTables(int entries, quint32 seed);

// Writes them as an encrypted catalogue file.
bool generateCatalogueFile(const QString& path, int entries, quint32 seed,
                           const QByteArray& password, QString* error = nullptr);

} // namespace canonix::tools
