// What the benchmarks share: the generated catalogues, main windows loaded
// on them, the case-folded texts of the floor measurement, and the peak
// memory of the real program.
#pragma once

#include "store/Catalogue.h"
#include "support/WindowFixture.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace canonix::bench {

inline constexpr quint32 kSeed = 2024;

// The folder the catalogues are cached in: $CANONIX_BENCH_DATA, else
// bench-data in the build folder.
QString dataFolder();
// The catalogue sizes measured: $CANONIX_BENCH_SIZES (comma-separated),
// else 1,000, 10,000 and 100,000.
QList<int> sizes();
// The generated catalogue of this size, made on first use when the cache
// lacks it (`canonix-catalog generate N FILE 2024` makes the same file).
QString cataloguePath(int entries);
std::shared_ptr<const store::Catalogue> catalogue(int entries);

// A main window loaded on the catalogue of this size, shown offscreen; one
// per size, kept for the whole run.
testing::WindowFixture& window(int entries);

// Drops the catalogues, windows and texts kept for the run; before the
// application object goes.
void releaseAll();

// Handles what the event loop has pending, the repaint included: the point
// at which a user sees the result of an action.
void settle();

// The texts a vague search looks into, case-folded, one string per entry
// and column, and the same for the titles alone.
struct FoldedTexts {
    static constexpr int kColumns = 12;
    std::vector<std::array<QString, kColumns>> vague;
    std::vector<QString> titles;
};
const FoldedTexts& foldedTexts(int entries);

// The floor of start-up: opening and keying the catalogue file with SQLCipher
// and stepping through every value of its tables, nothing else. Returns the
// time in milliseconds, or -1 when the file cannot be read.
double sqlcipherScanMs(int entries);

// Starts the real program offscreen on the catalogue of this size, waits
// until it has loaded and gone idle, and reads its peak resident memory
// (VmHWM). Returns -1 and says why on failure.
qint64 programPeakMemoryBytes(int entries, QString* why);

} // namespace canonix::bench
