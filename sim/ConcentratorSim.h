#pragma once
// One simulated concentrator on a pseudo-terminal of its own, with a symbolic link to the
// terminal where the program expects its port.
//
// Threads: a serving thread of its own reads requests and writes replies, so that pacing
// one concentrator at 9600 baud never slows another. The device model, the fault plan and
// the terminal's name are guarded by one lock; every public function may be called from
// any thread. The terminal's descriptors belong to the serving thread alone: unplugging and
// replugging are handed to it and the caller waits until they are done.

#include "DeviceModel.h"
#include "FaultPlan.h"
#include "PseudoTerminal.h"
#include "SimClock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CConcentratorSim {
public:
    // nClock: the device clock at the simulator's present moment, in calendar seconds.
    // dClimateOrigin: seconds since local midnight at simulated time 0.
    CConcentratorSim(std::string strLinkPath, const DeviceConfig& config, std::int64_t nClock,
                     CSimClock& clock, double dClimateOrigin);
    ~CConcentratorSim() { Stop(); }
    CConcentratorSim(const CConcentratorSim&) = delete;
    CConcentratorSim& operator=(const CConcentratorSim&) = delete;

    // Creates the terminal and the link and starts serving. Returns 0 or an errno value
    // with a message in strError; on failure nothing is left behind.
    int Start(std::string& strError);
    // Stops serving, closes the terminal and removes the link.
    void Stop();

    // The link's file name (for example "COM1") names the concentrator in messages.
    const std::string& Name() const { return m_strName; }
    const std::string& LinkPath() const { return m_strLinkPath; }
    // The terminal the link points at; empty while unplugged.
    std::string SlavePath() const;

    // Runs f(model, now) under the lock, with the model brought up to now first.
    template <class F>
    auto WithDevice(F&& f) {
        std::lock_guard lock(m_mutex);
        const SimMillis nNow = m_clock.Now();
        m_model.Advance(nNow);
        return f(m_model, nNow);
    }
    template <class F>
    auto WithFaults(F&& f) {
        std::lock_guard lock(m_mutex);
        return f(m_faults);
    }

    // Closes the terminal, so the program's reads and writes fail as with an unplugged
    // adapter, and removes the link; with replugAfter the concentrator comes back by itself
    // after that long. Replug makes a new terminal and points the link at it.
    void Unplug(std::optional<std::chrono::milliseconds> replugAfter = std::nullopt);
    void Replug();

    // Prints every request and reply on standard output.
    void SetTrace(bool bTrace) { m_bTrace = bTrace; }
    // Bytes of the requests answered and of the replies sent so far: what a real line
    // would have carried.
    std::uint64_t LineBytes() const { return m_nLineBytes.load(); }

private:
    using Steady = std::chrono::steady_clock;

    struct ControlRequest {
        bool bUnplug;
        std::optional<std::chrono::milliseconds> replugAfter;
    };

    void Serve();
    bool RunControl(CRequestReceiver& rx);
    void RequestControl(const ControlRequest& request);
    int OpenTerminal(std::string& strError);
    void CloseTerminal();
    void Plug();
    void ReadRequests(CRequestReceiver& rx);
    void ProcessTerminalEvents(CRequestReceiver& rx);
    void Respond(const DeviceRequest& request);
    // No reply (nullopt) for silence and for the request that pulls the cable (bUnplug, with
    // when to plug in again).
    std::optional<std::string> BuildReply(const DeviceRequest& request,
                                          std::chrono::milliseconds& delay, bool& bPace,
                                          std::string& strTrace, bool& bUnplug,
                                          std::optional<std::chrono::milliseconds>& replugAfter);
    void PullCable(std::optional<std::chrono::milliseconds> replugAfter);
    bool WaitInterrupted(Steady::time_point deadline);
    bool WriteBytes(const char* pData, std::size_t nLength);
    void WriteReply(const std::string& frame, bool bPace);
    void Wake();
    void DrainWake();

    const std::string m_strLinkPath;
    const std::string m_strName;
    CSimClock& m_clock;

    mutable std::mutex m_mutex;
    std::condition_variable m_cvControl;
    CDeviceModel m_model;
    CFaultPlan m_faults;
    std::string m_strSlavePath;
    bool m_bRunning = false;
    bool m_bStop = false;
    std::vector<ControlRequest> m_control;
    std::uint64_t m_nControlAsked = 0;
    std::uint64_t m_nControlDone = 0;

    // Set under the lock when a reply in progress is to be dropped (stop, unplug); read
    // without it while the serving thread waits or sends.
    std::atomic<bool> m_bInterrupt{false};
    std::atomic<bool> m_bTrace{false};
    std::atomic<std::uint64_t> m_nLineBytes{0};
    // Readable when the serving thread is asked to look at m_bStop and m_control.
    int m_wakeFd = -1;

    // Owned by the serving thread while it runs.
    CPseudoTerminal m_pty;
    int m_slaveFd = -1;
    int m_watchFd = -1;
    int m_nOpeners = 0;
    std::optional<Steady::time_point> m_replugAt;

    std::thread m_thread;
};
