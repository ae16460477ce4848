#pragma once
// A link over a serial port: the reader thread reads the port one byte at a time. When a read
// fails because the device has gone (an unplugged adapter), the line fails with
// {LS_PORT_ERROR, errno}; the owner may then let the port go and open it again later while
// the link stays open.
//
// Threads: Open, Close, OpenWithoutPort, ReleasePort and ReopenPort are the owner's, one at
// a time (the owner serialises them).

#include "link/Link.h"
#include "link/SerialPort.h"

class CSerialLink : public CLink {
public:
    CSerialLink() = default;
    ~CSerialLink() override;

    // Gives back one received byte; a port error e ends the reader with {LS_PORT_ERROR, e}.
    LinkStatus ReadFrame(const char*& pData, std::size_t& nLength) override;
    LinkStatus Write(const void* pData, std::size_t nLength) override;
    LinkStatus Dispatch(const char* pData, std::size_t nLength) override;

    // Starts the worker, opens the device and starts the reader. The line is always 9600
    // baud; nBaudRate is not used. A port that cannot be opened gives {LS_PORT_ERROR, errno}.
    virtual LinkStatus Open(const char* pszDevice, int nBaudRate);
    // Closes the port, which ends the reader, and stops the worker.
    virtual LinkStatus Close();

    // Opens the link without a port, for a device that could not be opened: the worker runs
    // and every request ends at once with failure until ReopenPort succeeds.
    LinkStatus OpenWithoutPort(LinkStatus failure);
    // Lets the port go while the link stays open: the line fails with failure (unless it has
    // failed already), the port closes and the reader is waited for.
    void ReleasePort(LinkStatus failure);
    // Opens the device again on an open link whose port was let go and starts the reader;
    // the line works again. A device that cannot be opened gives {LS_PORT_ERROR, errno},
    // which the line keeps as its failure.
    virtual LinkStatus ReopenPort(const char* pszDevice);

protected:
    // A read that failed because the device has gone fails the line; one ended by Close or
    // ReleasePort does not.
    void ReaderEnded(LinkStatus status) override;
    // How many bytes must still arrive before anything can be done with them; the reader
    // leaves the line alone for that long. 1: take every byte as it comes.
    virtual std::size_t BytesStillExpected() const { return 1; }

private:
    static constexpr std::size_t RX_CHUNK = 256;

    CSerialPort m_port;
    bool m_bPortOpen = false;
    // What the port gave in one read, handed on a byte at a time; reader thread only.
    char m_received[RX_CHUNK] = {};
    std::size_t m_nReceivedPos = 0;
    std::size_t m_nReceivedCount = 0;
};
