// Measures how reliably the scrambling offset of a Jet catalogue is found
// from its data. For every true offset K in 1..64 and several catalogue sizes
// it draws random sets of entries from a TSV source (the catalogue's
// books.tsv), scrambles them with K as the old program would have stored
// them, and runs the detection. A catalogue may also lack the English title
// (zd7), so the survey is repeated with the author column (zd4) alone, and
// once more with Chinese text in zd4 (the Chinese author column zd8), where
// the data must not decide at all.
//
//   canonix-jet-offset-survey BOOKS.tsv [TRIALS]
//
// Prints, per size: how often the right offset was found, how often a wrong
// one was found (the harmful case), and how often the data did not decide
// (the reader then falls back to the setting or the default offset).
#include "store/Codec.h"
#include "store/JetReader.h"
#include "store/Tsv.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace canonix::store;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: canonix-jet-offset-survey BOOKS.tsv [TRIALS]\n", stderr);
        return 2;
    }
    TsvTable source;
    TsvError error;
    if (!readTsvFile(args[1], source, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    const int trials = args.size() > 2 ? args[2].toInt() : 20;
    const int zd4 = source.columnIndex(QStringLiteral("zd4"));
    const int zd7 = source.columnIndex(QStringLiteral("zd7"));
    const int zd8 = source.columnIndex(QStringLiteral("zd8"));
    if (zd4 < 0 || zd7 < 0 || zd8 < 0)
        return 1;

    std::mt19937 random(20240611);
    const qsizetype all = qsizetype(source.rows.size());
    std::printf("source: %lld entries, %d trials per offset and size, offsets %d..%d\n",
                static_cast<long long>(all), trials, jet::kFirstCandidateOffset,
                jet::kLastCandidateOffset);
    enum Scenario { English, AuthorsOnly, ChineseOnly };
    for (const Scenario scenario : {English, AuthorsOnly, ChineseOnly}) {
        static const char* const kTitles[] = {"columns zd4 and zd7", "column zd4 only (zd7 NULL)",
                                              "Chinese in zd4 (from zd8), zd7 NULL"};
        std::printf("\n%s\n", kTitles[scenario]);
        const int author = scenario == ChineseOnly ? zd8 : zd4;
        std::printf("%8s %8s %10s %10s %10s %12s\n", "entries", "runs", "right", "wrong",
                    "undecided", "chars/run");
        for (const qsizetype size : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5),
                                     qsizetype(10), qsizetype(25), qsizetype(100), all}) {
            if (size > all)
                continue;
            qint64 runs = 0, right = 0, wrong = 0, undecided = 0, chars = 0;
            for (int k = jet::kFirstCandidateOffset; k <= jet::kLastCandidateOffset; ++k) {
                const Codec codec(k);
                for (int t = 0; t < (size == all ? 1 : trials); ++t) {
                    std::vector<int> order(static_cast<size_t>(all));
                    for (int i = 0; i < all; ++i)
                        order[size_t(i)] = i;
                    std::shuffle(order.begin(), order.end(), random);
                    jet::StoredTable entries;
                    entries.columns = {QStringLiteral("zd4"), QStringLiteral("zd7")};
                    for (qsizetype i = 0; i < size; ++i) {
                        const Row& row = source.rows[size_t(order[size_t(i)])];
                        Row stored(2);
                        if (row[size_t(author)])
                            stored[0] = codec.scramble(*row[size_t(author)]);
                        if (scenario == English && row[size_t(zd7)])
                            stored[1] = codec.scramble(*row[size_t(zd7)]);
                        entries.rows.push_back(stored);
                    }
                    const jet::OffsetDetection d = jet::detectScrambleOffset(entries);
                    ++runs;
                    chars += d.evidence;
                    if (!d.found)
                        ++undecided;
                    else if (d.offset == k)
                        ++right;
                    else
                        ++wrong;
                }
            }
            std::printf("%8lld %8lld %9.2f%% %9.2f%% %9.2f%% %12.0f\n",
                        static_cast<long long>(size), static_cast<long long>(runs),
                        100.0 * double(right) / double(runs), 100.0 * double(wrong) / double(runs),
                        100.0 * double(undecided) / double(runs), double(chars) / double(runs));
        }
    }
    return 0;
}
