#pragma once
// The dialog "Zapis raportu do pliku": which rows (all, or the selected ones, which can be
// chosen only when rows are selected) and which decimal mark (comma or point).
//
// User-interface thread only.

#include <QDialog>

class QRadioButton;

inline constexpr int IDD_EXPORT = 148;
inline constexpr int IDC_EXPORT_ALL = 1250;
inline constexpr int IDC_EXPORT_SELECTED = 1251;
inline constexpr int IDC_EXPORT_COMMA = 1252;
inline constexpr int IDC_EXPORT_POINT = 1253;

class CExportDlg : public QDialog {
    Q_OBJECT
public:
    // 0 all records, 1 the selected ones.
    int m_nRange = 0;
    // 0 comma, 1 point.
    int m_nDecimal = 0;

    explicit CExportDlg(bool bRowsSelected, QWidget* pParent = nullptr);

    void accept() override;

private:
    QRadioButton* m_pAll = nullptr;
    QRadioButton* m_pSelected = nullptr;
    QRadioButton* m_pComma = nullptr;
    QRadioButton* m_pPoint = nullptr;
};
