/*
 * Serves the rows of a CEventLogIndex to a table view, keeping only one window of decoded rows in
 * memory. The view asks data for a cell, data asks Row, and Row reads a new block from the index
 * when the wanted row lies outside the window. SetIndex replaces the index, headings and window
 * together within a model reset, so the view never mixes two files.
 */
#include "dialogs/EventLogModel.h"

#include "eventlog/EventLogReader.h"

#include <algorithm>
#include <climits>

namespace {

// Rows read at a time: a few screens, most of them after the row asked for, since lists are
// mostly scrolled down.
constexpr int CACHE_ROWS = 256;
// For row 1000 outside the cache, reading starts at row 936 and covers at most rows 936 to 1191.
constexpr int CACHE_BEFORE = 64;

} // namespace

CEventLogModel::CEventLogModel(QObject* pParent) : QAbstractTableModel(pParent) {}

CEventLogModel::~CEventLogModel() = default;

void CEventLogModel::SetIndex(std::unique_ptr<CEventLogIndex> pIndex) {
    beginResetModel();
    m_pIndex = std::move(pIndex);
    m_headings.clear();
    if (m_pIndex) {
        for (const std::string& strHeading : m_pIndex->Headings())
            m_headings.push_back(QString::fromStdString(strHeading));
    }
    // Cached rows are known only by their number, so rows of the previous index would otherwise be
    // shown as rows of the new one.
    m_cache.clear();
    m_nCacheFirst = 0;
    endResetModel();
}

int CEventLogModel::rowCount(const QModelIndex& parent) const {
    // In a table the cells have no children, so a valid parent has no rows.
    if (parent.isValid() || !m_pIndex)
        return 0;
    // Qt counts rows in int; rows beyond INT_MAX are not shown.
    return static_cast<int>(std::min<std::size_t>(m_pIndex->RowCount(), INT_MAX));
}

int CEventLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant CEventLogModel::data(const QModelIndex& index, int nRole) const {
    if (!index.isValid())
        return {};
    if (nRole != Qt::DisplayRole && nRole != Qt::AccessibleTextRole && nRole != Qt::ToolTipRole)
        return {};
    const QStringList& row = Row(index.row());
    // A row with fewer fields than there are headings shows empty cells at its end.
    const QString strText = index.column() < row.size() ? row[index.column()] : QString();
    // A text too long to widen its column shows cut: whole in the tooltip.
    if (nRole == Qt::ToolTipRole)
        return strText.size() > qsizetype(EL_FIELD_MAX) ? QVariant(strText) : QVariant();
    return strText;
}

QVariant CEventLogModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const {
    if (orientation != Qt::Horizontal || nSection < 0 || nSection >= m_headings.size())
        return {};
    if (nRole == Qt::DisplayRole || nRole == Qt::AccessibleTextRole)
        return m_headings[nSection];
    if (nRole == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

// The reference points into the cache and holds only until a later call reads another block or
// SetIndex clears it. Callers must pass a row below rowCount, which also ensures that there is an
// index.
const QStringList& CEventLogModel::Row(int nRow) const {
    const int nCached = static_cast<int>(m_cache.size());
    if (nRow < m_nCacheFirst || nRow >= m_nCacheFirst + nCached) {
        m_nCacheFirst = std::max(0, nRow - CACHE_BEFORE);
        std::vector<std::vector<std::string>> rows;
        m_pIndex->ReadRows(static_cast<std::size_t>(m_nCacheFirst), CACHE_ROWS, rows);
        m_cache.clear();
        m_cache.reserve(rows.size());
        for (const std::vector<std::string>& fields : rows) {
            QStringList texts;
            texts.reserve(static_cast<qsizetype>(fields.size()));
            for (const std::string& strField : fields)
                texts.push_back(QString::fromStdString(strField));
            m_cache.push_back(std::move(texts));
        }
        // A file cut short since it was indexed: the missing rows show empty.
        if (nRow >= m_nCacheFirst + static_cast<int>(m_cache.size()))
            m_cache.resize(static_cast<std::size_t>(nRow - m_nCacheFirst + 1));
    }
    return m_cache[static_cast<std::size_t>(nRow - m_nCacheFirst)];
}
