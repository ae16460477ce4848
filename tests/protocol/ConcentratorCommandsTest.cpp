/*
 * Drives a concentrator object over a pseudo-terminal while a scripted peer plays the device, and
 * checks both the request text sent and the values decoded from the reply. The tests are mostly
 * tables: a row holds the call to make, the expected request, the raw reply bytes and the expected
 * outcome. The fixture's Run installs the reply, submits the command, waits for its final status
 * and compares the request. The reply string is shared between the test body and the peer's
 * callback, so both sides take the same mutex. In the command and stray-frame tables rows reuse
 * the same local variables, so their order matters.
 */
#include "CommandRun.h"
#include "LogBlockBytes.h"
#include "PseudoTerminal.h"
#include "ScriptedPeer.h"
#include "protocol/CommandCodes.h"
#include "protocol/Concentrator.h"
#include "protocol/DewPoint.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A concentrator object on a pseudo-terminal, with the test playing the device.
class ConcentratorCommandsTest : public ::testing::Test {
protected:
    // The pseudo-terminal has to be open before its slave path can be handed to OpenLink. A failed
    // ASSERT leaves SetUp at once and skips the test body, but TearDown still runs, so Stop and
    // Close can be reached without the peer having been started.
    void SetUp() override {
        ASSERT_EQ(m_pty.Open(), 0);
        ASSERT_EQ(m_concentrator.OpenLink(m_pty.SlavePath().c_str()).code, LS_OK);
        ASSERT_EQ(m_request.Create().code, LS_OK);
        // The callback ignores the request text and answers with whatever reply is installed at
        // that moment. A repeated request therefore gets the same bytes again, which is what lets
        // a bad reply fail every attempt.
        m_peer.Start([this](const std::string&) {
            std::lock_guard lock(m_replyLock);
            return m_strReply;
        });
    }

    // The peer is stopped explicitly because its callback uses m_replyLock and m_strReply. Both
    // are declared after m_peer and so are destroyed before it; leaving the stop to the peer's
    // destructor would let the callback touch dead members.
    void TearDown() override {
        m_peer.Stop();
        m_concentrator.Close();
    }

    // Sends one command with the device answering `reply`; returns the final status and
    // checks that exactly the expected request went out.
    LinkStatus Run(const std::function<LinkStatus(CLinkRequest&)>& submit,
                   const std::string& expectedRequest, const std::string& reply) {
        {
            // The reply must be in place before the command is submitted, and the inner scope
            // releases the lock before that. Holding it through FinishCommand would block the
            // callback that has to produce the answer.
            std::lock_guard lock(m_replyLock);
            m_strReply = reply;
        }
        // The peer's request list grows over the whole test, so the count taken here marks where
        // this command's requests begin.
        const std::size_t nBefore = m_peer.Requests().size();
        // submit is evaluated as an argument, so the command has already been started, or refused,
        // when FinishCommand receives its status.
        const LinkStatus status = FinishCommand(m_concentrator, m_request, submit(m_request));
        const std::vector<std::string> requests = m_peer.Requests();
        EXPECT_GT(requests.size(), nBefore);
        // The EXPECT above does not stop the function, so this guard keeps the index in range when
        // nothing was sent. Only the first new request is compared; a test that cares about
        // repeats has to count them itself.
        if (requests.size() > nBefore) {
            EXPECT_EQ(requests[nBefore], expectedRequest);
        }
        return status;
    }

    // Declaration order matters: m_peer is constructed from m_pty, so m_pty must come first, and
    // it then also outlives the peer on destruction.
    CPseudoTerminal m_pty;
    CConcentrator m_concentrator;
    CLinkRequest m_request;
    CScriptedPeer m_peer{m_pty};
    // Guards m_strReply, which Run writes and the peer's callback reads.
    std::mutex m_replyLock;
    std::string m_strReply;
};

// One table row. submit and check capture locals of the test body by reference, so a row must not
// outlive that body. request is compared with the text the peer recorded, while reply is sent as
// it stands and must already be framed.
struct CommandCase {
    const char* name;
    std::function<LinkStatus(CLinkRequest&)> submit;
    std::string request;
    std::string reply;
    std::function<void()> check;
};

TEST_F(ConcentratorCommandsTest, EveryCommandSendsItsRequestAndDecodesItsReply) {
    CConcentrator& c = m_concentrator;
    VersionInfo version;
    DeviceDate date;
    // The 45 seconds never reach the device: the request ends at the minutes, and the expected
    // date after the echo has 0 seconds.
    DeviceDate newDate{2004, 5, 17, 12, 30, 45};
    // No row expects -7, so the first read into value cannot pass by leaving it untouched.
    std::int32_t value = -7;
    std::int32_t minutes = 15;
    std::int32_t flagOn = 1;
    std::int32_t flagOff = 0;
    LogRecDate recDate;
    // The unknown-letter row runs after a row that stored MODE_RNG here, so the -1 it expects has
    // to be written by the decoder and cannot be left over from this initial value.
    InputLogMode mode{5, -1};
    InputLogMode newMode{5, MODE_AVG};
    AlarmSettings alarm{.input = 3};
    // The 9s are deliberate leftovers: the reply for this record names one condition only, and the
    // check wants the second condition and limit to be reset to 0.
    AlarmSettings single{.input = 0, .single = 1, .condition2 = 9, .limit2 = 9};
    // Temperature and humidity limits are held in tenths, so 255 corresponds to 25.5 and 400 to
    // 40.0. The request carries the plain integers, while the device may echo them with a decimal
    // point.
    AlarmSettings newAlarm{.input = 3,
                           .condition1 = ALARM_T_HIGH,
                           .condition2 = ALARM_RH_LOW,
                           .limit1 = 255,
                           .limit2 = 400};
    AlarmSettings newSingle{.input = 1, .single = 1, .condition1 = ALARM_P_HIGH, .limit1 = 1013};

    // Log indexes are one lower than the number the device sends: 454 gives 453, and 0, an empty
    // memory, gives -1. Too large a number ends at LOG_MEMORY_RECORDS and too small a one at -1.
    // The log mode is reduced to a flag, so a reply of 2 gives 1.
    const std::vector<CommandCase> cases = {
        {"get_id", [&](CLinkRequest& r) { return c.GetId(r, version); }, "Z",
         ReplyFrame('Z', "ORVEX v1.20"),
         [&] {
             EXPECT_EQ(version.major, 1);
             EXPECT_EQ(version.minor, 20);
             // Besides filling the caller's struct, GetId stores the version in the concentrator,
             // where later decoding can depend on it, as GetExtendedInfo does.
             EXPECT_EQ(c.Version().minor, 20);
         }},
        {"get_date", [&](CLinkRequest& r) { return c.GetDate(r, date); }, "D",
         ReplyFrame('D', "2024;05;17;12;30"),
         [&] {
             EXPECT_EQ(date, (DeviceDate{2024, 5, 17, 12, 30, 0}));
         }},
        {"set_date", [&](CLinkRequest& r) { return c.SetDate(r, newDate); }, "C2004;05;17;12;30",
         ReplyFrame('C', "2004;05;17;12;31"),
         [&] {
             // The device answers 12:31 to a request for 12:30, which proves that the argument is
             // overwritten with the echo and does not just keep what the caller passed in.
             EXPECT_EQ(newDate, (DeviceDate{2004, 5, 17, 12, 31, 0}));
         }},
        {"get_log_interval", [&](CLinkRequest& r) { return c.GetLogInterval(r, value); }, "P",
         ReplyFrame('P', "15"), [&] { EXPECT_EQ(value, 15); }},
        {"set_log_interval", [&](CLinkRequest& r) { return c.SetLogInterval(r, minutes); }, "O15",
         ReplyFrame('O', "15"), [&] { EXPECT_EQ(minutes, 15); }},
        {"get_log_index", [&](CLinkRequest& r) { return c.GetLogIndex(r, value); }, "K",
         ReplyFrame('K', "454"), [&] { EXPECT_EQ(value, 453); }},
        {"get_log_index of an empty memory",
         [&](CLinkRequest& r) { return c.GetLogIndex(r, value); }, "K", ReplyFrame('K', "0"),
         [&] { EXPECT_EQ(value, -1); }},
        // Numbers from a noisy line are held where the arithmetic done on them stays defined.
        {"get_log_index beyond any int", [&](CLinkRequest& r) { return c.GetLogIndex(r, value); },
         "K", ReplyFrame('K', "2147483648"), [&] { EXPECT_EQ(value, LOG_MEMORY_RECORDS); }},
        {"get_log_index beyond the memory",
         [&](CLinkRequest& r) { return c.GetLogIndex(r, value); }, "K", ReplyFrame('K', "5000"),
         [&] { EXPECT_EQ(value, LOG_MEMORY_RECORDS); }},
        {"get_log_index below any int", [&](CLinkRequest& r) { return c.GetLogIndex(r, value); },
         "K", ReplyFrame('K', "-2147483648"), [&] { EXPECT_EQ(value, -1); }},
        {"get_date, a year below any int", [&](CLinkRequest& r) { return c.GetDate(r, date); }, "D",
         ReplyFrame('D', "-2147483648;03;10;12;05"),
         [&] {
             // A negative year is held at 0 while the other fields come through unchanged.
             EXPECT_EQ(date, (DeviceDate{0, 3, 10, 12, 5, 0}));
             // Comparing the date with itself runs the date arithmetic on the limited fields; the
             // result has to be 0 even for a year or month that no calendar has.
             EXPECT_EQ(DateDiff(date, date), 0);
         }},
        {"get_date, a month below any int", [&](CLinkRequest& r) { return c.GetDate(r, date); },
         "D", ReplyFrame('D', "2024;-2147483648;10;12;05"),
         [&] {
             EXPECT_EQ(date, (DeviceDate{2024, 0, 10, 12, 5, 0}));
             EXPECT_EQ(DateDiff(date, date), 0);
         }},
        {"get_date, fields wider than their digits",
         [&](CLinkRequest& r) { return c.GetDate(r, date); }, "D",
         ReplyFrame('D', "2147483648;999;100;24000;60"),
         [&] {
             // The limits follow the digits a field can show and not the calendar: the year stops
             // at 9999 and the others at 99. So 999, 100 and 24000 all become 99, while 60 minutes
             // stays 60.
             EXPECT_EQ(date, (DeviceDate{9999, 99, 99, 99, 60, 0}));
         }},
        {"get_log_rec_date",
         [&](CLinkRequest& r) {
             // Slots count from 0 in the record and from 1 in the request, so 452 goes out as
             // T453. This device numbers its reply from 0 and sends 452 back.
             recDate.number = 452;
             return c.GetLogRecDate(r, recDate);
         },
         "T453", ReplyFrame('T', "452;1;2024;5;17;12;30"),
         [&] {
             EXPECT_EQ(recDate.number, 452);
             EXPECT_EQ(recDate.valid, 1);
             EXPECT_EQ(recDate.date, (DeviceDate{2024, 5, 17, 12, 30, 0}));
         }},
        {"get_log_rec_date of an empty slot",
         [&](CLinkRequest& r) {
             recDate.number = 907;
             return c.GetLogRecDate(r, recDate);
         },
         "T908", ReplyFrame('T', "907;0"),
         [&] {
             // An empty slot's reply stops after the valid flag, so there is no date to decode.
             // The date expected below is the one the preceding row stored, which ties these two
             // rows to their order.
             EXPECT_EQ(recDate.valid, 0);
             EXPECT_EQ(recDate.date, (DeviceDate{2024, 5, 17, 12, 30, 0})); // left unchanged
         }},
        {"get_log_rec_date from a concentrator that counts slots from 1",
         [&](CLinkRequest& r) {
             recDate.number = 452;
             return c.GetLogRecDate(r, recDate);
         },
         "T453", ReplyFrame('T', "453;1;-2024;13;32;25;61"),
         [&] {
             // A reply numbered one above the requested slot is accepted too, and the record then
             // takes the device's number, 453 instead of 452. The date shows the limits again:
             // year -2024 becomes 0, while 13, 32, 25 and 61 fit in two digits and stay.
             EXPECT_EQ(recDate.number, 453);
             EXPECT_EQ(recDate.date, (DeviceDate{0, 13, 32, 25, 61, 0}));
         }},
        {"get_log_mode", [&](CLinkRequest& r) { return c.GetLogMode(r, value); }, "I",
         ReplyFrame('I', "2"), [&] { EXPECT_EQ(value, 1); }},
        {"set_log_mode on", [&](CLinkRequest& r) { return c.SetLogMode(r, flagOn); }, "H1",
         ReplyFrame('H', "1"), [&] { EXPECT_EQ(flagOn, 1); }},
        {"set_log_mode off", [&](CLinkRequest& r) { return c.SetLogMode(r, flagOff); }, "H0",
         ReplyFrame('H', "0"), [&] { EXPECT_EQ(flagOff, 0); }},
        {"get_input_log_mode", [&](CLinkRequest& r) { return c.GetInputLogMode(r, mode); }, "N5",
         ReplyFrame('N', "5;R"),
         [&] {
             EXPECT_EQ(mode.input, 5);
             EXPECT_EQ(mode.mode, MODE_RNG);
         }},
        {"get_input_log_mode, unknown letter",
         [&](CLinkRequest& r) { return c.GetInputLogMode(r, mode); }, "N5", ReplyFrame('N', "5;X"),
         [&] { EXPECT_EQ(mode.mode, -1); }},
        {"set_input_log_mode", [&](CLinkRequest& r) { return c.SetInputLogMode(r, newMode); },
         "M5;A", ReplyFrame('M', "5;A"), [&] { EXPECT_EQ(newMode.mode, MODE_AVG); }},
        {"erase_memory", [&](CLinkRequest& r) { return c.EraseMemory(r); },
         std::string("E") + CMD_FIXED_ARGUMENT, ReplyFrame('E', ""), [] {}},
        {"top_menu", [&](CLinkRequest& r) { return c.TopMenu(r); },
         std::string("J") + CMD_FIXED_ARGUMENT, ReplyFrame('J', ""), [] {}},
        {"save_settings", [&](CLinkRequest& r) { return c.SaveSettings(r); },
         std::string("S") + CMD_FIXED_ARGUMENT, ReplyFrame('S', ""), [] {}},
        {"get_alarm_output", [&](CLinkRequest& r) { return c.GetAlarmOutput(r, value); }, "G",
         ReplyFrame('G', "0"), [&] { EXPECT_EQ(value, 0); }},
        {"set_alarm_output", [&](CLinkRequest& r) { return c.SetAlarmOutput(r, flagOn); }, "F1",
         ReplyFrame('F', "1"), [&] { EXPECT_EQ(flagOn, 1); }},
        {"get_alarm_settings, two conditions",
         [&](CLinkRequest& r) { return c.GetAlarmSettings(r, alarm); }, "B3",
         ReplyFrame('B', "3;T;+25.5;h;40.0"),
         [&] {
             EXPECT_EQ(alarm.condition1, ALARM_T_HIGH);
             // The sign and the decimal point are both accepted in a limit: "+25.5" is stored as
             // 255.
             EXPECT_EQ(alarm.limit1, 255);
             EXPECT_EQ(alarm.condition2, ALARM_RH_LOW);
             EXPECT_EQ(alarm.limit2, 400);
         }},
        {"get_alarm_settings, one condition",
         [&](CLinkRequest& r) { return c.GetAlarmSettings(r, single); }, "B0",
         ReplyFrame('B', "0;P;1013"),
         [&] {
             // A pressure limit without a decimal point is stored as it stands, 1013, with no
             // scaling to tenths.
             EXPECT_EQ(single.condition1, ALARM_P_HIGH);
             EXPECT_EQ(single.limit1, 1013);
             EXPECT_EQ(single.condition2, 0);
             EXPECT_EQ(single.limit2, 0);
         }},
        {"set_alarm_settings, two conditions",
         [&](CLinkRequest& r) { return c.SetAlarmSettings(r, newAlarm); }, "A3;T;255;h;400",
         ReplyFrame('A', "3;T;25.5;h;40.0"),
         [&] {
             EXPECT_EQ(newAlarm.limit1, 255);
             EXPECT_EQ(newAlarm.condition2, ALARM_RH_LOW);
         }},
        {"set_alarm_settings, one condition",
         [&](CLinkRequest& r) { return c.SetAlarmSettings(r, newSingle); }, "A1;P;1013",
         ReplyFrame('A', "1;P;1013; ;0"),
         [&] {
             EXPECT_EQ(newSingle.condition1, ALARM_P_HIGH);
             // The request leaves the second condition out altogether, but the echo fills its
             // place with a blank letter and 0. That blank has to decode to ALARM_NONE and not be
             // treated as a bad reply.
             EXPECT_EQ(newSingle.condition2, ALARM_NONE);
         }},
    };
    for (const CommandCase& k : cases) {
        EXPECT_EQ(Run(k.submit, k.request, k.reply), (LinkStatus{LS_OK, 0})) << k.name;
        k.check();
        // Stops at the first failing row, because later rows build on values left by earlier ones
        // and would only report follow-on errors.
        if (HasFailure()) {
            ADD_FAILURE() << "in case " << k.name;
            return;
        }
    }
}

TEST_F(ConcentratorCommandsTest, ExtendedInfoCarriesTheSerialFromFirmware119) {
    struct Case {
        VersionInfo version;
        std::int32_t serial;
    };
    for (const Case& k : {Case{{1, 16}, 0}, Case{{1, 19}, 12345}, Case{{2, 0}, 0}}) {
        // Sets the version by hand where GetId would normally store it; it has to be set before
        // the reply is decoded.
        m_concentrator.SetVersion(k.version);
        // Both fields start at -1, so an expected serial of 0 must really be written and cannot be
        // a field that was skipped.
        ExtendedInfo info{-1, -1};
        EXPECT_EQ(Run([&](CLinkRequest& r) { return m_concentrator.GetExtendedInfo(r, info); }, "[",
                      ReplyFrame('[', "0;4;7;12345")),
                  (LinkStatus{LS_OK, 0}));
        EXPECT_EQ(info.pressureInputs, 4);
        EXPECT_EQ(info.serial, k.serial) << k.version.major << "." << k.version.minor;
    }
}

// input and kind are what the caller fills in before the call. expected is the entire reading
// afterwards, so a flag not named in a row's initialiser is also checked, against its default.
struct DataCase {
    const char* name;
    std::int32_t input;
    std::int32_t kind;
    std::string request;
    std::string reply;
    InputReading expected;
};

TEST_F(ConcentratorCommandsTest, GetDataDecodesStatusBitsAndValues) {
    // The second reply field is a sum of status bits. 128 marks a present probe, 4 sets firstError
    // and its copy, and 32 and 8 clear formatA and formatB, which are 1 when their bits are 0. So
    // 168 = 128 + 32 + 8 is a present probe with both formats 0 and, through the 8, a temperature
    // error. Readings with one decimal become tenths: 45.6 gives 456 and -3.5 gives -35. A
    // pressure is forced to 0 when the probe is absent or firstError is set, though the serial is
    // kept.
    const DataCase cases[] = {
        {"present, no errors",
         0,
         KIND_HUMIDITY,
         "Y0",
         ReplyFrame('Y', "0;128;1234;45.6;-3.5"),
         {.input = 0,
          .kind = KIND_HUMIDITY,
          .present = 1,
          .formatA = 1,
          .formatB = 1,
          .serial = 1234,
          .rh = 456,
          .t = -35,
          .dewPoint = DewPoint(-35, 456)}},
        {"humidity error: no dew point",
         1,
         KIND_HUMIDITY,
         "Y1",
         ReplyFrame('Y', "1;132;99;0.0;21.5"),
         {.input = 1,
          .kind = KIND_HUMIDITY,
          .present = 1,
          .formatA = 1,
          .firstError = 1,
          .formatB = 1,
          .firstErrorCopy = 1,
          .serial = 99,
          .rh = 0,
          .t = 215}},
        {"short circuit is bits 0 and 1",
         2,
         KIND_HUMIDITY,
         "Y2",
         ReplyFrame('Y', "2;3;0;0;0"),
         {.input = 2,
          .kind = KIND_HUMIDITY,
          .formatA = 1,
          .shortCircuit = 1,
          .statusBit0 = 1,
          .formatB = 1}},
        {"bit 0 alone is no short circuit",
         2,
         KIND_HUMIDITY,
         "Y2",
         ReplyFrame('Y', "2;1;0;0;0"),
         {.input = 2, .kind = KIND_HUMIDITY, .formatA = 1, .statusBit0 = 1, .formatB = 1}},
        {"every flag",
         4,
         KIND_HUMIDITY,
         "Y4",
         ReplyFrame('Y', "4;255;7;50.0;20.0"),
         {.input = 4,
          .kind = KIND_HUMIDITY,
          .present = 1,
          .alarm = 1,
          .formatA = 0,
          .calibrationError = 1,
          .temperatureError = 1,
          .firstError = 1,
          .shortCircuit = 1,
          .statusBit0 = 1,
          .formatB = 0,
          .firstErrorCopy = 1,
          .serial = 7,
          .rh = 500,
          .t = 200}},
        {"pressure with format flags",
         3,
         KIND_PRESSURE,
         "W3",
         ReplyFrame('W', "3;168;77;1013.2"),
         // Bit 3 is both the temperature error and NOT format B.
         {.input = 3,
          .kind = KIND_PRESSURE,
          .present = 1,
          .formatA = 0,
          .temperatureError = 1,
          .formatB = 0,
          .serial = 77,
          .pressure = 10132}},
        {"pressure without a probe reads 0",
         3,
         KIND_PRESSURE,
         "W3",
         ReplyFrame('W', "3;0;77;1013"),
         {.input = 3, .kind = KIND_PRESSURE, .formatA = 1, .formatB = 1, .serial = 77}},
        {"pressure error reads 0",
         3,
         KIND_PRESSURE,
         "W3",
         ReplyFrame('W', "3;132;77;1013"),
         {.input = 3,
          .kind = KIND_PRESSURE,
          .present = 1,
          .formatA = 1,
          .firstError = 1,
          .formatB = 1,
          .firstErrorCopy = 1,
          .serial = 77}},
        {"the reply's code decides the kind",
         6,
         KIND_HUMIDITY,
         "Y6",
         ReplyFrame('W', "6;128;5;-12"),
         {.input = 6,
          .kind = KIND_PRESSURE,
          .present = 1,
          .formatA = 1,
          .formatB = 1,
          .serial = 5,
          .pressure = -12}},
    };
    for (const DataCase& k : cases) {
        // A fresh reading for each row, so unlike the command table these rows do not depend on
        // one another.
        InputReading reading{.input = k.input, .kind = k.kind};
        EXPECT_EQ(Run([&](CLinkRequest& r) { return m_concentrator.GetData(r, reading); },
                      k.request, k.reply),
                  (LinkStatus{LS_OK, 0}))
            << k.name;
        EXPECT_EQ(reading, k.expected) << k.name;
    }
}

// attempts is the number of requests the peer should see for one call, so it counts the first try
// as well as the repeats.
struct RecordCase {
    const char* name;
    std::string reply;
    LinkStatus status;
    std::size_t attempts;
};

// Reads binary log blocks, which follow the slot number and a semicolon in the reply. Covers a
// good block, a zeroed check word and a damaged one, and counts how many requests each of them
// costs.
TEST_F(ConcentratorCommandsTest, GetLogRecordReadsTheRawBlock) {
    m_concentrator.SetVersion({1, 16});
    // With one pressure input, the first entry of the block is decoded as pressure and the second
    // as humidity, as the checks on entries 0 and 1 expect.
    m_concentrator.SetPressureInputCount(1);
    // Entry 0 is a pressure probe, entry 1 a humidity probe whose bytes include ESC, CR, LF
    // and ';': inside the block they are plain data.
    const LogBlockBytes full =
        MakeLogBlock({12, 30, 17, 5, 74}, {{0x05, 0x30, 0xF5, 0x03, 0x10, 0xFB, 0xFF, 0x40},
                                           {0x1B, 0x30, 0x0D, 0x0A, 0x00, 0xFF, 0x3B, 0x07}});
    LogBlockBytes zeroCheck = full;
    // Bytes 133 and 134 hold the check word. Zero in both means there is nothing to compare, so
    // the block is accepted although its contents would call for another value.
    zeroCheck[133] = zeroCheck[134] = 0;
    LogBlockBytes wrongCheck = full;
    // Flipping a single bit leaves the data intact and makes only the check word disagree. The
    // peer repeats the same bytes for each try, so the call ends with LS_DATA_ERROR after four
    // requests.
    wrongCheck[134] ^= 0x40;

    const RecordCase cases[] = {
        {"a full record", ReplyFrame('U', "0;" + AsText(full)), {LS_OK, 0}, 1},
        {"check word 0 is not checked", ReplyFrame('U', "0;" + AsText(zeroCheck)), {LS_OK, 0}, 1},
        {"a wrong check word fails every attempt",
         ReplyFrame('U', "0;" + AsText(wrongCheck)),
         {LS_DATA_ERROR, 0},
         4},
    };
    for (const RecordCase& c : cases) {
        LogRecord record;
        record.number = 0;
        // Run returns only the status, so the requests are counted here around the call.
        const std::size_t nBefore = m_peer.Requests().size();
        EXPECT_EQ(Run([&](CLinkRequest& r) { return m_concentrator.GetLogRecord(r, record); }, "U1",
                      c.reply),
                  c.status)
            << c.name;
        EXPECT_EQ(m_peer.Requests().size() - nBefore, c.attempts) << c.name;
        // After a failed read nothing is asserted about the record's contents.
        if (c.status.code != LS_OK)
            continue;
        EXPECT_EQ(record.valid, 1) << c.name;
        // The year byte in the block is 74 and must come out as 2024, an offset of 1950.
        EXPECT_EQ(record.year, 2024) << c.name;
        // Pressures are signed 16-bit values with the low byte first: 0xF5 0x03 is 0x03F5 = 1013,
        // and 0xFB 0xFF is 0xFFFB = -5. The serial starts from the byte 0x05, with 1024 and 16384
        // added by bits stored elsewhere in the entry.
        EXPECT_EQ(record.entries[0], (LogEntry{.present = 1,
                                               .kind = KIND_PRESSURE,
                                               .pValid = 1,
                                               .serial = 5 + 1024 + 16384,
                                               .p1 = 1013,
                                               .p2 = -5,
                                               .formatA = 1,
                                               .formatB = 1}))
            << c.name;
        EXPECT_EQ(record.entries[1].serial, 0x1B) << c.name;
        EXPECT_EQ(record.entries[1].rh1, 0x0D) << c.name;
        // Temperatures in an entry are signed bytes, so 0xFF reads as -1 and not 255.
        EXPECT_EQ(record.entries[1].t1, -1) << c.name;
        EXPECT_EQ(record.entries[1].t2, 0x3B) << c.name;
        // The block was built with two entries only, so the third has to be reported as absent.
        EXPECT_EQ(record.entries[2].present, 0) << c.name;
    }
}

// Like CommandCase, with a stray frame that is sent ahead of the proper reply. The captured locals
// must outlive the row here as well.
struct StrayCase {
    const char* name;
    std::function<LinkStatus(CLinkRequest&)> submit;
    std::string request;
    std::string stray;
    std::string reply;
    std::function<void()> check;
};

TEST_F(ConcentratorCommandsTest, FramesThatAnswerAnotherCommandInputOrSlotAreIgnored) {
    // The device sends a frame that is not the reply first (a stray frame of another command,
    // or a late reply to an earlier request that gave up waiting for it), then the real
    // reply: only the real one may reach the record.
    CConcentrator& c = m_concentrator;
    std::int32_t minutes = 0;
    // The input number set here is what a reply must match. One row sends a frame with the right
    // input, 2, but the wrong letter, and another the right letter with input 1; neither may be
    // taken for the answer.
    InputReading reading{.input = 2, .kind = KIND_HUMIDITY};
    InputLogMode mode{.input = 6};
    InputLogMode newMode{6, MODE_RNG};
    AlarmSettings alarm{.input = 4};
    AlarmSettings newAlarm{.input = 4,
                           .condition1 = ALARM_T_HIGH,
                           .condition2 = ALARM_T_LOW,
                           .limit1 = 300,
                           .limit2 = -100};
    LogRecDate recDate;
    // Slot 452 may be answered as 452 or 453, depending on how the device counts, so the stray
    // frame uses 451, which fits neither.
    recDate.number = 452;
    LogRecord record;
    record.number = 1;
    // The late block differs from the proper one in hour and year, 8 and 70 against 12 and 74, so
    // a mix-up would show in the fields checked below.
    const LogBlockBytes lateBlock = MakeLogBlock({8, 0, 1, 1, 70}, {});
    const LogBlockBytes ownBlock = MakeLogBlock({12, 30, 17, 5, 74}, {});
    // The late frame takes the raw-block mode of this request, so the real reply that follows
    // is read as text: it must hold no ESC and no CR to come through on the first attempt.
    ASSERT_EQ(AsText(ownBlock).find_first_of("\x1b\r"), std::string::npos);

    const StrayCase cases[] = {
        {"another letter", [&](CLinkRequest& r) { return c.GetLogInterval(r, minutes); }, "P",
         ReplyFrame('K', "99"), ReplyFrame('P', "15"), [&] { EXPECT_EQ(minutes, 15); }},
        {"get_data, another letter", [&](CLinkRequest& r) { return c.GetData(r, reading); }, "Y2",
         ReplyFrame('D', "2;128;9;9;9"), ReplyFrame('Y', "2;128;5;50.0;20.0"),
         [&] { EXPECT_EQ(reading.serial, 5); }},
        {"get_data of the input before",
         [&](CLinkRequest& r) {
             // Resets the reading because the preceding row already left serial 5 in it, the value
             // this row checks for.
             reading = {.input = 2, .kind = KIND_HUMIDITY};
             return c.GetData(r, reading);
         },
         "Y2", ReplyFrame('Y', "1;128;9;10.0;10.0"), ReplyFrame('Y', "2;128;5;50.0;20.0"),
         [&] {
             EXPECT_EQ(reading.input, 2);
             EXPECT_EQ(reading.serial, 5);
             EXPECT_EQ(reading.rh, 500);
         }},
        {"get_input_log_mode of another input",
         [&](CLinkRequest& r) { return c.GetInputLogMode(r, mode); }, "N6", ReplyFrame('N', "5;A"),
         ReplyFrame('N', "6;R"),
         [&] {
             EXPECT_EQ(mode.input, 6);
             EXPECT_EQ(mode.mode, MODE_RNG);
         }},
        {"set_input_log_mode, the echo for another input",
         [&](CLinkRequest& r) { return c.SetInputLogMode(r, newMode); }, "M6;R",
         ReplyFrame('M', "5;A"), ReplyFrame('M', "6;R"),
         [&] {
             // The stray echo names input 5 and another mode. Since a set command copies the echo
             // into its argument, taking the wrong frame would change both fields.
             EXPECT_EQ(newMode.input, 6);
             EXPECT_EQ(newMode.mode, MODE_RNG);
         }},
        {"get_alarm_settings of another input",
         [&](CLinkRequest& r) { return c.GetAlarmSettings(r, alarm); }, "B4",
         ReplyFrame('B', "3;h;40.0;H;80.0"), ReplyFrame('B', "4;T;30.0;t;-10.0"),
         [&] {
             EXPECT_EQ(alarm.input, 4);
             EXPECT_EQ(alarm.condition1, ALARM_T_HIGH);
             EXPECT_EQ(alarm.limit1, 300);
             EXPECT_EQ(alarm.condition2, ALARM_T_LOW);
             EXPECT_EQ(alarm.limit2, -100);
         }},
        {"set_alarm_settings, the echo for another input",
         [&](CLinkRequest& r) { return c.SetAlarmSettings(r, newAlarm); }, "A4;T;300;t;-100",
         ReplyFrame('A', "3;h;400;H;800"), ReplyFrame('A', "4;T;300;t;-100"),
         [&] {
             EXPECT_EQ(newAlarm.input, 4);
             EXPECT_EQ(newAlarm.condition1, ALARM_T_HIGH);
             EXPECT_EQ(newAlarm.limit1, 300);
         }},
        {"get_log_rec_date of the slot before",
         [&](CLinkRequest& r) { return c.GetLogRecDate(r, recDate); }, "T453",
         ReplyFrame('T', "451;1;2020;1;1;8;0"), ReplyFrame('T', "452;1;2024;5;17;12;30"),
         [&] {
             EXPECT_EQ(recDate.number, 452);
             EXPECT_EQ(recDate.date, (DeviceDate{2024, 5, 17, 12, 30, 0}));
         }},
        {"get_log_record of the slot before",
         [&](CLinkRequest& r) { return c.GetLogRecord(r, record); }, "U2",
         ReplyFrame('U', "0;" + AsText(lateBlock)), ReplyFrame('U', "1;" + AsText(ownBlock)),
         [&] {
             EXPECT_EQ(record.number, 1);
             EXPECT_EQ(record.year, 2024);
             EXPECT_EQ(record.hour, 12);
         }},
    };
    for (const StrayCase& k : cases) {
        // Both frames are joined into one reply, so the peer sends the stray one and the real one
        // in answer to a single request.
        EXPECT_EQ(Run(k.submit, k.request, k.stray + k.reply), (LinkStatus{LS_OK, 0})) << k.name;
        k.check();
        // Ends the test at the first failing row, naming it, since the rows share their records.
        if (HasFailure()) {
            ADD_FAILURE() << "in case " << k.name;
            return;
        }
    }
}

} // namespace
