#pragma once
// The readings block of one concentrator: what the acquisition cycle learns of the device and
// its inputs, for the live view and the device operations. The acquisition thread writes it;
// any thread reads it, always as a whole copy taken under the readings lock.
//
// Threads: every function may be called from any thread. The single words (firmware version,
// pressure-input count, memory fill, communication flag) are atomics, because the reply
// handlers read them on the reader thread without the lock.

#include "protocol/CommandRecords.h"
#include "protocol/Readings.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

// Colours of the transfer indicator, stored as 0x00BBGGRR.
inline constexpr std::uint32_t INDICATOR_BLUE = 0x00FF0000;
inline constexpr std::uint32_t INDICATOR_RED = 0x000000FF;

// The state of a background memory read, for the live view's progress bar.
struct TransferIndicator {
    bool bVisible = false;
    char szCaption[64] = {}; // UTF-8
    std::uint32_t textColor = 0;
    std::uint32_t barColor = 0;
    std::int32_t percent = 0;
};

// What the live view and the device operations read of a concentrator.
struct ConcentratorReadings {
    VersionInfo version;
    std::int32_t pressureInputs = 0;
    std::int32_t serial = 0; // shown only when greater than 0
    DeviceDate clock;
    std::int32_t logPeriod = 0;  // minutes
    std::int32_t memoryFill = 0; // tenths of a percent
    bool bCommunicationOk = false;
    InputReading inputs[INPUT_COUNT];
    TransferIndicator indicator;
};

class CReadingsBlock {
public:
    // Forgets the identity, as at the start of a cycle: pressure inputs and serial unknown.
    void ResetIdentity();
    // Firmware version: 0.0 until get_id has answered.
    void SetVersion(VersionInfo version);
    VersionInfo Version() const;
    // From get_extended_info: the pressure-input count and the concentrator's serial number.
    void SetExtendedInfo(const ExtendedInfo& info);
    std::int32_t PressureInputCount() const { return m_nPressureInputs.load(); }
    void SetPressureInputCount(std::int32_t nCount) { m_nPressureInputs.store(nCount); }

    void SetClock(const DeviceDate& clock);
    DeviceDate Clock() const;
    void SetLogPeriod(std::int32_t nMinutes);
    void SetInput(int nInput, const InputReading& reading);
    void SetMemoryFill(std::int32_t nTenths) { m_nMemoryFill.store(nTenths); }
    void SetCommunicationOk(bool bOk) { m_bCommunicationOk.store(bOk); }
    bool IsCommunicationOk() const { return m_bCommunicationOk.load(); }

    void SetIndicatorVisible(bool bVisible);
    // The caption, the colour of both its text and the bar, and the bar's percent.
    void SetIndicator(const char* pszCaption, std::uint32_t color, std::int32_t nPercent);
    void SetIndicatorPercent(std::int32_t nPercent);

    // The PC-side record of the current readings at the recording instant.
    LogRecord PcRecord(std::time_t instant) const;
    void Copy(ConcentratorReadings& readings) const;

private:
    mutable std::mutex m_lock;
    std::int32_t m_nSerial = 0;         // under m_lock
    DeviceDate m_clock;                 // under m_lock
    std::int32_t m_nLogPeriod = 0;      // under m_lock
    InputReading m_inputs[INPUT_COUNT]; // under m_lock
    TransferIndicator m_indicator;      // under m_lock

    std::atomic<std::int32_t> m_nVersionMajor{0};
    std::atomic<std::int32_t> m_nVersionMinor{0};
    std::atomic<std::int32_t> m_nPressureInputs{0};
    std::atomic<std::int32_t> m_nMemoryFill{0};
    std::atomic<bool> m_bCommunicationOk{false};
};
