/*
 * Turns each setup into a running concentrator on one shared clock. Add fills in missing serials,
 * then puts records and faults in place before Start, and keeps only those that started; stopping
 * and tracing act on that list.
 */
#include "Simulator.h"

#include "SimCommands.h"

#include <ctime>

std::int64_t LocalCalendarNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // timegm takes the local fields as UTC, so 14:30 here counts as 14:30 with no zone offset.
    return static_cast<std::int64_t>(timegm(&local));
}

CSimulator::CSimulator(double dTimeScale)
    : m_clock(dTimeScale), m_dClimateOrigin(static_cast<double>(LocalCalendarNow() % 86400)) {}

CConcentratorSim* CSimulator::Add(ConcentratorSetup setup, std::string& strError) {
    // A failed start also uses up an index, so the next default serial moves on from 5001 to 5002.
    const int nIndex = m_nAdded++;
    DeviceConfig& config = setup.config;
    if (config.nSerial == 0)
        config.nSerial = 5001 + nIndex;
    // Probes of firmware that keeps 16-bit serials in its memory get serials that use all
    // 16 bits; older firmware had probes with 10-bit serials.
    const int nBase = config.nMajor * 100 + config.nMinor >= 116 ? 41000 : 500;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        if (config.probes[k].nSerial == 0)
            config.probes[k].nSerial = nBase + INPUT_COUNT * nIndex + k;
    }

    auto sim = std::make_unique<CConcentratorSim>(setup.strLinkPath, config,
                                                  setup.clock ? *setup.clock : LocalCalendarNow(),
                                                  m_clock, m_dClimateOrigin);
    if (setup.nFill > 0)
        sim->WithDevice(
            [&](CDeviceModel& model, SimMillis nNow) { model.Fill(setup.nFill, nNow); });
    for (const std::vector<std::string>& words : setup.faults) {
        std::string strIgnored;
        sim->WithFaults([&](CFaultPlan& faults) { ApplyFaultWords(words, 0, faults, strIgnored); });
    }
    if (sim->Start(strError) != 0)
        return nullptr;
    m_concentrators.push_back(std::move(sim));
    // The pointer survives growth of the list, which moves only the unique_ptrs.
    return m_concentrators.back().get();
}

void CSimulator::StopAll() {
    for (auto& sim : m_concentrators)
        sim->Stop();
}

void CSimulator::SetTrace(bool bTrace) {
    for (auto& sim : m_concentrators)
        sim->SetTrace(bTrace);
}
