#pragma once
// "Ustawienia wykresu" (dialog 134): the limits of the three value axes in whole units, how
// the time axis is chosen (from-to on one page, or paged from a start or to an end) with its
// two instants and the paging unit in minutes, and which curves are drawn in which colours.
// The date and time pickers of one instant always show the same instant; the mode radios
// enable the pickers and the unit that the mode uses.
//
// User-interface thread only.

#include "graph/GraphSettings.h"
#include "widgets/DialogUnits.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QDateTimeEdit;
class QLineEdit;

inline constexpr int IDD_GRAPH_SETTINGS = 134;
inline constexpr int IDC_RH_MIN = 1004;
inline constexpr int IDC_RH_MAX = 1005;
inline constexpr int IDC_T_MIN = 1006;
inline constexpr int IDC_T_MAX = 1007;
inline constexpr int IDC_TIME_UNIT = 1008;
inline constexpr int IDC_P_MIN = 1009;
inline constexpr int IDC_P_MAX = 1010;
inline constexpr int IDC_RH_COLOR = 1030;
inline constexpr int IDC_T_COLOR = 1031;
inline constexpr int IDC_P_COLOR = 1032;
inline constexpr int IDC_SHOW_RH = 1243;
inline constexpr int IDC_SHOW_T = 1244;
inline constexpr int IDC_FROM_TIME = 1245;
inline constexpr int IDC_FROM_DATE = 1246;
inline constexpr int IDC_TO_TIME = 1247;
inline constexpr int IDC_TO_DATE = 1248;
inline constexpr int IDC_MODE_FROM_TO = 1249;
inline constexpr int IDC_MODE_FROM_PAGED = 1250;
inline constexpr int IDC_MODE_TO_PAGED = 1251;
inline constexpr int IDC_SHOW_P = 1252;

inline constexpr const char* GRAPH_MSG_BAD_INSTANTS =
    "Ustaw poprawne wartości czasów początku i końca";

class CGraphSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGraphSettingsDlg(QWidget* pParent = nullptr);

    // Set before the dialog is shown; changed only by an OK whose fields are all valid.
    GraphDialogValues m_values{};

    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    struct Instant {
        QDateTimeEdit* pDate = nullptr;
        QDateTimeEdit* pTime = nullptr;
    };

    QLineEdit* AddLimit(const QString& strLabel, int nId, int x, int y);
    Instant AddInstant(const QString& strLabel, int nDateId, int nTimeId, int y);
    void UpdateEnabling();

    CDialogUnits m_units;
    QLineEdit* m_pRhMin = nullptr;
    QLineEdit* m_pRhMax = nullptr;
    QLineEdit* m_pTMin = nullptr;
    QLineEdit* m_pTMax = nullptr;
    QLineEdit* m_pPMin = nullptr;
    QLineEdit* m_pPMax = nullptr;
    QLineEdit* m_pUnit = nullptr;
    QButtonGroup* m_pMode = nullptr;
    Instant m_from;
    Instant m_to;
    QCheckBox* m_pShow[GQ_COUNT] = {};
};
