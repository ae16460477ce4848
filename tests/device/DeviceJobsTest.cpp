// The device operations' jobs against a concentrator played by the test, where the exact
// order of requests and every failure are under the test's control.
#include "device/DeviceJobs.h"

#include "JobTesting.h"
#include "LogBlockBytes.h"
#include "PseudoTerminal.h"
#include "ScriptedPeer.h"
#include "protocol/Concentrator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A concentrator with the settings every reply below states, answering at once; a hook
// may answer a request otherwise (a reply, or "" for silence).
class CScriptDevice {
public:
    using Hook = std::function<std::optional<std::string>(const std::string& request)>;

    // The hook is copied under the lock and called after it is released, so a slow hook does not
    // hold up SetHook and a hook may itself call SetHook. A hook that returns no value leaves the
    // request to Normal, while an empty string is returned as it is and means silence.
    std::string Answer(const std::string& request) {
        Hook hook;
        {
            std::lock_guard lock(m_mutex);
            hook = m_hook;
        }
        if (hook) {
            if (std::optional<std::string> reply = hook(request))
                return *reply;
        }
        return Normal(request);
    }

    void SetHook(Hook hook) {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }
    // Alarm setpoints of input 0 as get_alarm_settings states them.
    std::string m_strAlarm0 = "0;T;30;t;-5";

private:
    // The first character is the request code and the rest its argument: "M4;R" splits into 'M'
    // and "4;R". The request must not be empty, as substr(1) would throw.
    std::string Normal(const std::string& request) const {
        const char code = request[0];
        const std::string arg = request.substr(1);
        switch (code) {
        // These three are confirmed with an empty frame whatever their argument was.
        case 'J':
        case 'S':
        case 'E':
            return ReplyFrame(code, "");
        case 'I':
            return ReplyFrame('I', "1");
        case 'P':
            return ReplyFrame('P', "15");
        case 'N':
            // Every input reports the same mode, S: "N4" is answered with "4;S".
            return ReplyFrame('N', arg + ";S");
        case 'G':
            return ReplyFrame('G', "0");
        case 'B':
            // Input 0 alone can be scripted. The others state two blank conditions with limit 0,
            // so "B3" gives "3; ;0; ;0".
            return ReplyFrame('B', arg == "0" ? m_strAlarm0 : arg + "; ;0; ;0");
        case 'A': {
            // The echo always carries both pairs.
            std::string strEcho = arg;
            // Two semicolons mean that one pair was sent: "0;P;1030" is echoed as "0;P;1030; ;0".
            // With both pairs, as in "0;P;1030;p;990", there are four and nothing is added.
            if (std::count(strEcho.begin(), strEcho.end(), ';') == 2)
                strEcho += "; ;0";
            return ReplyFrame('A', strEcho);
        }
        // Settings that are written come back as the argument that was sent, which stands for
        // acceptance.
        case 'C':
        case 'O':
        case 'H':
        case 'M':
        case 'F':
            return ReplyFrame(code, arg);
        }
        // An unknown code gets the empty string, which is silence, so a request the script does
        // not know shows up as a missing response.
        return {};
    }

    // Guards m_hook, which a test may replace while the peer's thread is answering. m_strAlarm0 is
    // not covered: set it before the peer is started.
    mutable std::mutex m_mutex;
    Hook m_hook;
};

// Fixture that joins the program's concentrator to a scripted peer through a pseudo-terminal. A
// test starts the peer itself, with Answer() or a handler of its own, runs a job and then compares
// the requests the peer saw and the lines the display recorded.
class DeviceJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock test builds its time from local calendar fields, so the zone is fixed to keep
        // the result independent of the machine.
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        ASSERT_EQ(m_pty.Open(), 0);
        ASSERT_EQ(m_concentrator.OpenLink(m_pty.SlavePath().c_str()).code, LS_OK);
        // No acquisition cycle runs here to learn these two values, so they are given by hand.
        // With two pressure inputs, inputs 0 and 1 are pressure inputs and the rest are not; tests
        // of older firmware replace the version.
        m_concentrator.SetVersion({1, 20});
        m_concentrator.SetPressureInputCount(2);
    }

    void TearDown() override {
        m_concentrator.Close();
        m_peer.Stop();
    }

    // With bGateOpen false the requests are received and recorded but stay unanswered until
    // OpenGate. The tests that loop over cases call this once a round and stop the peer at the end
    // of the round.
    void Answer(bool bGateOpen = true) {
        m_peer.Start([this](const std::string& request) { return m_device.Answer(request); },
                     bGateOpen);
    }

    CPseudoTerminal m_pty;
    CConcentrator m_concentrator;
    CScriptDevice m_device;
    // Refers to m_pty and, through its handler, to m_device, so it is declared after both: members
    // are built in this order and destroyed in reverse.
    CScriptedPeer m_peer{m_pty};
    CRecordingDisplay m_display;
};

// Both ends are included: Numbered("B", 0, 2) gives "B0", "B1", "B2".
std::vector<std::string> Numbered(const std::string& strCode, int nFrom, int nTo,
                                  const std::string& strSuffix = "") {
    std::vector<std::string> requests;
    for (int i = nFrom; i <= nTo; ++i)
        requests.push_back(strCode + std::to_string(i) + strSuffix);
    return requests;
}

// Keeps the order of the parts, so the result can be compared with a whole recorded request
// sequence.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(DeviceJobsTest, ClockIsSetToThePcMinuteWithoutSeconds) {
    Answer();
    const std::time_t now = LocalTime({2026, 3, 10, 12, 34, 56});
    CClockJob job([now] { return now; });
    EXPECT_EQ(RunJob(job, m_concentrator, m_display), 1);
    // Month and day are padded to two digits, and the 56 seconds are dropped rather than rounded
    // up to 12:35.
    EXPECT_EQ(m_peer.Requests(), (std::vector<std::string>{"C2026;03;10;12;34"}));
    EXPECT_EQ(m_display.Lines(), (std::vector<std::string>{"step Ustawianie zegara", "bar blue 100",
                                                           "state Czekaj, trwa transmisja ..."}));
}

TEST_F(DeviceJobsTest, SilentConcentratorShowsEveryRetryThenTheFailure) {
    // An empty reply sends nothing, so each attempt runs into its timeout.
    m_peer.Start([](const std::string&) { return std::string(); });
    CEraseJob job;
    EXPECT_EQ(RunJob(job, m_concentrator, m_display), 0);
    EXPECT_EQ(job.LastStatus(), (LinkStatus{LS_NO_RESPONSE, 0}));
    // Four attempts are made and each one that fails adds a quarter to the red bar. The bar
    // reaches 100 with the last failure, not with success.
    EXPECT_EQ(m_display.Lines("bar"), (std::vector<std::string>{
                                          "bar red 25 Powtórka operacji (25%)",
                                          "bar red 50 Powtórka operacji (50%)",
                                          "bar red 75 Powtórka operacji (75%)",
                                          "bar red 100 Powtórka operacji (100%)",
                                      }));
    EXPECT_EQ(m_display.Lines("state").back(), "state Błąd !");
    // A retry repeats the same request unchanged, hence four times "E1".
    EXPECT_EQ(m_peer.Requests(), (std::vector<std::string>(4, "E1")));
}

// The held period request occupies the line, so the erase step has to queue. Showing the waiting
// text opens the gate, which lets the request ahead finish and the erase start; the order of the
// three state lines follows from that.
TEST_F(DeviceJobsTest, StepQueuedBehindAnotherRequestShowsTheWaitThenTheStart) {
    Answer(false); // held until the gate opens
    // Another caller's request is on the line first, as the acquisition cycle's would be.
    CLinkRequest other;
    ASSERT_EQ(other.Create().code, LS_OK);
    std::int32_t nPeriod = 0;
    ASSERT_EQ(m_concentrator.GetLogInterval(other, nPeriod).code, LS_OK);
    // The other request must have reached the peer before the job starts, or the erase could get
    // the line first and never show the wait.
    ASSERT_TRUE(m_peer.WaitForRequests(1));
    m_display.m_fnHook = [this](const std::string& strLine) {
        if (strLine == "state Oczekiwanie na rozpoczęcie transmisji ...")
            m_peer.OpenGate();
    };
    CEraseJob job;
    EXPECT_EQ(RunJob(job, m_concentrator, m_display), 1);
    // Takes the other request to its end before it goes out of scope.
    while (m_concentrator.NextStatus(other).code == LS_PROGRESS) {
    }
    EXPECT_EQ(m_display.Lines("state"),
              (std::vector<std::string>{"state Oczekiwanie na rozpoczęcie transmisji ...",
                                        "state Transmisja rozpoczęta",
                                        "state Czekaj, trwa transmisja ..."}));
}

// Here the job's own request is already on the line when the cancel comes, unlike the next test,
// where it is still queued.
TEST_F(DeviceJobsTest, CancelWhileAStepWaitsEndsItAtOnce) {
    Answer(false); // requests are held unanswered
    CEraseJob job;
    ASSERT_EQ(job.Begin(m_concentrator, m_display).code, LS_OK);
    int nResult = -1;
    // Execute blocks until the job is over, so it runs on its own thread while this one cancels.
    // nResult is read after the join, and End is called when Execute has returned.
    std::thread thread([&] { nResult = job.Execute(); });
    ASSERT_TRUE(m_peer.WaitForRequests(1));
    job.Cancel();
    thread.join();
    job.End();
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(job.LastStatus(), (LinkStatus{LS_CANCELLED, 0}));
    EXPECT_EQ(m_display.Lines("state").back(), "state Operacja przerwana");
    // Neither a finished step nor a retry was shown: the cancel ended the wait before the first
    // attempt timed out.
    EXPECT_TRUE(m_display.Lines("bar").empty());
}

// Every operation cancelled while its first step waits behind another caller's request to a
// concentrator that does not answer (as the acquisition cycle's may be) ends at once: that
// request is still on its first attempt when the operation has ended, and the operation's
// own request never goes out.
TEST_F(DeviceJobsTest, CancelWhileAStepIsQueuedEndsItBeforeTheRequestAhead) {
    // The generic parameter lets one lambda serve as the editor of both the log mode and the alarm
    // job. A job cancelled in its first step must not get as far as its dialog.
    auto noEditor = [](auto&) {
        ADD_FAILURE() << "the dialog must not be shown";
        return false;
    };
    CClockJob clock;
    CEraseJob erase;
    CLogModeJob logMode(noEditor);
    CAlarmJob alarm(noEditor);
    const std::pair<const char*, CTransferJob*> jobs[] = {
        {"clock", &clock}, {"erase", &erase}, {"log mode", &logMode}, {"alarms", &alarm}};
    for (const auto& [pszName, pJob] : jobs) {
        Answer(false); // held until the gate opens
        CLinkRequest other;
        ASSERT_EQ(other.Create().code, LS_OK);
        std::int32_t nPeriod = 0;
        ASSERT_EQ(m_concentrator.GetLogInterval(other, nPeriod).code, LS_OK);
        ASSERT_TRUE(m_peer.WaitForRequests(1));
        // The cancel is made from inside the display call that announces the wait, so it falls
        // exactly while the step is queued.
        m_display.m_fnHook = [pJob](const std::string& strLine) {
            if (strLine == "state Oczekiwanie na rozpoczęcie transmisji ...")
                pJob->Cancel();
        };

        EXPECT_EQ(RunJob(*pJob, m_concentrator, m_display), 0) << pszName;
        EXPECT_EQ(pJob->LastStatus(), (LinkStatus{LS_CANCELLED, 0})) << pszName;
        EXPECT_EQ(m_display.Lines("state").back(), "state Operacja przerwana") << pszName;
        m_display.m_fnHook = nullptr;

        // The gate stays shut until the job has returned, which proves that the job did not need
        // the request ahead to finish.
        m_peer.OpenGate();
        int nRetries = 0;
        StatusInfo info;
        LinkStatus status;
        // Counts the retries of the request ahead. Zero means that its first attempt was still
        // running when the job ended, so the cancel did not wait for a timeout.
        while ((status = m_concentrator.NextStatus(other, &info)).code == LS_PROGRESS)
            nRetries += info.kind == PK_RETRY;
        EXPECT_EQ(status, (LinkStatus{LS_OK, 0})) << pszName;
        EXPECT_EQ(nRetries, 0) << pszName;
        m_peer.Stop();
        // "P" belongs to the other caller. The cancelled job's first request would stand after it
        // if it had gone out.
        EXPECT_EQ(m_peer.Requests(), std::vector<std::string>{"P"}) << pszName;
    }
}

// The cancel arrives after the first step has finished and before the second one waits, so it must
// be remembered and applied to the next step instead of being lost.
TEST_F(DeviceJobsTest, CancelBetweenStepsCancelsTheNextStep) {
    Answer();
    CLogModeJob job([](LogModeSettings&) {
        ADD_FAILURE() << "the dialog must not be shown";
        return false;
    });
    // The step caption comes before the step waits: a cancel then finds no step waiting.
    m_display.m_fnHook = [&job](const std::string& strLine) {
        if (strLine == "step Odczyt trybu rejestracji")
            job.Cancel();
    };
    EXPECT_EQ(RunJob(job, m_concentrator, m_display), 0);
    EXPECT_EQ(job.LastStatus(), (LinkStatus{LS_CANCELLED, 0}));
    const std::vector<std::string> requests = m_peer.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0], "J1");
    // get_log_mode may have gone out before the cancel took it back; nothing after it.
    EXPECT_LE(requests.size(), 2u);
    EXPECT_EQ(m_display.Lines("state").back(), "state Operacja przerwana");
}

// One run of the log mode dialog: edit plays the user's changes and bConfirm the way the dialog
// was closed. An empty lines list leaves the display unchecked.
struct LogModeCase {
    const char* name;
    std::function<void(LogModeSettings&)> edit;
    bool bConfirm;
    std::vector<std::string> writes; // after the reads
    std::vector<std::string> lines;  // what the display shows after the dialog
};

TEST_F(DeviceJobsTest, LogModeWritesOnlyWhatChanged) {
    // The full read sequence, sent before the dialog opens in every case, including the cancelled
    // one.
    const std::vector<std::string> reads =
        Joined({{"J1", "I", "P"}, Numbered("N", 0, INPUT_COUNT - 1)});
    // Indexes count from 0 in requests and from 1 in captions: modes[4] is sent as "M4;R" and
    // shown as input 5. A confirmed dialog is followed by "S1" and "J1" even when nothing changed;
    // a cancelled one sends nothing more.
    const LogModeCase cases[] = {
        {"unchanged",
         [](LogModeSettings&) {},
         true,
         {"S1", "J1"},
         {"show", "step Zapis ustawień", "bar blue 95", "state Czekaj, trwa transmisja ...",
          "step Przełączenie na główne menu", "bar blue 100", "state Czekaj, trwa transmisja ..."}},
        {"input 5",
         [](LogModeSettings& s) { s.modes[4] = MODE_RNG; },
         true,
         {"M4;R", "S1", "J1"},
         {"show", "step Ustawianie trybu rejestracji dla wejścia 5", "bar blue 30",
          "state Czekaj, trwa transmisja ...", "step Zapis ustawień", "bar blue 95",
          "state Czekaj, trwa transmisja ...", "step Przełączenie na główne menu", "bar blue 100",
          "state Czekaj, trwa transmisja ..."}},
        {"period, memory and input 16",
         [](LogModeSettings& s) {
             s.nPeriod = 120;
             s.nOverwrite = 0;
             s.modes[15] = MODE_AVG;
         },
         true,
         {"O120", "H0", "M15;A", "S1", "J1"},
         {}},
        {"cancelled", [](LogModeSettings& s) { s.nPeriod = 5; }, false, {}, {}},
    };
    for (const LogModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Answer();
        // A display for each case, so that the lines of earlier cases do not mix in.
        CRecordingDisplay display;
        LogModeSettings shown;
        CLogModeJob job([&](LogModeSettings& settings) {
            // The settings are copied before the edit, since the checks below are about what the
            // dialog was given.
            shown = settings;
            c.edit(settings);
            return c.bConfirm;
        });
        // A cancelled dialog also ends with 1: it is not a failed job.
        EXPECT_EQ(RunJob(job, m_concentrator, display), 1);
        EXPECT_EQ(m_peer.Requests(), Joined({reads, c.writes}));
        EXPECT_EQ(shown.nPeriod, 15);
        EXPECT_EQ(shown.nOverwrite, 1);
        EXPECT_EQ(shown.modes[15], MODE_SMP);

        const std::vector<std::string> lines = display.Lines();
        // "hide" separates the reading from what follows the dialog. The assertion stops the test
        // if it is absent, because the lines around it are reached from this iterator.
        const auto hide = std::find(lines.begin(), lines.end(), "hide");
        ASSERT_NE(hide, lines.end());
        // The reads are 18 of the 19 steps.
        EXPECT_EQ(*(hide - 2), "bar blue 95");
        // Each finished step leaves three lines, caption, bar and state, so the last read's
        // caption is three before "hide".
        EXPECT_EQ(*(hide - 3), "step Odczyt trybu rejestracji dla wejścia 16");
        if (!c.lines.empty()) {
            EXPECT_EQ(std::vector<std::string>(hide + 1, lines.end()), c.lines);
        }
        if (!c.bConfirm) {
            // Nothing may be displayed after a cancelled dialog.
            EXPECT_EQ(hide + 1, lines.end());
        }
        m_peer.Stop();
    }
}

// One firmware version with the reply it gives for the first input, what the dialog must then show
// as the second condition, and the write expected after the edit.
struct AlarmCase {
    const char* name;
    VersionInfo version;
    std::string strReply; // get_alarm_settings of input 1
    int condition2;       // as the dialog gets it
    int limit2;
    std::string strWrite; // after limit 1 became 1030
};

// Input 0 is a pressure input. At 1.20 one pair is read and one written; at 1.19 the second pair,
// "p;990", must be sent back with the changed first one although the user did not touch it.
TEST_F(DeviceJobsTest, PressureInputAlarmsHaveOneConditionFromFirmware120) {
    const AlarmCase cases[] = {
        {"1.20", {1, 20}, "0;P;1020", ALARM_NONE, 0, "A0;P;1030"},
        {"1.19", {1, 19}, "0;P;1020;p;990", ALARM_P_LOW, 990, "A0;P;1030;p;990"},
    };
    for (const AlarmCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_concentrator.SetVersion(c.version);
        // Set before Answer() starts the peer, whose thread reads it.
        m_device.m_strAlarm0 = c.strReply;
        Answer();
        AlarmDialogSettings shown;
        CAlarmJob job([&](AlarmDialogSettings& settings) {
            shown = settings;
            settings.limit1[0] = 1030;
            return true;
        });
        EXPECT_EQ(RunJob(job, m_concentrator, m_display), 1);
        EXPECT_EQ(shown.condition1[0], ALARM_P_HIGH);
        EXPECT_EQ(shown.limit1[0], 1020);
        EXPECT_EQ(shown.condition2[0], c.condition2);
        EXPECT_EQ(shown.limit2[0], c.limit2);
        EXPECT_EQ(shown.nPressureInputs, 2);
        EXPECT_EQ(shown.limits.nTempMin, -99);
        // One input changed, so there is one "A" request, and no "F" because the alarm output was
        // left alone.
        EXPECT_EQ(
            m_peer.Requests(),
            Joined({{"J1", "G"}, Numbered("B", 0, INPUT_COUNT - 1), {c.strWrite, "S1", "J1"}}));
        m_peer.Stop();
    }
}

TEST_F(DeviceJobsTest, AlarmOutputAndHumidityInputSettingsAreWrittenWhenChanged) {
    Answer();
    m_concentrator.SetVersion({1, 16});
    AlarmDialogSettings shown;
    CAlarmJob job([&](AlarmDialogSettings& settings) {
        shown = settings;
        settings.nAlarmOutput = 1;
        settings.condition2[2] = ALARM_RH_LOW;
        // Input 2 is the first one after the two pressure inputs. Its first pair stays blank and
        // is still sent, giving "A2; ;0;h;20".
        settings.limit2[2] = 20;
        return true;
    });
    EXPECT_EQ(RunJob(job, m_concentrator, m_display), 1);
    // Firmware before 1.17 takes the narrower ranges.
    EXPECT_EQ(shown.limits.nTempMin, -40);
    EXPECT_EQ(shown.limits.nHumidityMax, 95);
    EXPECT_EQ(shown.limits.nPressureMax, 1999);
    EXPECT_EQ(m_peer.Requests(), Joined({{"J1", "G"},
                                         Numbered("B", 0, INPUT_COUNT - 1),
                                         {"F1", "A2; ;0;h;20", "S1", "J1"}}));
    // The prefix picks the captions of the writes and leaves out those of reading and saving.
    const std::vector<std::string> steps = m_display.Lines("step Ustawianie");
    EXPECT_EQ(steps, (std::vector<std::string>{"step Ustawianie statusu wyjścia alarmowego",
                                               "step Ustawianie nastaw dla wejścia 3"}));
}

// A logging memory the test fills slot by slot; the write position and the records may
// change while the program reads.
class CScriptMemory {
public:
    // Slots are kept from 0, while the 'K' reply and the arguments of 'T' and 'U' count from 1:
    // "T908" asks about slot 907. Other codes return no value, which the fixture turns into
    // silence.
    std::optional<std::string> Answer(const std::string& request) {
        std::lock_guard lock(m_mutex);
        const std::string arg = request.substr(1);
        switch (request[0]) {
        case 'K':
            return ReplyFrame('K', std::to_string(m_nWrite + 1));
        case 'T': {
            const int nSlot = std::stoi(arg) - 1;
            const bool bValid = m_slots.count(nSlot) != 0;
            // The 1 or 0 after the slot number says whether the slot is filled. The date is the
            // same for every filled slot; a record's own time is in its 'U' block.
            return ReplyFrame('T',
                              std::to_string(nSlot + 1) + (bValid ? ";1;2026;3;10;12;0" : ";0"));
        }
        case 'U': {
            const int nSlot = std::stoi(arg) - 1;
            const auto it = m_slots.find(nSlot);
            // The block is copied before the hook runs, so a record logged by the hook cannot
            // change the reply being made, even if it lands in the same slot.
            const LogBlockBytes block = it != m_slots.end() ? it->second : LogBlockBytes{};
            if (m_fnAfterRead)
                m_fnAfterRead(nSlot);
            // Unlike 'T', this reply carries the slot number counted from 0: "U1" is answered with
            // "0;" and the block.
            return ReplyFrame('U', std::to_string(nSlot) + ";" + AsText(block));
        }
        }
        return std::nullopt;
    }

    // Logs a record dated minute nMinute of 2026-03-10 at the write position; also from
    // the hook.
    void Log(int nMinute) {
        // Minute 999 becomes 16:39. Values must stay below 1440, since the date is fixed and the
        // hour would pass 23.
        std::lock_guard lock(m_mutex);
        const auto hour = static_cast<std::uint8_t>(nMinute / 60);
        const auto minute = static_cast<std::uint8_t>(nMinute % 60);
        m_slots[m_nWrite] = MakeLogBlock({hour, minute, 10, 3, 76}, {});
        // After slot 907 the position returns to 0, and from then on every new record replaces the
        // oldest.
        m_nWrite = (m_nWrite + 1) % LOG_MEMORY_RECORDS;
    }

    // Called with the slot just read, under the memory's lock, on the peer's thread.
    void SetAfterRead(std::function<void(int nSlot)> fnAfterRead) {
        // Taking the lock also waits for a hook call in progress on the peer's thread, so once
        // this returns the former hook is no longer running.
        std::lock_guard lock(m_mutex);
        m_fnAfterRead = std::move(fnAfterRead);
    }

private:
    // The hook may log while a reply is made.
    std::recursive_mutex m_mutex;
    std::function<void(int nSlot)> m_fnAfterRead;
    // The slot the next record goes to, from 0 to LOG_MEMORY_RECORDS - 1.
    int m_nWrite = 0;
    // A slot without an entry has never been written, which is how 'T' tells filled from empty.
    std::map<int, LogBlockBytes> m_slots;
};

// Sets the memory's hook for the rest of a test body and takes it away at the body's end,
// before the locals the hook uses are gone: the peer's thread may still read slots then.
class CAfterReadHook {
public:
    CAfterReadHook(CScriptMemory& memory, std::function<void(int nSlot)> fnAfterRead)
        : m_memory(memory) {
        m_memory.SetAfterRead(std::move(fnAfterRead));
    }
    ~CAfterReadHook() { m_memory.SetAfterRead(nullptr); }
    // A copy would remove the hook when destroyed, while the original still counted on it.
    CAfterReadHook(const CAfterReadHook&) = delete;
    CAfterReadHook& operator=(const CAfterReadHook&) = delete;

private:
    CScriptMemory& m_memory;
};

std::vector<int> Range(int nFrom, int nTo) {
    std::vector<int> values;
    for (int i = nFrom; i <= nTo; ++i)
        values.push_back(i);
    return values;
}

// Fixture for reading the memory: the peer answers from m_memory instead of the script device, and
// m_lastRead carries the date from one read to the next as the program would.
class MemoryReadTest : public DeviceJobsTest {
protected:
    void SetUp() override {
        DeviceJobsTest::SetUp();
        // Later than the records logged by these tests, so the clock does not look set back unless
        // a test moves it.
        m_concentrator.Readings().SetClock({2026, 3, 10, 23, 0, 0});
        // The handler uses m_memory, which is destroyed before the base class's peer; TearDown
        // stops the peer while both still exist.
        m_peer.Start([this](const std::string& request) {
            return m_memory.Answer(request).value_or(std::string());
        });
    }

    int Read() {
        // A new job for every read: what passes from one to the next is the date held by
        // reference.
        CMemoryReadJob job(m_writer, m_lastRead);
        return RunJob(job, m_concentrator, m_display);
    }

    CScriptMemory m_memory;
    CRecordsKept m_writer;
    // Older than any record here, so the first read takes them all.
    DeviceDate m_lastRead{2020, 1, 1, 0, 0, 0};
};

TEST_F(MemoryReadTest, EmptyMemoryResetsTheLastReadDate) {
    EXPECT_EQ(Read(), 1);
    EXPECT_TRUE(m_writer.m_records.empty());
    EXPECT_EQ(m_lastRead, DeviceDate{});
    // The first and the last slot are both reported empty, so no block is requested; the write
    // position is asked again before the read ends.
    EXPECT_EQ(m_peer.Requests(), (std::vector<std::string>{"K", "T1", "T908", "K"}));
}

TEST_F(MemoryReadTest, WrappedRingIsReadOldestFirst) {
    // 1000 records in 908 slots: the oldest is at the write position 92.
    for (int i = 0; i < 1000; ++i)
        m_memory.Log(i);
    EXPECT_EQ(Read(), 1);
    EXPECT_EQ(m_writer.Minutes(), Range(92, 999));
    EXPECT_EQ(m_writer.m_records.front().number, 92);
    // The newest record, minute 999, went to slot 999 - 908 = 91, just before the write position.
    EXPECT_EQ(m_writer.m_records.back().number, 91);
    EXPECT_EQ(m_lastRead, (DeviceDate{2026, 3, 10, 999 / 60, 999 % 60, 0}));
    EXPECT_EQ(m_display.Lines("bar").back(), "bar blue 100");
}

TEST_F(MemoryReadTest, RecordLoggedDuringTheReadIsReadBeforeItEnds) {
    for (int i = 0; i < 10; ++i)
        m_memory.Log(i);
    // The new record goes to slot 10, past the ten present at the start. This hook uses the
    // fixture alone, no locals, so it needs no CAfterReadHook.
    m_memory.SetAfterRead([this](int nSlot) {
        if (nSlot == 5)
            m_memory.Log(10);
    });
    EXPECT_EQ(Read(), 1);
    EXPECT_EQ(m_writer.Minutes(), Range(0, 10));
    EXPECT_EQ(m_lastRead, (DeviceDate{2026, 3, 10, 0, 10, 0}));
}

TEST_F(MemoryReadTest, RecordLoggedWhileTheFirstIsReadStartsAgainWithoutWritingItTwice) {
    for (int i = 0; i < 10; ++i)
        m_memory.Log(i);
    // Slot 0 is read again after the restart; without this flag the second pass would log minute
    // 10 once more.
    bool bLogged = false; // touched under the memory's lock only
    const CAfterReadHook hook(m_memory, [this, &bLogged](int nSlot) {
        if (nSlot == 0 && !bLogged) {
            m_memory.Log(10);
            bLogged = true;
        }
    });
    EXPECT_EQ(Read(), 1);
    // Slot 0 is read twice (once per scan); each record reaches the files once.
    EXPECT_EQ(m_writer.Minutes(), Range(0, 10));
    EXPECT_EQ(m_lastRead, (DeviceDate{2026, 3, 10, 0, 10, 0}));
}

TEST_F(MemoryReadTest, SecondReadWritesOnlyNewerRecords) {
    for (int i = 0; i < 10; ++i)
        m_memory.Log(i);
    EXPECT_EQ(Read(), 1);
    m_memory.Log(10);
    m_memory.Log(11);
    m_writer.m_records.clear();
    EXPECT_EQ(Read(), 1);
    // The first read left 00:09 as the last date, so minutes 10 and 11 alone are newer.
    EXPECT_EQ(m_writer.Minutes(), (std::vector<int>{10, 11}));

    // Nothing new twice over: neither read takes anything.
    for (int i = 0; i < 2; ++i) {
        m_writer.m_records.clear();
        EXPECT_EQ(Read(), 1);
        EXPECT_TRUE(m_writer.m_records.empty());
        EXPECT_EQ(m_lastRead, (DeviceDate{2026, 3, 10, 0, 11, 0}));
    }

    // A concentrator clock set back before the last read takes everything again.
    m_concentrator.Readings().SetClock({2026, 3, 9, 9, 0, 0});
    m_writer.m_records.clear();
    // The clock, 9 March 09:00, is now before the stored 10 March 00:11, so that date no longer
    // limits the read.
    EXPECT_EQ(Read(), 1);
    EXPECT_EQ(m_writer.Minutes(), Range(0, 11));
}

TEST_F(MemoryReadTest, WriteErrorKeepsTheLastReadDate) {
    for (int i = 0; i < 3; ++i)
        m_memory.Log(i);
    m_writer.m_bFail = true;
    const DeviceDate before = m_lastRead;
    // The job still ends with 1 and hands over all three records. Keeping the old date is what
    // lets a later read take them again.
    EXPECT_EQ(Read(), 1);
    EXPECT_EQ(m_writer.m_records.size(), 3u);
    EXPECT_EQ(m_lastRead, before);
}

TEST_F(MemoryReadTest, HoldsTheCycleLockThroughout) {
    m_memory.Log(0);
    // Starts as true so that the test fails if the hook never runs; atomic because the hook sets
    // it on the peer's thread.
    std::atomic<bool> bLockFree{true};
    const CAfterReadHook hook(m_memory, [&](int) {
        // The attempt comes from the peer's thread, not from the one running the job, so it fails
        // while the job holds the lock.
        std::unique_lock lock(m_concentrator.CycleLock(), std::try_to_lock);
        bLockFree = lock.owns_lock();
    });
    EXPECT_EQ(Read(), 1);
    EXPECT_FALSE(bLockFree);
    // The lock must be free again after the read, or the acquisition cycle could not go on.
    std::unique_lock lock(m_concentrator.CycleLock(), std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
}

} // namespace
