#pragma once
// The event-log viewer "Raport": raport.log as a table, oldest entry first, with "Odśwież" to
// read the file again. Opening it or refreshing it marks the log as looked at, which stops
// the status bar's warning until the next warning is written.
//
// The rows are a model over the file (CEventLogModel), so a log of any size opens at once.
// The file stays open for reading while the viewer shows it.
//
// User-interface thread only.

#include <QDialog>
#include <QString>

class CAppCore;
class CEventLogModel;
class QLineEdit;
class QPushButton;
class QTableView;

// Control numbers of the viewer.
inline constexpr int IDC_LOG_PATH = 1263;
inline constexpr int IDC_LOG_LIST = 1265;
inline constexpr int IDC_LOG_REFRESH = 1267;

class CEventLogDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEventLogDlg(CAppCore& core, QWidget* pParent = nullptr);
    ~CEventLogDlg() override;

    // The file to show ("raport.log" until set).
    void SetPath(const QString& strPath) { m_strPath = strPath; }
    const QString& GetPath() const { return m_strPath; }

    // What the application's ShowLog does: nothing while the viewer is already shown;
    // otherwise marks the log as looked at, takes the path of the run's event log (empty
    // when it is not open) and shows the viewer modally.
    void ShowLog();

    // Reads the file again into the list, as "Odśwież" does after marking the log as looked
    // at. When the file cannot be opened it says so in two message boxes and the list keeps
    // what it showed.
    void Load();

    CEventLogModel* Model() const { return m_pModel; }

protected:
    // Loading belongs to the viewer's initialisation, each time it is shown.
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnRefresh();
    // Each column as wide as its heading or its widest shown text, plus 15 pixels, and at
    // least 50.
    void FitColumns();

    CAppCore& m_core;
    QString m_strPath = QStringLiteral("raport.log");
    QLineEdit* m_pPathEdit = nullptr;
    QTableView* m_pList = nullptr;
    CEventLogModel* m_pModel = nullptr;
    QPushButton* m_pRefresh = nullptr;
    QPushButton* m_pClose = nullptr;
};
