#pragma once
// Whole lines on standard output and standard error from any of the simulator's threads,
// never interleaved. Standard output carries only what the user asked for (state, trace).

#include <string>

void PrintOut(const std::string& strLine);
void PrintError(const std::string& strLine);
