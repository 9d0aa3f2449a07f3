// A column of texts stored back to back in one buffer, with NULLs.
//
// The catalogue is read once and never changes while the program runs, so
// its texts are kept packed: one allocation per column instead of one per
// cell, and a substring search can scan a whole column in one pass.
#pragma once

#include "store/Tsv.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace canonix::store {

class TextColumn {
public:
    void reserve(qsizetype rows, qsizetype chars);
    void append(const Cell& cell);
    void append(QStringView text, bool isNull);

    qsizetype size() const { return qsizetype(m_null.size()); }
    bool isNull(qsizetype row) const { return m_null[size_t(row)]; }
    QStringView view(qsizetype row) const
    {
        return QStringView(m_chars).sliced(m_start[size_t(row)],
                                           m_start[size_t(row) + 1] - m_start[size_t(row)]);
    }
    Cell cell(qsizetype row) const
    {
        if (isNull(row))
            return std::nullopt;
        return view(row).toString();
    }

    // The whole buffer and the start of each row in it (size() + 1 entries).
    const QString& chars() const { return m_chars; }
    const std::vector<qsizetype>& starts() const { return m_start; }

    // Marks in `hits` every row whose text contains `needle`. The needle and
    // this column must already be in the same (folded) form. An empty needle
    // matches every row that is not NULL.
    void markContaining(QStringView needle, std::vector<char>& hits) const;

    // A copy whose texts went through `fold`; shares this column's buffer
    // when folding changes nothing.
    template <typename Fold> TextColumn transformed(Fold fold) const
    {
        TextColumn out = *this;
        QString folded = fold(m_chars);
        if (folded != m_chars)
            out.m_chars = std::move(folded);
        return out;
    }

    qsizetype memoryBytes() const;

private:
    QString m_chars;
    std::vector<qsizetype> m_start{0};
    std::vector<bool> m_null;
};

} // namespace canonix::store
