#include "browser/EntryComposer.h"

#include "store/Codec.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace canonix::browser {

using store::GetPwd;

namespace {

const QString LF = QStringLiteral("\n");

QString valueOr(const store::Cell& cell, const QString& suffix = {})
{
    return cell ? *cell + suffix : QString();
}

} // namespace

void composeEntry(QTextDocument* document, const store::ResultSet& entry)
{
    if (!entry.hasCurrentRow())
        return; // no such entry: the view stays empty
    const store::Cell zd1 = entry.field(QStringLiteral("zd1"));
    const store::Cell zd4 = entry.field(QStringLiteral("zd4"));
    const store::Cell zd5 = entry.field(QStringLiteral("zd5"));
    const store::Cell zd6 = entry.field(QStringLiteral("zd6"));
    const store::Cell zd7 = entry.field(QStringLiteral("zd7"));
    const store::Cell zd8 = entry.field(QStringLiteral("zd8"));
    const store::Cell zd9 = entry.field(QStringLiteral("zd9"));
    const store::Cell zd11 = entry.field(QStringLiteral("zd11"));
    const store::Cell zd12 = entry.field(QStringLiteral("zd12"));
    const store::Cell zd13 = entry.field(QStringLiteral("zd13"));

    // A NULL in these columns drops the whole section, heading included.
    const QString titleHeading = zd1 ? LF + QStringLiteral("Title:") + LF : QString();
    const QString authorHeading = LF + QStringLiteral("Author/Editor:") + LF;
    const QString annotationHeading =
        zd7 ? LF + QStringLiteral("Preferred English title/Annotation:") + LF : QString();
    const QString yearHeading = zd5 ? LF + LF + QStringLiteral("Lssued year:") + LF : QString();
    const QString countryHeading = zd6 ? LF + QStringLiteral("Country\uFF1A") + LF : QString();
    const QString categoriesHeading = zd13 ? LF + QStringLiteral("Categories:") + LF : QString();

    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    auto put = [&cursor](int size, bool bold, const QString& text) {
        QTextCharFormat format;
        format.setFontPointSize(size);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        cursor.setCharFormat(format);
        if (!text.isEmpty())
            cursor.insertText(text);
    };
    auto align = [&cursor](Qt::Alignment alignment) {
        QTextBlockFormat block = cursor.blockFormat();
        block.setAlignment(alignment);
        cursor.setBlockFormat(block);
    };

    align(Qt::AlignHCenter);
    put(14, true, valueOr(zd11, LF));
    align(Qt::AlignLeft);
    put(14, true, titleHeading);
    put(12, false,
        GetPwd(valueOr(zd1)) + QStringLiteral("  (Simplified Chinese)") + LF + valueOr(zd12) +
            QStringLiteral("  (Traditional Chinese)") + LF);
    put(14, false, authorHeading);
    put(12, false,
        GetPwd(valueOr(zd4)) + QStringLiteral("  (English)") + LF + valueOr(zd8) +
            QStringLiteral("  (Simplified Chinese)") + LF + GetPwd(valueOr(zd9)) +
            QStringLiteral("  (Traditional Chinese)") + LF);
    put(14, false, annotationHeading);
    put(12, false, zd7 ? GetPwd(*zd7) + LF : QString());
    put(14, false, yearHeading);
    put(12, false, valueOr(zd5, LF));
    put(14, false, countryHeading);
    put(12, false, valueOr(zd6, LF));
    put(14, false, categoriesHeading);
    put(12, false, valueOr(zd13, LF));
}

} // namespace canonix::browser
