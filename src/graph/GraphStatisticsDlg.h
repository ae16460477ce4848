#pragma once
// The "Statystyka" window of a graph: the statistics of what the graph showed when it was
// asked for, as text that can be selected and copied, with a button that copies it whole.
//
// User-interface thread only.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class CGraphStatisticsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGraphStatisticsDlg(const QString& strText, QWidget* pParent = nullptr);

    QString Text() const;
    QPushButton* CopyButton() const { return m_pCopy; }

private:
    QPlainTextEdit* m_pText = nullptr;
    QPushButton* m_pCopy = nullptr;
};
