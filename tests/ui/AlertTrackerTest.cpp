// Which changes of the concentrators become desktop notifications, what they say, and how the
// tray sums the installation up, without windows or a bus.

#include "ui/AlertTracker.h"

#include "ui/AlertTexts.h"
#include "ui/LiveTexts.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of AlertEvent, outside the unnamed one. KINDS is indexed by event.kind:
// its names must keep the order of the enum, and a new kind needs a name here.
void PrintTo(const AlertEvent& event, std::ostream* pOut) {
    static const char* const KINDS[] = {"lost",        "back",          "entered",      "left",
                                        "memory full", "files stopped", "files resumed"};
    *pOut << "{" << event.nConcentrator << " " << KINDS[event.kind] << " input " << event.nInput
          << " " << InputAlertText(event.state) << " <- " << InputAlertText(event.previous)
          << " value " << event.nValue << "}";
}

namespace {

using namespace std::chrono_literals;
using TimePoint = CAlertTracker::Clock::time_point;

// Every look is given as an offset from this point, so minutes of silence pass without the test
// waiting.
const TimePoint T0{std::chrono::hours(1000)};
// With these times a silence is reported once it is longer than 60 s, and a file once it has had
// no record for longer than its period plus 60 s.
const AlertTimes TIMES{60s, 60s};

// All other fields keep their defaults, which the tests count on to bring no event by themselves.
ConcentratorLook Answering() {
    ConcentratorLook look;
    look.bCommunicationOk = true;
    return look;
}

ConcentratorLook Silent() {
    return ConcentratorLook{};
}

// A tracker of one concentrator, looked at with a clock of the test's own.
class CTracked {
public:
    explicit CTracked(AlertTimes times = TIMES) : m_tracker(times) {}

    // Looks at the concentrator at T0 + at and returns what the look brought.
    std::vector<AlertEvent> Look(std::chrono::milliseconds at, const ConcentratorLook& look) {
        // A fresh vector for each look, so the result holds the events of this look alone.
        std::vector<AlertEvent> events;
        m_tracker.Update(0, look, T0 + at, events);
        return events;
    }
    // Looks once a second from from to to (both included); every event of the span.
    std::vector<AlertEvent> LookEverySecond(std::chrono::seconds from, std::chrono::seconds to,
                                            const ConcentratorLook& look) {
        // Update() adds to the vector it is given, so one vector collects the whole span. An
        // expectation of no events therefore covers each second of it, not just the last.
        std::vector<AlertEvent> events;
        for (auto at = from; at <= to; at += 1s)
            m_tracker.Update(0, look, T0 + at, events);
        return events;
    }
    CAlertTracker& Tracker() { return m_tracker; }

private:
    CAlertTracker m_tracker;
};

// Concentrator 0, the only one CTracked ever updates; the same holds for the three helpers below.
AlertEvent Lost() {
    return {0, ALERT_LOST};
}
AlertEvent Back() {
    return {0, ALERT_BACK};
}
AlertEvent Entered(int nInput, InputAlert state, InputAlert previous = INPUT_NORMAL) {
    return {0, ALERT_INPUT_ENTERED, nInput, state, previous};
}
// The arguments are in the opposite order to Entered(): first the state that ended, then the one
// that follows. Left(4, INPUT_SHORT, INPUT_ABSENT) gives an event with state INPUT_ABSENT and
// previous INPUT_SHORT.
AlertEvent Left(int nInput, InputAlert previous, InputAlert state = INPUT_NORMAL) {
    return {0, ALERT_INPUT_LEFT, nInput, state, previous};
}

using Events = std::vector<AlertEvent>;

TEST(CAlertTracker, CommunicationIsReportedOnlyAfterALossLongerThanTheSetTime) {
    CTracked tracked;
    EXPECT_EQ(tracked.Look(0s, Answering()), Events{});
    // Half a minute without answers, and back: nothing.
    EXPECT_EQ(tracked.LookEverySecond(1s, 30s, Silent()), Events{});
    // No ALERT_BACK here, because the loss was never reported.
    EXPECT_EQ(tracked.Look(31s, Answering()), Events{});
    // A line that drops replies now and then: nothing.
    for (int i = 0; i < 40; ++i) {
        // Silent at 32, 36, ... 188 s and answering two seconds after each. Every answer starts
        // the count anew, so the short silences do not add up to a minute.
        EXPECT_EQ(tracked.Look(32s + i * 4s, Silent()), Events{});
        EXPECT_EQ(tracked.Look(34s + i * 4s, Answering()), Events{});
    }
    // A real loss: told once, just after the minute, and its end once.
    EXPECT_EQ(tracked.LookEverySecond(200s, 260s, Silent()), Events{});
    // The time runs from the first silent look, at 200 s, and not from the last answer, at 190 s:
    // 260 s is exactly 60 s and still too early, 261 s is over the limit.
    EXPECT_EQ(tracked.Look(261s, Silent()), Events{Lost()});
    EXPECT_EQ(tracked.LookEverySecond(262s, 400s, Silent()), Events{});
    EXPECT_EQ(tracked.Look(401s, Answering()), Events{Back()});
    EXPECT_EQ(tracked.Look(402s, Answering()), Events{});
}

TEST(CAlertTracker, AConcentratorThatNeverAnswersIsReportedAMinuteAfterTheFirstLook) {
    CTracked tracked;
    // With no answer to count from, the first look starts the minute; exactly 60 s is not yet a
    // loss.
    EXPECT_EQ(tracked.LookEverySecond(0s, 60s, Silent()), Events{});
    EXPECT_EQ(tracked.Look(61s, Silent()), Events{Lost()});
}

TEST(CAlertTracker, TheFirstLookReportsAlarmsAndShortCircuitsButTakesMissingProbesAsWiring) {
    ConcentratorLook look = Answering();
    look.inputs[2] = INPUT_ALARM;
    look.inputs[5] = INPUT_SHORT;
    for (int k = 8; k < INPUT_COUNT; ++k)
        look.inputs[k] = INPUT_ABSENT;
    CTracked tracked;
    // One look can bring several events, in the order of the inputs. Inputs 8 and up are missing
    // from the start and bring none.
    EXPECT_EQ(tracked.Look(0s, look), (Events{Entered(2, INPUT_ALARM), Entered(5, INPUT_SHORT)}));
    EXPECT_EQ(tracked.Look(1s, look), Events{});
}

// One change of a single input between two looks. The name becomes part of the test's name, so it
// has to be unique and made of letters, digits and underscores only.
struct InputChange {
    const char* pszName;
    InputAlert first; // as the first look found it
    InputAlert then;
    AlertEvent expected;
};

class InputChangeTest : public ::testing::TestWithParam<InputChange> {};

TEST_P(InputChangeTest, IsReportedAsEnteringOrLeaving) {
    const InputChange& change = GetParam();
    ConcentratorLook look = Answering();
    look.inputs[4] = change.first;
    CTracked tracked;
    // The result is ignored on purpose: where the first state is an alarm or a short circuit, this
    // look brings an event of its own.
    tracked.Look(0s, look);
    look.inputs[4] = change.then;
    EXPECT_EQ(tracked.Look(1s, look), Events{change.expected});
}

// INPUT_ABSENT is reached in two ways that are told differently. After an alarm, which shows that
// a probe was there, it is a new trouble and is entered. After a short circuit on an input where
// no probe was seen, it is only the end of the short circuit, so that state is left.
INSTANTIATE_TEST_SUITE_P(
    CAlertTracker, InputChangeTest,
    ::testing::Values(
        InputChange{"AlarmRaised", INPUT_NORMAL, INPUT_ALARM, Entered(4, INPUT_ALARM)},
        InputChange{"AlarmEnds", INPUT_ALARM, INPUT_NORMAL, Left(4, INPUT_ALARM)},
        InputChange{"ProbeLost", INPUT_NORMAL, INPUT_ABSENT, Entered(4, INPUT_ABSENT)},
        InputChange{"ProbeBack", INPUT_ABSENT, INPUT_NORMAL, Left(4, INPUT_ABSENT)},
        InputChange{"AlarmTurnsToShortCircuit", INPUT_ALARM, INPUT_SHORT,
                    Entered(4, INPUT_SHORT, INPUT_ALARM)},
        InputChange{"ProbeWithAlarmPulledOut", INPUT_ALARM, INPUT_ABSENT,
                    Entered(4, INPUT_ABSENT, INPUT_ALARM)},
        // A free input that had a short circuit goes back to its normal "BRAK".
        InputChange{"FreeInputShorted", INPUT_ABSENT, INPUT_SHORT,
                    Entered(4, INPUT_SHORT, INPUT_ABSENT)},
        InputChange{"FreeInputShortEnds", INPUT_SHORT, INPUT_ABSENT,
                    Left(4, INPUT_SHORT, INPUT_ABSENT)}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(CAlertTracker, InputsAreJudgedOnlyWithCommunicationAndAChangeMeanwhileIsToldOnItsReturn) {
    ConcentratorLook look = Answering();
    CTracked tracked;
    tracked.Look(0s, look);
    // Without communication the readings keep their last values, or none at all at the start.
    ConcentratorLook silent = Silent();
    // These values would each bring an event if they were judged. The silence lasts 30 s, so no
    // loss is reported either.
    silent.inputs[1] = INPUT_ABSENT;
    silent.inputs[3] = INPUT_ALARM;
    silent.nMemoryFill = 1000;
    EXPECT_EQ(tracked.LookEverySecond(1s, 30s, silent), Events{});
    look.inputs[3] = INPUT_ALARM;
    // Compared with the last look that had communication, where input 3 was normal. Had the
    // tracker stored the alarm from the silent looks, it would see no change here and the alarm
    // would go untold.
    EXPECT_EQ(tracked.Look(31s, look), Events{Entered(3, INPUT_ALARM)});
}

TEST(CAlertTracker, AFillingMemoryIsReportedOnceUntilItIsErased) {
    ConcentratorLook look = Answering();
    CTracked tracked;
    // Changes the one shared look, so only the memory fill differs between calls.
    const auto fnFill = [&](std::chrono::seconds at, std::int32_t nFill) {
        look.nMemoryFill = nFill;
        return tracked.Look(at, look);
    };
    EXPECT_EQ(fnFill(0s, 120), Events{});
    EXPECT_EQ(fnFill(1s, 899), Events{});
    // The fill is in tenths of a percent, so the limit of 900 is 90.0 %, and reaching it is
    // enough. The event carries the fill as its value and -1 as its input, since it concerns no
    // single input.
    const Events reached{{0, ALERT_MEMORY_FULL, -1, INPUT_NORMAL, INPUT_NORMAL, 900}};
    EXPECT_EQ(fnFill(2s, 900), reached);
    EXPECT_EQ(fnFill(3s, 950), Events{});
    EXPECT_EQ(fnFill(4s, 1000), Events{});
    EXPECT_EQ(fnFill(5s, 0), Events{}); // erased
    // The fall to 0 made the tracker ready to report again; without it, 1000 would be as silent as
    // it was at 4 s.
    EXPECT_EQ(fnFill(6s, 1000),
              (Events{{0, ALERT_MEMORY_FULL, -1, INPUT_NORMAL, INPUT_NORMAL, 1000}}));
}

// PC-side recording every 10 s; the test makes its files grow.
class FileWatchTest : public ::testing::Test {
protected:
    // All files exist and are empty at the start, and the recording period matches the 10 s at
    // which Record() makes them grow.
    FileWatchTest() {
        m_look = Answering();
        m_look.bRecording = true;
        m_look.recordPeriod = 10s;
        for (FileStamp& file : m_look.files)
            file = {true, 0, 0};
    }
    // Only the stamps in the look change; no file is touched on disk.
    void Grow(int nInput) {
        m_look.files[nInput].nSize += 15;
        m_look.files[nInput].nModifiedNs += 1000;
    }
    void GrowAllBut(int nInput) {
        for (int k = 0; k < INPUT_COUNT; ++k) {
            // No index equals -1, so -1 makes every file grow.
            if (k != nInput)
                Grow(k);
        }
    }
    // Records every 10 s for every file but nInput (-1: all) from from to to.
    Events Record(std::chrono::seconds from, std::chrono::seconds to, int nSkipped = -1) {
        Events events;
        for (auto at = from; at <= to; at += 1s) {
            // Tied to the clock and not to the start of the span, so consecutive calls keep one
            // rhythm: a span from 101 s has its first record at 110 s. The files grow before the
            // look of the same second, which therefore already sees the record. The 10 s stay even
            // when a test changes recordPeriod.
            if (at.count() % 10 == 0)
                GrowAllBut(nSkipped);
            for (const AlertEvent& event : m_tracked.Look(at, m_look))
                events.push_back(event);
        }
        return events;
    }

    CTracked m_tracked;
    ConcentratorLook m_look;
};

TEST_F(FileWatchTest, AFileThatGetsNoRecordForThePeriodAndAMinuteIsReportedUntilItGetsOneAgain) {
    EXPECT_EQ(Record(0s, 100s), Events{});
    // Input 4's file stops at 100 s: told when 70 s (10 s and a minute) have passed.
    EXPECT_EQ(Record(101s, 170s, 3), Events{});
    EXPECT_EQ(Record(171s, 171s, 3),
              (Events{{0, ALERT_FILES_STOPPED, 3, INPUT_NORMAL, INPUT_NORMAL, 1}}));
    EXPECT_EQ(Record(172s, 300s, 3), Events{});
    // Input index 3 is no longer skipped, but its first record falls at 310 s, the last second of
    // this span.
    EXPECT_EQ(Record(301s, 310s), (Events{{0, ALERT_FILES_RESUMED, 3}}));
}

TEST_F(FileWatchTest, AllFilesStoppedAreOneEventThatNamesTheFirstAndCountsThem) {
    Record(0s, 50s);
    Events events;
    // Looks without any growth. The last records were at 50 s, so the limit of 70 s is passed at
    // 121 s; the looks up to 130 s check that no second event follows.
    for (auto at = 51s; at <= 130s; at += 1s) {
        for (const AlertEvent& event : m_tracked.Look(at, m_look))
            events.push_back(event);
    }
    // Input 0 is the first stopped file, and the value 16 is the number of stopped files.
    EXPECT_EQ(events, (Events{{0, ALERT_FILES_STOPPED, 0, INPUT_NORMAL, INPUT_NORMAL, 16}}));
}

TEST_F(FileWatchTest, FilesAreNotJudgedWithoutCommunicationNorWithRecordingOff) {
    Record(0s, 50s);
    // A long loss: reported as such, and the files wait for its end.
    ConcentratorLook silent = m_look;
    // The file stamps stay as they were at 50 s, far past their limit by the end of the loop, yet
    // only the loss may be reported.
    silent.bCommunicationOk = false;
    Events events;
    for (auto at = 51s; at <= 400s; at += 1s) {
        for (const AlertEvent& event : m_tracked.Look(at, silent))
            events.push_back(event);
    }
    EXPECT_EQ(events, Events{Lost()});
    // The files' time starts over when communication returns: at 401 s their last record is 351 s
    // old, but they get until their next one, at 410 s.
    EXPECT_EQ(Record(401s, 500s), Events{Back()});
    // Recording switched off, and a file stopped then.
    m_look.bRecording = false;
    // File 0 goes 200 s without a record here, which does not count while recording is off.
    EXPECT_EQ(Record(501s, 700s, 0), Events{});
    // On again with another period: each file gets the new period and a minute.
    m_look.bRecording = true;
    m_look.recordPeriod = 20s;
    // The time runs from 701 s, the first look with recording on again: 20 s and a minute end at
    // 781 s, and 782 s is the first second over.
    EXPECT_EQ(Record(701s, 781s, 0), Events{});
    EXPECT_EQ(Record(782s, 782s, 0),
              (Events{{0, ALERT_FILES_STOPPED, 0, INPUT_NORMAL, INPUT_NORMAL, 1}}));
}

TEST_F(FileWatchTest, AFileThatIsNeverMadeIsReportedAndAFreshOneCountsAsARecord) {
    m_look.files[7] = {};
    // A file that does not exist has no stamp to count from, so its time runs from the first look.
    EXPECT_EQ(Record(0s, 70s, 7), Events{});
    EXPECT_EQ(Record(71s, 71s, 7),
              (Events{{0, ALERT_FILES_STOPPED, 7, INPUT_NORMAL, INPUT_NORMAL, 1}}));
    m_look.files[7] = {true, 15, 5};
    // 72 is not a multiple of 10, so Record() adds nothing: the file's appearance alone ends the
    // alert.
    EXPECT_EQ(Record(72s, 72s, 7), (Events{{0, ALERT_FILES_RESUMED, 7}}));
}

TEST(CAlertTracker, TheSummaryCountsAndTakesTheWorstState) {
    CAlertTracker tracker(TIMES);
    // Needed by Update() but not checked; this test looks only at the sums.
    std::vector<AlertEvent> events;
    // Concentrator 0: all well, input 3 had a probe that is gone now; concentrator 1: an
    // alarm and a short circuit; concentrator 2: silent.
    ConcentratorLook well = Answering();
    for (int k = 8; k < INPUT_COUNT; ++k)
        well.inputs[k] = INPUT_ABSENT;
    tracker.Update(0, well, T0, events);
    tracker.Update(1, well, T0, events);
    tracker.Update(2, Silent(), T0, events);
    // The fields are the number of concentrators, those without communication, alarms, warnings
    // and the worst level. Concentrator 2 is silent but not yet reported lost, so it still counts
    // as well.
    EXPECT_EQ(tracker.Summary(false), (AlertSummary{3, 0, 0, 0, LEVEL_OK}));
    // The argument true adds one warning of the caller's and raises the level to match.
    EXPECT_EQ(tracker.Summary(true), (AlertSummary{3, 0, 0, 1, LEVEL_WARNING}));

    ConcentratorLook probeGone = well;
    probeGone.inputs[3] = INPUT_ABSENT;
    probeGone.nMemoryFill = 950;
    tracker.Update(0, probeGone, T0 + 1s, events);
    // Two warnings from concentrator 0: the probe gone from input 3 and the memory at 95.0 %.
    EXPECT_EQ(tracker.Summary(false), (AlertSummary{3, 0, 0, 2, LEVEL_WARNING}));

    tracker.Update(2, Silent(), T0 + 61s, events);
    // The loss outranks the two warnings, which are still counted.
    EXPECT_EQ(tracker.Summary(false), (AlertSummary{3, 1, 0, 2, LEVEL_NO_COMMUNICATION}));

    ConcentratorLook alarm = well;
    alarm.inputs[0] = INPUT_ALARM;
    alarm.inputs[1] = INPUT_SHORT;
    tracker.Update(1, alarm, T0 + 62s, events);
    // An alarm outranks a loss. The short circuit is counted as a third warning, not as an alarm.
    EXPECT_EQ(tracker.Summary(false), (AlertSummary{3, 1, 1, 3, LEVEL_ALARM}));

    // A concentrator reported lost counts as that alone: its last inputs are not known to
    // hold any more.
    tracker.Update(1, Silent(), T0 + 63s, events);
    // The look at 63 s starts the silence, and this one, 137 s later, is past the minute. Both are
    // needed, as a single silent look cannot report a loss.
    tracker.Update(1, Silent(), T0 + 200s, events);
    EXPECT_EQ(tracker.Summary(false), (AlertSummary{3, 2, 0, 2, LEVEL_NO_COMMUNICATION}));
}

InputReading Reading(bool bPresent, bool bAlarm, bool bShort) {
    InputReading reading;
    reading.present = bPresent;
    reading.kind = KIND_HUMIDITY;
    reading.alarm = bAlarm;
    reading.shortCircuit = bShort;
    return reading;
}

TEST(InputAlertOf, AgreesWithTheLiveWindowsStatusCell) {
    for (const bool bPresent : {false, true}) {
        for (const bool bAlarm : {false, true}) {
            for (const bool bShort : {false, true}) {
                const InputReading reading = Reading(bPresent, bAlarm, bShort);
                // All eight combinations of the flags, so when several are set, both sides have to
                // prefer the same one. A failure prints the flags as digits, such as 101 for
                // present and shorted without an alarm.
                EXPECT_EQ(InputAlertText(InputAlertOf(reading)),
                          MakeLiveRow(reading, true).cells[COL_STATUS].strText)
                    << bPresent << bAlarm << bShort;
            }
        }
    }
}

ConcentratorNames Names() {
    ConcentratorNames names;
    names.strName = "Hala";
    names.strPort = "COM2";
    // Index 2 is input 3 in the texts, which count from one.
    names.strInputNames[2] = "Piec";
    return names; // the other inputs without names
}

// The expected notice is its title, its text and whether it is urgent.
struct NoticeCase {
    const char* pszName;
    AlertEvent event;
    AlertNotice expected;
};

class NoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeTest, SaysWhatHappenedWhere) {
    EXPECT_EQ(MakeAlertNotice(GetParam().event, Names()), GetParam().expected);
}

// Of these cases only an alarm being entered is urgent. A previous state is mentioned when it was
// not normal, an unnamed input goes by its file name (index 9 is We10), and 16 stopped files read
// as the first one and 15 others.
INSTANTIATE_TEST_SUITE_P(
    MakeAlertNotice, NoticeTest,
    ::testing::Values(
        NoticeCase{"Lost",
                   {1, ALERT_LOST},
                   {"Hala: brak łączności",
                    "Koncentrator Hala (COM2) nie odpowiada od ponad minuty.", false}},
        NoticeCase{
            "Back",
            {1, ALERT_BACK},
            {"Hala: łączność przywrócona", "Koncentrator Hala (COM2) znów odpowiada.", false}},
        NoticeCase{"AlarmIsUrgent",
                   {1, ALERT_INPUT_ENTERED, 2, INPUT_ALARM},
                   {"Hala - Piec: ALARM", "Wejście 3 koncentratora Hala (COM2): ALARM.", true}},
        NoticeCase{"ShortAfterAlarm",
                   {1, ALERT_INPUT_ENTERED, 2, INPUT_SHORT, INPUT_ALARM},
                   {"Hala - Piec: ZWARCIE",
                    "Wejście 3 koncentratora Hala (COM2): ZWARCIE (przedtem ALARM).", false}},
        NoticeCase{"UnnamedInputByItsFileName",
                   {1, ALERT_INPUT_ENTERED, 9, INPUT_ABSENT},
                   {"Hala - We10: BRAK", "Wejście 10 koncentratora Hala (COM2): BRAK.", false}},
        NoticeCase{"AlarmEnds",
                   {1, ALERT_INPUT_LEFT, 2, INPUT_NORMAL, INPUT_ALARM},
                   {"Hala - Piec: koniec stanu ALARM",
                    "Wejście 3 koncentratora Hala (COM2) nie jest już w stanie ALARM.", false}},
        NoticeCase{"MemoryFull",
                   {1, ALERT_MEMORY_FULL, -1, INPUT_NORMAL, INPUT_NORMAL, 936},
                   {"Hala: pamięć rejestracji zapełniona w 93.6 %",
                    "Pamięć rejestracji koncentratora Hala (COM2) jest zapełniona w 93.6 %.",
                    false}},
        NoticeCase{"OneFileStopped",
                   {1, ALERT_FILES_STOPPED, 2, INPUT_NORMAL, INPUT_NORMAL, 1},
                   {"Hala: dane nie są zapisywane",
                    "Brak nowych rekordów w pliku \"Hala - Piec (PC).dat\".", false}},
        NoticeCase{"AllFilesStopped",
                   {1, ALERT_FILES_STOPPED, 0, INPUT_NORMAL, INPUT_NORMAL, 16},
                   {"Hala: dane nie są zapisywane",
                    "Brak nowych rekordów w pliku \"Hala - We01 (PC).dat\" i w 15 innych.", false}},
        NoticeCase{"FilesResumed",
                   {1, ALERT_FILES_RESUMED, 2},
                   {"Hala: zapis danych wznowiony",
                    "Plik \"Hala - Piec (PC).dat\" znów otrzymuje rekordy.", false}}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(AlertSummaryText, GivesTheStateThenTheCounts) {
    // The first line follows from the level alone; the counts are printed as given, zeros
    // included.
    EXPECT_EQ(AlertSummaryText({3, 1, 2, 4, LEVEL_ALARM}),
              "Orvex: alarm\nKoncentratory: 3\nBez łączności: 1\nAlarmy: 2\nOstrzeżenia: 4");
    EXPECT_EQ(AlertSummaryText({1, 0, 0, 0, LEVEL_OK}),
              "Orvex: wszystko w porządku\nKoncentratory: 1\nBez łączności: 0\nAlarmy: 0\n"
              "Ostrzeżenia: 0");
}

} // namespace
