#pragma once
// The concentrators opened at start-up, in port order. Positions never change during a run
// of the desktop program, so an index (a live window's tab) always names the same
// concentrator; only the recorder, which has no tabs, changes the list when it reloads its
// configuration.
//
// Threads: the user-interface thread (or the recorder's main thread) only.

#include "config/Config.h"
#include "link/LinkStatus.h"
#include "protocol/Concentrator.h"

#include <memory>
#include <string>
#include <vector>

class CConcentratorList {
public:
    CConcentratorList() = default;
    ~CConcentratorList() { CloseAll(); }
    CConcentratorList(const CConcentratorList&) = delete;
    CConcentratorList& operator=(const CConcentratorList&) = delete;

    // Creates a concentrator and starts it on the port's device, its connection's events
    // told to pObserver (none when null), and returns the status for the caller to report.
    // One that started joins the list, in port order: with LS_OK, and with LS_PORT_ERROR too, for a
    // device that could not be opened (the concentrator opens it once it is there). LS_NO_MEMORY
    // when the object cannot be made.
    LinkStatus Add(IRecordingContext& context, const std::string& strPortName,
                   const PortConfig& port, IConcentratorObserver* pObserver = nullptr);
    // The concentrator on the port strPortName ("COM3"): its index, or -1.
    int FindPort(const std::string& strPortName) const;
    // Closes the concentrator at nIndex and takes it out of the list; later ones move up.
    void CloseAt(int nIndex);
    // None past the end.
    CConcentrator* GetAt(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_concentrators.size()); }
    // Closes and destroys every concentrator in list order, then empties the list.
    LinkStatus CloseAll();

private:
    std::vector<std::unique_ptr<CConcentrator>> m_concentrators;
};
