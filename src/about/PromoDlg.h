#pragma once
// The promotion window "Meteka - promocja Kamso", shown at start-up unless switched off in
// the options: a short text about the maker's software that can be read and scrolled but
// not clicked into, selected or edited, and a link to the program's own help page.
//
// User-interface thread only.

#include <QDialog>

class CLinkStatic;
class QPushButton;
class QTextBrowser;

inline constexpr int IDD_PROMO = 157;
inline constexpr int IDC_PROMO_TEXT = 1076;
inline constexpr int IDC_PROMO_LINK = 1130;

class CPromoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPromoDlg(QWidget* pParent = nullptr);

    CLinkStatic* Link() const { return m_pLink; }
    QTextBrowser* Text() const { return m_pText; }

protected:
    // Mouse buttons pressed or released on the text only move the focus to the dialog.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QTextBrowser* m_pText = nullptr;
    CLinkStatic* m_pLink = nullptr;
    QPushButton* m_pClose = nullptr;
};
