#pragma once
// The main frame's status bar: the prompts of menus and toolbar on the left, and on the
// right a pane (101) that shows the warning picture "Sprawdź log" while it is switched on.
// The pane never shows text; it is as wide as "Brak połączenia" in the status bar's font.
//
// User-interface thread only.

#include <QStatusBar>

class QLabel;

inline constexpr int IDS_LOG_PANE = 101;
inline constexpr int AFX_IDW_STATUS_BAR = 59393;

class CLogStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CLogStatusBar(QWidget* pParent = nullptr);

    // Shows or hides the warning picture and redraws the pane at once.
    void SetPicture(bool bShow);
    bool IsPictureShown() const { return m_bShowPicture; }
    // Whether unread warnings wait: the pane's accessible name says so ("Sprawdź log"), and
    // is empty otherwise.
    void SetWarning(bool bWarning);
    QLabel* LogPane() const { return m_pLogPane; }

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    void UpdatePane();

    QLabel* m_pLogPane = nullptr;
    bool m_bShowPicture = false;
};
