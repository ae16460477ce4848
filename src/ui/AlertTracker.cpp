#include "ui/AlertTracker.h"

InputAlert InputAlertOf(const InputReading& reading) {
    // The live window's status cell: the alarm wins over a short circuit, and an input
    // without a probe is "ZWARCIE" or "BRAK".
    if (!reading.present)
        return reading.shortCircuit ? INPUT_SHORT : INPUT_ABSENT;
    if (reading.alarm)
        return INPUT_ALARM;
    return reading.shortCircuit ? INPUT_SHORT : INPUT_NORMAL;
}

const char* InputAlertText(InputAlert alert) {
    switch (alert) {
    case INPUT_ALARM:
        return "ALARM";
    case INPUT_SHORT:
        return "ZWARCIE";
    case INPUT_ABSENT:
        return "BRAK";
    default:
        return "";
    }
}

void CAlertTracker::Update(int nConcentrator, const ConcentratorLook& look, Clock::time_point now,
                           std::vector<AlertEvent>& events) {
    if (nConcentrator < 0)
        return;
    if (static_cast<std::size_t>(nConcentrator) >= m_known.size()) {
        // Not answering yet counts from the first look: a concentrator that never answers is
        // reported like one that stopped.
        const std::size_t nOld = m_known.size();
        m_known.resize(static_cast<std::size_t>(nConcentrator) + 1);
        for (std::size_t i = nOld; i < m_known.size(); ++i)
            m_known[i].lostSince = now;
    }
    Known& known = m_known[static_cast<std::size_t>(nConcentrator)];
    UpdateCommunication(nConcentrator, known, look, now, events);
    if (look.bCommunicationOk)
        UpdateInputs(nConcentrator, known, look, events);
    UpdateFiles(nConcentrator, known, look, now, events);
}

void CAlertTracker::UpdateCommunication(int nConcentrator, Known& known,
                                        const ConcentratorLook& look, Clock::time_point now,
                                        std::vector<AlertEvent>& events) {
    if (look.bCommunicationOk) {
        if (known.bLostTold)
            events.push_back({nConcentrator, ALERT_BACK});
        known.bLostTold = false;
        known.bCommunicationOk = true;
        return;
    }
    if (known.bCommunicationOk) {
        known.bCommunicationOk = false;
        known.lostSince = now;
    }
    if (!known.bLostTold && now - known.lostSince > m_times.lostAfter) {
        known.bLostTold = true;
        events.push_back({nConcentrator, ALERT_LOST});
    }
}

void CAlertTracker::UpdateInputs(int nConcentrator, Known& known, const ConcentratorLook& look,
                                 std::vector<AlertEvent>& events) {
    for (int k = 0; k < INPUT_COUNT; ++k) {
        const InputAlert state = look.inputs[k];
        const InputAlert previous = known.bSeen ? known.inputs[k] : INPUT_NORMAL;
        // The first look takes a missing probe as the wiring: nothing to report.
        const bool bWiring = !known.bSeen && state == INPUT_ABSENT;
        if (state != previous && !bWiring) {
            // A free input that loses a fault goes back to "BRAK", its normal state.
            const bool bLeft =
                state == INPUT_NORMAL || (state == INPUT_ABSENT && !known.bHadProbe[k]);
            events.push_back({nConcentrator, bLeft ? ALERT_INPUT_LEFT : ALERT_INPUT_ENTERED, k,
                              state, previous});
        }
        known.inputs[k] = state;
        if (state == INPUT_NORMAL || state == INPUT_ALARM)
            known.bHadProbe[k] = true;
    }
    known.bSeen = true;

    if (look.nMemoryFill >= ALERT_MEMORY_FILL) {
        if (!known.bMemoryTold) {
            known.bMemoryTold = true;
            events.push_back({nConcentrator, ALERT_MEMORY_FULL, -1, INPUT_NORMAL, INPUT_NORMAL,
                              look.nMemoryFill});
        }
    } else {
        known.bMemoryTold = false;
    }
}

void CAlertTracker::UpdateFiles(int nConcentrator, Known& known, const ConcentratorLook& look,
                                Clock::time_point now, std::vector<AlertEvent>& events) {
    const bool bRecording = look.bRecording && look.recordPeriod.count() > 0;
    if (!bRecording || !known.bRecording || look.recordPeriod != known.recordPeriod) {
        // Recording switched on or off, or another period: every file is judged afresh.
        known.bRecording = bRecording;
        known.recordPeriod = look.recordPeriod;
        known.bFilesTold = false;
        for (int k = 0; k < INPUT_COUNT; ++k)
            known.files[k] = {look.files[k], now, false};
        return;
    }
    const auto allowed = known.recordPeriod + m_times.fileGrace;
    int nStopped = 0;
    int nFirstStopped = -1;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        FileWatch& file = known.files[k];
        const FileStamp& stamp = look.files[k];
        if (stamp != file.stamp) {
            if (stamp.bExists) {
                // It got a record (or was made anew): the wait starts again.
                file.since = now;
                file.bStopped = false;
            }
            file.stamp = stamp;
        } else if (!look.bCommunicationOk) {
            // Nothing is recorded without communication, which is reported by itself: the
            // files are judged again from its return.
            file.since = now;
        } else if (now - file.since > allowed) {
            file.bStopped = true;
        }
        if (file.bStopped && nStopped++ == 0)
            nFirstStopped = k;
    }
    if (nStopped > 0 && !known.bFilesTold) {
        known.bFilesTold = true;
        known.nFilesFirst = nFirstStopped;
        events.push_back({nConcentrator, ALERT_FILES_STOPPED, nFirstStopped, INPUT_NORMAL,
                          INPUT_NORMAL, nStopped});
    } else if (nStopped == 0 && known.bFilesTold) {
        known.bFilesTold = false;
        events.push_back({nConcentrator, ALERT_FILES_RESUMED, known.nFilesFirst});
    }
}

AlertSummary CAlertTracker::Summary(bool bUnreadLog) const {
    AlertSummary summary;
    summary.nConcentrators = static_cast<int>(m_known.size());
    for (const Known& known : m_known) {
        if (known.bLostTold) {
            // What its inputs showed last is not known to hold any more.
            ++summary.nNoCommunication;
            continue;
        }
        if (known.bSeen) {
            for (int k = 0; k < INPUT_COUNT; ++k) {
                if (known.inputs[k] == INPUT_ALARM)
                    ++summary.nAlarms;
                else if (known.inputs[k] == INPUT_SHORT ||
                         (known.inputs[k] == INPUT_ABSENT && known.bHadProbe[k]))
                    ++summary.nWarnings;
            }
            if (known.bMemoryTold)
                ++summary.nWarnings;
        }
        if (known.bFilesTold)
            ++summary.nWarnings;
    }
    if (bUnreadLog)
        ++summary.nWarnings;
    if (summary.nAlarms > 0)
        summary.level = LEVEL_ALARM;
    else if (summary.nNoCommunication > 0)
        summary.level = LEVEL_NO_COMMUNICATION;
    else if (summary.nWarnings > 0)
        summary.level = LEVEL_WARNING;
    return summary;
}
