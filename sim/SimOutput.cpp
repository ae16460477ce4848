/*
 * Sends both streams through one helper and one mutex, flushing each text before the lock is
 * released.
 */
#include "SimOutput.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_outputMutex;

void PrintTo(std::FILE* pFile, const std::string& strLine) {
    std::lock_guard lock(g_outputMutex);
    std::fwrite(strLine.data(), 1, strLine.size(), pFile);
    // Empty text still gives a blank line.
    if (strLine.empty() || strLine.back() != '\n')
        std::fputc('\n', pFile);
    std::fflush(pFile);
}

} // namespace

void PrintOut(const std::string& strLine) {
    PrintTo(stdout, strLine);
}

void PrintError(const std::string& strLine) {
    PrintTo(stderr, strLine);
}
