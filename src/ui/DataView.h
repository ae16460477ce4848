#pragma once
// The view of a live data window: a form with a tab per concentrator of the list, whose
// selection chooses the concentrator shown; its clock, logging period, memory fill and serial
// number; the sixteen inputs with their names and six cells each; and the progress of a
// memory transfer. It refreshes once a second and at once when another tab is chosen.
//
// User-interface thread only.

#include <QWidget>

#include <array>

class CConcentratorList;
class CDialogUnits;
class CDataDoc;
class CMeterCell;
class CTextProgressCtrl;
class QLabel;
class QTabBar;
struct LiveCell;

inline constexpr int IDD_DATA_FORM = 135;
inline constexpr int IDC_DATA_TABS = 1090;
inline constexpr int IDC_DATA_PROGRESS = 1240;
inline constexpr int IDC_DATA_PERIOD = 1016;
inline constexpr int IDC_DATA_FILL = 1018;
inline constexpr int IDC_DATA_SERIAL = 1127;
inline constexpr int IDC_DATA_DATE = 1015;
inline constexpr int IDC_DATA_TIME = 1019;
inline constexpr int DATA_INPUT_COUNT = 16;
inline constexpr int DATA_CELL_COLUMNS = 6; // serial, RH, T, DP, P, status

// Control numbers of input k (0 to 15): its name label and its six cells.
int InputNameId(int nInput);
int InputCellId(int nInput, int nColumn);

class CDataView : public QWidget {
    Q_OBJECT
public:
    CDataView(CDataDoc& document, const CConcentratorList& concentrators,
              QWidget* pParent = nullptr);

    // The end of the window's making: tooltips, tabs, the first refresh asked for; from
    // then on the view refreshes.
    void OnInitialUpdate();
    // Shows the selected concentrator as its readings block holds it now.
    void Refresh();

    // The position in the concentrator list of the concentrator shown.
    int SelectedIndex() const { return m_nSelected; }
    QTabBar* Tabs() const { return m_pTabs; }
    // The tab's picture: 0 the concentrator answers, 1 it does not.
    int TabImage(int nTab) const;
    CMeterCell* Cell(int nId) const;
    CTextProgressCtrl* ProgressBar() const { return m_pProgress; }
    QLabel* InputNameLabel(int nInput) const { return m_inputNames[nInput]; }

protected:
    bool event(QEvent* pEvent) override;

private:
    void CreateForm();
    // A cell at a place given in dialog units.
    CMeterCell* AddCell(const CDialogUnits& du, int nId, const QRect& units, Qt::Alignment align,
                        const QString& strAccessibleName);
    void SetTabImage(int nTab, int nImage);
    void OnTabChanged(int nIndex);

    CDataDoc& m_document;
    const CConcentratorList& m_concentrators;
    int m_nSelected = 0;
    bool m_bReady = false;
    QTabBar* m_pTabs = nullptr;
    std::array<QLabel*, DATA_INPUT_COUNT> m_inputNames{};
    std::array<std::array<CMeterCell*, DATA_CELL_COLUMNS>, DATA_INPUT_COUNT> m_cells{};
    CTextProgressCtrl* m_pProgress = nullptr;
    CMeterCell* m_pPeriod = nullptr;
    CMeterCell* m_pFill = nullptr;
    CMeterCell* m_pSerial = nullptr;
    CMeterCell* m_pDate = nullptr;
    CMeterCell* m_pTime = nullptr;
};
