#pragma once
// What the benchmarks of windows share: an offscreen application, and the process's resident
// memory to measure what a window costs.

#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline long long StatusBytes(const char* pszField) {
    std::ifstream status("/proc/self/status");
    std::string strLine;
    const std::string strPrefix = std::string(pszField) + ":";
    while (std::getline(status, strLine)) {
        if (strLine.rfind(strPrefix, 0) == 0)
            return std::atoll(strLine.c_str() + strPrefix.size()) * 1024;
    }
    return -1;
}

// Makes the peak resident size start again from the present one.
inline bool ResetPeak() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    return static_cast<bool>(clearRefs.flush());
}

// Hands the allocator's free memory back, restarts the peak and gives the present resident
// size in nBase, from which PeakAbove then measures; false when the peak cannot be restarted.
inline bool StartPeakMeasure(long long& nBase) {
    malloc_trim(0);
    const bool bReset = ResetPeak();
    nBase = StatusBytes("VmRSS");
    return bReset;
}

inline long long PeakAbove(long long nBase) {
    return StatusBytes("VmHWM") - nBase;
}

inline QApplication& BenchApp() {
    static int s_argc = 1;
    static char s_name[] = "bench";
    static char* s_argv[] = {s_name, nullptr};
    static QApplication* s_pApp = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(s_argc, s_argv);
    }();
    return *s_pApp;
}
