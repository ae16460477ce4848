#pragma once
// Waits for the final status of a command that was just submitted, as every caller of the
// command functions does.

#include "link/Link.h"

inline LinkStatus FinishCommand(CLink& link, CLinkRequest& request, LinkStatus submitted) {
    LinkStatus status = submitted;
    while (status.code == LS_OK || status.code == LS_PROGRESS) {
        status = link.NextStatus(request);
        if (status.code != LS_PROGRESS)
            break;
    }
    return status;
}
