#include "protocol/Acquisition.h"

#include "protocol/MulDiv.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using namespace std::chrono_literals;

// Records more than a year away from the concentrator's clock are taken for garbage.
constexpr long long ACQ_PLAUSIBLE_SECONDS = 31536000;
// Pass 1 (catching up after start) stops every 50 slots for a sweep of the inputs.
constexpr int ACQ_CATCH_UP_STOP = 50;
constexpr int ACQ_CHUNK_SLOTS = 20;
constexpr int ACQ_LAST_CATCH_UP_SLOT = LOG_MEMORY_RECORDS - 1;
// After a failure that came back without waiting on the line, so that nothing spins.
constexpr auto ACQ_FAILURE_PAUSE = 1s;

constexpr char ACQ_CAPTION_CATCH_UP[] = "Odczyt pamięci - proszę czekać ";
constexpr char ACQ_CAPTION_CHUNK[] = "Odczyt pamięci ...";
constexpr char ACQ_CAPTION_RETRY[] = "Powtórka operacji (%d%%)";
constexpr char ACQ_WARNING_CLOCK_BACK[] = "Błędna data w systemie - rekord nie zostanie zapisany";

} // namespace

void CAcquisitionCycle::Run(bool bPortOpened) {
    if (m_request.Create().code != LS_OK)
        return;
    m_c.Readings().ResetIdentity();
    if (bPortOpened) {
        m_watch.PortOpened();
    } else {
        const LinkStatus failure = m_c.LineFailure();
        // Reported at start with the start's own message.
        m_watch.Lost({LOSS_PORT_UNAVAILABLE, failure.extra}, false);
        LetPortGo(failure);
    }
    for (;;) {
        m_c.MarkProgress();
        // Outside the cycle lock: a memory download waiting for it fails at once on a port
        // that is down, and need not wait out the pause.
        if (m_bPortDown) {
            if (!OpenPortAgain())
                break;
            continue;
        }
        std::lock_guard cycle(m_c.CycleLock());
        if (!Step())
            break;
    }
    m_request.Destroy();
}

void CAcquisitionCycle::PortFailed(LinkStatus failure) {
    // Before anyone is told, so that whoever hears of it sees it in the readings too.
    SetCommunicationLost();
    m_watch.Lost({LOSS_DEVICE_GONE, failure.extra});
    LetPortGo(failure);
}

void CAcquisitionCycle::LetPortGo(LinkStatus failure) {
    SetCommunicationLost();
    // At once, not after the pause: a replugged adapter gets its old device name back only
    // when nobody holds the old one.
    m_c.LetPortGo(failure);
    m_bPortDown = true;
}

bool CAcquisitionCycle::OpenPortAgain() {
    for (;;) {
        m_c.MarkProgress();
        m_watch.PauseBeforeReopen();
        const LinkStatus status = m_c.OpenPortAgain();
        if (status.code == LS_OK)
            break;
        if (status.code == LS_CLOSED)
            return false;
        m_watch.Lost({LOSS_PORT_UNAVAILABLE, status.extra});
    }
    m_bPortDown = false;
    m_watch.PortOpened();
    // Everything about the device is learnt again; the memory download goes on where it
    // stood, so that no record is missed and none is written twice.
    m_state = GetId;
    m_nInput = 0;
    m_bReopened = true;
    return true;
}

bool CAcquisitionCycle::IdentityConfirmed(int nSerial) {
    if (m_watch.CheckIdentity(nSerial)) {
        m_confirmedVersion = m_c.Version();
        m_watch.Answered();
        return true;
    }
    // The live view keeps showing the concentrator that belongs here.
    m_c.SetVersion(m_confirmedVersion);
    LetPortGo({LS_NO_DEVICE, 0});
    return false;
}

bool CAcquisitionCycle::Step() {
    switch (m_state) {
    case GetId:
        return StepGetId();
    case GetExtendedInfo:
        return StepGetExtendedInfo();
    case GetDate:
        return StepGetDate();
    case GetLogInterval:
        return StepGetLogInterval();
    case GetLogIndex:
        return StepGetLogIndex();
    case Choose:
        m_state = m_bToggle ? ReadMemory : GetData;
        m_bToggle = !m_bToggle;
        return true;
    case GetData:
        return StepGetData();
    case ReadMemory:
        return StepReadMemory();
    }
    return false;
}

CAcquisitionCycle::Outcome CAcquisitionCycle::WaitReply() {
    LinkStatus status;
    do {
        status = m_c.NextStatus(m_request);
        m_c.MarkProgress();
    } while (status.code == LS_PROGRESS);

    if (status.code == LS_OK) {
        m_watch.Answered();
        return REPLY_OK;
    }
    if (status.code == LS_CLOSED)
        return REPLY_END;
    if (status.code == LS_PORT_ERROR) {
        PortFailed(status);
        return REPLY_LOST;
    }
    // Any other failure is a lost reply: the step is tried again. Only silence and broken
    // replies have spent time on the line; anything else would come straight back.
    SetCommunicationLost();
    m_watch.Lost({status.code == LS_DATA_ERROR ? LOSS_BAD_REPLIES : LOSS_NO_ANSWER, 0});
    m_watch.CheckLongLoss();
    if (status.code != LS_NO_RESPONSE && status.code != LS_DATA_ERROR)
        m_c.PauseUnlessClosing(ACQ_FAILURE_PAUSE);
    return REPLY_NONE;
}

void CAcquisitionCycle::SetCommunicationLost() {
    m_c.Readings().SetCommunicationOk(false);
}

bool CAcquisitionCycle::StepGetId() {
    VersionInfo version;
    m_request.SetLabel("get_id");
    m_c.GetId(m_request, version);
    const Outcome outcome = WaitReply();
    if (outcome != REPLY_OK)
        return outcome != REPLY_END;
    m_c.SetVersion(version);
    if (version.major == 1 && version.minor >= 14)
        m_state = GetExtendedInfo;
    else if (IdentityConfirmed(0)) // no serial number before get_extended_info
        m_state = GetDate;
    return true;
}

bool CAcquisitionCycle::StepGetExtendedInfo() {
    ExtendedInfo info;
    m_request.SetLabel("get_extended_info");
    m_c.GetExtendedInfo(m_request, info);
    const Outcome outcome = WaitReply();
    if (outcome == REPLY_OK && IdentityConfirmed(info.serial)) {
        m_c.Readings().SetExtendedInfo(info);
        m_state = GetDate;
    }
    return outcome != REPLY_END;
}

bool CAcquisitionCycle::StepGetDate() {
    DeviceDate date;
    m_request.SetLabel("get_date");
    m_c.GetDate(m_request, date);
    const Outcome outcome = WaitReply();
    if (outcome == REPLY_OK) {
        m_c.Readings().SetClock(date);
        m_state = GetLogInterval;
    }
    return outcome != REPLY_END;
}

bool CAcquisitionCycle::StepGetLogInterval() {
    std::int32_t nMinutes = 0;
    m_request.SetLabel("get_log_interval");
    m_c.GetLogInterval(m_request, nMinutes);
    const Outcome outcome = WaitReply();
    if (outcome == REPLY_OK) {
        m_c.Readings().SetLogPeriod(nMinutes);
        m_state = m_bReopened ? GetLogIndex : Choose;
        m_bReopened = false;
    }
    return outcome != REPLY_END;
}

bool CAcquisitionCycle::StepGetLogIndex() {
    const Outcome outcome = ReadMemoryFill();
    if (outcome != REPLY_LOST)
        m_state = Choose;
    return outcome != REPLY_END;
}

bool CAcquisitionCycle::StepGetData() {
    InputReading reading;
    reading.input = m_nInput;
    reading.kind = m_nInput < m_c.PressureInputCount() ? KIND_PRESSURE : KIND_HUMIDITY;
    char label[CLinkRequest::REQ_LABEL_SIZE];
    std::snprintf(label, sizeof label, "get_data_%02d", m_nInput + 1);
    m_request.SetLabel(label);
    m_c.GetData(m_request, reading);
    const Outcome outcome = WaitReply();
    if (outcome != REPLY_OK)
        return outcome != REPLY_END; // the same input is asked again

    m_c.Readings().SetInput(m_nInput, reading);
    if (++m_nInput < INPUT_COUNT)
        return true;
    return EndOfSweep();
}

bool CAcquisitionCycle::EndOfSweep() {
    const Outcome outcome = ReadMemoryFill();
    if (outcome == REPLY_END)
        return false;
    // The sweep is not complete: it starts again once the port is back.
    if (outcome == REPLY_LOST)
        return true;

    m_nInput = 0;
    m_state = GetDate;
    m_c.Readings().SetCommunicationOk(true);
    RecordPcSide();
    if (IConcentratorObserver* pObserver = m_c.Observer()) {
        ConcentratorReadings readings;
        m_c.CopyReadings(readings);
        pObserver->OnSweep(m_c, readings, m_c.PcNow());
    }
    return true;
}

CAcquisitionCycle::Outcome CAcquisitionCycle::ReadMemoryFill() {
    std::int32_t nLogIndex = 0;
    m_request.SetLabel("get_log_index");
    m_c.GetLogIndex(m_request, nLogIndex);
    Outcome outcome = WaitReply();
    if (outcome == REPLY_END || outcome == REPLY_LOST)
        return outcome;
    if (outcome == REPLY_OK)
        m_nLastLogIndex = nLogIndex;

    // The slot the concentrator writes next holds a record only when the memory is full.
    LogRecDate recDate;
    recDate.number = m_nLastLogIndex < LOG_MEMORY_RECORDS ? m_nLastLogIndex : 0;
    m_request.SetLabel("get_log_rec_date");
    m_c.GetLogRecDate(m_request, recDate);
    outcome = WaitReply();
    if (outcome == REPLY_END || outcome == REPLY_LOST)
        return outcome;
    if (outcome == REPLY_OK)
        m_nLastRecordValid = recDate.valid;

    int nFill = m_nLastRecordValid ? 1000 : MulDiv(m_nLastLogIndex, 1000, LOG_MEMORY_RECORDS);
    m_c.Readings().SetMemoryFill(nFill < 1000 ? nFill : 1000);
    return outcome;
}

void CAcquisitionCycle::RecordPcSide() {
    IRecordingContext& context = m_c.Context();
    if (!context.IsPcLogging())
        return;
    // A period below one second comes only from a hand-edited file; nothing is recorded
    // rather than dividing by it.
    const int nPeriod = context.GetLogPeriod();
    if (nPeriod < 1)
        return;

    const std::time_t now = m_c.PcNow();
    if (now - m_lastPcRecord >= nPeriod) {
        const std::time_t instant = now / nPeriod * nPeriod;
        m_lastPcRecord = instant;
        const LogRecord record = m_c.Readings().PcRecord(instant);
        // Written outside the readings lock: file work must not hold up the live view. A
        // .txt file gets the line only where the .dat file did not hold the instant already
        // (a restart within one period), so that the two stay alike.
        const DatWriteResult result = m_c.Writer().WriteDat(record, true, ALL_INPUTS);
        m_c.Writer().WriteTxt(record, true, static_cast<InputSet>(ALL_INPUTS & ~result.held));
        if (result.written)
            m_c.NoteRecordWritten(now);
    } else if (now < m_lastPcRecord) {
        context.LogWarning(ACQ_WARNING_CLOCK_BACK);
    }
}

bool CAcquisitionCycle::StepReadMemory() {
    CMemoryCursor& cursor = m_c.MemoryCursor();
    if (cursor.Pass() == 0 && !m_bCatchingUp) {
        m_bCatchingUp = true;
        if (IConcentratorObserver* pObserver = m_c.Observer())
            pObserver->OnCatchUpBegin(m_c);
    }
    if (cursor.Pass() == 1) {
        SetIndicatorVisible(true);
        for (;;) {
            const int m = cursor.Pointer();
            if (!ReadSlot(ACQ_CAPTION_CATCH_UP, MulDiv(m, 100, ACQ_LAST_CATCH_UP_SLOT))) {
                SetIndicatorVisible(false);
                m_state = Choose;
                return true;
            }
            cursor.SetPointer(m + 1);
            if (m + 1 >= ACQ_LAST_CATCH_UP_SLOT)
                break;
            if ((m + 1) % ACQ_CATCH_UP_STOP == 0) {
                // The indicator stays up: the catch-up goes on after a sweep of the inputs.
                m_state = GetDate;
                return true;
            }
        }
    }

    SetIndicatorVisible(false);
    for (int i = 0; i < ACQ_CHUNK_SLOTS; ++i) {
        if (!ReadSlot(ACQ_CAPTION_CHUNK, 50)) {
            SetIndicatorVisible(false);
            m_state = Choose;
            return true;
        }
        cursor.SetPointer((cursor.Pointer() + 1) % LOG_MEMORY_RECORDS);
    }
    cursor.NextPass();
    if (m_bCatchingUp && cursor.Pass() == 2) {
        m_bCatchingUp = false;
        if (IConcentratorObserver* pObserver = m_c.Observer())
            pObserver->OnCatchUpEnd(m_c, m_nCatchUpRecords);
    }
    SetIndicatorVisible(false);
    m_state = Choose;
    return true;
}

bool CAcquisitionCycle::ReadSlot(const char* pszCaption, int nPercent) {
    LogRecord record;
    record.number = m_c.MemoryCursor().Pointer();
    m_request.SetLabel("get_log_record");
    m_c.GetLogRecord(m_request, record);
    if (!WaitReplyWithProgress(pszCaption, nPercent))
        return false;
    SaveIfNew(record);
    return true;
}

bool CAcquisitionCycle::WaitReplyWithProgress(const char* pszCaption, int nPercent) {
    CReadingsBlock& readings = m_c.Readings();
    for (;;) {
        StatusInfo info;
        const LinkStatus status = m_c.NextStatus(m_request, &info);
        m_c.MarkProgress();
        if (status.code == LS_PORT_ERROR)
            PortFailed(status);
        if (status.code != LS_OK && status.code != LS_PROGRESS)
            return false;
        if (status.code == LS_PROGRESS && info.kind == PK_RETRY) {
            char caption[sizeof TransferIndicator::szCaption];
            std::snprintf(caption, sizeof caption, ACQ_CAPTION_RETRY, info.percent);
            readings.SetIndicator(caption, INDICATOR_RED, info.percent);
        } else if (status.code == LS_PROGRESS && info.kind == PK_TRANSFER) {
            readings.SetIndicator(pszCaption, INDICATOR_BLUE, info.percent);
        } else if (status.code == LS_OK) {
            readings.SetIndicator(pszCaption, INDICATOR_BLUE, nPercent);
            m_watch.Answered();
            return true;
        }
    }
}

void CAcquisitionCycle::SetIndicatorVisible(bool bVisible) {
    m_c.Readings().SetIndicatorVisible(bVisible);
}

void CAcquisitionCycle::SaveIfNew(const LogRecord& record) {
    CMemoryCursor& cursor = m_c.MemoryCursor();
    const InputSet pending =
        cursor.PendingInputs(record, m_c.Readings().Clock(), ACQ_PLAUSIBLE_SECONDS);
    if (!pending)
        return;
    // Only the inputs whose file could not be written are tried again on the next pass over
    // the slot; a file that holds the instant already counts as done. A date that no file
    // can hold is not tried again for as long as the slot keeps the record.
    const DatWriteResult result = m_c.Writer().WriteDat(record, false, pending);
    const InputSet done =
        result.bDateRefused ? pending : static_cast<InputSet>(result.written | result.held);
    cursor.Remember(record, done);
    if (result.written)
        m_c.NoteRecordWritten(m_c.PcNow());
    // What the recorder reports as new is what reached a file now.
    if (m_bCatchingUp && result.written)
        ++m_nCatchUpRecords;
}
