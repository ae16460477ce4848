#pragma once
// The frame of a live data window: the menu of the live windows (129), a window sized to
// its view and never maximised.
//
// User-interface thread only.

#include "ui/DocTemplate.h"

class CConcentratorList;
class CDataView;

class CDataChildFrame : public CChildFrame {
    Q_OBJECT
public:
    explicit CDataChildFrame(const CConcentratorList& concentrators);

    CDataView* View() const { return m_pView; }

private:
    CDataView* m_pView = nullptr;
};
