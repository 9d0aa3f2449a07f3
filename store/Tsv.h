// Tab-separated source files of the catalogue, in PostgreSQL COPY text form:
// one record a line, fields split by tabs, a field that is exactly \N is NULL,
// and inside a field \n, \r, \t and \\ stand for a line feed, a carriage
// return, a tab and a backslash. The first line names the columns.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace canonix::store {

// One cell of a table: std::nullopt is NULL, an empty QString is the empty text.
using Cell = std::optional<QString>;
using Row = std::vector<Cell>;

struct TsvTable {
    QStringList header;
    std::vector<Row> rows;
    std::vector<int> lineNumbers; // 1-based source line of each row

    int columnIndex(const QString& name) const { return int(header.indexOf(name)); }
};

struct TsvError {
    QString file;
    int line = 0; // 0 when the fault is not tied to a line
    QString message;

    QString toString() const;
};

// Parses UTF-8 text. Refuses invalid UTF-8, a wrong field count, an unknown
// escape, a raw carriage return and a missing header line.
bool parseTsv(const QByteArray& bytes, const QString& fileName, TsvTable& out, TsvError& error);
bool readTsvFile(const QString& path, TsvTable& out, TsvError& error);

QByteArray escapeTsvField(const Cell& cell);
QByteArray writeTsvRow(const Row& row);
QByteArray writeTsv(const QStringList& header, const std::vector<Row>& rows);

} // namespace canonix::store
