#pragma once
// The view of a live data window: a tab per concentrator of the list, in list order, whose
// selection chooses the concentrator shown.
//
// User-interface thread only.

#include <QWidget>

class CConcentratorList;
class CDataDoc;
class QTabBar;

inline constexpr int IDC_DATA_TABS = 1090;

class CDataView : public QWidget {
    Q_OBJECT
public:
    CDataView(CDataDoc& document, const CConcentratorList& concentrators,
              QWidget* pParent = nullptr);

    // The position in the concentrator list of the concentrator shown.
    int SelectedIndex() const { return m_nSelected; }
    QTabBar* Tabs() const { return m_pTabs; }

private:
    void OnTabChanged(int nIndex);
    void UpdateTitle();

    CDataDoc& m_document;
    const CConcentratorList& m_concentrators;
    int m_nSelected = 0;
    QTabBar* m_pTabs = nullptr;
};
