#include "app/ConcentratorList.h"

#include <new>

LinkStatus CConcentratorList::Add(CAppCore& core, const std::string& strPortName,
                                  const PortConfig& port) {
    std::unique_ptr<CConcentrator> pConcentrator(new (std::nothrow) CConcentrator);
    if (!pConcentrator)
        return {LS_NO_MEMORY, 0};
    const LinkStatus status =
        pConcentrator->Start(core, port.strName, port.strInputNames, strPortName, port.strDevice);
    if (status.code == LS_OK)
        m_concentrators.push_back(std::move(pConcentrator));
    return status;
}

CConcentrator* CConcentratorList::GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    return m_concentrators[static_cast<std::size_t>(nIndex)].get();
}

LinkStatus CConcentratorList::CloseAll() {
    for (auto& pConcentrator : m_concentrators) {
        pConcentrator->Close();
        pConcentrator.reset();
    }
    m_concentrators.clear();
    return {LS_OK, 0};
}
