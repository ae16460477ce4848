/*
 * One mutex guards the data path and both logs, while the flag and the period are atomics open to
 * the test, so a test can change settings and read results while the code under test logs from
 * another thread. The readers return copies, which stay valid while more entries arrive.
 */
#pragma once
// A recording context for tests: settings the test sets, and every entry the code under test
// logs, kept in order instead of written to raport.log.

#include "protocol/RecordingContext.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CRecordingContextFake : public IRecordingContext {
public:
    std::string GetDataPath() const override {
        std::lock_guard lock(m_mutex);
        return m_strDataPath;
    }
    void SetDataPath(std::string strPath) {
        std::lock_guard lock(m_mutex);
        m_strDataPath = std::move(strPath);
    }
    bool IsPcLogging() const override { return m_bPcLogging.load(); }
    int GetLogPeriod() const override { return m_nLogPeriod.load(); }

    void LogWarning(std::string_view strText) override {
        std::lock_guard lock(m_mutex);
        m_warnings.emplace_back(strText);
    }
    void LogNote(std::string_view strText) override {
        std::lock_guard lock(m_mutex);
        m_notes.emplace_back(strText);
    }

    std::vector<std::string> Warnings() const {
        std::lock_guard lock(m_mutex);
        return m_warnings;
    }
    std::vector<std::string> Notes() const {
        std::lock_guard lock(m_mutex);
        return m_notes;
    }
    // How many warnings hold the text.
    int CountWarnings(std::string_view text) const {
        std::lock_guard lock(m_mutex);
        int n = 0;
        // Counts warnings, not occurrences: a warning holding the text twice adds one. An empty
        // text matches every warning.
        for (const std::string& warning : m_warnings)
            n += warning.find(text) != std::string::npos;
        return n;
    }
    // Both logs are emptied under one lock, so a reader never sees one cleared and the other not
    // yet. The settings stay as they are.
    void ClearLog() {
        std::lock_guard lock(m_mutex);
        m_warnings.clear();
        m_notes.clear();
    }

    std::atomic<bool> m_bPcLogging{false};
    std::atomic<int> m_nLogPeriod{60};

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::string m_strDataPath;
    std::vector<std::string> m_warnings;
    std::vector<std::string> m_notes;
};
