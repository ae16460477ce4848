#pragma once
// The acquisition cycle of one concentrator, run on its own thread for as long as the
// concentrator is open: identity, clock and logging period, then alternately a chunk of the
// logging memory and a sweep over the sixteen inputs. After each sweep it decides on PC-side
// recording; memory records go to the data files as they are found.
//
// Everything here belongs to the acquisition thread; what it shares with other threads lives
// in the concentrator's readings block, and the memory cursor is the concentrator's so that it
// outlives a restart of the cycle.

#include "link/LinkRequest.h"
#include "protocol/Concentrator.h"

#include <ctime>

class CAcquisitionCycle {
public:
    explicit CAcquisitionCycle(CConcentrator& concentrator) : m_c(concentrator) {}

    // Runs until the link closes.
    void Run();

private:
    enum State { GetId, GetExtendedInfo, GetDate, GetLogInterval, Choose, GetData, ReadMemory };
    enum Outcome { REPLY_OK, REPLY_NONE, REPLY_END };

    // One step of the current state; false when the cycle must end.
    bool Step();
    bool StepGetId();
    bool StepGetExtendedInfo();
    bool StepGetDate();
    bool StepGetLogInterval();
    bool StepGetData();
    bool StepReadMemory();
    bool EndOfSweep();
    void RecordPcSide();

    // Waits for the final status of a polling command.
    Outcome WaitReply();
    // Waits for the final status of a memory read, keeping the transfer indicator.
    bool WaitReplyWithProgress(const char* pszCaption, int nPercent);
    // Reads memory slot m into a record and writes it when it is new; false when the read
    // failed (the chunk is abandoned).
    bool ReadSlot(const char* pszCaption, int nPercent);
    void SaveIfNew(const LogRecord& record);
    void SetIndicatorVisible(bool bVisible);
    void SetCommunicationLost();

    CConcentrator& m_c;
    CLinkRequest m_request;
    State m_state = GetId;
    int m_nInput = 0;
    bool m_bToggle = true;
    std::time_t m_lastPcRecord = 0;
    int m_nLastLogIndex = 0;
    int m_nLastRecordValid = 0;
};
