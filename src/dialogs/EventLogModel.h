#pragma once
// The rows of raport.log as a table for the event-log viewer. The model keeps the file's
// index (eight bytes a row) and decodes only the rows the view asks for, a few hundred at a
// time, so a log of a million lines opens as fast as a short one.
//
// User-interface thread only.

#include "eventlog/EventLogIndex.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>
#include <vector>

class CEventLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CEventLogModel(QObject* pParent = nullptr);
    ~CEventLogModel() override;

    // Shows a loaded index in place of what was shown before.
    void SetIndex(std::unique_ptr<CEventLogIndex> pIndex);
    // The index shown, or none before the first SetIndex.
    const CEventLogIndex* Index() const { return m_pIndex.get(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation,
                        int nRole = Qt::DisplayRole) const override;

private:
    // The fields of a row, read with its neighbours when it is not in the cache.
    const QStringList& Row(int nRow) const;

    std::unique_ptr<CEventLogIndex> m_pIndex;
    QStringList m_headings;
    mutable int m_nCacheFirst = 0;
    mutable std::vector<QStringList> m_cache;
};
