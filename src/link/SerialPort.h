#pragma once
// A serial port fixed at 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control,
// with DTR and RTS raised. Results are errno values: 0 for success.
//
// Threads: one thread may Read while another Writes; Close may be called from any thread
// and makes a blocked Read or Write return with an error. The descriptor is closed only
// after every Read and Write in progress has left, so its number is never reused under them.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

// What an errno value from opening or reading a port says about the device.
enum PortProblem {
    PORT_MISSING, // no such device: an unplugged adapter, or a wrong device path
    PORT_DENIED,  // the user may not open the device
    PORT_BUSY,    // another program holds the port
    PORT_GONE,    // the device went away while open (a read failed: hang-up, EIO, ENXIO, ENODEV)
    PORT_OTHER
};
// bOpen: the error came from opening the port, else from reading it.
PortProblem ClassifyPortError(int nError, bool bOpen);

// The time one byte takes on the line: 10 bits at 9600 baud.
inline constexpr std::chrono::microseconds SERIAL_BYTE_TIME{1042};

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort() { Close(); }
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the device for exclusive use (also against root) with the fixed line settings.
    // On failure the object stays closed.
    int Open(const char* pszDevice);
    int Close();
    // Return when all bytes have gone or arrived, or with an error: EIO when the device is
    // gone (an unplugged adapter, a closed terminal), ECANCELED when Close ended the wait.
    int Write(const void* pData, std::size_t nLength);
    int Read(void* pBuffer, std::size_t nLength);
    // Takes what has arrived, at least one byte and at most nMax. When nothing is there yet
    // it first lets the line run until notBefore (Close still ends the wait), so that bytes
    // known to be on their way are taken in one go instead of one wake-up each.
    int ReadSome(void* pBuffer, std::size_t nMax, std::size_t& nRead,
                 std::chrono::steady_clock::time_point notBefore);

    bool IsOpen() const;

private:
    // Marks one Read or Write in progress; fails when the port is closed or closing.
    int Enter(int& fd, int& wakeFd);
    void Leave();
    int WaitReady(int fd, int wakeFd, short events);
    // Sleeps until the deadline; ECANCELED when Close ends the wait first.
    static int WaitUntil(int wakeFd, std::chrono::steady_clock::time_point deadline);
    int ApplyLineSettings(int fd);

    mutable std::mutex m_mutex;
    std::condition_variable m_cvIdle;
    bool m_bOpen = false;
    bool m_bClosing = false;
    int m_nUsers = 0;
    int m_fd = -1;
    // Signalled once by Close; stays readable so every later wait ends at once.
    int m_wakeFd = -1;
};
