#pragma once
// The device operations of the live window, each a job of the transfer window: clock
// synchronisation, erasing the logging memory, the logging mode, the alarm settings and the
// reading of the logging memory into the data files.
//
// Threads: every Job runs on the job thread. The settings operations ask the user through an
// editor function that they call on that thread with the transfer hidden; the editor shows
// its dialog on the user-interface thread and waits for the answer.

#include "device/DeviceSettings.h"
#include "device/TransferJob.h"
#include "protocol/CommandRecords.h"
#include "protocol/RecordWriter.h"

#include <ctime>
#include <functional>

// Sets the concentrator's clock to the PC's local time, to the minute.
class CClockJob : public CTransferJob {
public:
    // The PC clock; tests hand in their own.
    explicit CClockJob(std::function<std::time_t()> fnNow = [] { return std::time(nullptr); })
        : m_fnNow(std::move(fnNow)) {}

protected:
    int Job(CConcentrator& concentrator, CLinkRequest& request) override;

private:
    std::function<std::time_t()> m_fnNow;
};

class CEraseJob : public CTransferJob {
protected:
    int Job(CConcentrator& concentrator, CLinkRequest& request) override;
};

// Reads the logging period, the memory-full mode and the sixteen input modes, lets the user
// edit them, and writes back only what changed, then saves and returns to the top menu.
class CLogModeJob : public CTransferJob {
public:
    // True when the user confirmed; the settings then hold the choices.
    using Editor = std::function<bool(LogModeSettings& settings)>;
    explicit CLogModeJob(Editor fnEdit) : m_fnEdit(std::move(fnEdit)) {}

protected:
    int Job(CConcentrator& concentrator, CLinkRequest& request) override;

private:
    Editor m_fnEdit;
};

// The same for the alarm output and the sixteen inputs' alarm setpoints. Pressure inputs of
// firmware 1.20 and later have a single condition.
class CAlarmJob : public CTransferJob {
public:
    using Editor = std::function<bool(AlarmDialogSettings& settings)>;
    explicit CAlarmJob(Editor fnEdit) : m_fnEdit(std::move(fnEdit)) {}

protected:
    int Job(CConcentrator& concentrator, CLinkRequest& request) override;

private:
    Editor m_fnEdit;
};

// Reads the logging memory, oldest record first, into the data files: the records dated
// after the last complete read (all of them when the concentrator's clock now lies before
// it). Holds the concentrator's cycle lock throughout, so the acquisition cycle waits
// between two of its steps; it takes the lock as soon as the cycle's step in progress ends,
// and a cancel ends that wait at once. lastRead moves to the newest record taken only when the read
// ends well, took a record and every record taken was written; an empty memory resets it.
class CMemoryReadJob : public CTransferJob {
public:
    CMemoryReadJob(IRecordWriter& writer, DeviceDate& lastRead)
        : m_writer(writer), m_lastRead(lastRead) {}

protected:
    int Job(CConcentrator& concentrator, CLinkRequest& request) override;

private:
    // Where the ring stands: the write position, whether its oldest and newest records hold
    // data, and the positions of the first and last records to read.
    struct RingScan {
        int nWrite = 0;
        bool bNewestPresent = false;
        int nFirst = 0;
        int nLast = 0;
        // The first record as the pass before a new scan wrote it (slot -1 for none): a
        // record logged while it was read makes the read start again from the oldest,
        // which may be that same record, and it must not reach the files twice.
        int nWrittenSlot = -1;
        DeviceDate writtenDate;
    };

    enum ReadOutcome { READ_DONE, READ_FAILED, READ_RESCAN };

    bool ReadWritePosition(CConcentrator& concentrator, CLinkRequest& request, int& nWrite);
    bool IsPresent(CConcentrator& concentrator, CLinkRequest& request, int nPosition,
                   bool& bPresent);
    // Scans until the write position stands still over a scan.
    bool Scan(CConcentrator& concentrator, CLinkRequest& request, RingScan& scan);
    // Reads from the first record to the last, following the last as records are logged.
    ReadOutcome ReadRecords(CConcentrator& concentrator, CLinkRequest& request, RingScan& scan);

    IRecordWriter& m_writer;
    DeviceDate& m_lastRead;
};
