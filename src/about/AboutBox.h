#pragma once
// The about box "O programie": the program's name and version, the maker, and a link to the
// program's own help page.
//
// User-interface thread only.

#include <QDialog>

class CLinkStatic;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDC_ABOUT_LINK = 1001;

class CAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit CAboutBox(QWidget* pParent = nullptr);

    CLinkStatic* Link() const { return m_pLink; }

private:
    CLinkStatic* m_pLink = nullptr;
};
