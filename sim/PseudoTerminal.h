#pragma once
// The controlling side of a pseudo-terminal: the simulator and the tests play a concentrator
// on the master, and the program opens the slave path as if it were a serial port.

#include <cstddef>
#include <string>

class CPseudoTerminal {
public:
    CPseudoTerminal() = default;
    ~CPseudoTerminal() { Close(); }
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

    // Opens a new master in raw mode; returns 0 or an errno value.
    int Open();
    // Closing the master is what an unplugged adapter looks like to the program.
    void Close();
    bool IsOpen() const { return m_masterFd >= 0; }

    int MasterFd() const { return m_masterFd; }
    const std::string& SlavePath() const { return m_strSlavePath; }

    // Writes all bytes; returns 0 or an errno value.
    int Write(const void* pData, std::size_t nLength);
    // Reads what arrives within nTimeoutMs (at most nLength bytes); returns the number of
    // bytes read, 0 on time-out, -1 on error.
    long Read(void* pBuffer, std::size_t nLength, int nTimeoutMs);

private:
    int m_masterFd = -1;
    std::string m_strSlavePath;
};
