// The acquisition cycle against a concentrator played by the test, where the exact order of
// requests and every failure are under the test's control.
#include "LogBlockBytes.h"
#include "PseudoTerminal.h"
#include "RecordingContextFake.h"
#include "ScriptedPeer.h"
#include "TestFiles.h"
#include "data/DatRecord.h"
#include "data/DataFileWriter.h"
#include "protocol/Concentrator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A concentrator with an empty memory (or the slots a test puts in), answering at once.
// Hooks let a test change the answer to a request: return a reply, "" for silence, or
// nothing to answer as usual.
class CTestDevice {
public:
    using Hook = std::function<std::optional<std::string>(const std::string& request, int nth)>;

    explicit CTestDevice(std::string strVersion) : m_strVersion(std::move(strVersion)) {}

    std::string Answer(const std::string& request) {
        std::unique_lock lock(m_mutex);
        const int nth = ++m_counts[request];
        m_requests.push_back(request);
        m_cv.notify_all();
        if (m_hook) {
            Hook hook = m_hook;
            lock.unlock();
            if (std::optional<std::string> reply = hook(request, nth))
                return *reply;
            lock.lock();
        }
        return Normal(request);
    }

    void SetHook(Hook hook) {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }
    void PutSlot(int nSlot, const LogBlockBytes& block) {
        std::lock_guard lock(m_mutex);
        m_slots[nSlot] = block;
    }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Waits until the request has been seen n times; false after 30 seconds.
    bool WaitFor(const std::string& request, int n) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(30),
                             [&] { return m_counts[request] >= n; });
    }

private:
    std::string Normal(const std::string& request) const {
        const char code = request[0];
        const std::string arg = request.substr(1);
        switch (code) {
        case 'Z':
            return ReplyFrame('Z', "ORVEX v" + m_strVersion);
        case '[':
            return ReplyFrame('[', "0;2;0;4711");
        case 'D':
            return ReplyFrame('D', "2024;05;17;12;30");
        case 'P':
            return ReplyFrame('P', "15");
        case 'Y':
            return ReplyFrame('Y',
                              arg + ";128;" + std::to_string(100 + std::stoi(arg)) + ";45.6;21.5");
        case 'W':
            return ReplyFrame('W',
                              arg + ";128;" + std::to_string(200 + std::stoi(arg)) + ";1013.2");
        case 'K':
            return ReplyFrame('K', "1");
        case 'T':
            return ReplyFrame('T', std::to_string(std::stoi(arg) - 1) + ";0");
        case 'U': {
            const int nSlot = std::stoi(arg) - 1;
            const auto it = m_slots.find(nSlot);
            const LogBlockBytes block = it != m_slots.end() ? it->second : LogBlockBytes{};
            return ReplyFrame('U', std::to_string(nSlot) + ";" + AsText(block));
        }
        }
        return {};
    }

    const std::string m_strVersion;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<std::string, int> m_counts;
    std::vector<std::string> m_requests;
    std::map<int, LogBlockBytes> m_slots;
    Hook m_hook;
};

class AcquisitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        ASSERT_EQ(m_pty.Open(), 0);
        m_context.SetDataPath(m_folder.Path());
        for (int i = 0; i < INPUT_COUNT; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "We%02d", i + 1);
            m_inputNames[i] = name;
        }
    }

    void TearDown() override {
        m_concentrator.Close();
        m_peer.Stop();
    }

    // The fixture keeps every device until TearDown has closed the concentrator and stopped
    // the peer, which goes on answering after a test's body has ended.
    CTestDevice& NewDevice(std::string strVersion) {
        m_devices.push_back(std::make_unique<CTestDevice>(std::move(strVersion)));
        return *m_devices.back();
    }

    // Closes the concentrator and stops the peer when it goes out of scope: declared after
    // the locals a test's hooks and clock use, it ends the threads before those are gone,
    // also when an assertion ends the test early.
    struct CStopAtExit {
        AcquisitionTest& test;
        ~CStopAtExit() {
            test.m_concentrator.Close();
            test.m_peer.Stop();
        }
    };

    void StartWith(CTestDevice& device) { StartWith(device, m_concentrator); }
    // The port opens first: a terminal whose slave side nobody holds reads as hung up.
    void StartWith(CTestDevice& device, CConcentrator& concentrator) {
        ASSERT_EQ(concentrator.Start(m_context, std::make_unique<CDataFileWriter>(), "K1",
                                     m_inputNames, "COM1", m_pty.SlavePath()),
                  (LinkStatus{LS_OK, 0}));
        m_peer.Start([&device](const std::string& request) { return device.Answer(request); });
    }

    ConcentratorReadings Readings() const {
        ConcentratorReadings readings;
        m_concentrator.CopyReadings(readings);
        return readings;
    }

    static std::vector<DatRecord> DatFile(const std::string& strPath) {
        const std::string bytes = ReadBytes(strPath);
        std::vector<DatRecord> records;
        for (std::size_t i = 0; i + DAT_RECORD_SIZE <= bytes.size(); i += DAT_RECORD_SIZE)
            records.push_back(
                DecodeDatRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + i)));
        return records;
    }

    CTempFolder m_folder;
    CRecordingContextFake m_context;
    std::string m_inputNames[INPUT_COUNT];
    CPseudoTerminal m_pty;
    std::vector<std::unique_ptr<CTestDevice>> m_devices;
    CScriptedPeer m_peer{m_pty};
    CConcentrator m_concentrator;
};

std::vector<std::string> Sequence(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::string> Numbered(const std::string& code, int nFrom, int nTo) {
    std::vector<std::string> requests;
    for (int i = nFrom; i <= nTo; ++i)
        requests.push_back(code + std::to_string(i));
    return requests;
}

struct StartCase {
    const char* version;
    std::vector<std::string> expected;
};

TEST_F(AcquisitionTest, CommandsFromStartUpComeInTheCycleOrder) {
    const StartCase cases[] = {
        // Before 1.14 there is no get_extended_info and every input is read as humidity.
        {"1.13", Sequence({{"Z", "D", "P"},
                           Numbered("U", 1, 20),
                           Numbered("Y", 0, 15),
                           {"K", "T1", "D", "P"},
                           Numbered("U", 21, 50),
                           {"D", "P"},
                           Numbered("Y", 0, 15)})},
        // From 1.14 the first inputs are pressure inputs, as many as the device reports.
        {"1.20", Sequence({{"Z", "[", "D", "P"},
                           Numbered("U", 1, 20),
                           Numbered("W", 0, 1),
                           Numbered("Y", 2, 15),
                           {"K", "T1", "D", "P"},
                           Numbered("U", 21, 50),
                           {"D", "P"},
                           Numbered("W", 0, 1),
                           Numbered("Y", 2, 15)})},
    };
    for (const StartCase& c : cases) {
        CTestDevice& device = NewDevice(c.version);
        CConcentrator concentrator; // a new object starts reading its memory at slot 0
        StartWith(device, concentrator);
        const bool bSwept = device.WaitFor("K", 2);
        concentrator.Close();
        m_peer.Stop();
        if (!bSwept) {
            std::string seen;
            for (const std::string& r : device.Requests())
                seen += r + " ";
            FAIL() << c.version << ": " << seen;
        }
        m_peer.Stop();
        const std::vector<std::string> requests = device.Requests();
        ASSERT_GE(requests.size(), c.expected.size()) << c.version;
        EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + c.expected.size()),
                  c.expected)
            << c.version;
    }
}

TEST_F(AcquisitionTest, ReadingsBlockHoldsWhatTheDeviceReported) {
    CTestDevice& device = NewDevice("1.20");
    StartWith(device);
    ASSERT_TRUE(device.WaitFor("K", 1));
    ASSERT_TRUE(device.WaitFor("D", 2)); // the first sweep is complete
    const ConcentratorReadings r = Readings();
    EXPECT_TRUE(r.bCommunicationOk);
    EXPECT_EQ(r.version.minor, 20);
    EXPECT_EQ(r.pressureInputs, 2);
    EXPECT_EQ(r.serial, 4711);
    EXPECT_EQ(r.clock, (DeviceDate{2024, 5, 17, 12, 30, 0}));
    EXPECT_EQ(r.logPeriod, 15);
    EXPECT_EQ(r.memoryFill, 0);
    EXPECT_EQ(r.inputs[1].kind, KIND_PRESSURE);
    EXPECT_EQ(r.inputs[1].pressure, 10132);
    EXPECT_EQ(r.inputs[5].kind, KIND_HUMIDITY);
    EXPECT_EQ(r.inputs[5].serial, 105);
    EXPECT_EQ(r.inputs[5].rh, 456);
    EXPECT_EQ(r.inputs[5].dewPoint, 93); // 21.5 degrees at 45.6 %
}

TEST_F(AcquisitionTest, SweepResumesAtTheInputThatFellSilent) {
    // Input 5 gets no answer to one whole command (four attempts of 2.5 s), then answers.
    CTestDevice& device = NewDevice("1.13");
    std::atomic<bool> bOkWhileSilent{true};
    const CStopAtExit stop{*this};
    device.SetHook([&](const std::string& request, int nth) -> std::optional<std::string> {
        if (request != "Y4")
            return std::nullopt;
        if (nth == 5) // the first attempt after the failed command
            bOkWhileSilent = Readings().bCommunicationOk;
        return nth <= 4 ? std::optional<std::string>("") : std::nullopt;
    });
    StartWith(device);
    ASSERT_TRUE(device.WaitFor("K", 1));
    m_concentrator.Close();

    const std::vector<std::string> requests = device.Requests();
    const auto first = std::find(requests.begin(), requests.end(), "Y4");
    ASSERT_NE(first, requests.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 7),
              (std::vector<std::string>{"Y4", "Y4", "Y4", "Y4", "Y4", "Y5", "Y6"}));
    EXPECT_FALSE(bOkWhileSilent);
}

TEST_F(AcquisitionTest, NoisyLineIsRetriedInsteadOfEndingTheCycle) {
    // Every attempt of one command meets a broken reply (status 7): the cycle must go on.
    CTestDevice& device = NewDevice("1.13");
    device.SetHook([](const std::string& request, int nth) -> std::optional<std::string> {
        if (request == "Y3" && nth <= 4)
            return BrokenReplyFrame('Y', "3;128;1;1;1");
        return std::nullopt;
    });
    StartWith(device);
    ASSERT_TRUE(device.WaitFor("K", 2));
    EXPECT_TRUE(device.WaitFor("Y3", 6));
}

struct RecordingCase {
    const char* name;
    int nPeriod;
    std::vector<std::time_t> sweepEnds; // the PC clock at the end of each sweep
    std::vector<std::time_t> recorded;  // instants of the PC-side records
    int nWarnings;
};

std::time_t LocalTime(int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 4;
    tm.tm_mday = 17;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST_F(AcquisitionTest, PcSideRecordsFallOnPeriodBoundaries) {
    const RecordingCase cases[] = {
        {"period 60",
         60,
         {LocalTime(12, 0, 37), LocalTime(12, 0, 59), LocalTime(12, 1, 0), LocalTime(12, 1, 30),
          LocalTime(12, 3, 5)},
         {LocalTime(12, 0, 0), LocalTime(12, 1, 0), LocalTime(12, 3, 0)},
         0},
        {"clock set back",
         60,
         {LocalTime(12, 0, 37), LocalTime(11, 0, 0), LocalTime(11, 30, 0), LocalTime(12, 0, 10),
          LocalTime(12, 1, 0)},
         {LocalTime(12, 0, 0), LocalTime(12, 1, 0)},
         2},
        {"period 0 from a hand-edited file",
         0,
         {LocalTime(12, 0, 37), LocalTime(12, 1, 30)},
         {},
         0},
    };
    for (const RecordingCase& c : cases) {
        CTempFolder folder;
        m_context.SetDataPath(folder.Path());
        m_context.m_bPcLogging = true;
        m_context.m_nLogPeriod = c.nPeriod;
        m_context.ClearLog();

        // The clock moves on when a sweep ends, before the recording decision.
        std::atomic<std::time_t> now{0};
        const std::vector<std::time_t> ends = c.sweepEnds;
        const CStopAtExit stop{*this};
        m_concentrator.SetPcClock([&now] { return now.load(); });
        CTestDevice& device = NewDevice("1.13");
        device.SetHook([&](const std::string& request, int nth) -> std::optional<std::string> {
            if (request == "K" && nth <= static_cast<int>(ends.size()))
                now = ends[static_cast<std::size_t>(nth - 1)];
            return std::nullopt;
        });
        StartWith(device);
        ASSERT_TRUE(device.WaitFor("K", static_cast<int>(ends.size()) + 1)) << c.name;
        m_concentrator.Close();
        m_peer.Stop();

        std::vector<std::time_t> recorded;
        for (const DatRecord& record : DatFile(folder / "K1 - We01 (PC).dat"))
            recorded.push_back(record.time);
        EXPECT_EQ(recorded, c.recorded) << c.name;
        EXPECT_EQ(m_context.CountWarnings("Błędna data w systemie"), c.nWarnings) << c.name;
        EXPECT_EQ(m_context.Warnings().size(), static_cast<std::size_t>(c.nWarnings)) << c.name;
    }
}

TEST_F(AcquisitionTest, MemoryRecordsAreWrittenOnceAndImplausibleOnesNever) {
    CTestDevice& device = NewDevice("1.13");
    const LogEntryBytes probe{0x07, 0x30, 0xC8, 0, 0, 0xD7, 0, 0}; // serial 7, RH 20.0, T 21.5
    device.PutSlot(0, MakeLogBlock({12, 0, 17, 5, 74}, {probe}));
    device.PutSlot(1, MakeLogBlock({12, 15, 17, 5, 74}, {probe}));
    device.PutSlot(2, MakeLogBlock({12, 30, 17, 5, 74}, {probe}));
    device.PutSlot(3, MakeLogBlock({12, 45, 17, 5, 72}, {probe})); // two years before the clock
    StartWith(device);
    // Slot 0 is read in the first chunk and again once the cycle has gone round the memory.
    ASSERT_TRUE(device.WaitFor("U1", 2));
    ASSERT_TRUE(device.WaitFor("U5", 2));
    m_concentrator.Close();

    const std::vector<DatRecord> records = DatFile(m_folder / "K1 - We01.dat");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].time, LocalTime(12, 0, 0));
    EXPECT_EQ(records[2].time, LocalTime(12, 30, 0));
    EXPECT_EQ(records[0].serial, 7);
    EXPECT_EQ(records[0].value1, 215);
    EXPECT_EQ(DatFile(m_folder / "K1 - We16.dat").size(), 3u);
}

// One data file stays unwritable (a folder has taken its name) over several passes through
// the memory: the other files get each record once, and the failure is one warning rather
// than one per attempt. Once the file can be written again it gets each record it lacks,
// once, and the log says that it works again.
TEST_F(AcquisitionTest, UnwritableDataFileIsRetriedAloneAndReportedOnce) {
    CTestDevice& device = NewDevice("1.13");
    const LogEntryBytes probe{0x07, 0x30, 0xC8, 0, 0, 0xD7, 0, 0};
    for (int nSlot = 0; nSlot < 3; ++nSlot)
        device.PutSlot(nSlot, MakeLogBlock({12, static_cast<std::uint8_t>(15 * nSlot), 17, 5, 74},
                                           {probe, probe, probe, probe, probe}));
    const std::string strBlocked = m_folder / "K1 - We05.dat";
    ASSERT_EQ(mkdir(strBlocked.c_str(), 0755), 0);
    const CStopAtExit stop{*this};
    StartWith(device);
    // Slot 3 is asked for right after the three records have been handled.
    ASSERT_TRUE(device.WaitFor("U4", 3));
    EXPECT_EQ(DatFile(m_folder / "K1 - We01.dat").size(), 3u);
    EXPECT_EQ(DatFile(m_folder / "K1 - We16.dat").size(), 3u);
    ASSERT_EQ(rmdir(strBlocked.c_str()), 0);
    ASSERT_TRUE(device.WaitFor("U4", 5));
    m_concentrator.Close();

    EXPECT_EQ(DatFile(m_folder / "K1 - We01.dat").size(), 3u);
    const std::vector<DatRecord> records = DatFile(strBlocked);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].time, LocalTime(12, 0, 0));
    EXPECT_EQ(records[2].time, LocalTime(12, 30, 0));
    EXPECT_EQ(m_context.Warnings(),
              std::vector<std::string>{"Błąd otwarcia pliku do zapisu: " + strBlocked});
    EXPECT_EQ(m_context.Notes(),
              std::vector<std::string>{"Wznowiono zapis do pliku: " + strBlocked});
}

// Tells how many records each catch-up after a start wrote, and lets the test wait for it.
class CCatchUpCounter : public IConcentratorObserver {
public:
    void OnPortOpened(const CConcentrator&) override {}
    void OnCommunicationLost(const CConcentrator&, const LossReason&) override {}
    void OnCommunicationBack(const CConcentrator&) override {}
    void OnIdentityMismatch(const CConcentrator&, int, int) override {}
    void OnCatchUpBegin(const CConcentrator&) override {}
    void OnCatchUpEnd(const CConcentrator&, int nRecords) override {
        std::lock_guard lock(m_mutex);
        m_records.push_back(nRecords);
        m_cv.notify_all();
    }
    // The count of the first catch-up, or -1 when none ended within 30 seconds.
    int WaitForCatchUp() {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return !m_records.empty(); }))
            return -1;
        return m_records.front();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<int> m_records;
};

// Every start reads the whole memory again: a restart (here with a record logged meanwhile,
// and within the same PC-side recording period) writes only the record that is new, counts
// only that one, and gives the PC-side .txt file no line that its .dat file did not take.
TEST_F(AcquisitionTest, ARestartWritesNoRecordTwiceAndCountsOnlyNewOnes) {
    CTestDevice& device = NewDevice("1.13");
    const LogEntryBytes probe{0x07, 0x30, 0xC8, 0, 0, 0xD7, 0, 0};
    for (int nSlot = 0; nSlot < 3; ++nSlot)
        device.PutSlot(
            nSlot, MakeLogBlock({12, static_cast<std::uint8_t>(15 * nSlot), 17, 5, 74}, {probe}));
    m_context.m_bPcLogging = true;
    m_context.m_nLogPeriod = 600;
    const CStopAtExit stop{*this};
    const std::time_t now = LocalTime(12, 31, 0);
    const std::string strPcTxt = m_folder / "K1 - We01 (PC).txt";
    for (const int nRun : {1, 2}) {
        SCOPED_TRACE(nRun);
        if (nRun == 2)
            device.PutSlot(3, MakeLogBlock({12, 45, 17, 5, 74}, {probe}));
        CConcentrator concentrator;
        CCatchUpCounter counter;
        concentrator.SetObserver(&counter);
        concentrator.SetPcClock([now] { return now; });
        StartWith(device, concentrator);
        // The first sweep, which records on the PC side, ends within the catch-up.
        EXPECT_EQ(counter.WaitForCatchUp(), nRun == 1 ? 3 : 1);
        concentrator.Close();
        m_peer.Stop();
    }
    const std::vector<DatRecord> records = DatFile(m_folder / "K1 - We01.dat");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].time, LocalTime(12, 45, 0));
    EXPECT_EQ(DatFile(m_folder / "K1 - We16.dat").size(), 4u);
    EXPECT_EQ(DatFile(m_folder / "K1 - We01 (PC).dat").size(), 1u);
    const std::string txt = ReadBytes(strPcTxt);
    EXPECT_EQ(std::count(txt.begin(), txt.end(), '\n'), 2) << txt;
    EXPECT_TRUE(m_context.Warnings().empty());
}

// Wraps the real writer, counting the records refused for their date.
class CRefusalCountingWriter : public IRecordWriter {
public:
    using IRecordWriter::WriteDat;
    using IRecordWriter::WriteTxt;
    void Connect(IRecordingContext& context, std::string_view strName,
                 const std::string (&inputNames)[INPUT_COUNT]) override {
        m_writer.Connect(context, strName, inputNames);
    }
    DatWriteResult WriteDat(const LogRecord& record, bool bPcSide, InputSet inputs) override {
        const DatWriteResult result = m_writer.WriteDat(record, bPcSide, inputs);
        m_nRefused += result.bDateRefused;
        return result;
    }
    LinkStatus WriteTxt(const LogRecord& record, bool bPcSide, InputSet inputs) override {
        return m_writer.WriteTxt(record, bPcSide, inputs);
    }

    std::atomic<int> m_nRefused{0};

private:
    CDataFileWriter m_writer;
};

// The concentrator's clock ran ahead to 2040, and its memory holds records of 2040 that the
// 32-bit time of a .dat file cannot hold. Over several passes through the memory each is
// handed to the writer once, and the log gets one warning, not one per record and pass.
TEST_F(AcquisitionTest, RecordsAFileCannotHoldAreWarnedOnceAndNotRetried) {
    CTestDevice& device = NewDevice("1.13");
    device.SetHook([](const std::string& request, int) -> std::optional<std::string> {
        if (request == "D")
            return ReplyFrame('D', "2040;05;17;12;30");
        return std::nullopt;
    });
    const LogEntryBytes probe{0x07, 0x30, 0xC8, 0, 0, 0xD7, 0, 0};
    for (int nSlot = 0; nSlot < 3; ++nSlot)
        device.PutSlot(
            nSlot, MakeLogBlock({12, static_cast<std::uint8_t>(15 * nSlot), 17, 5, 90}, {probe}));
    auto pWriter = std::make_unique<CRefusalCountingWriter>();
    CRefusalCountingWriter& writer = *pWriter;
    const CStopAtExit stop{*this};
    ASSERT_EQ(m_concentrator.Start(m_context, std::move(pWriter), "K1", m_inputNames, "COM1",
                                   m_pty.SlavePath()),
              (LinkStatus{LS_OK, 0}));
    m_peer.Start([&device](const std::string& request) { return device.Answer(request); });
    // Slot 0 is read in the first chunk, after the catch-up, and once more a turn later.
    ASSERT_TRUE(device.WaitFor("U1", 3));
    m_concentrator.Close();

    EXPECT_EQ(writer.m_nRefused, 3);
    EXPECT_EQ(m_context.Warnings(),
              std::vector<std::string>{"Błąd konwersji daty przy zapisie do pliku: " +
                                       m_folder / "K1 - We01.dat"});
    EXPECT_FALSE(Exists(m_folder / "K1 - We01.dat"));
}

TEST_F(AcquisitionTest, ClosingWhileAMemoryChunkIsReadEndsTheCycle) {
    CTestDevice& device = NewDevice("1.13");
    std::mutex gate;
    std::condition_variable cv;
    bool bHeld = false;
    const CStopAtExit stop{*this};
    device.SetHook([&](const std::string& request, int) -> std::optional<std::string> {
        if (request == "U3") {
            std::lock_guard lock(gate);
            bHeld = true;
            cv.notify_all();
            return std::string(); // this reply never comes
        }
        return std::nullopt;
    });
    StartWith(device);
    {
        std::unique_lock lock(gate);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return bHeld; }));
    }
    EXPECT_EQ(m_concentrator.Close().code, LS_OK); // returns once every thread has ended
    EXPECT_FALSE(Readings().bCommunicationOk);
    const std::vector<std::string> requests = device.Requests();
    EXPECT_EQ(requests.back(), "U3");
}

// Whoever hears of the connection: the test waits for the port to be opened again.
class COpenedCounter : public IConcentratorObserver {
public:
    void OnPortOpened(const CConcentrator&) override {
        std::lock_guard lock(m_mutex);
        ++m_nOpened;
        m_cv.notify_all();
    }
    void OnCommunicationLost(const CConcentrator&, const LossReason&) override {}
    void OnCommunicationBack(const CConcentrator&) override {}
    void OnIdentityMismatch(const CConcentrator&, int, int) override {}
    void OnCatchUpBegin(const CConcentrator&) override {}
    void OnCatchUpEnd(const CConcentrator&, int) override {}

    bool WaitForOpened(int n) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_nOpened >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nOpened = 0;
};

// The terminal goes away while slot 30 of the memory is asked for, and a new one appears
// behind the same path. The cycle asks everything about the device again, the memory's write
// position included, and then asks for slot 30 again: the download goes on where it stood.
TEST_F(AcquisitionTest, AfterAReopenedPortTheCycleStartsOverAndTheMemoryGoesOnWhereItStood) {
    CTestDevice& device = NewDevice("1.20");
    std::mutex gate;
    std::condition_variable cv;
    bool bAsked = false;
    device.SetHook([&](const std::string& request, int nth) -> std::optional<std::string> {
        if (request != "U31" || nth != 1)
            return std::nullopt;
        std::lock_guard lock(gate);
        bAsked = true;
        cv.notify_all();
        return std::string(); // the cable goes before the reply
    });
    const std::string strLink = m_folder / "ttyORVEX";
    std::filesystem::create_symlink(m_pty.SlavePath(), strLink);
    COpenedCounter opened;
    m_concentrator.SetObserver(&opened);
    const CStopAtExit stop{*this};
    ASSERT_EQ(m_concentrator.Start(m_context, std::make_unique<CDataFileWriter>(), "K1",
                                   m_inputNames, "COM1", strLink),
              (LinkStatus{LS_OK, 0}));
    auto answer = [&device](const std::string& request) { return device.Answer(request); };
    m_peer.Start(answer);
    {
        std::unique_lock lock(gate);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return bAsked; }));
    }
    m_peer.Stop();
    m_pty.Close();
    ASSERT_EQ(m_pty.Open(), 0);
    std::filesystem::remove(strLink);
    std::filesystem::create_symlink(m_pty.SlavePath(), strLink);
    // The peer starts once the program holds the terminal's other side.
    ASSERT_TRUE(opened.WaitForOpened(2));
    m_peer.Start(answer);
    ASSERT_TRUE(device.WaitFor("U31", 2));
    m_concentrator.Close();

    const std::vector<std::string> requests = device.Requests();
    const auto cut = std::find(requests.begin(), requests.end(), "U31") + 1;
    ASSERT_GE(requests.end() - cut, 6);
    EXPECT_EQ(std::vector<std::string>(cut, cut + 6),
              (std::vector<std::string>{"Z", "[", "D", "P", "K", "T1"}));
    // Nothing of the memory before slot 30 is asked again.
    const auto again =
        std::find_if(cut, requests.end(), [](const std::string& r) { return r[0] == 'U'; });
    ASSERT_NE(again, requests.end());
    EXPECT_EQ(*again, "U31");
}

} // namespace
