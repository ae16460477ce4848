#pragma once
// A report export running on a thread of its own, so that the window goes on answering while
// a file of millions of rows is written: the window starts it, looks at its progress now and
// then, may ask it to stop, and takes its result once it is done. Stopped, it leaves the old
// file as it was.
//
// Threads: made, read and destroyed by one thread (the user-interface thread); the export runs
// on the job's own thread, which the destructor asks to stop and waits for.

#include "report/ReportExport.h"

#include <atomic>
#include <thread>
#include <vector>

class CDatTable;

class CReportExportJob {
public:
    // Starts writing the records (indices into table, in order) to the target. The table must
    // outlive the job and not change meanwhile.
    CReportExportJob(ExportTarget target, const CDatTable& table, std::vector<int> records);
    ~CReportExportJob();

    CReportExportJob(const CReportExportJob&) = delete;
    CReportExportJob& operator=(const CReportExportJob&) = delete;

    const ExportTarget& Target() const { return m_target; }
    int RowCount() const { return static_cast<int>(m_records.size()); }
    int RowsWritten() const { return m_progress.nRows.load(std::memory_order_relaxed); }

    // Asks the export to stop; it ends soon after with ECANCELED.
    void Cancel() { m_progress.bCancel.store(true, std::memory_order_relaxed); }
    bool IsDone() const { return m_bDone.load(std::memory_order_acquire); }
    // Waits for the end of the export and returns WriteReportExport's result.
    int Wait();

private:
    const ExportTarget m_target;
    const CDatTable& m_table;
    const std::vector<int> m_records;
    ReportExportProgress m_progress;
    int m_nResult = 0; // written by the export thread before m_bDone
    std::atomic<bool> m_bDone{false};
    std::thread m_thread; // last: it starts when everything it reads is there
};
