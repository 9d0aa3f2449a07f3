#include "store/Codec.h"

#include <QStringDecoder>

#include <array>
#include <memory>

namespace canonix::store {

namespace {

constexpr char32_t kNoChar = 0xFFFFFFFF;
constexpr char32_t kEscapeBase = 0xF0000; // Supplementary Private Use Area-A

// Both directions of code page 936 as found by the platform's converter.
// Built once; the tables are immutable afterwards.
struct Cp936 {
    std::array<char32_t, 65536> codeToChar;
    std::array<qint32, 65536> charToCode; // BMP only; -1 when not encodable

    Cp936()
    {
        codeToChar.fill(kNoChar);
        charToCode.fill(-1);
        auto add = [this](int code, QStringView decoded) {
            if (decoded.size() != 1 || decoded[0].isSurrogate() || decoded[0].unicode() == 0xFFFD)
                return;
            const char16_t ch = decoded[0].unicode();
            if (charToCode[ch] >= 0)
                return; // keep the first code of a character, so the map stays one-to-one
            codeToChar[code] = ch;
            charToCode[ch] = code;
        };
        for (int c = 0; c < 0x80; ++c)
            add(c, QString(QChar(char16_t(c))));

        QStringDecoder probe("GBK");
        if (!probe.isValid())
            return; // no converter: only ASCII has codes, the routines stay inverse
        {
            QStringDecoder single("GBK", QStringDecoder::Flag::Stateless);
            const QString euro = single.decode(QByteArray(1, char(0x80)));
            if (!single.hasError())
                add(0x80, euro);
        }
        // Every well-formed double-byte code, decoded in one pass. The converter
        // gives exactly one character per code; anything else would desynchronise
        // codes and characters, so then the double-byte range is left out.
        QByteArray pairs;
        pairs.reserve(126 * 190 * 2);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                pairs.append(char(lead));
                pairs.append(char(trail));
            }
        }
        QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
        const QString chars = decoder.decode(pairs);
        if (decoder.hasError() || chars.size() != pairs.size() / 2)
            return;
        for (qsizetype i = 0; i < chars.size(); ++i) {
            const int code = (uchar(pairs[2 * i]) << 8) | uchar(pairs[2 * i + 1]);
            add(code, QStringView(chars).sliced(i, 1));
        }
    }
};

const Cp936& cp936()
{
    static const std::unique_ptr<Cp936> table = std::make_unique<Cp936>();
    return *table;
}

void appendCodePoint(QString& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.append(QChar(char16_t(cp)));
    } else {
        const char32_t chars[1] = {cp};
        out.append(QString::fromUcs4(chars, 1));
    }
}

} // namespace

Codec::Codec(int offset)
    : m_offset(offset)
{
}

int Codec::codeOf(char32_t ch)
{
    return ch < 0x10000 ? cp936().charToCode[ch] : -1;
}

char32_t Codec::charOf(int code)
{
    return code >= 0 && code < 0x10000 ? cp936().codeToChar[code] : kNoChar;
}

QString Codec::shift(QStringView text, int delta) const
{
    const Cp936& table = cp936();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        char32_t cp = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        }
        // Position of the character in the 65536-code cycle, if it has one.
        int code = -1;
        if (cp < 0x10000)
            code = table.charToCode[cp];
        else if (cp >= kEscapeBase && cp < kEscapeBase + 0x10000
                 && table.codeToChar[cp - kEscapeBase] == kNoChar)
            code = int(cp - kEscapeBase);
        if (code < 0) {
            appendCodePoint(out, cp);
            continue;
        }
        const int shifted = (code + delta) & 0xFFFF;
        const char32_t target = table.codeToChar[shifted];
        appendCodePoint(out, target != kNoChar ? target : kEscapeBase + char32_t(shifted));
    }
    return out;
}

QString Codec::scramble(QStringView text) const
{
    return shift(text, -m_offset);
}

QString Codec::unscramble(QStringView text) const
{
    return shift(text, m_offset);
}

const Codec& defaultCodec()
{
    static const Codec codec;
    return codec;
}

QString PutPwd(const QString& StrPWD)
{
    return defaultCodec().scramble(StrPWD);
}

QString GetPwd(const QString& StrPWD)
{
    return defaultCodec().unscramble(StrPWD);
}

} // namespace canonix::store
