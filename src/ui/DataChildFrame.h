#pragma once
// The frame of a live data window: the menu of the live windows (129), a window fitted to its
// form that can be made smaller (the form then scrolls) but never bigger, and no maximise
// button.
//
// User-interface thread only.

#include "ui/DocTemplate.h"

class CConcentratorList;
class CDataView;
class CLiveDocRegistry;

class CDataChildFrame : public CChildFrame {
    Q_OBJECT
public:
    CDataChildFrame(const CConcentratorList& concentrators, CLiveDocRegistry& registry);

    CDataView* View() const { return m_pView; }
    // The outer size measured right after the window was fitted to its form.
    QSize FittedSize() const { return m_fittedSize; }

protected:
    void showEvent(QShowEvent* pEvent) override;
    // The document leaves the refresh as its window closes.
    void closeEvent(QCloseEvent* pEvent) override;

private:
    CDataView* m_pView = nullptr;
    bool m_bSizeKnown = false;
    QSize m_fittedSize;
};
