#pragma once
// The report's rows for the table view: each text is made when the view asks for it, so
// that a million rows cost no more than the loaded file.
//
// User-interface thread only.

#include <QAbstractTableModel>

class CReportDoc;

class CReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CReportModel(const CReportDoc& document, QObject* pParent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole) const override;

    // The text of a cell as shown, exported and printed (UTF-8).
    std::string CellText(int nRow, int nColumn) const;

private:
    const CReportDoc& m_document;
};
