#include "store/Fold.h"

#include <array>
#include <memory>

namespace canonix::store {

namespace {

struct FoldTable {
    std::array<char16_t, 65536> to;
    FoldTable()
    {
        for (int u = 0; u < 65536; ++u) {
            const QChar c{char16_t(u)};
            char16_t f = char16_t(u);
            if (!c.isSurrogate() && c.script() == QChar::Script_Latin) {
                const QChar folded = c.toCaseFolded();
                if (!folded.isSurrogate())
                    f = folded.unicode();
            }
            to[size_t(u)] = f;
        }
    }
};

const FoldTable& table()
{
    static const std::unique_ptr<FoldTable> t = std::make_unique<FoldTable>();
    return *t;
}

} // namespace

const char16_t* foldLatinTable()
{
    return table().to.data();
}

QString foldLatin(QStringView text)
{
    const auto& to = table().to;
    QString out(text.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = to[src[i]];
    return out;
}

} // namespace canonix::store
