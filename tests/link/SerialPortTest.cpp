/*
 * Tests the serial port against a pseudo-terminal: the port opens the slave end as if it were a
 * device, and the test plays the far side through the master end. SetUp opens a new terminal for
 * each test, and a test then opens the port on its slave path. The port's calls return 0 for
 * success and something else for failure. Tests of blocking start a read on another thread, see it
 * still waiting after 100 ms, close one of the two ends and take the read's result from the
 * future.
 */
#include "link/SerialPort.h"

#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <termios.h>

namespace {

using namespace std::chrono_literals;

// A bound on waits for things that must happen promptly, so a fault fails instead of hanging.
constexpr auto PROMPTLY = 5s;

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_pty.Open(), 0); }

    // Starts a one-byte Read on another thread.
    std::future<int> ReadInBackground() {
        // The future of std::async waits for its thread when it is destroyed, so the test has to
        // end the Read before it leaves. The launch policy matters: a deferred call would not
        // start until get.
        return std::async(std::launch::async, [this] {
            char c;
            return m_port.Read(&c, 1);
        });
    }

    CPseudoTerminal m_pty;
    // Declared after m_pty, so it is destroyed first, while the terminal still exists.
    CSerialPort m_port;
};

TEST_F(SerialPortTest, MissingDeviceFailsAndStaysClosed) {
    EXPECT_EQ(m_port.Open("/dev/orvex-no-such-port"), ENOENT);
    EXPECT_FALSE(m_port.IsOpen());
    char c;
    EXPECT_NE(m_port.Read(&c, 1), 0);
    EXPECT_EQ(m_port.Close(), 0);
}

TEST_F(SerialPortTest, LineIsRaw9600EightNoneOneWithoutFlowControl) {
    ASSERT_EQ(m_port.Open(m_pty.SlavePath().c_str()), 0);
    termios tio{};
    // The master reads back the terminal settings of its slave.
    ASSERT_EQ(tcgetattr(m_pty.MasterFd(), &tio), 0);
    EXPECT_EQ(cfgetispeed(&tio), B9600);
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    // CSIZE masks a field of several bits, so the field is compared with CS8 as a whole.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    // With ICRNL set, for example, a received 0x0d would reach the reader as 0x0a.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
}

TEST_F(SerialPortTest, BytesTravelBothWaysUnchanged) {
    ASSERT_EQ(m_port.Open(m_pty.SlavePath().c_str()), 0);
    // Six bytes are sent; the literal's closing zero is the seventh and stays out.
    const char request[] = "\x1bZ;96\r";
    ASSERT_EQ(m_port.Write(request, sizeof request - 1), 0);
    char got[16] = {};
    std::size_t total = 0;
    // One read of the master may return part of the request, so the pieces are gathered until all
    // six bytes are there.
    while (total < sizeof request - 1) {
        const long n = m_pty.Read(got + total, sizeof got - total, 2000);
        ASSERT_GT(n, 0);
        total += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(std::string(got, total), std::string(request, sizeof request - 1));

    // The literal is split because E is a hex digit: written together, \x1bE would be taken as one
    // escape.
    const char reply[] = "\x1b"
                         "E;81\r\n\x1b\x0d\x0a";
    ASSERT_EQ(m_pty.Write(reply, sizeof reply - 1), 0);
    char in[sizeof reply - 1];
    ASSERT_EQ(m_port.Read(in, sizeof in), 0);
    EXPECT_EQ(std::string(in, sizeof in), std::string(reply, sizeof reply - 1));
}

TEST_F(SerialPortTest, SecondOpenOfAHeldPortFailsAndTheHolderKeepsIt) {
    ASSERT_EQ(m_port.Open(m_pty.SlavePath().c_str()), 0);
    CSerialPort other;
    EXPECT_NE(other.Open(m_pty.SlavePath().c_str()), 0);
    EXPECT_FALSE(other.IsOpen());

    // The refused Open must leave the holder's line working, which a byte sent through it shows.
    EXPECT_TRUE(m_port.IsOpen());
    ASSERT_EQ(m_port.Write("x", 1), 0);
    char c = 0;
    ASSERT_EQ(m_pty.Read(&c, 1, 2000), 1);
    EXPECT_EQ(c, 'x');
}

TEST_F(SerialPortTest, PortCanBeOpenedAgainAfterClose) {
    ASSERT_EQ(m_port.Open(m_pty.SlavePath().c_str()), 0);
    EXPECT_EQ(m_port.Close(), 0);
    EXPECT_EQ(m_port.Close(), 0); // a second Close does nothing
    EXPECT_FALSE(m_port.IsOpen());
    ASSERT_EQ(m_port.Open(m_pty.SlavePath().c_str()), 0);
    EXPECT_TRUE(m_port.IsOpen());
}

TEST_F(SerialPortTest, CloseEndsABlockedRead) {
    ASSERT_EQ(m_port.Open(m_pty.SlavePath().c_str()), 0);
    std::future<int> read = ReadInBackground();
    EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout); // blocked: nothing sent

    EXPECT_EQ(m_port.Close(), 0);
    ASSERT_EQ(read.wait_for(PROMPTLY), std::future_status::ready);
    EXPECT_NE(read.get(), 0);
}

TEST_F(SerialPortTest, ReadSomeTakesWhatIsThereAndCloseEndsItsPause) {
    ASSERT_EQ(m_port.Open(m_pty.SlavePath().c_str()), 0);
    // Far beyond PROMPTLY, so a pause that ends within five seconds was ended by Close and not by
    // its own deadline.
    const auto later = std::chrono::steady_clock::now() + 60s;
    // Bytes already there are taken at once, whatever the pause asked for.
    ASSERT_EQ(m_pty.Write("abc", 3), 0);
    char buffer[16];
    std::size_t nRead = 0;
    ASSERT_EQ(m_port.ReadSome(buffer, sizeof buffer, nRead, later), 0);
    EXPECT_EQ(std::string(buffer, nRead), "abc");

    // Nothing there: the pause runs, and Close ends it.
    auto read = std::async(std::launch::async, [&] {
        std::size_t n = 0;
        return m_port.ReadSome(buffer, sizeof buffer, n, later);
    });
    EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(m_port.Close(), 0);
    ASSERT_EQ(read.wait_for(PROMPTLY), std::future_status::ready);
    EXPECT_EQ(read.get(), ECANCELED);
}

TEST_F(SerialPortTest, UnpluggedDeviceEndsABlockedRead) {
    ASSERT_EQ(m_port.Open(m_pty.SlavePath().c_str()), 0);
    std::future<int> read = ReadInBackground();
    EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);

    // Closing the master hangs up the slave, as pulling out the device would; the port itself
    // stays open until its own Close.
    m_pty.Close();
    ASSERT_EQ(read.wait_for(PROMPTLY), std::future_status::ready);
    EXPECT_EQ(read.get(), EIO);
    EXPECT_EQ(m_port.Close(), 0);
}

} // namespace
