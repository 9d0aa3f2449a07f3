#include "browser/ResultSetModel.h"

namespace canonix::browser {

void ResultSetModel::bind(const store::ResultSet* resultSet)
{
    beginResetModel();
    m_rs = resultSet;
    endResetModel();
}

int ResultSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_rs ? 0 : int(m_rs->recordCount());
}

int ResultSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_rs ? 0 : int(m_rs->columnNames().size());
}

QVariant ResultSetModel::data(const QModelIndex& index, int role) const
{
    if (!m_rs || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const store::Cell value = m_rs->value(index.row(), index.column());
    return value ? QVariant(*value) : QVariant();
}

QVariant ResultSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_rs)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < m_rs->columnNames().size())
        return m_rs->columnNames()[section];
    return {};
}

Qt::ItemFlags ResultSetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace canonix::browser
