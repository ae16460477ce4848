#include "app/ConcentratorList.h"

#include "data/DataFileWriter.h"

#include <new>

LinkStatus CConcentratorList::Add(IRecordingContext& context, const std::string& strPortName,
                                  const PortConfig& port, IConcentratorObserver* pObserver) {
    std::unique_ptr<CConcentrator> pConcentrator(new (std::nothrow) CConcentrator);
    std::unique_ptr<CDataFileWriter> pWriter(new (std::nothrow) CDataFileWriter);
    if (!pConcentrator || !pWriter)
        return {LS_NO_MEMORY, 0};
    pConcentrator->SetObserver(pObserver);
    const LinkStatus status = pConcentrator->Start(context, std::move(pWriter), port.strName,
                                                   port.strInputNames, strPortName, port.strDevice);
    if (pConcentrator->IsStarted())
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
