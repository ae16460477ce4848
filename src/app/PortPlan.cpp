/*
 * Reads all ports first, then closes later duplicates by their resolved device, and last tells the
 * names apart.
 */
#include "app/PortPlan.h"

#include "config/SerialDevices.h"

PortPlan PlanPorts(const CIniFile& store) {
    PortPlan plan;
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort)
        plan.ports[nPort - 1] = ReadPortConfig(store, nPort);

    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        PortConfig& port = plan.ports[nPort - 1];
        if (!port.bDeclared)
            continue;
        plan.resolved[nPort - 1] = ResolvedDevice(port.strDevice);
        // Stops at the lowest match: with one device on ports 1, 3 and 5, both 3 and 5 get 1.
        for (int nOther = 1; nOther < nPort && plan.nSharedWith[nPort - 1] == 0; ++nOther) {
            if (plan.ports[nOther - 1].bDeclared &&
                plan.resolved[nOther - 1] == plan.resolved[nPort - 1])
                plan.nSharedWith[nPort - 1] = nOther;
        }
        if (plan.nSharedWith[nPort - 1] != 0)
            port.bDeclared = false;
    }
    // Runs after the closing, so it sees duplicates as undeclared.
    plan.nameChanges = DistinguishDataFileNames(plan.ports);
    return plan;
}
