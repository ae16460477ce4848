#pragma once
// Whether every concentrator's acquisition thread still makes progress: each marks it at
// every step and every status of its link (CConcentrator::MarkProgress), so one that has
// not done so within ACQ_PROGRESS_LIMIT is stuck, and the recorder stops its watchdog pings
// to have the service manager restart it rather than go on as a silent recorder. A thread
// that ended counts as stuck too. Each stuck thread is said once, as an error, and said
// again when it moves on.
//
// Threads: the recorder's main thread, which owns the concentrator list.

#include "app/ConcentratorList.h"
#include "protocol/Acquisition.h"
#include "recorder/JournalLines.h"

#include <chrono>
#include <set>
#include <string>

class CProgressWatch {
public:
    explicit CProgressWatch(CJournalLines& lines,
                            std::chrono::milliseconds limit = ACQ_PROGRESS_LIMIT)
        : m_lines(lines), m_limit(limit) {}

    // True when every concentrator of the list has made progress within the limit at now.
    bool Check(const CConcentratorList& concentrators, std::chrono::steady_clock::time_point now);

private:
    CJournalLines& m_lines;
    const std::chrono::milliseconds m_limit;
    std::set<std::string> m_stalledPorts; // said to be stuck and not yet moving again
};

// What the lines of a concentrator carry as fields.
LineSource SourceOf(const CConcentrator& concentrator);
