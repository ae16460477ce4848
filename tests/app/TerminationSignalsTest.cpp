/*
 * Sends SIGTERM, SIGINT and SIGHUP to the test process itself and checks that each makes the
 * descriptor readable and is handed out once, after which Take() returns 0.
 */
#include "app/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace {

TEST(CTerminationSignals, EachSignalBecomesReadableInsteadOfEndingTheProcess) {
    CTerminationSignals signals;
    ASSERT_EQ(signals.Install(), 0);
    EXPECT_EQ(signals.Take(), 0);

    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(kill(getpid(), signo), 0);
        pollfd pfd{signals.Fd(), POLLIN, 0};
        ASSERT_EQ(poll(&pfd, 1, 5000), 1);
        EXPECT_EQ(signals.Take(), signo);
        EXPECT_EQ(signals.Take(), 0);
    }
}

} // namespace
