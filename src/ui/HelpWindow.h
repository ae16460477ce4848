#pragma once
// The program's help window (F1): its own short help page, read-only, with the links inside
// the page followed in the window and links to other places opened by the desktop.
//
// User-interface thread only.

#include <QDialog>

class QTextBrowser;

class CHelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* pParent = nullptr);

    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    QTextBrowser* m_pBrowser = nullptr;
};
