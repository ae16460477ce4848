/*
 * Carries out the device operations as sequences of requests: a call on the concentrator prepares
 * the request, RunStep carries it out under a caption, and a zero result ends the job with 0. The
 * two settings jobs read the present state, hand it to an edit function, send back only what
 * differs and then have the device save. The memory job finds the occupied part of a ring of
 * records and writes the new ones to file, while the device may go on logging. It therefore
 * compares the write position repeatedly and starts again or reads further when it has moved.
 */
#include "device/DeviceJobs.h"

#include "protocol/Concentrator.h"
#include "protocol/MulDiv.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr char CAPTION_TOP_MENU[] = "Przełączenie na główne menu";
constexpr char CAPTION_SAVE[] = "Zapis ustawień";
constexpr char CAPTION_READ_MEMORY[] = "Odczyt pamięci ...";
constexpr char CAPTION_READ_RECORDS[] = "Odczyt danych pomiarowych ...";

constexpr int LAST_POSITION = LOG_MEMORY_RECORDS - 1;

// A caption or a label with one number in it.
struct CNumbered {
    // The format must have exactly one int conversion. Text over 79 bytes is cut, still
    // terminated. The pointer handed out is valid only while the object lives, which for a
    // temporary is until the end of the statement.
    CNumbered(const char* pszFormat, int n) { std::snprintf(m_sz, sizeof m_sz, pszFormat, n); }
    operator const char*() const { return m_sz; }

    char m_sz[80];
};

// Local time cut to the minute: 12:34:56 becomes 12:34. The C library counts years from 1900 and
// months from 0, hence the additions. localtime_r fills a buffer of its own, so other threads
// cannot disturb the result.
DeviceDate PcMinute(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    DeviceDate date;
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    return date;
}

// One number for comparing versions: 1.20 gives 120 and 2.5 gives 205. The order holds as long as
// the minor part stays below 100.
int VersionNumber(const VersionInfo& version) {
    return version.major * 100 + version.minor;
}

// The position the concentrator writes next; a device that counts 908 means slot 0, and a
// position outside the ring is taken as 0 rather than read from outside it.
int WritePosition(std::int32_t nIndex) {
    return nIndex >= 0 && nIndex < LOG_MEMORY_RECORDS ? nIndex : 0;
}

// Steps back around the ring: the slot before 0 is the last one.
int Previous(int nPosition) {
    return nPosition == 0 ? LAST_POSITION : nPosition - 1;
}

} // namespace

// The time is taken when the job runs, not when the user confirmed, so a wait at the question does
// not make the clock late.
int CClockJob::Job(CConcentrator& concentrator, CLinkRequest& request) {
    DeviceDate date = PcMinute(m_fnNow());
    concentrator.SetDate(request, date);
    return RunStep("Ustawianie zegara", request, 1);
}

int CEraseJob::Job(CConcentrator& concentrator, CLinkRequest& request) {
    concentrator.EraseMemory(request);
    return RunStep("Kasowanie pamięci rejestracji", request, 1);
}

// Reads period, overwrite flag and the mode of each input, lets the user edit them, then sends the
// differences. A failed step returns at once; commands sent before it are not taken back.
int CLogModeJob::Job(CConcentrator& concentrator, CLinkRequest& request) {
    SetTotalSteps(19);
    request.SetLabel("top_menu");
    concentrator.TopMenu(request);
    if (!RunStep(CAPTION_TOP_MENU, request, 1))
        return 0;

    std::int32_t nOverwrite = 0;
    request.SetLabel("get_log_mode");
    concentrator.GetLogMode(request, nOverwrite);
    if (!RunStep("Odczyt trybu rejestracji", request, 2))
        return 0;

    std::int32_t nPeriod = 0;
    request.SetLabel("get_log_interval");
    concentrator.GetLogInterval(request, nPeriod);
    if (!RunStep("Odczyt okresu rejestracji", request, 3))
        return 0;

    InputLogMode modes[INPUT_COUNT];
    for (int k = 1; k <= INPUT_COUNT; ++k) {
        modes[k - 1].input = k - 1;
        request.SetLabel(CNumbered("get_input_log_mode_%02d", k));
        concentrator.GetInputLogMode(request, modes[k - 1]);
        if (!RunStep(CNumbered("Odczyt trybu rejestracji dla wejścia %d", k), request, k + 2))
            return 0;
    }

    LogModeSettings read;
    read.nPeriod = nPeriod;
    // Reduced to 0 or 1, so that another nonzero value from the device is not later mistaken for a
    // change by the user.
    read.nOverwrite = nOverwrite != 0;
    for (int i = 0; i < INPUT_COUNT; ++i)
        read.modes[i] = modes[i].mode;
    // The unedited copy stays as the baseline that decides which commands are sent.
    LogModeSettings chosen = read;
    // The transfer window makes room for the settings dialog and comes back only if there is
    // something to send.
    Display().SetVisible(false);
    const bool bConfirmed = m_fnEdit(chosen);
    // Cancelling is not a failure: the job ends with 1 and has changed nothing on the device.
    if (!bConfirmed)
        return 1;
    // The step count starts over for writing. Step numbers are fixed per command, so a skipped
    // command leaves a gap and does not shift the later ones.
    SetTotalSteps(20);
    Display().SetVisible(true);

    if (chosen.nPeriod != read.nPeriod) {
        std::int32_t nNewPeriod = chosen.nPeriod;
        concentrator.SetLogInterval(request, nNewPeriod);
        if (!RunStep("Ustawianie okresu rejestracji", request, 1))
            return 0;
    }
    if (chosen.nOverwrite != read.nOverwrite) {
        std::int32_t nNewOverwrite = chosen.nOverwrite;
        concentrator.SetLogMode(request, nNewOverwrite);
        if (!RunStep("Ustawianie trybu rejestracji", request, 2))
            return 0;
    }
    for (int k = 1; k <= INPUT_COUNT; ++k) {
        if (chosen.modes[k - 1] == read.modes[k - 1])
            continue;
        // The device numbers inputs from 0, the captions from 1.
        InputLogMode mode{k - 1, chosen.modes[k - 1]};
        concentrator.SetInputLogMode(request, mode);
        if (!RunStep(CNumbered("Ustawianie trybu rejestracji dla wejścia %d", k), request, k + 1))
            return 0;
    }

    // Sent after any OK, even when no value differed.
    concentrator.SaveSettings(request);
    if (!RunStep(CAPTION_SAVE, request, 19))
        return 0;
    request.SetLabel("top_menu");
    concentrator.TopMenu(request);
    if (!RunStep(CAPTION_TOP_MENU, request, 20))
        return 0;
    return 1;
}

// Works like CLogModeJob, with two complications: an input may have one condition or two depending
// on the firmware, and a condition code may be one the device has no command letter for.
int CAlarmJob::Job(CConcentrator& concentrator, CLinkRequest& request) {
    SetTotalSteps(18);
    concentrator.TopMenu(request);
    if (!RunStep(CAPTION_TOP_MENU, request, 1))
        return 0;

    std::int32_t nOutput = 0;
    concentrator.GetAlarmOutput(request, nOutput);
    if (!RunStep("Odczyt statusu wyjścia alarmu", request, 2))
        return 0;

    const int nVersion = VersionNumber(concentrator.Version());
    const int nPressureInputs = concentrator.PressureInputCount();
    // Pressure inputs have one condition from firmware 1.20 on.
    const auto IsSingle = [&](int nInput) { return nInput < nPressureInputs && nVersion >= 120; };

    AlarmSettings read[INPUT_COUNT];
    for (int k = 1; k <= INPUT_COUNT; ++k) {
        read[k - 1].input = k - 1;
        read[k - 1].single = IsSingle(k - 1);
        concentrator.GetAlarmSettings(request, read[k - 1]);
        if (!RunStep(CNumbered("Odczyt nastaw dla wejścia %d", k), request, k + 2))
            return 0;
    }

    AlarmDialogSettings chosen;
    for (int i = 0; i < INPUT_COUNT; ++i) {
        chosen.condition1[i] = read[i].condition1;
        chosen.condition2[i] = read[i].condition2;
        chosen.limit1[i] = read[i].limit1;
        chosen.limit2[i] = read[i].limit2;
    }
    // Normalised to 0 or 1, and compared in the same form after the edit.
    chosen.nAlarmOutput = nOutput != 0;
    // The permitted ranges depend on the firmware; they travel with the settings so that the
    // dialog can check what is typed.
    chosen.limits = AlarmLimitsFor(nVersion);
    chosen.nPressureInputs = nPressureInputs;
    Display().SetVisible(false);
    // Taken once all fields are filled, because the later comparison of inputs is against exactly
    // what the dialog received.
    const AlarmDialogSettings handedIn = chosen;
    const bool bConfirmed = m_fnEdit(chosen);
    if (!bConfirmed)
        return 1;
    SetTotalSteps(19);
    Display().SetVisible(true);

    if (chosen.nAlarmOutput != (nOutput != 0)) {
        std::int32_t nNewOutput = chosen.nAlarmOutput;
        concentrator.SetAlarmOutput(request, nNewOutput);
        if (!RunStep("Ustawianie statusu wyjścia alarmowego", request, 1))
            return 0;
    }
    for (int k = 1; k <= INPUT_COUNT; ++k) {
        const int i = k - 1;
        if (AlarmInputUnchanged(chosen, handedIn, i))
            continue;
        // A condition outside the concentrator's set has no letter: the device would refuse
        // the command, and everything after it would be lost. The input stays as it is.
        if (!IsAlarmCondition(chosen.condition1[i]) ||
            (!IsSingle(i) && !IsAlarmCondition(chosen.condition2[i])))
            continue;
        AlarmSettings settings;
        settings.input = i;
        // A pressure input on firmware 1.19 (119) is not single although the dialog disables its
        // second setpoint. Its second condition and limit then go back as they were read.
        settings.single = IsSingle(i);
        settings.condition1 = chosen.condition1[i];
        settings.condition2 = chosen.condition2[i];
        settings.limit1 = chosen.limit1[i];
        settings.limit2 = chosen.limit2[i];
        concentrator.SetAlarmSettings(request, settings);
        if (!RunStep(CNumbered("Ustawianie nastaw dla wejścia %d", k), request, k))
            return 0;
    }

    concentrator.SaveSettings(request);
    if (!RunStep(CAPTION_SAVE, request, 18))
        return 0;
    concentrator.TopMenu(request);
    if (!RunStep(CAPTION_TOP_MENU, request, 19))
        return 0;
    return 1;
}

// A false result means the request failed, and nWrite is then left untouched.
bool CMemoryReadJob::ReadWritePosition(CConcentrator& concentrator, CLinkRequest& request,
                                       int& nWrite) {
    std::int32_t nIndex = 0;
    concentrator.GetLogIndex(request, nIndex);
    if (!RunStep(CAPTION_READ_MEMORY, request, Step()))
        return false;
    nWrite = WritePosition(nIndex);
    return true;
}

// Asks for the record's date only, which is enough to tell whether the slot is in use. The return
// value reports the request; an empty slot is a success with bPresent false.
bool CMemoryReadJob::IsPresent(CConcentrator& concentrator, CLinkRequest& request, int nPosition,
                               bool& bPresent) {
    LogRecDate recDate;
    recDate.number = nPosition;
    concentrator.GetLogRecDate(request, recDate);
    if (!RunStep(CAPTION_READ_MEMORY, request, Step()))
        return false;
    bPresent = recDate.valid != 0;
    return true;
}

// Finds the oldest and newest records around scan.nWrite. The newest is just before the write
// position. If the write position itself holds a record, the ring has wrapped and that record is
// the oldest; otherwise the records start at slot 0. The pass repeats until the write position is
// the same before and after it, so the result never mixes two states.
bool CMemoryReadJob::Scan(CConcentrator& concentrator, CLinkRequest& request, RingScan& scan) {
    for (;;) {
        bool bFirstSlot = false;
        bool bLastSlot = false;
        if (!IsPresent(concentrator, request, 0, bFirstSlot) ||
            !IsPresent(concentrator, request, LAST_POSITION, bLastSlot))
            return false;
        // The two end slots were already asked for in this pass, so their answers are reused. With
        // a write position of 0, both questions below are answered without another request.
        const auto Present = [&](int nPosition, bool& bPresent) {
            if (nPosition == 0)
                bPresent = bFirstSlot;
            else if (nPosition == LAST_POSITION)
                bPresent = bLastSlot;
            else
                return IsPresent(concentrator, request, nPosition, bPresent);
            return true;
        };
        bool bOldestPresent = false;
        const int nNewest = Previous(scan.nWrite);
        if (!Present(nNewest, scan.bNewestPresent) || !Present(scan.nWrite, bOldestPresent))
            return false;
        // With a write position of 100, a record in slot 100 makes the range 100 to the end and on
        // through 99; an empty slot 100 makes it 0 to 99.
        scan.nFirst = bOldestPresent ? scan.nWrite : 0;
        scan.nLast = nNewest;

        int nWrite = 0;
        if (!ReadWritePosition(concentrator, request, nWrite))
            return false;
        if (nWrite == scan.nWrite)
            return true;
        scan.nWrite = nWrite;
    }
}

int CMemoryReadJob::Job(CConcentrator& concentrator, CLinkRequest& request) {
    if (!LockCycle(CAPTION_READ_MEMORY, concentrator.CycleLock()))
        return 0;
    // LockCycle has already taken the mutex, so the guard only adopts it; locking again here would
    // be an error. From this point on each return releases it.
    std::lock_guard cycle(concentrator.CycleLock(), std::adopt_lock);
    SetTotalSteps(1);
    RingScan scan;
    if (!ReadWritePosition(concentrator, request, scan.nWrite))
        return 0;
    for (;;) {
        if (!Scan(concentrator, request, scan))
            return 0;
        // An empty slot before the write position means there are no records. Clearing the date
        // makes the next read accept whatever is logged from now on.
        if (!scan.bNewestPresent) {
            m_lastRead = DeviceDate{};
            return 1;
        }
        const ReadOutcome outcome = ReadRecords(concentrator, request, scan);
        // On a rescan, scan keeps the new write position and the note of the record already
        // written.
        if (outcome != READ_RESCAN)
            return outcome == READ_DONE;
    }
}

// Reads from the oldest slot to the newest and writes the records that are new. The loop has no
// condition of its own: it ends at scan.nLast once the write position has held still, on a failed
// request, or when the range must be determined again.
CMemoryReadJob::ReadOutcome CMemoryReadJob::ReadRecords(CConcentrator& concentrator,
                                                        CLinkRequest& request, RingScan& scan) {
    DeviceDate newest;
    bool bWriteError = false;
    for (int n = scan.nFirst;; n = (n + 1) % LOG_MEMORY_RECORDS) {
        LogRecord record;
        record.number = n;
        concentrator.GetLogRecord(request, record);
        SetTotalSteps(100);
        // Distance from the first slot, across the wrap if needed. In a ring of 908 with first 100
        // and last 99, slot 5 is 813 of 907 steps along, about 90 percent. The >= in the span also
        // covers a single record, where the difference would be 0 and the division impossible.
        const int d = n - scan.nFirst + (n < scan.nFirst ? LOG_MEMORY_RECORDS : 0);
        const int nSpan =
            scan.nLast - scan.nFirst + (scan.nFirst >= scan.nLast ? LOG_MEMORY_RECORDS : 0);
        if (!RunStep(CAPTION_READ_RECORDS, request, MulDiv(d, 100, nSpan)))
            return READ_FAILED;

        const DeviceDate date = RecordDate(record);
        // Normally only records later than the last read count. If the device's clock is behind
        // that date, it has been set back and the comparison says nothing, so each valid record is
        // taken.
        if (record.valid && (DateDiff(date, m_lastRead) > 0 ||
                             DateDiff(concentrator.Readings().Clock(), m_lastRead) < 0)) {
            // Tracks the latest date and not the last one read, since dates need not rise along
            // the ring after a clock change.
            if (DateDiff(date, newest) > 0)
                newest = date;
            // The first record may have been written before the read started again.
            if (n != scan.nWrittenSlot || !(date == scan.writtenDate)) {
                // A file that holds the instant already (the background download wrote it)
                // counts as written; a date no file can hold is left out, not retried.
                if (m_writer.WriteDat(record, false, ALL_INPUTS).failed) {
                    // Reading goes on with the other records, but m_lastRead will stay as it was,
                    // so the next read offers these records again.
                    bWriteError = true;
                } else if (n == scan.nFirst) {
                    // Only the first slot needs noting: a rescan can be called for only right
                    // after it, before any other record is written.
                    scan.nWrittenSlot = n;
                    scan.writtenDate = date;
                }
            }
        }

        int nWrite = 0;
        if (n == scan.nFirst) {
            // A record logged meanwhile may have overwritten the oldest one: start again.
            if (!ReadWritePosition(concentrator, request, nWrite))
                return READ_FAILED;
            if (nWrite != scan.nWrite) {
                // Kept for Scan, which starts from this position.
                scan.nWrite = nWrite;
                return READ_RESCAN;
            }
        }
        if (n == scan.nLast) {
            if (!ReadWritePosition(concentrator, request, nWrite))
                return READ_FAILED;
            if (nWrite == scan.nWrite) {
                // A read that took no record keeps the date: an empty one would make the
                // next read take every record again.
                if (!bWriteError && !(newest == DeviceDate{}))
                    m_lastRead = newest;
                return READ_DONE;
            }
            // Records logged during the read are read as well before it ends.
            scan.nWrite = nWrite;
            // If the write position went from 100 to 102, the end moves from 99 to 101 and the
            // loop goes on with slots 100 and 101. In a full ring these were read earlier as the
            // oldest records and now hold new ones.
            scan.nLast = Previous(nWrite);
        }
    }
}
