/*
 * SetUp writes a configuration into a fresh temporary folder, spawns the daemon with a pipe on
 * descriptor 3, waits for the address line and exports it; TearDown ends the process and deletes
 * the folder. The members record how far SetUp got, so TearDown undoes just that much. The address
 * is static, so tests can read it without holding the environment object.
 */
#pragma once
// A private D-Bus session bus for the tests of one executable: a dbus-daemon of its own, with
// a configuration that starts no service by itself, and its address in
// DBUS_SESSION_BUS_ADDRESS for every QApplication the tests make afterwards. Started before the
// first test and stopped after the last.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class CPrivateSessionBus : public ::testing::Environment {
public:
    void SetUp() override {
        char szFolder[] = "/tmp/orvex-bus-XXXXXX";
        // mkdtemp fills in the X characters in place, so the array must be writable. The member is
        // set only on success, and an empty one tells TearDown there is nothing to delete.
        ASSERT_NE(mkdtemp(szFolder), nullptr);
        m_strFolder = szFolder;
        const std::string strConfig = m_strFolder + "/session.conf";
        if (FILE* pFile = std::fopen(strConfig.c_str(), "w")) {
            std::fprintf(pFile,
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                         "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                         "busconfig.dtd\">\n"
                         "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=%s</listen>\n"
                         "  <policy context=\"default\">\n"
                         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                         "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                         "  </policy>\n</busconfig>\n",
                         m_strFolder.c_str());
            std::fclose(pFile);
        }
        int pipeFds[2];
        ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both pipe ends close on exec, but the copy on descriptor 3 stays open for
        // --print-address=3.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
        const std::string strConfigOption = "--config-file=" + strConfig;
        const char* argv[] = {"dbus-daemon", strConfigOption.c_str(), "--nofork",
                              "--nopidfile", "--print-address=3",     nullptr};
        const int nSpawned = posix_spawnp(&m_pid, "dbus-daemon", &actions, nullptr,
                                          const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // While this process held the write end, a daemon that died early would never produce an
        // end of file.
        close(pipeFds[1]);
        ASSERT_EQ(nSpawned, 0) << "dbus-daemon cannot be started";
        // Set before the address is read, so TearDown also stops a daemon that gave none.
        m_bStarted = true;
        // The address, on one line, once the bus listens.
        std::string strAddress;
        pollfd pfd{pipeFds[0], POLLIN, 0};
        char c = 0;
        // Reads one byte at a time; the ten seconds apply to each wait, not to the whole line.
        while (poll(&pfd, 1, 10000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
            strAddress += c;
        close(pipeFds[0]);
        ASSERT_FALSE(strAddress.empty()) << "dbus-daemon gave no address";
        m_strAddress = strAddress;
        setenv("DBUS_SESSION_BUS_ADDRESS", m_strAddress.c_str(), 1);
    }

    void TearDown() override {
        if (m_bStarted) {
            kill(m_pid, SIGTERM);
            int nStatus = 0;
            // Reaps the child, waiting again when a signal interrupts the call.
            while (waitpid(m_pid, &nStatus, 0) < 0 && errno == EINTR) {
            }
            m_bStarted = false;
        }
        if (!m_strFolder.empty()) {
            // With an error code, remove_all reports a failure there instead of throwing.
            std::error_code error;
            std::filesystem::remove_all(m_strFolder, error);
        }
    }

    static const std::string& Address() { return m_strAddress; }

private:
    inline static std::string m_strAddress;
    std::string m_strFolder;
    pid_t m_pid = 0;
    bool m_bStarted = false;
};
