// The simulator as the program meets it: over its pseudo-terminal, through the program's
// serial port and frame codec.
#include "BlockReader.h"
#include "SimCommands.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "link/Frame.h"
#include "link/SerialPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// A bound on waits for things that must happen promptly, so that a fault fails the test
// instead of hanging it.
constexpr auto PROMPTLY = 5s;

// What the program's reader thread would see: a complete frame, a refused one, or the end
// of the port.
struct LineEvent {
    enum Kind { FRAME, BROKEN, PORT_ERROR } kind;
    std::string frame; // code and text
    int nError = 0;
};

// The program's side of the line: CSerialPort with a reader thread feeding CFrameReceiver,
// as the link engine does.
class CTestLine {
public:
    ~CTestLine() { Close(); }

    int Open(const std::string& strPath) {
        if (const int error = m_port.Open(strPath.c_str()))
            return error;
        m_rx.Reset();
        m_reader = std::thread([this] { ReadLoop(); });
        return 0;
    }

    void Close() {
        m_port.Close();
        if (m_reader.joinable())
            m_reader.join();
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

    void Send(char code, const std::string& text = "") {
        m_rx.SetRawBlockReply(code == 'U');
        const FrameBytes frame = EncodeFrame(CommandRecord(code, text));
        ASSERT_EQ(m_port.Write(frame.data, frame.size), 0);
    }

    std::optional<LineEvent> Next(std::chrono::milliseconds timeout = PROMPTLY) {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, timeout, [this] { return !m_events.empty(); }))
            return std::nullopt;
        LineEvent event = m_events.front();
        m_events.pop_front();
        return event;
    }

    // The next complete frame's code and text, or a description of what came instead.
    std::string Reply(char code, const std::string& text = "") {
        Send(code, text);
        const std::optional<LineEvent> event = Next();
        if (!event)
            return "(nothing)";
        if (event->kind == LineEvent::BROKEN)
            return "(broken)";
        if (event->kind == LineEvent::PORT_ERROR)
            return "(port error)";
        return event->frame;
    }

private:
    void ReadLoop() {
        for (;;) {
            std::uint8_t c;
            if (const int error = m_port.Read(&c, 1)) {
                Push({LineEvent::PORT_ERROR, {}, error});
                return;
            }
            const RxResult r = m_rx.Feed(c);
            if (r == RX_COMPLETE)
                Push({LineEvent::FRAME, std::string(m_rx.Frame(), m_rx.FrameLength())});
            else if (r == RX_ERROR)
                Push({LineEvent::BROKEN, {}});
        }
    }

    void Push(LineEvent event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        m_cv.notify_all();
    }

    CSerialPort m_port;
    CFrameReceiver m_rx;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<LineEvent> m_events;
};

// 2026-03-10 12:00:00 on the device clocks.
const std::int64_t START = CalendarSeconds({2026, 3, 10, 12, 0, 0});

class SimServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.Path().empty());
        // Time stands still unless a test moves it: replies are then fully predictable.
        m_pSim = std::make_unique<CSimulator>(0.0);
        m_pCom1 = AddConcentrator("COM1");
        ASSERT_NE(m_pCom1, nullptr);
        ASSERT_EQ(m_line.Open(Link("COM1")), 0);
    }

    void TearDown() override {
        m_line.Close();
        m_pSim.reset();
    }

    std::string Link(const std::string& strName) const { return (m_folder / strName); }

    CConcentratorSim* AddConcentrator(const std::string& strName) {
        ConcentratorSetup setup;
        setup.strLinkPath = Link(strName);
        setup.clock = START;
        setup.config.nPressureInputs = 2;
        for (int k = 0; k < INPUT_COUNT; ++k) {
            setup.config.probes[k].fixedT = 215;
            setup.config.probes[k].fixedRh = 450;
            setup.config.probes[k].fixedP = 1013.2;
            setup.config.probes[k].bPresent = k < 4;
        }
        std::string strError;
        CConcentratorSim* pSim = m_pSim->Add(setup, strError);
        EXPECT_NE(pSim, nullptr) << strError;
        return pSim;
    }

    void Fault(const std::vector<std::string>& words) {
        std::string strError;
        ASSERT_TRUE(m_pCom1->WithFaults([&](CFaultPlan& faults) {
            return ApplyFaultWords(words, 0, faults, strError);
        })) << strError;
    }

    CTempFolder m_folder;
    std::unique_ptr<CSimulator> m_pSim;
    CConcentratorSim* m_pCom1 = nullptr;
    CTestLine m_line;
};

TEST_F(SimServeTest, EveryCommandRoundTrips) {
    const struct {
        char code;
        const char* text;
        const char* reply;
    } rows[] = {
        {'Z', "", "ZORVEX v1.20"},
        {'[', "", "[16;2;908;5001"},
        {'D', "", "D2026;03;10;12;00"},
        {'C', "2026;03;10;13;30", "C2026;03;10;13;30"},
        {'Y', "2", "Y2;128;41002;45.0;21.5"},
        {'W', "0", "W0;128;41000;1013.2"},
        {'Y', "5", "Y5;0;0;0.0;0.0"},
        {'P', "", "P15"},
        {'O', "10", "O10"},
        {'K', "", "K1"},
        {'T', "1", "T0;0"},
        {'I', "", "I1"},
        {'H', "0", "H0"},
        {'N', "7", "N7;S"},
        {'M', "7;A", "M7;A"},
        {'E', "1", "E"},
        {'J', "1", "J"},
        {'S', "1", "S"},
        {'G', "", "G0"},
        {'F', "1", "F1"},
        {'B', "1", "B1; ;0"},
        {'A', "3;T;30;t;10", "A3;T;30;t;10"},
        {'B', "3", "B3;T;30;t;10"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(m_line.Reply(row.code, row.text), row.reply) << row.code << row.text;
}

TEST_F(SimServeTest, MemoryRecordDecodesToTheLoggedValues) {
    m_pCom1->WithDevice([](CDeviceModel& model, SimMillis nNow) {
        model.Settings().modes[2] = MODE_RNG;
        model.Probe(3).fixedT = -35;
        model.Fill(3, nNow);
    });
    EXPECT_EQ(m_line.Reply('K'), "K4");
    EXPECT_EQ(m_line.Reply('T', "2"), "T1;1;2026;03;10;11;45");

    const std::string frame = m_line.Reply('U', "2");
    ASSERT_EQ(frame.substr(0, 3), "U1;");
    ASSERT_EQ(frame.size(), 3u + LOG_RECORD_BLOCK_SIZE);
    const auto* b = reinterpret_cast<const std::uint8_t*>(frame.data() + 3);
    EXPECT_TRUE(blockreader::CheckWordExact(b));
    LogRecord decoded = blockreader::Read(b, 2, true);
    decoded.number = 1;
    const LogRecord logged =
        m_pCom1->WithDevice([](CDeviceModel& model, SimMillis) { return model.Slot(1); });
    EXPECT_EQ(decoded, logged);
    EXPECT_EQ(decoded.entries[3].t1, -35);
    EXPECT_EQ(decoded.entries[2].mode, MODE_RNG);
    EXPECT_EQ(decoded.entries[0].p1, 10132);
}

TEST_F(SimServeTest, EraseEmptiesTheMemory) {
    m_pCom1->WithDevice([](CDeviceModel& model, SimMillis nNow) { model.Fill(50, nNow); });
    EXPECT_EQ(m_line.Reply('K'), "K51");
    EXPECT_EQ(m_line.Reply('E', "1"), "E");
    EXPECT_EQ(m_line.Reply('K'), "K1");
    EXPECT_EQ(m_line.Reply('T', "50"), "T49;0");
    const std::string frame = m_line.Reply('U', "50");
    ASSERT_EQ(frame.size(), 4u + LOG_RECORD_BLOCK_SIZE);
    EXPECT_EQ(frame.substr(4, 5), std::string(5, '\0'));
}

TEST_F(SimServeTest, FaultsAppearAsAsked) {
    // Silence for two requests: the first reply to come is the third request's.
    Fault({"silent", "2"});
    m_line.Send('Y', "0");
    m_line.Send('Y', "1");
    EXPECT_EQ(m_line.Reply('Y', "2"), "Y2;128;41002;45.0;21.5");

    Fault({"checksum", "1"});
    EXPECT_EQ(m_line.Reply('P'), "(broken)");
    EXPECT_EQ(m_line.Reply('P'), "P15");

    Fault({"code", "1"});
    EXPECT_EQ(m_line.Reply('Z'), "zORVEX v1.20");
    EXPECT_EQ(m_line.Reply('['), "[16;2;908;5001");

    m_pCom1->WithDevice([](CDeviceModel& model, SimMillis nNow) { model.Fill(1, nNow); });
    Fault({"check-word", "1"});
    for (bool bBad : {true, false}) {
        const std::string frame = m_line.Reply('U', "1");
        ASSERT_EQ(frame.size(), 3u + LOG_RECORD_BLOCK_SIZE);
        const auto* b = reinterpret_cast<const std::uint8_t*>(frame.data() + 3);
        EXPECT_EQ(blockreader::CheckWordAccepted(b), !bBad);
    }

    // Silence for a time: a request inside it gets no reply, one after it does.
    Fault({"silent", "300ms"});
    m_line.Send('Y', "0");
    std::this_thread::sleep_for(400ms); // real time has to pass for this fault
    EXPECT_EQ(m_line.Reply('W', "1"), "W1;128;41001;1013.2");
}

// A delay and the pacing make replies late; nothing here can make them early, so the
// lower bounds hold on any machine.
TEST_F(SimServeTest, DelayAndPacingHoldRepliesBack) {
    Fault({"delay", "200ms"});
    Steady::time_point start = Steady::now();
    EXPECT_EQ(m_line.Reply('P'), "P15");
    EXPECT_GE(Steady::now() - start, 200ms);

    Fault({"delay", "0"});
    Fault({"pace", "on"});
    m_pCom1->WithDevice([](CDeviceModel& model, SimMillis nNow) { model.Fill(1, nNow); });
    start = Steady::now();
    const std::string frame = m_line.Reply('U', "1");
    EXPECT_EQ(frame.size(), 3u + LOG_RECORD_BLOCK_SIZE);
    // 143 bytes on the line at 10 bits each and 9600 baud take 149 ms.
    EXPECT_GE(Steady::now() - start, 140ms);
}

TEST_F(SimServeTest, EachConcentratorIsServedOnItsOwn) {
    CConcentratorSim* pCom2 = AddConcentrator("COM2");
    ASSERT_NE(pCom2, nullptr);
    CTestLine line2;
    ASSERT_EQ(line2.Open(Link("COM2")), 0);
    pCom2->WithDevice([](CDeviceModel& model, SimMillis) { model.SetSerial(7777); });

    Fault({"delay", "2s"});
    m_line.Send('[');
    // COM2 answers while COM1 still holds its reply back.
    EXPECT_EQ(line2.Reply('['), "[16;2;908;7777");
    const std::optional<LineEvent> late = m_line.Next(0ms);
    EXPECT_FALSE(late.has_value());
    EXPECT_EQ(m_line.Next()->frame, "[16;2;908;5001");
}

// Whether the terminal still carries an exclusive claim. Opening it to ask works for the
// test (run as root or not) since a claim does not stop root, and a claim the test's own
// open leaves behind does not matter: it sets none.
bool Claimed(const std::string& strSlave) {
    const int fd = ::open(strSlave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    int nClaimed = 0;
    ::ioctl(fd, TIOCGEXCL, &nClaimed);
    ::close(fd);
    return nClaimed != 0;
}

// Waits for a condition that another thread brings about; false when it does not come.
template <class F>
bool Eventually(F condition) {
    const Steady::time_point deadline = Steady::now() + PROMPTLY;
    while (!condition()) {
        if (Steady::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST_F(SimServeTest, KeepsServingWhenTheProgramClosesAndReopens) {
    EXPECT_EQ(m_line.Reply('D'), "D2026;03;10;12;00");
    const std::string strSlave = m_pCom1->SlavePath();
    m_line.Close();
    // The program's exclusive claim on the port goes with it, or it could not open the
    // port again without being root.
    EXPECT_TRUE(Eventually([&] { return !Claimed(strSlave); }));

    CTestLine again;
    ASSERT_EQ(again.Open(Link("COM1")), 0);
    EXPECT_EQ(again.Reply('Z'), "ZORVEX v1.20");
}

TEST_F(SimServeTest, UnplugFailsThePortAndReplugServesAgain) {
    m_pCom1->Unplug();
    const std::optional<LineEvent> event = m_line.Next();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, LineEvent::PORT_ERROR);
    EXPECT_EQ(event->nError, EIO);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Link("COM1"))));
    m_line.Close();

    m_pCom1->Replug();
    EXPECT_FALSE(m_pCom1->SlavePath().empty());
    EXPECT_EQ(std::filesystem::read_symlink(Link("COM1")), m_pCom1->SlavePath());
    CTestLine again;
    ASSERT_EQ(again.Open(Link("COM1")), 0);
    EXPECT_EQ(again.Reply('Z'), "ZORVEX v1.20");
    again.Close();

    // Unplugged for a while, it comes back by itself.
    m_pCom1->Unplug(500ms);
    EXPECT_TRUE(m_pCom1->SlavePath().empty());
    EXPECT_TRUE(Eventually([&] { return !m_pCom1->SlavePath().empty(); }));
    ASSERT_EQ(again.Open(Link("COM1")), 0);
    EXPECT_EQ(again.Reply('K'), "K1");
}

// The fault pulls the cable at the next request of its kind: requests of other kinds are
// answered, that one is not, and the line comes back after the time given.
TEST_F(SimServeTest, UnplugFaultPullsTheCableAtTheNextRequestOfItsKind) {
    std::string strError;
    ASSERT_TRUE(m_pCom1->WithFaults([&](CFaultPlan& faults) {
        return ApplyFaultWords({"unplug", "memory", "300ms"}, 0, faults, strError);
    })) << strError;
    EXPECT_EQ(m_line.Reply('K'), "K1");
    m_line.Send('U', "1");
    const std::optional<LineEvent> event = m_line.Next();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, LineEvent::PORT_ERROR);
    EXPECT_EQ(event->nError, EIO);
    m_line.Close();

    EXPECT_TRUE(Eventually([&] { return !m_pCom1->SlavePath().empty(); }));
    ASSERT_EQ(m_line.Open(Link("COM1")), 0);
    // Once only: the next memory request is answered.
    EXPECT_EQ(m_line.Reply('U', "1").substr(0, 3), "U0;");
}

TEST_F(SimServeTest, StopRemovesTheLinkAndLeavesOtherFilesAlone) {
    const std::string strOther = Link("taken");
    std::FILE* pFile = std::fopen(strOther.c_str(), "w");
    ASSERT_NE(pFile, nullptr);
    std::fclose(pFile);
    ConcentratorSetup setup;
    setup.strLinkPath = strOther;
    std::string strError;
    EXPECT_EQ(m_pSim->Add(setup, strError), nullptr);
    EXPECT_NE(strError.find("not a symbolic link"), std::string::npos) << strError;
    EXPECT_TRUE(std::filesystem::is_regular_file(strOther));

    m_line.Close();
    m_pSim->StopAll();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Link("COM1"))));
}

} // namespace
