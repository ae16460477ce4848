/*
 * Tests how CAppCore reports trouble: warnings through a sink callback, and a failed configuration
 * save through the errno value it returns. The save test works on a real file in a temporary
 * folder, whose permissions it takes away and partly gives back.
 */
#include "app/AppCore.h"

#include "app/StatusMessages.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Every warning reaches the sink, from whichever thread writes it, also while raport.log is
// not open.
TEST(AppCoreTest, WarningsReachTheSinkFromAnyThread) {
    CAppCore core;
    std::mutex mutex;
    std::vector<std::string> seen;
    core.SetWarningSink([&](std::string_view strText) {
        std::lock_guard lock(mutex);
        seen.emplace_back(strText);
    });
    std::thread other([&] { core.LogWarning("Błąd otwarcia pliku do zapisu: /a.dat"); });
    // Joined before the second warning, which fixes the order of the two entries compared below.
    other.join();
    core.LogWarning("Błędna data w systemie - rekord nie zostanie zapisany");
    EXPECT_TRUE(core.m_bLogWarning);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Błąd otwarcia pliku do zapisu: /a.dat",
                                        "Błędna data w systemie - rekord nie zostanie zapisany"}));
}

TEST(AppCoreTest, FailedConfigurationSaveIsReportedWithItsReason) {
    CTempFolder folder;
    const std::string strPath = folder / "orvexcfg.ini";
    CAppCore core;
    ASSERT_TRUE(OpenConfigStore(core.m_config, strPath));
    EXPECT_EQ(core.SaveConfiguration(), 0); // nothing changed
    core.m_config.SetString("GLOBAL", "Log", "1");
    ASSERT_EQ(chmod(strPath.c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    {
        // Lives for this one call only; the block ends before the permissions are restored.
        CPermissionsApply permissions;
        EXPECT_EQ(core.SaveConfiguration(), EACCES);
    }
    EXPECT_EQ(ConfigSaveMessage(strPath, EACCES),
              "Nie można zapisać pliku konfiguracji " + strPath + ":\r\n" + std::strerror(EACCES));
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    // No new SetString comes before this, so the change refused above must still be pending for
    // the file to hold it.
    EXPECT_EQ(core.SaveConfiguration(), 0);
    EXPECT_EQ(ReadBytes(strPath), "[GLOBAL]\r\nLog=1\r\n");
}

} // namespace
