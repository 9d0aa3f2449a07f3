#include "store/Tsv.h"

#include <QFile>
#include <QStringDecoder>

namespace canonix::store {

QString TsvError::toString() const
{
    if (line > 0)
        return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
    return QStringLiteral("%1: %2").arg(file, message);
}

namespace {

bool decodeField(QByteArrayView raw, Cell& cell, QString& why)
{
    if (raw == "\\N") {
        cell.reset();
        return true;
    }
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            why = QStringLiteral("raw carriage return in a field (write \\r)");
            return false;
        }
        if (c != '\\') {
            bytes.append(c);
            continue;
        }
        if (i + 1 >= raw.size()) {
            why = QStringLiteral("backslash at the end of a field");
            return false;
        }
        const char e = raw[++i];
        switch (e) {
        case 'n':
            bytes.append('\n');
            break;
        case 'r':
            bytes.append('\r');
            break;
        case 't':
            bytes.append('\t');
            break;
        case '\\':
            bytes.append('\\');
            break;
        default:
            why = QStringLiteral("unknown escape \\%1").arg(QLatin1Char(e));
            return false;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        why = QStringLiteral("invalid UTF-8");
        return false;
    }
    cell = std::move(text);
    return true;
}

} // namespace

bool parseTsv(const QByteArray& bytes, const QString& fileName, TsvTable& out, TsvError& error)
{
    out = {};
    error = {fileName, 0, {}};
    QByteArrayView all(bytes);
    if (all.startsWith("\xEF\xBB\xBF"))
        all = all.sliced(3);

    int lineNo = 0;
    qsizetype pos = 0;
    bool haveHeader = false;
    while (pos < all.size()) {
        ++lineNo;
        qsizetype end = all.indexOf('\n', pos);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(pos, end - pos);
        pos = end + 1;

        Row row;
        qsizetype start = 0;
        while (true) {
            qsizetype tab = line.indexOf('\t', start);
            const QByteArrayView raw = line.sliced(start, (tab < 0 ? line.size() : tab) - start);
            Cell cell;
            QString why;
            if (!decodeField(raw, cell, why)) {
                error.line = lineNo;
                error.message = QStringLiteral("field %1: %2").arg(row.size() + 1).arg(why);
                return false;
            }
            row.push_back(std::move(cell));
            if (tab < 0)
                break;
            start = tab + 1;
        }

        if (!haveHeader) {
            for (qsizetype i = 0; i < qsizetype(row.size()); ++i) {
                const QString name = row[i].value_or(QString());
                if (name.isEmpty()) {
                    error.line = lineNo;
                    error.message =
                        QStringLiteral("column %1 of the header has no name").arg(i + 1);
                    return false;
                }
                if (out.header.contains(name)) {
                    error.line = lineNo;
                    error.message = QStringLiteral("column %1 is named twice").arg(name);
                    return false;
                }
                out.header << name;
            }
            haveHeader = true;
            continue;
        }
        if (row.size() != size_t(out.header.size())) {
            error.line = lineNo;
            error.message = QStringLiteral("%1 fields where the header names %2")
                                .arg(row.size())
                                .arg(out.header.size());
            return false;
        }
        out.rows.push_back(std::move(row));
        out.lineNumbers.push_back(lineNo);
    }
    if (!haveHeader) {
        error.message = QStringLiteral("the file is empty: a header line is missing");
        return false;
    }
    return true;
}

bool readTsvFile(const QString& path, TsvTable& out, TsvError& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out = {};
        error = {path, 0, QStringLiteral("cannot read the file: %1").arg(file.errorString())};
        return false;
    }
    return parseTsv(file.readAll(), path, out, error);
}

QByteArray escapeTsvField(const Cell& cell)
{
    if (!cell)
        return QByteArrayLiteral("\\N");
    const QByteArray utf8 = cell->toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        switch (c) {
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\\':
            out.append("\\\\");
            break;
        default:
            out.append(c);
        }
    }
    return out; // a text that reads \N comes out as \\N, so it never reads back as NULL
}

QByteArray writeTsvRow(const Row& row)
{
    QByteArray out;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i)
            out.append('\t');
        out.append(escapeTsvField(row[i]));
    }
    out.append('\n');
    return out;
}

QByteArray writeTsv(const QStringList& header, const std::vector<Row>& rows)
{
    Row names;
    for (const QString& name : header)
        names.emplace_back(name);
    QByteArray out = writeTsvRow(names);
    for (const Row& row : rows)
        out.append(writeTsvRow(row));
    return out;
}

} // namespace canonix::store
