#pragma once
// The whole simulator: one time line and the concentrators that follow it.

#include "ConcentratorSim.h"
#include "SimClock.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// How one concentrator starts: where its link goes, the device, and its memory and faults
// at the start.
struct ConcentratorSetup {
    std::string strLinkPath;
    DeviceConfig config;
    // The device clock at the start, in calendar seconds; the PC's local time when empty.
    std::optional<std::int64_t> clock;
    // Records in the memory at the start, logged up to the clock.
    int nFill = 0;
    // Faults from the start, each as the words of the fault command.
    std::vector<std::vector<std::string>> faults;
};

class CSimulator {
public:
    explicit CSimulator(double dTimeScale = 1.0);
    ~CSimulator() { StopAll(); }

    // Creates and starts a concentrator; nullptr with a message when it cannot start.
    // Probes and the concentrator without a serial number get one of their own.
    CConcentratorSim* Add(ConcentratorSetup setup, std::string& strError);
    void StopAll();

    CSimClock& Clock() { return m_clock; }
    const std::vector<std::unique_ptr<CConcentratorSim>>& Concentrators() const {
        return m_concentrators;
    }
    void SetTrace(bool bTrace);

private:
    CSimClock m_clock;
    // Seconds since local midnight when the simulator started: the probes' daily swing
    // follows the PC's time of day.
    double m_dClimateOrigin;
    int m_nAdded = 0;
    std::vector<std::unique_ptr<CConcentratorSim>> m_concentrators;
};

// The PC's local time now as calendar seconds (the device clock has no time zone).
std::int64_t LocalCalendarNow();
