/*
 * Runs WriteReportExport on a thread that the constructor starts, and joins it in Wait or the
 * destructor.
 */
#include "report/ReportExportJob.h"

#include <utility>

CReportExportJob::CReportExportJob(ExportTarget target, const CDatTable& table,
                                   std::vector<int> records)
    : m_target(std::move(target)), m_table(table), m_records(std::move(records)), m_thread([this] {
          m_nResult = WriteReportExport(m_target, m_table, m_records, &m_progress);
          m_bDone.store(true, std::memory_order_release);
      }) {}

CReportExportJob::~CReportExportJob() {
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

int CReportExportJob::Wait() {
    if (m_thread.joinable())
        m_thread.join();
    // The join makes the thread's write of m_nResult visible here; a second call returns the same
    // value.
    return m_nResult;
}
