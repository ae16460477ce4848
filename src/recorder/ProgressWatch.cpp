/*
 * Compares each concentrator's last mark of progress with the given time and reports only changes,
 * keyed by port name. The set kept from the previous call tells a new stall from one already
 * reported, while the result reflects every stall, reported or not.
 */
#include "recorder/ProgressWatch.h"

bool CProgressWatch::Check(const CConcentratorList& concentrators,
                           std::chrono::steady_clock::time_point now) {
    bool bHealthy = true;
    std::set<std::string> stalled;
    for (int i = 0; i < concentrators.GetCount(); ++i) {
        CConcentrator& c = *concentrators.GetAt(i);
        const auto silence = now - c.LastProgress();
        // Silence exactly equal to the limit still counts as progress.
        if (silence <= m_limit)
            continue;
        bHealthy = false;
        stalled.insert(c.PortName());
        // Skips only the message; bHealthy is already false, so the stall keeps counting.
        if (m_stalledPorts.count(c.PortName()))
            continue;
        const auto nSeconds = std::chrono::duration_cast<std::chrono::seconds>(silence).count();
        m_lines.Write(LINE_ERROR,
                      c.PortName() + " \"" + c.Name() + "\": wątek odczytu nie robi postępu od " +
                          std::to_string(nSeconds) +
                          " s; rejestrator przestaje potwierdzać działanie (watchdog), by "
                          "menedżer usług go uruchomił ponownie",
                      SourceOf(c));
    }
    for (const std::string& strPort : m_stalledPorts) {
        if (stalled.count(strPort))
            continue;
        // A port that has left the list matches nothing here and is forgotten without a line.
        for (int i = 0; i < concentrators.GetCount(); ++i) {
            CConcentrator& c = *concentrators.GetAt(i);
            if (c.PortName() == strPort)
                m_lines.Write(LINE_NOTICE,
                              c.PortName() + " \"" + c.Name() + "\": wątek odczytu znów działa",
                              SourceOf(c));
        }
    }
    // Replaced last, because both loops need the previous set.
    m_stalledPorts = std::move(stalled);
    return bHealthy;
}

LineSource SourceOf(const CConcentrator& concentrator) {
    ConcentratorReadings readings;
    concentrator.CopyReadings(readings);
    return {concentrator.PortName(), concentrator.Device(), concentrator.Name(), readings.serial};
}
