#include "store/Catalogue.h"

#include "store/Fold.h"

#include <algorithm>

namespace canonix::store {

QStringList names::categoryColumns()
{
    return {id, categoryName};
}

QStringList names::entryColumns()
{
    QStringList c{id, QStringLiteral("hy")};
    for (int i = 1; i <= 13; ++i)
        c << QStringLiteral("zd%1").arg(i);
    return c;
}

QStringList names::scrambledColumns()
{
    return {QStringLiteral("zd1"), QStringLiteral("zd4"), QStringLiteral("zd7"),
            QStringLiteral("zd9")};
}

Table::Table(QString name, QStringList columns)
    : m_name(std::move(name))
    , m_columns(std::move(columns))
    , m_text(size_t(m_columns.size()))
{
}

void Table::appendRow(const Row& row)
{
    for (size_t c = 0; c < m_text.size(); ++c)
        m_text[c].append(c < row.size() ? row[c] : Cell());
    ++m_rows;
}

qsizetype Table::memoryBytes() const
{
    qsizetype total = 0;
    for (const TextColumn& c : m_text)
        total += c.memoryBytes();
    return total;
}

std::shared_ptr<const Catalogue> Catalogue::create(Table categories, Table entries,
                                                   QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::shared_ptr<const Catalogue>();
    };
    for (const QString& c : names::categoryColumns()) {
        if (categories.columnIndex(c) < 0)
            return fail(QStringLiteral("table %1 has no column %2").arg(names::categoryTable, c));
    }
    for (const QString& c : names::entryColumns()) {
        if (entries.columnIndex(c) < 0)
            return fail(QStringLiteral("table %1 has no column %2").arg(names::entryTable, c));
    }

    std::shared_ptr<Catalogue> cat(new Catalogue);
    const int idColumn = entries.columnIndex(names::id);
    const qsizetype rows = entries.rowCount();
    cat->m_ids.reserve(size_t(rows));
    cat->m_rowOfId.reserve(rows);
    for (qsizetype r = 0; r < rows; ++r) {
        bool ok = false;
        const TextColumn& ids = entries.column(idColumn);
        const qint64 id = ids.isNull(r) ? 0 : ids.view(r).toLongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("entry %1 has no whole-number id").arg(r + 1));
        cat->m_ids.push_back(id);
        if (!cat->m_rowOfId.contains(id))
            cat->m_rowOfId.insert(id, int(r));
    }

    cat->m_scrambled.assign(size_t(entries.columns().size()), false);
    for (const QString& c : names::scrambledColumns())
        cat->m_scrambled[size_t(entries.columnIndex(c))] = true;
    cat->m_folded.resize(size_t(entries.columns().size()));

    cat->m_categories = std::move(categories);
    cat->m_entries = std::move(entries);

    // Title order, computed once: every list of the program is a subset of it.
    const int title = cat->m_entries.columnIndex(names::headline);
    const TextColumn& plain = cat->m_entries.column(title);
    const TextColumn& folded = cat->folded(title);
    std::vector<int>& order = cat->m_byTitle;
    order.resize(size_t(rows));
    for (qsizetype r = 0; r < rows; ++r)
        order[size_t(r)] = int(r);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool na = plain.isNull(a), nb = plain.isNull(b);
        if (na != nb)
            return na;
        if (!na) {
            if (const int c = folded.view(a).compare(folded.view(b)); c != 0)
                return c < 0;
            if (const int c = plain.view(a).compare(plain.view(b)); c != 0)
                return c < 0;
        }
        return cat->m_ids[size_t(a)] < cat->m_ids[size_t(b)];
    });
    return cat;
}

bool Catalogue::isScrambled(int entryColumn) const
{
    return entryColumn >= 0 && size_t(entryColumn) < m_scrambled.size()
           && m_scrambled[size_t(entryColumn)];
}

Cell Catalogue::storedValue(qsizetype row, int entryColumn) const
{
    Cell value = m_entries.cell(row, entryColumn);
    if (value && isScrambled(entryColumn))
        return defaultCodec().scramble(*value);
    return value;
}

const TextColumn& Catalogue::folded(int entryColumn) const
{
    auto& slot = m_folded[size_t(entryColumn)];
    if (!slot)
        slot = m_entries.column(entryColumn).transformed([](const QString& s) { return foldLatin(s); });
    return *slot;
}

void Catalogue::markContaining(int entryColumn, QStringView term, std::vector<char>& hits) const
{
    hits.resize(size_t(m_entries.rowCount()), 0);
    folded(entryColumn).markContaining(foldLatin(term), hits);
}

qsizetype Catalogue::memoryBytes() const
{
    qsizetype total = m_categories.memoryBytes() + m_entries.memoryBytes();
    for (const auto& f : m_folded) {
        if (f)
            total += f->memoryBytes();
    }
    return total + qsizetype(m_ids.capacity() * sizeof(qint64) + m_byTitle.capacity() * sizeof(int));
}

} // namespace canonix::store
