// The scrambling codec on arbitrary text, lone surrogates included: each
// direction undoes the other and both keep the number of code points.
//
// Input: the first byte picks the codec (0: the program's own PutPwd and
// GetPwd; 1..127: that offset; 128..255: a large offset, up to 65,025), the
// rest is the text as UTF-16 code units in native byte order.
#include "store/Codec.h"

#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace canonix::store;

namespace {

void require(bool ok, const char* what, const QString& text)
{
    if (ok)
        return;
    std::fprintf(stderr, "fuzz_codec: %s fails for %lld code units\n", what,
                 static_cast<long long>(text.size()));
    std::abort();
}

qsizetype codePoints(const QString& text)
{
    return text.toUcs4().size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int selector = data[0];
    const qsizetype units = qsizetype((size - 1) / 2);
    QString text(units, Qt::Uninitialized);
    std::memcpy(text.data(), data + 1, size_t(units) * 2);

    QString scrambled;
    QString unscrambled;
    if (selector == 0) {
        scrambled = PutPwd(text);
        unscrambled = GetPwd(text);
        require(GetPwd(scrambled) == text, "GetPwd(PutPwd(t)) == t", text);
        require(PutPwd(unscrambled) == text, "PutPwd(GetPwd(t)) == t", text);
    } else {
        const Codec codec(selector < 128 ? selector : (selector - 127) * 255);
        scrambled = codec.scramble(text);
        unscrambled = codec.unscramble(text);
        require(codec.unscramble(scrambled) == text, "unscramble(scramble(t)) == t", text);
        require(codec.scramble(unscrambled) == text, "scramble(unscramble(t)) == t", text);
    }
    const qsizetype count = codePoints(text);
    require(codePoints(scrambled) == count, "scrambling keeps the code points", text);
    require(codePoints(unscrambled) == count, "unscrambling keeps the code points", text);
    return 0;
}
