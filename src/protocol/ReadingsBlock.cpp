/*
 * Keeps a concentrator's latest state behind one mutex, with a few words also held as atomics.
 * Setters replace single parts, and Copy gathers all of them in one hold of the lock. The mutex is
 * not recursive, so code that holds it must not call a function that locks it again.
 */
#include "protocol/ReadingsBlock.h"

#include <cstdio>

// Leaves the version, clock and input readings as they were.
void CReadingsBlock::ResetIdentity() {
    std::lock_guard lock(m_lock);
    m_nPressureInputs.store(0);
    m_nSerial = 0;
}

void CReadingsBlock::SetVersion(VersionInfo version) {
    std::lock_guard lock(m_lock);
    m_nVersionMajor.store(version.major);
    m_nVersionMinor.store(version.minor);
}

// Takes no lock, which lets Copy call it while holding m_lock. The two loads are separate, so
// major and minor are sure to match only under the lock, as SetVersion stores both there.
VersionInfo CReadingsBlock::Version() const {
    return {m_nVersionMajor.load(), m_nVersionMinor.load()};
}

void CReadingsBlock::SetExtendedInfo(const ExtendedInfo& info) {
    std::lock_guard lock(m_lock);
    m_nPressureInputs.store(info.pressureInputs);
    m_nSerial = info.serial;
}

void CReadingsBlock::SetClock(const DeviceDate& clock) {
    std::lock_guard lock(m_lock);
    m_clock = clock;
}

DeviceDate CReadingsBlock::Clock() const {
    std::lock_guard lock(m_lock);
    return m_clock;
}

void CReadingsBlock::SetLogPeriod(std::int32_t nMinutes) {
    std::lock_guard lock(m_lock);
    m_nLogPeriod = nMinutes;
}

// nInput is not checked here; the caller must keep it within 0 to INPUT_COUNT - 1.
void CReadingsBlock::SetInput(int nInput, const InputReading& reading) {
    std::lock_guard lock(m_lock);
    m_inputs[nInput] = reading;
}

void CReadingsBlock::SetIndicatorVisible(bool bVisible) {
    std::lock_guard lock(m_lock);
    m_indicator.bVisible = bVisible;
}

void CReadingsBlock::SetIndicator(const char* pszCaption, std::uint32_t color,
                                  std::int32_t nPercent) {
    std::lock_guard lock(m_lock);
    // A caption longer than 63 bytes is cut to fit, and the text stays terminated.
    std::snprintf(m_indicator.szCaption, sizeof m_indicator.szCaption, "%s", pszCaption);
    m_indicator.textColor = m_indicator.barColor = color;
    m_indicator.percent = nPercent;
}

void CReadingsBlock::SetIndicatorPercent(std::int32_t nPercent) {
    std::lock_guard lock(m_lock);
    m_indicator.percent = nPercent;
}

LogRecord CReadingsBlock::PcRecord(std::time_t instant) const {
    std::lock_guard lock(m_lock);
    return BuildPcRecord(m_inputs, instant);
}

void CReadingsBlock::Copy(ConcentratorReadings& readings) const {
    std::lock_guard lock(m_lock);
    readings.version = Version();
    readings.pressureInputs = m_nPressureInputs.load();
    readings.serial = m_nSerial;
    readings.clock = m_clock;
    readings.logPeriod = m_nLogPeriod;
    // Memory fill and the communication flag are set without the lock, so they may be newer than
    // the fields copied before them.
    readings.memoryFill = m_nMemoryFill.load();
    readings.bCommunicationOk = m_bCommunicationOk.load();
    for (int i = 0; i < INPUT_COUNT; ++i)
        readings.inputs[i] = m_inputs[i];
    readings.indicator = m_indicator;
}
