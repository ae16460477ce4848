/*
 * Starts the application offscreen, sends the process a real SIGTERM from inside the event loop,
 * and checks that exec() returns 0 with the main window hidden.
 */
#include "ui/MainFrame.h"

#include "app/TerminationSignals.h"
#include "ui/OrvexApp.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

TEST(COrvexApp, OpensTheMainWindowAndEndsInOrderOnSigterm) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CTerminationSignals terminationSignals;
    ASSERT_EQ(terminationSignals.Install(), 0);
    int argc = 1;
    char name[] = "orvex";
    char* argv[] = {name, nullptr};
    COrvexApp app(argc, argv, terminationSignals);
    ASSERT_TRUE(app.InitInstance());

    CMainFrame* pFrame = app.MainFrame();
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->windowTitle(), "Orvex");
    EXPECT_TRUE(pFrame->isVisible());

    bool bWasVisible = false;
    // A zero timer fires from the event loop, so the signal arrives while exec() is running and
    // can end it.
    QTimer::singleShot(0, [&] {
        bWasVisible = pFrame->isVisible();
        kill(getpid(), SIGTERM);
    });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(bWasVisible);
    EXPECT_FALSE(pFrame->isVisible());
}

} // namespace
