#pragma once
// Which ports a run opens, and under which names, as the configuration declares them: the
// same plan for the start, for a reload and for the configuration check.
//
// A device declared on an earlier port as well would be held by this program already, and
// the later port would fail as if another program held it, again at each attempt: that port
// is left closed. Names that would put two probes into one file are told apart for the run
// (DistinguishDataFileNames).
//
// Threads: any; it reads the store and resolves symbolic links.

#include "config/Config.h"
#include "config/NameRules.h"

#include <string>
#include <vector>

class CIniFile;

struct PortPlan {
    // As read, except that a port left closed is not declared and names are told apart.
    PortConfig ports[CFG_PORT_COUNT];
    // The device behind its symbolic links, for every port declared in the file.
    std::string resolved[CFG_PORT_COUNT];
    // The earlier port whose device a declared port names (1 to 8), or 0.
    int nSharedWith[CFG_PORT_COUNT] = {};
    // What DistinguishDataFileNames changed.
    std::vector<NameChange> nameChanges;
};

PortPlan PlanPorts(const CIniFile& store);
