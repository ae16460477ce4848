/*
 * Owns the running concentrators and keeps them sorted by port name. Add builds and starts one
 * before it joins the list, so the list holds only started ones. Lookups return an index or a
 * borrowed pointer, which lasts until the concentrator is closed through CloseAt or CloseAll.
 */
#include "app/ConcentratorList.h"

#include "data/DataFileWriter.h"

#include <algorithm>
#include <new>

LinkStatus CConcentratorList::Add(IRecordingContext& context, const std::string& strPortName,
                                  const PortConfig& port, IConcentratorObserver* pObserver) {
    std::unique_ptr<CConcentrator> pConcentrator(new (std::nothrow) CConcentrator);
    std::unique_ptr<CDataFileWriter> pWriter(new (std::nothrow) CDataFileWriter);
    // Both allocations are checked before Start, so there is nothing to undo.
    if (!pConcentrator || !pWriter)
        return {LS_NO_MEMORY, 0};
    pConcentrator->SetObserver(pObserver);
    const LinkStatus status = pConcentrator->Start(context, std::move(pWriter), port.strName,
                                                   port.strInputNames, strPortName, port.strDevice);
    // Being started decides, not the status, which may still report a port error. One that did not
    // start is destroyed on return.
    if (pConcentrator->IsStarted()) {
        // Port names ("COM1" to "COM8") sort as their numbers.
        const auto at = std::upper_bound(
            m_concentrators.begin(), m_concentrators.end(), strPortName,
            [](const std::string& strPort, const auto& p) { return strPort < p->PortName(); });
        // With COM1 and COM5 listed, COM3 goes in at index 1 and COM5 moves to 2.
        m_concentrators.insert(at, std::move(pConcentrator));
    }
    return status;
}

CConcentrator* CConcentratorList::GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    return m_concentrators[static_cast<std::size_t>(nIndex)].get();
}

int CConcentratorList::FindPort(const std::string& strPortName) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (m_concentrators[static_cast<std::size_t>(i)]->PortName() == strPortName)
            return i;
    }
    return -1;
}

void CConcentratorList::CloseAt(int nIndex) {
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    const auto at = m_concentrators.begin() + nIndex;
    (*at)->Close();
    // Destroys the concentrator after its Close; indexes held for later ones must be looked up
    // again.
    m_concentrators.erase(at);
}

LinkStatus CConcentratorList::CloseAll() {
    for (auto& pConcentrator : m_concentrators) {
        pConcentrator->Close();
        // Destroyed here so that one is gone before the next is closed; clear then drops only null
        // pointers.
        pConcentrator.reset();
    }
    m_concentrators.clear();
    return {LS_OK, 0};
}
