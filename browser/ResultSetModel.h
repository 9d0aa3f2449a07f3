// A table model over a bound result set: one column per column of the result
// set, headed by the column names, read in place (rows are never copied).
#pragma once

#include "store/ResultSet.h"

#include <QAbstractTableModel>

namespace canonix::browser {

class ResultSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows another result set (or none). The model does not own it; the
    // owner keeps it alive while it is bound.
    void bind(const store::ResultSet* resultSet);
    const store::ResultSet* resultSet() const { return m_rs; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const store::ResultSet* m_rs = nullptr;
};

} // namespace canonix::browser
