#include "store/TextColumn.h"

#include <algorithm>

namespace canonix::store {

void TextColumn::reserve(qsizetype rows, qsizetype chars)
{
    m_chars.reserve(chars);
    m_start.reserve(size_t(rows) + 1);
    m_null.reserve(size_t(rows));
}

void TextColumn::append(const Cell& cell)
{
    append(cell ? QStringView(*cell) : QStringView(), !cell.has_value());
}

void TextColumn::append(QStringView text, bool isNull)
{
    if (!isNull)
        m_chars.append(text);
    m_start.push_back(m_chars.size());
    m_null.push_back(isNull);
}

void TextColumn::markContaining(QStringView needle, std::vector<char>& hits) const
{
    const qsizetype rows = size();
    if (needle.isEmpty()) {
        for (qsizetype r = 0; r < rows; ++r) {
            if (!m_null[size_t(r)])
                hits[size_t(r)] = 1;
        }
        return;
    }
    const QStringView all(m_chars);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = all.indexOf(needle, from);
        if (at < 0)
            return;
        // The row that holds the hit: the last row starting at or before it.
        const auto it = std::upper_bound(m_start.begin(), m_start.end(), at);
        const qsizetype row = qsizetype(it - m_start.begin()) - 1;
        const qsizetype rowEnd = m_start[size_t(row) + 1];
        if (at + needle.size() <= rowEnd) {
            hits[size_t(row)] = 1;
            from = rowEnd; // one hit per row is enough
        } else {
            from = at + 1; // the hit spans two rows: not a match
        }
    }
}

qsizetype TextColumn::memoryBytes() const
{
    return m_chars.capacity() * 2 + qsizetype(m_start.capacity() * sizeof(qsizetype))
           + qsizetype(m_null.capacity() / 8);
}

} // namespace canonix::store
