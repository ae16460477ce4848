/*
 * Simulates the device behind the line: its clock, its log memory, its settings and its answers to
 * requests. Time moves only when a caller passes in the present moment; Advance then takes the
 * samples that have fallen due since the last call and stores a record at the end of each logging
 * period. Handle, SetClock, Fill and PowerCycle bring the log up to date before they change
 * anything, so past time is logged under the old state. Samples are computed from the simulated
 * time, which lets Fill rebuild a history that was never lived through. The class takes no lock
 * itself, so calls must be serialised by its owner.
 */
#include "DeviceModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

constexpr int VERSION_EXTENDED_INFO = 114;
constexpr int VERSION_EXTENDED_SERIALS = 116;
constexpr int VERSION_CONCENTRATOR_SERIAL = 119;

// Division that rounds down for negative values too, where C++ rounds towards zero. FloorDiv(-1,
// 1000) is -1, not 0, so periods and seconds before time zero stay as long as those after it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Request fields are strict: a number is an optional '-' and one to six digits, nothing
// else. A device that finds anything else in a request does not act on it.
bool ParseNumber(std::string_view field, int& nValue) {
    const bool bNegative = !field.empty() && field.front() == '-';
    if (bNegative)
        field.remove_prefix(1);
    // Six digits keep n at 999999 or less, so the sum below cannot overflow. The caller's value is
    // written only on success.
    if (field.empty() || field.size() > 6)
        return false;
    int n = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    nValue = bNegative ? -n : n;
    return true;
}

// Keeps empty fields, so the callers' field counts are exact: "1;;2" gives three fields and an
// empty text gives one. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = text.find(';');
        fields.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        text.remove_prefix(at + 1);
    }
}

bool ParseInput(std::string_view field, int& nInput) {
    return ParseNumber(field, nInput) && nInput >= 0 && nInput < INPUT_COUNT;
}

// get_log_rec_date and get_log_record name a slot as slot + 1.
bool ParseSlot(std::string_view field, int& nSlot) {
    int n;
    if (!ParseNumber(field, n) || n < 1 || n > LOG_MEMORY_RECORDS)
        return false;
    nSlot = n - 1;
    return true;
}

bool ParseFlag(std::string_view field, bool& bFlag) {
    if (field != "0" && field != "1")
        return false;
    bFlag = field == "1";
    return true;
}

// The position of the letter in ALARM_CONDITION_LETTERS is the condition number that InAlarm
// switches on and ReplyAlarmSettings turns back into a letter.
bool ParseCondition(std::string_view field, int& nCondition) {
    if (field.size() != 1)
        return false;
    const char* p =
        std::char_traits<char>::find(ALARM_CONDITION_LETTERS, ALARM_CONDITIONS, field.front());
    if (p == nullptr)
        return false;
    nCondition = static_cast<int>(p - ALARM_CONDITION_LETTERS);
    return true;
}

bool ParseLimit(std::string_view field, int& nLimit) {
    return ParseNumber(field, nLimit) && nLimit >= ALARM_MIN_LIMIT && nLimit <= ALARM_MAX_LIMIT;
}

// A letter's position is the mode number kept in m_settings.modes, so the order must match the
// MODE_ constants that BuildRecord tests.
constexpr char MODE_LETTERS[] = "SRA";

std::string Format(const char* pszFormat, auto... args) {
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, pszFormat, args...);
    // snprintf returns the length it wanted, which may exceed the buffer, or a negative value on
    // failure. The clamp cuts a long text to the 95 characters really written and makes a failure
    // an empty string.
    return std::string(buffer, static_cast<std::size_t>(std::clamp(n, 0, 95)));
}

// A scaled value with its implied decimals written out: 456 with 1 decimal is "45.6".
std::string FormatScaled(int nValue, int nDecimals) {
    if (nDecimals <= 0)
        return Format("%d", nValue);
    int nDivisor = 1;
    for (int i = 0; i < nDecimals; ++i)
        nDivisor *= 10;
    // The sign is printed separately because the integer part can lose it: -5 with 1 decimal has
    // the integer part 0 and must still come out as "-0.5".
    const unsigned magnitude = static_cast<unsigned>(nValue < 0 ? -nValue : nValue);
    return Format("%s%u.%0*u", nValue < 0 ? "-" : "", magnitude / nDivisor, nDecimals,
                  magnitude % nDivisor);
}

std::string FormatDate(const DeviceDate& d) {
    return Format("%04d;%02d;%02d;%02d;%02d", d.year, d.month, d.day, d.hour, d.minute);
}

int PowerOfTen(int n) {
    int v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

} // namespace

// The clock is read as UTC here and in CalendarSeconds, so the two are inverses and the host's
// time zone and summer time have no influence on the device's date.
DeviceDate CalendarDate(std::int64_t nClock) {
    const std::time_t t = static_cast<std::time_t>(nClock);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t CalendarSeconds(const DeviceDate& date) {
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = date.hour;
    tm.tm_min = date.minute;
    tm.tm_sec = date.second;
    return static_cast<std::int64_t>(timegm(&tm));
}

bool IsValidCalendarDate(const DeviceDate& date) {
    if (date.year < LOG_FIRST_YEAR || date.year > LOG_LAST_YEAR || date.month < 1 ||
        date.month > 12 || date.day < 1 || date.hour < 0 || date.hour > 23 || date.minute < 0 ||
        date.minute > 59 || date.second < 0 || date.second > 59)
        return false;
    // The day must exist in its month: a round trip through the calendar keeps it.
    return CalendarDate(CalendarSeconds(date)) == date;
}

// The first sample sets both extremes, so the initial zeros never count as measurements. Sum and
// sum of squares are enough for Mean and Spread, and no sample list is needed.
void CDeviceModel::Stats::Add(int nValue) {
    nMin = nCount == 0 ? nValue : std::min(nMin, nValue);
    nMax = nCount == 0 ? nValue : std::max(nMax, nValue);
    ++nCount;
    nSum += nValue;
    dSumSquares += static_cast<double>(nValue) * nValue;
}

// Divides by nCount, as Spread does, so at least one sample is required. BuildRecord checks this
// before it calls either.
int CDeviceModel::Stats::Mean() const {
    return static_cast<int>(std::lround(static_cast<double>(nSum) / nCount));
}

// The spread of an AVG record: the standard deviation of the period's samples.
int CDeviceModel::Stats::Spread() const {
    const double dMean = static_cast<double>(nSum) / nCount;
    // Mean of the squares minus square of the mean: samples 2 and 4 give 20 / 2 - 9 = 1, a spread
    // of 1. With nearly equal samples rounding can push the result just below zero, which the
    // square root must not see.
    const double dVariance = std::max(0.0, dSumSquares / nCount - dMean * dMean);
    return static_cast<int>(std::lround(std::sqrt(dVariance)));
}

// m_nClockOffsetMs ties the device clock to simulated time. Starting m_nProcessed at nClock means
// that no record is made for the time before construction.
CDeviceModel::CDeviceModel(const DeviceConfig& config, std::int64_t nClock, SimMillis nNow,
                           double dClimateOrigin)
    : m_nMajor(config.nMajor), m_nMinor(config.nMinor), m_nPressureInputs(0),
      m_nSerial(config.nSerial), m_settings(config.settings), m_saved(config.settings),
      m_nClockOffsetMs(nClock * 1000 - nNow), m_dClimateOrigin(dClimateOrigin),
      m_nProcessed(nClock) {
    std::copy(std::begin(config.probes), std::end(config.probes), m_probes);
    // Called in the body because it checks Version(), which needs the firmware numbers. If the
    // firmware is too old the count stays at the 0 set above.
    SetPressureInputs(config.nPressureInputs);
}

void CDeviceModel::SetFirmware(int nMajor, int nMinor) {
    m_nMajor = nMajor;
    m_nMinor = nMinor;
    // Keeps the rule of SetPressureInputs when the firmware is lowered. Raising the version again
    // does not bring the old count back.
    if (Version() < VERSION_EXTENDED_INFO)
        m_nPressureInputs = 0;
}

bool CDeviceModel::SetPressureInputs(int nCount) {
    if (nCount != 0 && Version() < VERSION_EXTENDED_INFO)
        return false;
    m_nPressureInputs = std::clamp(nCount, 0, INPUT_COUNT);
    return true;
}

// With the clock set to 1000 at simulated time 0 the offset is 1000000 ms, so at 1500 ms the
// result is 1001.
std::int64_t CDeviceModel::Clock(SimMillis nNow) {
    return FloorDiv(nNow + m_nClockOffsetMs, 1000);
}

void CDeviceModel::SetClock(std::int64_t nClock, SimMillis nNow) {
    // Time up to now must be logged under the old offset before that offset is replaced.
    Advance(nNow);
    // Setting the clock is not time passing: nothing is logged for the jump.
    m_nClockOffsetMs = nClock * 1000 - nNow;
    // Without this a forward jump would be logged as elapsed time, and after a backward one
    // Advance would do nothing until the clock had caught up.
    m_nProcessed = nClock;
}

SimMillis CDeviceModel::SimAt(std::int64_t nClock) const {
    return nClock * 1000 - m_nClockOffsetMs;
}

// Converts the clock instant back to simulated time before asking the probe, so setting the clock
// changes the date of a sample but not the climate time it is computed for.
ProbeSample CDeviceModel::SampleAt(int nInput, std::int64_t nClock) const {
    const double dClimate = m_dClimateOrigin + static_cast<double>(SimAt(nClock)) / 1000.0;
    return SampleProbe(m_probes[nInput], IsPressureInput(nInput), nInput, dClimate);
}

// The live value for data requests and the alarm output. It works from milliseconds of simulated
// time and needs no clock, while SampleAt serves the whole-second instants of the log.
ProbeSample CDeviceModel::Reading(int nInput, SimMillis nNow) {
    const double dClimate = m_dClimateOrigin + static_cast<double>(nNow) / 1000.0;
    return SampleProbe(m_probes[nInput], IsPressureInput(nInput), nInput, dClimate);
}

// Sampling instants are multiples of nStep on the device clock, not distances from the last call,
// so the log does not depend on how often this is called. A repeated call within the same second
// returns at once.
void CDeviceModel::Advance(SimMillis nNow) {
    const std::int64_t nClock = Clock(nNow);
    if (nClock <= m_nProcessed)
        return;
    const std::int64_t nPeriod = 60LL * m_settings.nPeriod;
    const std::int64_t nStep = nPeriod / SAMPLES_PER_PERIOD;

    // After a long pause only the last 908 records can still be in an overwriting memory.
    if (m_settings.bOverwrite) {
        // Skipping ahead bounds the work after a long pause. If the clock is in period 2000, work
        // resumes from the boundary numbered 1091 and stores records 1092 to 2000, which is 909
        // and thus enough to fill all 908 slots.
        const std::int64_t nEarliest =
            (FloorDiv(nClock, nPeriod) - (LOG_MEMORY_RECORDS + 1)) * nPeriod;
        if (m_nProcessed < nEarliest) {
            m_nProcessed = nEarliest;
            // The samples collected so far belong to a period that is being skipped and must not
            // leak into the next record.
            m_period = {};
        }
    }
    // Starts at the first multiple of nStep after m_nProcessed. With a step of 10 s, 125 leads to
    // 130 and 130 leads to 140, so an instant already handled is not taken twice.
    for (std::int64_t s = (FloorDiv(m_nProcessed, nStep) + 1) * nStep; s <= nClock; s += nStep) {
        if (!m_settings.bOverwrite && MemoryFull()) {
            // A blocked memory takes nothing more: only the period in progress matters.
            const std::int64_t nPeriodStart = FloorDiv(nClock, nPeriod) * nPeriod;
            if (s <= nPeriodStart) {
                m_period = {};
                // The loop's own increment then moves to the first sample of the current period.
                // With a period of 600 s, a step of 60 s and the clock at 3725, s becomes 3600 and
                // sampling resumes at 3660. Those samples matter if the memory is erased or set to
                // overwrite before the period ends.
                s = nPeriodStart;
                continue;
            }
        }
        AddSamples(m_period, m_last, s);
        // A multiple of nPeriod ends a period. The sample at that instant has just been added, so
        // it counts for the period it closes and is also the one an SMP record shows.
        if (s - FloorDiv(s, nPeriod) * nPeriod == 0) {
            Store(BuildRecord(s, m_period, m_last));
            m_period = {};
        }
    }
    m_nProcessed = nClock;
}

// Writes only to the arguments, so Advance can use it on the running period and RecordForPeriod on
// a scratch one.
void CDeviceModel::AddSamples(PeriodStats& stats, ProbeSample (&last)[INPUT_COUNT],
                              std::int64_t nClock) const {
    for (int k = 0; k < INPUT_COUNT; ++k) {
        const ProbeSample s = SampleAt(k, nClock);
        // Kept even for a missing or faulty probe, because BuildRecord takes presence, serial
        // number and error marks from the last sample.
        last[k] = s;
        if (!s.bPresent)
            continue;
        // Pressure and humidity share the first statistics, since an input measures one or the
        // other. Faulty values are left out, so they cannot distort the extremes or the mean.
        if (IsPressureInput(k)) {
            if (!s.bFirstError)
                stats[k].first.Add(s.p);
            continue;
        }
        if (!s.bTemperatureError)
            stats[k].t.Add(s.t);
        if (!s.bFirstError)
            stats[k].first.Add(s.rh);
    }
}

LogRecord CDeviceModel::BuildRecord(std::int64_t nInstant, const PeriodStats& stats,
                                    const ProbeSample (&last)[INPUT_COUNT]) const {
    LogRecord record;
    record.valid = 1;
    const DeviceDate date = CalendarDate(nInstant);
    record.year = date.year;
    record.month = date.month;
    record.day = date.day;
    record.hour = date.hour;
    record.minute = date.minute;

    // Older firmware has only ten bits for the serial number in a record: 5000 is logged as 904,
    // the remainder after 4 times 1024.
    const int nSerialMask = Version() >= VERSION_EXTENDED_SERIALS ? 0xFFFF : 0x3FF;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        LogEntry& e = record.entries[k];
        const ProbeSample& s = last[k];
        e.mode = m_settings.modes[k];
        e.kind = IsPressureInput(k) ? KIND_PRESSURE : KIND_HUMIDITY;
        // Presence is judged at the closing instant alone. A probe pulled out during the period
        // leaves an empty entry even if it delivered samples earlier.
        if (!s.bPresent)
            continue;
        e.present = 1;
        e.serial = s.nSerial & nSerialMask;

        // One quantity's pair of values: the sample at the instant (SMP), the lowest and
        // highest of the period (RNG), or the mean and the spread (AVG). A quantity without
        // a valid measurement is marked invalid and carries zeros.
        auto values = [&](const Stats& period, bool bSampleValid, int nSample, std::int32_t& v1,
                          std::int32_t& v2) -> std::int32_t {
            // SMP looks only at the closing sample and leaves v2 alone. RNG and AVG use the whole
            // period, so they can still be valid when the last measurement failed.
            if (e.mode == MODE_SMP) {
                v1 = bSampleValid ? nSample : 0;
                return bSampleValid;
            }
            if (period.nCount == 0)
                return 0;
            v1 = e.mode == MODE_RNG ? period.nMin : period.Mean();
            v2 = e.mode == MODE_RNG ? period.nMax : period.Spread();
            return 1;
        };
        if (e.kind == KIND_PRESSURE) {
            const PressureFormat format = FormatForDecimals(s.nDecimals);
            e.formatA = format.bFormatA;
            e.formatB = format.bFormatB;
            e.pValid = values(stats[k].first, !s.bFirstError, s.p, e.p1, e.p2);
        } else {
            e.tValid = values(stats[k].t, !s.bTemperatureError, s.t, e.t1, e.t2);
            e.rhValid = values(stats[k].first, !s.bFirstError, s.rh, e.rh1, e.rh2);
        }
    }
    return record;
}

// Writes at m_nWrite and moves it round the ring: after slot 907 comes slot 0. The count stops at
// 908, and from then on m_nWrite also points at the oldest record, the next to be overwritten.
void CDeviceModel::Store(const LogRecord& record) {
    if (!m_settings.bOverwrite && MemoryFull())
        return;
    m_memory[m_nWrite] = record;
    m_memory[m_nWrite].number = m_nWrite;
    m_nWrite = (m_nWrite + 1) % LOG_MEMORY_RECORDS;
    m_nCount = std::min(m_nCount + 1, LOG_MEMORY_RECORDS);
}

// The running period is not touched, so the next record still includes samples taken before the
// erase.
void CDeviceModel::Erase() {
    m_memory.fill(LogRecord{});
    m_nWrite = 0;
    m_nCount = 0;
}

// Computes the record Advance would make for a period ending at nInstant under the present
// settings, without touching the running period. With a period of 600 s and a step of 60 s, the
// instant 3600 uses the samples from 3060 to 3600.
LogRecord CDeviceModel::RecordForPeriod(std::int64_t nInstant) const {
    const std::int64_t nPeriod = 60LL * m_settings.nPeriod;
    const std::int64_t nStep = nPeriod / SAMPLES_PER_PERIOD;
    PeriodStats stats{};
    ProbeSample last[INPUT_COUNT] = {};
    for (std::int64_t s = nInstant - nPeriod + nStep; s <= nInstant; s += nStep)
        AddSamples(stats, last, s);
    return BuildRecord(nInstant, stats, last);
}

// Replaces the memory with an invented history of nRecords periods ending at the last period
// boundary. Zero or less just leaves it empty. Advancing first marks the time up to now as
// processed, so normal logging carries on after the newest invented record.
void CDeviceModel::Fill(int nRecords, SimMillis nNow) {
    Advance(nNow);
    Erase();
    if (nRecords <= 0)
        return;
    const std::int64_t nPeriod = 60LL * m_settings.nPeriod;
    const std::int64_t nLast = FloorDiv(Clock(nNow), nPeriod) * nPeriod;
    // Overwriting keeps the newest 908 of the instants, blocking the oldest.
    const int nFirst = m_settings.bOverwrite ? std::max(0, nRecords - LOG_MEMORY_RECORDS) : 0;
    const int nEnd = m_settings.bOverwrite ? nRecords : std::min(nRecords, LOG_MEMORY_RECORDS);
    // i counts the periods as if each had been logged in turn. For 1000 records an overwriting
    // memory keeps 92 to 999, with 999 in slot 91 and the next write at 92, the oldest. A blocking
    // one keeps 0 to 907, so its newest record lies 92 periods before nLast.
    for (int i = nFirst; i < nEnd; ++i) {
        const int nSlot = i % LOG_MEMORY_RECORDS;
        m_memory[nSlot] =
            RecordForPeriod(nLast - static_cast<std::int64_t>(nRecords - 1 - i) * nPeriod);
        m_memory[nSlot].number = nSlot;
    }
    m_nWrite = nEnd % LOG_MEMORY_RECORDS;
    m_nCount = nEnd - nFirst;
}

// Settings changed since the last CMD_SAVE_SETTINGS are lost, along with the samples of the
// running period. The log memory and the clock survive.
void CDeviceModel::PowerCycle(SimMillis nNow) {
    Advance(nNow);
    m_settings = m_saved;
    m_period = {};
}

bool CDeviceModel::InAlarm(int nInput, const ProbeSample& sample) const {
    if (!sample.bPresent)
        return false;
    const bool bPressure = IsPressureInput(nInput);
    const int nSetpoints = HasSingleAlarm(nInput) ? 1 : 2;
    for (int i = 0; i < nSetpoints; ++i) {
        const AlarmSetpoint& a = m_settings.alarms[nInput][i];
        const bool bT = !bPressure && !sample.bTemperatureError;
        const bool bRh = !bPressure && !sample.bFirstError;
        const bool bP = bPressure && !sample.bFirstError;
        // Limits are whole units while samples are scaled integers, so the limit is scaled up to
        // match: 30 becomes 300 against tenths, or 3000 for a pressure probe with 2 decimals. The
        // comparisons are strict, so a value equal to its limit raises no alarm.
        const int nTenths = a.nLimit * 10;
        const int nScaled = a.nLimit * PowerOfTen(sample.nDecimals);
        switch (a.nCondition) {
        case 1:
            if (bT && sample.t > nTenths)
                return true;
            break;
        case 2:
            if (bT && sample.t < nTenths)
                return true;
            break;
        case 3:
            if (bRh && sample.rh > nTenths)
                return true;
            break;
        case 4:
            if (bRh && sample.rh < nTenths)
                return true;
            break;
        case 5:
            if (bP && sample.p > nScaled)
                return true;
            break;
        case 6:
            if (bP && sample.p < nScaled)
                return true;
            break;
        // Any other condition number, including 0, watches nothing.
        default:
            break;
        }
    }
    return false;
}

// Looks at the live readings, so the output drops as soon as no input is in alarm; nothing is
// latched.
bool CDeviceModel::AlarmOutputOn(SimMillis nNow) {
    if (!m_settings.bAlarmOutput)
        return false;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        if (InAlarm(k, Reading(k, nNow)))
            return true;
    }
    return false;
}

// Answers one request, or returns nullopt when the device should stay silent. Arguments are
// checked before any setting changes, so a refused request has no effect beyond the passing of
// time.
std::optional<DeviceReply> CDeviceModel::Handle(const DeviceRequest& request, SimMillis nNow) {
    Advance(nNow);
    const std::string& text = request.text;
    const char code = request.code;
    int n;
    bool bFlag;
    switch (code) {
    case CMD_GET_ID:
        return DeviceReply{code, Format("ORVEX v%d.%02d", m_nMajor, m_nMinor)};
    case CMD_GET_EXTENDED_INFO:
        if (Version() < VERSION_EXTENDED_INFO)
            return std::nullopt;
        return DeviceReply{code,
                           Format("%d;%d;%d;%d", INPUT_COUNT, m_nPressureInputs, LOG_MEMORY_RECORDS,
                                  Version() >= VERSION_CONCENTRATOR_SERIAL ? m_nSerial : 0)};
    case CMD_GET_DATE:
        return DeviceReply{code, FormatDate(CalendarDate(Clock(nNow)))};
    case CMD_SET_DATE:
        return ReplySetDate(text, nNow);
    case CMD_GET_DATA_HUMIDITY:
    case CMD_GET_DATA_PRESSURE:
        return ReplyData(text, nNow);
    case CMD_GET_LOG_INTERVAL:
        return DeviceReply{code, Format("%d", m_settings.nPeriod)};
    case CMD_SET_LOG_INTERVAL:
        if (!ParseNumber(text, n) || n < MIN_LOG_PERIOD || n > MAX_LOG_PERIOD)
            return std::nullopt;
        m_settings.nPeriod = n;
        return DeviceReply{code, Format("%d", n)};
    case CMD_GET_LOG_INDEX:
        // The slot to be written next, counted from 1 as ParseSlot expects it: an empty memory
        // answers 1.
        return DeviceReply{code, Format("%d", m_nWrite + 1)};
    case CMD_GET_LOG_REC_DATE:
        return ReplyRecDate(text);
    case CMD_GET_LOG_RECORD:
        return ReplyRecord(text);
    case CMD_GET_LOG_MODE:
        return DeviceReply{code, Format("%d", m_settings.bOverwrite ? 1 : 0)};
    case CMD_SET_LOG_MODE:
        if (!ParseFlag(text, bFlag))
            return std::nullopt;
        m_settings.bOverwrite = bFlag;
        return DeviceReply{code, Format("%d", bFlag ? 1 : 0)};
    case CMD_GET_INPUT_LOG_MODE:
        if (!ParseInput(text, n))
            return std::nullopt;
        return DeviceReply{code, Format("%d;%c", n, MODE_LETTERS[m_settings.modes[n]])};
    case CMD_SET_INPUT_LOG_MODE:
        return ReplySetInputMode(text);
    case CMD_ERASE_MEMORY:
    case CMD_TOP_MENU:
    case CMD_SAVE_SETTINGS:
        // These act only on their fixed argument; anything else is not the command.
        if (text != CMD_FIXED_ARGUMENT)
            return std::nullopt;
        // CMD_TOP_MENU changes nothing and is only acknowledged.
        if (code == CMD_ERASE_MEMORY)
            Erase();
        else if (code == CMD_SAVE_SETTINGS)
            m_saved = m_settings;
        return DeviceReply{code, {}};
    case CMD_GET_ALARM_OUTPUT:
        return DeviceReply{code, Format("%d", m_settings.bAlarmOutput ? 1 : 0)};
    case CMD_SET_ALARM_OUTPUT:
        if (!ParseFlag(text, bFlag))
            return std::nullopt;
        m_settings.bAlarmOutput = bFlag;
        return DeviceReply{code, Format("%d", bFlag ? 1 : 0)};
    case CMD_GET_ALARM_SETTINGS:
        if (!ParseInput(text, n))
            return std::nullopt;
        return ReplyAlarmSettings(n, false);
    case CMD_SET_ALARM_SETTINGS:
        return ReplySetAlarmSettings(text);
    default:
        return std::nullopt;
    }
}

std::optional<DeviceReply> CDeviceModel::ReplySetDate(const std::string& text, SimMillis nNow) {
    const std::vector<std::string_view> f = SplitFields(text);
    DeviceDate date;
    if (f.size() != 5 || !ParseNumber(f[0], date.year) || !ParseNumber(f[1], date.month) ||
        !ParseNumber(f[2], date.day) || !ParseNumber(f[3], date.hour) ||
        !ParseNumber(f[4], date.minute) || !IsValidCalendarDate(date))
        return std::nullopt;
    // Reached only with a complete, existing date, so a refused request leaves the clock as it
    // was.
    SetClock(CalendarSeconds(date), nNow);
    return DeviceReply{CMD_SET_DATE, FormatDate(date)};
}

std::optional<DeviceReply> CDeviceModel::ReplyData(const std::string& text, SimMillis nNow) {
    int k;
    if (!ParseInput(text, k))
        return std::nullopt;
    const ProbeSample s = Reading(k, nNow);
    const bool bPressure = IsPressureInput(k);

    // The status number: bit 7 present, 6 alarm, 5 NOT format A, 4 calibration error,
    // 3 temperature error (pressure probes: NOT format B), 2 humidity or pressure error,
    // bits 1 and 0 together a short circuit.
    int nStatus = 0;
    // A short circuit replaces all the other bits. With neither a short circuit nor a probe the
    // status stays 0.
    if (s.bShortCircuit) {
        nStatus = 0x03;
    } else if (s.bPresent) {
        nStatus = 0x80;
        if (InAlarm(k, s))
            nStatus |= 0x40;
        if (s.bCalibrationError)
            nStatus |= 0x10;
        if (s.bFirstError)
            nStatus |= 0x04;
        if (bPressure) {
            const PressureFormat format = FormatForDecimals(s.nDecimals);
            if (!format.bFormatA)
                nStatus |= 0x20;
            if (!format.bFormatB)
                nStatus |= 0x08;
        } else if (s.bTemperatureError) {
            // A humidity probe in alarm with a temperature error adds up to 0x80 + 0x40 + 0x08,
            // sent as decimal 200.
            nStatus |= 0x08;
        }
    }

    // The reply letter tells the input's kind, whichever letter was asked.
    if (bPressure) {
        return DeviceReply{CMD_GET_DATA_PRESSURE,
                           Format("%d;%d;%d;", k, nStatus, s.nSerial) +
                               FormatScaled(s.p, s.bPresent ? s.nDecimals : 0)};
    }
    return DeviceReply{CMD_GET_DATA_HUMIDITY, Format("%d;%d;%d;", k, nStatus, s.nSerial) +
                                                  FormatScaled(s.rh, 1) + ";" +
                                                  FormatScaled(s.t, 1)};
}

std::optional<DeviceReply> CDeviceModel::ReplyRecDate(const std::string& text) {
    int nSlot;
    if (!ParseSlot(text, nSlot))
        return std::nullopt;
    const LogRecord& r = m_memory[nSlot];
    // The request counts slots from 1 but the reply from 0: asking for "1" on an empty memory
    // gives "0;0".
    if (!r.valid)
        return DeviceReply{CMD_GET_LOG_REC_DATE, Format("%d;0", nSlot)};
    const DeviceDate date{r.year, r.month, r.day, r.hour, r.minute, 0};
    return DeviceReply{CMD_GET_LOG_REC_DATE, Format("%d;1;", nSlot) + FormatDate(date)};
}

std::optional<DeviceReply> CDeviceModel::ReplyRecord(const std::string& text) {
    int nSlot;
    if (!ParseSlot(text, nSlot))
        return std::nullopt;
    const LogBlock block = EncodeLogBlock(m_memory[nSlot], Version() >= VERSION_EXTENDED_SERIALS);
    std::string reply = Format("%d;", nSlot);
    // Appended by range because the block is binary: a zero byte in it would end a text passed
    // through Format. Empty slots are encoded and sent too.
    reply.append(block.begin(), block.end());
    return DeviceReply{CMD_GET_LOG_RECORD, std::move(reply)};
}

std::optional<DeviceReply> CDeviceModel::ReplySetInputMode(const std::string& text) {
    const std::vector<std::string_view> f = SplitFields(text);
    int k;
    if (f.size() != 2 || !ParseInput(f[0], k) || f[1].size() != 1)
        return std::nullopt;
    // The search covers exactly three letters, so the string's terminating zero cannot match as a
    // mode.
    const char* p = std::char_traits<char>::find(MODE_LETTERS, 3, f[1].front());
    if (p == nullptr)
        return std::nullopt;
    // Statistics are gathered whatever the mode, so a change in mid-period applies to the whole
    // record that closes it.
    m_settings.modes[k] = static_cast<int>(p - MODE_LETTERS);
    return DeviceReply{CMD_SET_INPUT_LOG_MODE, Format("%d;%c", k, *p)};
}

std::optional<DeviceReply> CDeviceModel::ReplyAlarmSettings(int nInput, bool bEcho) const {
    const AlarmSetpoint(&a)[2] = m_settings.alarms[nInput];
    const char code = bEcho ? CMD_SET_ALARM_SETTINGS : CMD_GET_ALARM_SETTINGS;
    // A single-condition input answers get_alarm_settings with its one pair; the echo of
    // set_alarm_settings always carries both.
    if (HasSingleAlarm(nInput) && !bEcho) {
        return DeviceReply{code, Format("%d;%c;%d", nInput,
                                        ALARM_CONDITION_LETTERS[a[0].nCondition], a[0].nLimit)};
    }
    return DeviceReply{code,
                       Format("%d;%c;%d;%c;%d", nInput, ALARM_CONDITION_LETTERS[a[0].nCondition],
                              a[0].nLimit, ALARM_CONDITION_LETTERS[a[1].nCondition], a[1].nLimit)};
}

// Parses into local setpoints first, so an error in the second pair does not leave the first one
// half applied. A second pair must be valid even on a single-condition input, where it is then
// discarded.
std::optional<DeviceReply> CDeviceModel::ReplySetAlarmSettings(const std::string& text) {
    const std::vector<std::string_view> f = SplitFields(text);
    int k;
    AlarmSetpoint first, second;
    if ((f.size() != 3 && f.size() != 5) || !ParseInput(f[0], k) ||
        !ParseCondition(f[1], first.nCondition) || !ParseLimit(f[2], first.nLimit))
        return std::nullopt;
    const bool bBoth = f.size() == 5;
    if (bBoth && (!ParseCondition(f[3], second.nCondition) || !ParseLimit(f[4], second.nLimit)))
        return std::nullopt;

    AlarmSetpoint(&a)[2] = m_settings.alarms[k];
    a[0] = first;
    // A single-condition input has no second pair; elsewhere a request with one pair
    // leaves the second as it was.
    if (HasSingleAlarm(k))
        a[1] = AlarmSetpoint{};
    else if (bBoth)
        a[1] = second;
    // The echo is built from the stored settings, so a request with one pair also shows the second
    // pair that was kept.
    return ReplyAlarmSettings(k, true);
}
