// A Jet 4 (Access 2000) database writer for tests: it makes catalogue files
// in the old program's format, so that the reader can be tested on any
// content, password, database key and scrambling offset.
//
// It writes what a freshly compacted file holds: page 0 (with the masked
// password and database key), page 1 with the tables' usage maps, the table
// definitions from page 2 on (MSysObjects first), data pages and long-value
// pages. There are no indexes, and pages are never shared by two tables.
#pragma once

#include "store/Catalogue.h"
#include "store/Codec.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace canonix::testsupport::jet {

enum class ColumnKind {
    Long,    // 32-bit whole number, fixed length
    Integer, // 16-bit whole number, fixed length
    Text,    // up to 255 UTF-16 code units, variable length
    Memo,    // long text: inline, on one long-value row or chained
    Binary,  // long binary (OLE); stored like a memo
};

struct JetColumn {
    QString name;
    ColumnKind kind = ColumnKind::Memo;
};

struct JetTable {
    QString name;
    std::vector<JetColumn> columns;
    std::vector<store::Row> rows; // one cell per column; numbers as decimal text
};

struct WriterOptions {
    QString password;                // the database password; empty for none
    quint32 databaseKey = 0;         // when not 0, pages 1.. are RC4-encoded with it
    double creationDate = 45123.375; // days since 1899-12-30; masks the password
    bool compressText = true;        // "compressed Unicode" wherever it is shorter
    // Memo values up to this many stored bytes are kept in the row.
    qsizetype inlineMemoBytes = 64;
    // Longer values take one long-value row when they fit in this many bytes,
    // else a chain of rows holding this many bytes each (4 for the link).
    qsizetype longValueRowBytes = 4000;
    // Usage maps that list bitmap pages (type 1) instead of holding the
    // bitmap themselves (type 0).
    bool bitmapPageMaps = false;
    // Rows per data page at most (to spread small tables over many pages).
    int maxRowsPerPage = 1000;
    // The offset the scrambled columns are written with (catalogue only).
    int scrambleOffset = store::Codec::kDefaultOffset;
};

// Writes a database holding `tables` (plus MSysObjects). Returns an empty
// array and says why when a value does not fit its column.
QByteArray writeJet(const std::vector<JetTable>& tables, const WriterOptions& options,
                    QString* error = nullptr);

// The catalogue's two tables as the old program defines them: hangye (id
// Long, hyname Text) and data (id Long, hy Text, zd1 ... zd13 Memo). The
// tables hold plain values; zd1, zd4, zd7 and zd9 are scrambled here with
// options.scrambleOffset.
std::vector<JetTable> catalogueTables(const store::Table& categories, const store::Table& entries,
                                      const WriterOptions& options);

QByteArray writeJetCatalogue(const store::Table& categories, const store::Table& entries,
                             const WriterOptions& options = {}, QString* error = nullptr);

bool writeJetCatalogueFile(const QString& path, const store::Table& categories,
                           const store::Table& entries, const WriterOptions& options = {},
                           QString* error = nullptr);

} // namespace canonix::testsupport::jet
