// The one table of a benchmark run: each action at each catalogue size, the
// growth from the second-largest to the largest size, the search-to-floor
// ratios and the peak memory, against the targets.
#pragma once

#include <QString>

#include <cstdio>

namespace canonix::bench {

// Reads the results a run wrote with `-o FILE,csv` and prints the table.
// False when the file cannot be read or holds no results.
bool printReport(const QString& csvPath, FILE* out);

} // namespace canonix::bench
