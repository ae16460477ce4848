#pragma once
// Running a device operation's job as the transfer window does, with a display that keeps
// what it was told instead of showing it.

#include "device/TransferJob.h"
#include "protocol/Concentrator.h"
#include "protocol/RecordWriter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Keeps every change as one line: "step <caption>", "state <text>", "bar <blue|red>
// <percent> <caption>", "hide", "show". A hook sees each line on the job thread as it comes.
class CRecordingDisplay : public ITransferDisplay {
public:
    void SetStepCaption(const char* pszCaption) override { Add(std::string("step ") + pszCaption); }
    void SetStateText(const char* pszText) override { Add(std::string("state ") + pszText); }
    void SetBar(std::uint32_t color, const char* pszCaption, int nPercent) override {
        std::string strLine = color == TRANSFER_RED ? "bar red " : "bar blue ";
        strLine += std::to_string(nPercent);
        if (*pszCaption)
            strLine += std::string(" ") + pszCaption;
        Add(strLine);
    }
    void SetVisible(bool bVisible) override { Add(bVisible ? "show" : "hide"); }

    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // The lines that start with strPrefix.
    std::vector<std::string> Lines(const std::string& strPrefix) const {
        std::vector<std::string> lines;
        for (const std::string& strLine : Lines()) {
            if (strLine.rfind(strPrefix, 0) == 0)
                lines.push_back(strLine);
        }
        return lines;
    }

    std::function<void(const std::string&)> m_fnHook;

private:
    void Add(const std::string& strLine) {
        {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(strLine);
        }
        if (m_fnHook)
            m_fnHook(strLine);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Keeps the records handed to it; fails while told to.
class CRecordsKept : public IRecordWriter {
public:
    void Connect(IRecordingContext&, std::string_view,
                 const std::string (&)[INPUT_COUNT]) override {}
    DatWriteResult WriteDat(const LogRecord& record, bool, InputSet inputs) override {
        m_records.push_back(record);
        DatWriteResult result;
        if (m_bFail) {
            result.status = {LS_SYSTEM, 28};
            result.failed = inputs;
        } else {
            result.written = inputs;
        }
        return result;
    }
    LinkStatus WriteTxt(const LogRecord&, bool, InputSet) override { return {}; }

    // The minutes of the day of the records written, in order.
    std::vector<int> Minutes() const {
        std::vector<int> minutes;
        for (const LogRecord& r : m_records)
            minutes.push_back(r.hour * 60 + r.minute);
        return minutes;
    }

    std::vector<LogRecord> m_records;
    bool m_bFail = false;
};

// The PC clock's value for a local date and time.
inline std::time_t LocalTime(const DeviceDate& date) {
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = date.hour;
    local.tm_min = date.minute;
    local.tm_sec = date.second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Begins the job, runs it on a thread of its own and ends it; the job's result.
inline int RunJob(CTransferJob& job, CConcentrator& concentrator, ITransferDisplay& display) {
    EXPECT_EQ(job.Begin(concentrator, display).code, LS_OK);
    int nResult = -1;
    std::thread thread([&] { nResult = job.Execute(); });
    thread.join();
    job.End();
    return nResult;
}
