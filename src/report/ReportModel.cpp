/*
 * Answers the table view by mapping a row number to the document's record and formatting that one
 * cell on demand, with nothing cached. Rows must be in range, since the document's lookup checks
 * no bounds.
 */
#include "report/ReportModel.h"

#include "report/ReportDoc.h"
#include "report/ReportText.h"

CReportModel::CReportModel(const CReportDoc& document, QObject* pParent)
    : QAbstractTableModel(pParent), m_document(document) {}

int CReportModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : m_document.RowCount();
}

int CReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : REPORT_COLUMN_COUNT;
}

std::string CReportModel::CellText(int nRow, int nColumn) const {
    return ReportCellText(m_document.RowRecord(nRow), nColumn);
}

QVariant CReportModel::data(const QModelIndex& index, int nRole) const {
    if (!index.isValid())
        return QVariant();
    if (nRole == Qt::DisplayRole)
        return QString::fromStdString(CellText(index.row(), index.column()));
    // Column 0, the time, is left-aligned; headerData applies the same rule so that captions stand
    // over their texts.
    if (nRole == Qt::TextAlignmentRole)
        return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return QVariant();
}

QVariant CReportModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (nRole == Qt::DisplayRole)
        return QString::fromUtf8(ReportColumnCaption(nSection));
    if (nRole == Qt::TextAlignmentRole)
        return int((nSection == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return QVariant();
}
