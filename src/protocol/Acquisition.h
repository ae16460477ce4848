#pragma once
// The acquisition cycle of one concentrator, run on its own thread for as long as the
// concentrator is open: identity, clock and logging period, then alternately a chunk of the
// logging memory and a sweep over the sixteen inputs. After each sweep it decides on PC-side
// recording; memory records go to the data files as they are found.
//
// When the port fails (the device went away) or was not there at start, the cycle lets the
// port go and opens the same device again after a pause that grows from 1 s to 30 s, until it
// succeeds or the concentrator closes. Then it starts over from get_id, reads the memory's
// write position too, and goes on with the memory download where it stood. A reopened port
// whose concentrator reports another serial number is let go again without a record being
// taken from it.
//
// Everything here belongs to the acquisition thread; what it shares with other threads lives
// in the concentrator's readings block, and the memory cursor is the concentrator's so that it
// outlives a restart of the cycle.

#include "link/LinkRequest.h"
#include "protocol/Concentrator.h"
#include "protocol/ConnectionWatch.h"

#include <chrono>
#include <ctime>

// The longest time a running acquisition thread goes without marking progress. It marks
// progress at every step and at every status its link gives it, so the longest silences are:
// - one command: a status at least every reply time-out, the final one after every attempt
//   has failed, 4 x 2500 ms = 10 s in all;
// - the pause before a lost port is opened again, which grows to 30 s, then the open
//   attempt;
// - the files of one record (a memory record, or a sweep's PC-side record of 16 inputs, two
//   files each), written between two steps.
// A memory chunk of 50 slots can take minutes, but it is many commands, not one silence.
// 30 s of pause plus a whole command (10 s) plus 20 s for a slow disk: a thread silent for
// longer is stuck. Only a memory download of the desktop program, which holds the cycle lock
// for its whole run, keeps a healthy thread silent longer; the recorder has none.
inline constexpr std::chrono::milliseconds ACQ_PROGRESS_LIMIT =
    CONN_PAUSE_LIMIT + CMD_MAX_ATTEMPTS * std::chrono::milliseconds(CMD_REPLY_TIMEOUT_MS) +
    std::chrono::milliseconds(20000);

class CAcquisitionCycle {
public:
    explicit CAcquisitionCycle(CConcentrator& concentrator) : m_c(concentrator) {}

    // Runs until the link closes. bPortOpened is clear when the port could not be opened at
    // the start: the cycle then begins by waiting to open it.
    void Run(bool bPortOpened);

private:
    enum State {
        GetId,
        GetExtendedInfo,
        GetDate,
        GetLogInterval,
        GetLogIndex, // after a reopened port: the memory's write position before going on
        Choose,
        GetData,
        ReadMemory
    };
    // REPLY_LOST: the port failed and has been let go.
    enum Outcome { REPLY_OK, REPLY_NONE, REPLY_LOST, REPLY_END };

    // One step of the current state; false when the cycle must end.
    bool Step();
    bool StepGetId();
    bool StepGetExtendedInfo();
    bool StepGetDate();
    bool StepGetLogInterval();
    bool StepGetLogIndex();
    bool StepGetData();
    bool StepReadMemory();
    bool EndOfSweep();
    // get_log_index and get_log_rec_date: the write position and the memory fill.
    Outcome ReadMemoryFill();
    void RecordPcSide();

    // Lets the port go after failure; the loop then opens it again.
    void PortFailed(LinkStatus failure);
    void LetPortGo(LinkStatus failure);
    // Waits and opens the port until it opens (true) or the concentrator closes (false).
    bool OpenPortAgain();
    // Whether the concentrator that answered (with nSerial, 0 for none) is the one this cycle
    // records; when it is not, its port is let go and nothing of it is kept.
    bool IdentityConfirmed(int nSerial);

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
    CConnectionWatch m_watch{m_c};
    bool m_bPortDown = false;
    bool m_bReopened = false;
    // The firmware of the concentrator this cycle records, shown again when another one
    // answered on its port.
    VersionInfo m_confirmedVersion;
    // Between the first memory chunk and the end of the catch-up pass, and the records written
    // meanwhile.
    bool m_bCatchingUp = false;
    int m_nCatchUpRecords = 0;
    State m_state = GetId;
    int m_nInput = 0;
    bool m_bToggle = true;
    std::time_t m_lastPcRecord = 0;
    int m_nLastLogIndex = 0;
    int m_nLastRecordValid = 0;
};
