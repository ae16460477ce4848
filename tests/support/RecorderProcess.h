#pragma once
// orvexd run as a user runs it: a copy of the program in a folder of its own, its
// orvexcfg.ini beside it, standard error into a file, SIGTERM to end it; and any program run
// to its end with a command line and an environment of the test's choosing.

#include "config/CodePage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The configuration of a first start with the concentrator "Chłodnia" (and "K2", "K3", ...)
// on one port per device, recording every nPeriod seconds; code page 1250, CR LF.
inline std::string RecorderConfig(const std::string& strData,
                                  const std::vector<std::string>& devices, int nPeriod = 10) {
    std::string text = "[GLOBAL]\r\nPath=" + strData +
                       "\r\nLog=1\r\nKamso=1\r\nLogPeriod=" + std::to_string(nPeriod) +
                       "\r\nValid=Ok\r\n";
    for (std::size_t port = 1; port <= devices.size(); ++port) {
        const std::string n = std::to_string(port);
        text += "[COM" + n + "]\r\nCOM" + n + "=1\r\nCOM" + n +
                "-Name=" + (port == 1 ? std::string("Chłodnia") : "K" + n) + "\r\n";
        for (int i = 1; i <= 16; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "COM%zu-%02d=We%02d\r\n", port, i, i);
            text += line;
        }
        text += "COM" + n + "-Device=" + devices[port - 1] + "\r\n";
    }
    return Cp1250FromUtf8(text);
}

// Replaces the first from in a configuration's text by to; a test fails when it is missing.
inline void Replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// This process's environment changed by changes: "NAME=value" sets a variable, a bare
// "NAME" removes it.
inline std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> variables;
    for (char** ppsz = environ; *ppsz; ++ppsz)
        variables.emplace_back(*ppsz);
    for (const std::string& change : changes) {
        const std::string strName = change.substr(0, change.find('='));
        std::erase_if(variables,
                      [&](const std::string& v) { return v.starts_with(strName + "="); });
        if (change.find('=') != std::string::npos)
            variables.push_back(change);
    }
    return variables;
}

// A pointer array for execve over texts that outlive it.
inline std::vector<char*> ArgumentArray(std::vector<std::string>& texts) {
    std::vector<char*> array;
    for (std::string& text : texts)
        array.push_back(text.data());
    array.push_back(nullptr);
    return array;
}

struct ProgramRun {
    int nStatus = 0; // wait status
    std::string strOut;
    std::string strError;
};

// Runs a program to its end with the arguments (the first is its name) in the changed
// environment, standard output and standard error kept in files of strFolder.
inline ProgramRun RunProgram(const std::string& strProgram, std::vector<std::string> args,
                             const std::vector<std::string>& environment,
                             const std::string& strFolder) {
    std::vector<std::string> variables = ChangedEnvironment(environment);
    const std::vector<char*> argv = ArgumentArray(args);
    const std::vector<char*> envp = ArgumentArray(variables);
    const std::string strOutFile = strFolder + "/stdout.txt";
    const std::string strErrorFile = strFolder + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open(strOutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        dup2(open(strErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        execve(strProgram.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    ProgramRun run;
    waitpid(pid, &run.nStatus, 0);
    for (auto [pstrText, strPath] :
         {std::pair{&run.strOut, strOutFile}, std::pair{&run.strError, strErrorFile}}) {
        std::ifstream in(strPath, std::ios::binary);
        pstrText->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return run;
}

class CRecorderProcess {
public:
    // Copies orvexd into strFolder/bin, where it will look for its orvexcfg.ini.
    CRecorderProcess(const std::string& strRecorder, const std::string& strFolder)
        : m_strFolder(strFolder) {
        std::filesystem::create_directories(strFolder + "/bin");
        std::filesystem::copy_file(strRecorder, Program(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~CRecorderProcess() {
        if (m_pid > 0 && !m_bEnded) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    std::string Program() const { return m_strFolder + "/bin/orvexd"; }
    pid_t Pid() const { return m_pid; }
    std::string Config() const { return m_strFolder + "/bin/orvexcfg.ini"; }
    std::string ErrorFile() const { return m_strFolder + "/stderr.txt"; }

    // Starts the program with this process's environment changed by environment: "NAME=value"
    // sets a variable, a bare "NAME" removes it; options follow the program's name.
    void Start(const std::vector<std::string>& environment = {},
               const std::vector<std::string>& options = {}) {
        std::vector<std::string> variables = ChangedEnvironment(environment);
        const std::vector<char*> envp = ArgumentArray(variables);
        const std::string strProgram = Program();
        const std::string strErrorFile = ErrorFile();
        std::vector<std::string> args = {"orvexd"};
        args.insert(args.end(), options.begin(), options.end());
        const std::vector<char*> argv = ArgumentArray(args);

        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(strErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDERR_FILENO);
            // Root keeps what it may do across exec unless the bounding set forbids it.
            if (m_bPermissionsApply && geteuid() == 0) {
                prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
                prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
            }
            if (m_fnChildSetup && !m_fnChildSetup())
                _exit(CHILD_SETUP_FAILED);
            execve(strProgram.c_str(), argv.data(), envp.data());
            _exit(127);
        }
    }

    // Runs in the child, just before the program starts; false ends the child with
    // CHILD_SETUP_FAILED. It runs between fork and exec of a process with threads: system
    // calls only.
    static constexpr int CHILD_SETUP_FAILED = 77;
    void SetChildSetup(std::function<bool()> fnSetup) { m_fnChildSetup = std::move(fnSetup); }

    // The program is refused what file permissions refuse, also when the tests run as root.
    void ApplyFilePermissions() { m_bPermissionsApply = true; }

    // False once the program has ended (its status is then kept for Wait).
    bool IsRunning() {
        if (m_pid <= 0)
            return false;
        if (m_bEnded || waitpid(m_pid, &m_nEndStatus, WNOHANG) == 0)
            return !m_bEnded;
        m_bEnded = true;
        return false;
    }

    // Waits for the program to end by itself; returns its wait status.
    int Wait(rusage* pUsage = nullptr) {
        int status = m_nEndStatus;
        if (!m_bEnded)
            wait4(m_pid, &status, 0, pUsage);
        m_pid = -1;
        m_bEnded = false;
        return status;
    }

    // Ends it with SIGTERM; returns its wait status.
    int Stop(rusage* pUsage = nullptr) {
        if (!m_bEnded)
            kill(m_pid, SIGTERM);
        return Wait(pUsage);
    }

private:
    std::string m_strFolder;
    pid_t m_pid = -1;
    bool m_bEnded = false;
    int m_nEndStatus = 0;
    bool m_bPermissionsApply = false;
    std::function<bool()> m_fnChildSetup;
};
