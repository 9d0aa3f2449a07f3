// The Jet 4 reader on arbitrary bytes in memory (store/JetReader.h): the
// tables are read under tight limits, so that no input costs much time or
// memory; when that succeeds, the whole catalogue path runs as well (offset
// detection and choice, decoding, the in-memory catalogue). Nothing may
// crash, hang or leak, and no reason given may contain the password.
#include "fuzz/FuzzInputs.h"
#include "store/JetReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace canonix;
using namespace canonix::store;

namespace {

jet::Limits tightLimits()
{
    jet::Limits limits;
    limits.maxFileBytes = qsizetype(1) << 20;
    limits.maxRowsPerTable = 10'000;
    limits.maxDefinitionPages = 16;
    limits.maxChainPages = 64;
    limits.maxValueBytes = qsizetype(1) << 20;
    limits.maxTotalTextBytes = qsizetype(8) << 20;
    limits.maxPageVisits = 20'000;
    return limits;
}

void requireNoPassword(const QString& detail)
{
    if (detail.contains(QString::fromLatin1(fuzz::kJetPassword))) {
        std::fprintf(stderr, "fuzz_jet: a reason shows the password: %s\n", qPrintable(detail));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView file(data, qsizetype(size));
    (void)jet::isJet4(file);
    const jet::ReadResult result = jet::readJetTables(file, fuzz::kJetPassword, tightLimits());
    requireNoPassword(result.detail);
    if (result.status != jet::Status::Ok)
        return 0;
    (void)jet::detectScrambleOffset(result.entries);
    for (const std::optional<int> setting : {std::optional<int>(), std::optional<int>(5)}) {
        QString detail;
        jet::OffsetChoice choice;
        (void)jet::readJetCatalogue(file, fuzz::kJetPassword, setting, &detail, &choice);
        requireNoPassword(detail);
    }
    return 0;
}
