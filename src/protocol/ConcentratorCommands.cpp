// The concentrator's command catalogue: for each command, the function that submits it, the
// send handler that writes its request frame (worker thread), and the reply handler that
// decodes its reply into the caller's record and posts the outcome (reader thread).
#include "protocol/CommandCodes.h"
#include "protocol/Concentrator.h"
#include "protocol/DewPoint.h"
#include "protocol/ReplyDecoding.h"
#include "protocol/ReplyParser.h"

#include <algorithm>
#include <cstdio>

namespace {

// A date field holds four digits (the year) or two. More is noise on the line, kept out so
// that the date converts and compares without overflowing.
constexpr std::int32_t CMD_YEAR_MAX = 9999;
constexpr std::int32_t CMD_DATE_FIELD_MAX = 99;
// The write index counts 0 to 908 records. A larger one is held at one beyond the memory,
// which tells the cycle the same (the next date query goes to slot 0, the memory is full)
// and keeps the fill computed from it in range.
constexpr std::int32_t CMD_LOG_INDEX_MAX = LOG_MEMORY_RECORDS + 1;

CConcentrator& Owner(CLink& link) {
    return static_cast<CConcentrator&>(link);
}

template <typename Record>
Record& DataOf(CLinkRequest& request) {
    return *static_cast<Record*>(request.m_pData);
}

// Writes the request frame with a printf-formatted text.
template <typename... Args>
void SendText(CLink& link, char cCode, bool bRawBlockReply, const char* pszFormat, Args... args) {
    char text[FRAME_MAX_TEXT + 1];
    std::snprintf(text, sizeof text, pszFormat, args...);
    Owner(link).SendFrame(CommandRecord(cCode, text), bRawBlockReply);
}

template <char CODE>
void SendBare(CLink& link, CLinkRequest&) {
    Owner(link).SendFrame(CommandRecord(CODE), false);
}

template <char CODE>
void SendFixedArgument(CLink& link, CLinkRequest&) {
    Owner(link).SendFrame(CommandRecord(CODE, CMD_FIXED_ARGUMENT), false);
}

// A frame that answers another command, or another input or memory slot, is not ours:
// refuse it, and the attempt runs on into its time-out (or meets its own reply).
LinkStatus Ignore(CLink& link, CLinkRequest& request) {
    return link.PostStatus(&request, {LS_OK, 0}, nullptr, false);
}

LinkStatus Accept(CLink& link, CLinkRequest& request) {
    return link.PostStatus(&request, {LS_OK, 0});
}

// The reply text after the code letter.
CReplyCursor TextOf(const char* pFrame, std::size_t nLength) {
    return CReplyCursor(pFrame + 1, nLength - 1);
}

template <char CODE>
LinkStatus ReplyEmpty(CLink& link, CLinkRequest& request, const char* pFrame, std::size_t) {
    return pFrame[0] == CODE ? Accept(link, request) : Ignore(link, request);
}

template <char CODE>
LinkStatus ReplyInt(CLink& link, CLinkRequest& request, const char* pFrame, std::size_t nLength) {
    if (pFrame[0] != CODE)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    DataOf<std::int32_t>(request) = ParseInt(cursor);
    return Accept(link, request);
}

template <char CODE>
LinkStatus ReplyFlag(CLink& link, CLinkRequest& request, const char* pFrame, std::size_t nLength) {
    if (pFrame[0] != CODE)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    DataOf<std::int32_t>(request) = ParseInt(cursor) != 0;
    return Accept(link, request);
}

// get_id: the version sits at fixed positions of the frame, the code letter being position 0:
// the major digit at 8, the two minor digits at 10 and 11.
LinkStatus ReplyGetId(CLink& link, CLinkRequest& request, const char* pFrame, std::size_t nLength) {
    if (pFrame[0] != CMD_GET_ID)
        return Ignore(link, request);
    const auto digit = [&](std::size_t pos) { return (pos < nLength ? pFrame[pos] : '0') - '0'; };
    VersionInfo& info = DataOf<VersionInfo>(request);
    info.major = digit(8);
    info.minor = 10 * digit(10) + digit(11);
    Owner(link).SetVersion(info);
    return Accept(link, request);
}

LinkStatus ReplyGetExtendedInfo(CLink& link, CLinkRequest& request, const char* pFrame,
                                std::size_t nLength) {
    if (pFrame[0] != CMD_GET_EXTENDED_INFO)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    ExtendedInfo& info = DataOf<ExtendedInfo>(request);
    ParseInt(cursor);
    info.pressureInputs = ParseInt(cursor);
    info.serial = 0;
    if (Owner(link).ReportsSerial()) {
        SkipField(cursor);
        info.serial = ParseInt(cursor);
    }
    return Accept(link, request);
}

void ParseDate(CReplyCursor& cursor, DeviceDate& date) {
    date.year = std::clamp(ParseInt(cursor), 0, CMD_YEAR_MAX);
    date.month = std::clamp(ParseInt(cursor), 0, CMD_DATE_FIELD_MAX);
    date.day = std::clamp(ParseInt(cursor), 0, CMD_DATE_FIELD_MAX);
    date.hour = std::clamp(ParseInt(cursor), 0, CMD_DATE_FIELD_MAX);
    date.minute = std::clamp(ParseInt(cursor), 0, CMD_DATE_FIELD_MAX);
    date.second = 0;
}

// Memory slots are 0-907 here and 1-908 on the line. Which count a reply's number uses is
// the concentrator's: a number that names the slot in either is the reply to this request.
bool NamesSlot(std::int32_t number, std::int32_t nSlot) {
    const long long distance = static_cast<long long>(number) - nSlot;
    return distance == 0 || distance == 1;
}

template <char CODE>
LinkStatus ReplyDate(CLink& link, CLinkRequest& request, const char* pFrame, std::size_t nLength) {
    if (pFrame[0] != CODE)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    ParseDate(cursor, DataOf<DeviceDate>(request));
    return Accept(link, request);
}

void SendSetDate(CLink& link, CLinkRequest& request) {
    const DeviceDate& d = DataOf<DeviceDate>(request);
    SendText(link, CMD_SET_DATE, false, "%04d;%02d;%02d;%02d;%02d", d.year, d.month, d.day, d.hour,
             d.minute);
}

void SendGetData(CLink& link, CLinkRequest& request) {
    const InputReading& reading = DataOf<InputReading>(request);
    const char cCode =
        reading.kind == KIND_PRESSURE ? CMD_GET_DATA_PRESSURE : CMD_GET_DATA_HUMIDITY;
    SendText(link, cCode, false, "%d", reading.input);
}

LinkStatus ReplyGetData(CLink& link, CLinkRequest& request, const char* pFrame,
                        std::size_t nLength) {
    const char cCode = pFrame[0];
    if (cCode != CMD_GET_DATA_HUMIDITY && cCode != CMD_GET_DATA_PRESSURE)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    InputReading& r = DataOf<InputReading>(request);
    // A reply about another input is a late one, to a request that gave up waiting for it:
    // it is not this input's reading.
    if (ParseInt(cursor) != r.input)
        return Ignore(link, request);
    DecodeStatus(ParseInt(cursor), r);
    r.serial = ParseInt(cursor);
    if (cCode == CMD_GET_DATA_PRESSURE) {
        r.kind = KIND_PRESSURE;
        r.pressure = ParseValue(cursor);
        if (!r.present || r.firstErrorCopy)
            r.pressure = 0;
    } else {
        r.kind = KIND_HUMIDITY;
        r.rh = ParseValue(cursor);
        r.t = ParseValue(cursor);
        const bool bMeasured = r.present && !r.temperatureError && !r.firstError && r.rh != 0;
        r.dewPoint = bMeasured ? DewPoint(r.t, r.rh) : 0;
    }
    return Accept(link, request);
}

void SendSetLogInterval(CLink& link, CLinkRequest& request) {
    SendText(link, CMD_SET_LOG_INTERVAL, false, "%d", DataOf<std::int32_t>(request));
}

LinkStatus ReplyGetLogIndex(CLink& link, CLinkRequest& request, const char* pFrame,
                            std::size_t nLength) {
    if (pFrame[0] != CMD_GET_LOG_INDEX)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    DataOf<std::int32_t>(request) = std::clamp(ParseInt(cursor), 0, CMD_LOG_INDEX_MAX) - 1;
    return Accept(link, request);
}

void SendGetLogRecDate(CLink& link, CLinkRequest& request) {
    SendText(link, CMD_GET_LOG_REC_DATE, false, "%d", DataOf<LogRecDate>(request).number + 1);
}

LinkStatus ReplyGetLogRecDate(CLink& link, CLinkRequest& request, const char* pFrame,
                              std::size_t nLength) {
    if (pFrame[0] != CMD_GET_LOG_REC_DATE)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    LogRecDate& recDate = DataOf<LogRecDate>(request);
    const std::int32_t number = ParseInt(cursor);
    if (!NamesSlot(number, recDate.number))
        return Ignore(link, request);
    recDate.number = number;
    recDate.valid = ParseInt(cursor) != 0;
    if (recDate.valid)
        ParseDate(cursor, recDate.date);
    return Accept(link, request);
}

void SendGetLogRecord(CLink& link, CLinkRequest& request) {
    SendText(link, CMD_GET_LOG_RECORD, true, "%d", DataOf<LogRecord>(request).number + 1);
}

LinkStatus ReplyGetLogRecord(CLink& link, CLinkRequest& request, const char* pFrame,
                             std::size_t nLength) {
    if (pFrame[0] != CMD_GET_LOG_RECORD)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    const std::int32_t number = ParseInt(cursor);
    LogRecord& record = DataOf<LogRecord>(request);
    // Another slot's record, arriving late, must not fill this one.
    if (!NamesSlot(number, record.number))
        return Ignore(link, request);
    CConcentrator& owner = Owner(link);
    // A frame too short for the block (a text reply under this letter) is as broken as a
    // block that fails its check: the attempt fails and the request is sent again.
    if (cursor.Remaining() < static_cast<std::size_t>(LOG_RECORD_BLOCK_SIZE) ||
        !DecodeLogRecordBlock(reinterpret_cast<const std::uint8_t*>(cursor.p),
                              owner.PressureInputCount(), owner.HasExtendedSerials(), record))
        return link.PostStatus(&request, {LS_DATA_ERROR, 0});
    record.number = number;
    return Accept(link, request);
}

template <char CODE>
void SendFlag(CLink& link, CLinkRequest& request) {
    SendText(link, CODE, false, "%c", DataOf<std::int32_t>(request) ? '1' : '0');
}

void SendGetInputLogMode(CLink& link, CLinkRequest& request) {
    SendText(link, CMD_GET_INPUT_LOG_MODE, false, "%d", DataOf<InputLogMode>(request).input);
}

void SendSetInputLogMode(CLink& link, CLinkRequest& request) {
    const InputLogMode& mode = DataOf<InputLogMode>(request);
    SendText(link, CMD_SET_INPUT_LOG_MODE, false, "%d;%c", mode.input, ModeLetter(mode.mode));
}

template <char CODE>
LinkStatus ReplyInputLogMode(CLink& link, CLinkRequest& request, const char* pFrame,
                             std::size_t nLength) {
    if (pFrame[0] != CODE)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    InputLogMode& mode = DataOf<InputLogMode>(request);
    if (ParseInt(cursor) != mode.input)
        return Ignore(link, request);
    mode.mode = ParseMode(cursor);
    return Accept(link, request);
}

void SendGetAlarmSettings(CLink& link, CLinkRequest& request) {
    SendText(link, CMD_GET_ALARM_SETTINGS, false, "%d", DataOf<AlarmSettings>(request).input);
}

void SendSetAlarmSettings(CLink& link, CLinkRequest& request) {
    const AlarmSettings& a = DataOf<AlarmSettings>(request);
    if (a.single)
        SendText(link, CMD_SET_ALARM_SETTINGS, false, "%d;%c;%d", a.input,
                 ConditionLetter(a.condition1), a.limit1);
    else
        SendText(link, CMD_SET_ALARM_SETTINGS, false, "%d;%c;%d;%c;%d", a.input,
                 ConditionLetter(a.condition1), a.limit1, ConditionLetter(a.condition2), a.limit2);
}

// get_alarm_settings reads the second pair only for inputs with two conditions;
// set_alarm_settings always echoes both.
template <char CODE, bool ALWAYS_TWO_PAIRS>
LinkStatus ReplyAlarmSettings(CLink& link, CLinkRequest& request, const char* pFrame,
                              std::size_t nLength) {
    if (pFrame[0] != CODE)
        return Ignore(link, request);
    CReplyCursor cursor = TextOf(pFrame, nLength);
    AlarmSettings& a = DataOf<AlarmSettings>(request);
    if (ParseInt(cursor) != a.input)
        return Ignore(link, request);
    a.condition1 = ParseCondition(cursor);
    a.limit1 = ParseValue(cursor);
    if (a.single && !ALWAYS_TWO_PAIRS) {
        a.condition2 = 0;
        a.limit2 = 0;
    } else {
        a.condition2 = ParseCondition(cursor);
        a.limit2 = ParseValue(cursor);
    }
    return Accept(link, request);
}

} // namespace

LinkStatus CConcentrator::GetId(CLinkRequest& request, VersionInfo& info) {
    return SubmitCommand(request, &info, SendBare<CMD_GET_ID>, ReplyGetId);
}

LinkStatus CConcentrator::GetExtendedInfo(CLinkRequest& request, ExtendedInfo& info) {
    return SubmitCommand(request, &info, SendBare<CMD_GET_EXTENDED_INFO>, ReplyGetExtendedInfo);
}

LinkStatus CConcentrator::GetDate(CLinkRequest& request, DeviceDate& date) {
    return SubmitCommand(request, &date, SendBare<CMD_GET_DATE>, ReplyDate<CMD_GET_DATE>);
}

LinkStatus CConcentrator::SetDate(CLinkRequest& request, DeviceDate& date) {
    return SubmitCommand(request, &date, SendSetDate, ReplyDate<CMD_SET_DATE>);
}

LinkStatus CConcentrator::GetData(CLinkRequest& request, InputReading& reading) {
    return SubmitCommand(request, &reading, SendGetData, ReplyGetData);
}

LinkStatus CConcentrator::GetLogInterval(CLinkRequest& request, std::int32_t& nMinutes) {
    return SubmitCommand(request, &nMinutes, SendBare<CMD_GET_LOG_INTERVAL>,
                         ReplyInt<CMD_GET_LOG_INTERVAL>);
}

LinkStatus CConcentrator::SetLogInterval(CLinkRequest& request, std::int32_t& nMinutes) {
    return SubmitCommand(request, &nMinutes, SendSetLogInterval, ReplyInt<CMD_SET_LOG_INTERVAL>);
}

LinkStatus CConcentrator::GetLogIndex(CLinkRequest& request, std::int32_t& nIndex) {
    return SubmitCommand(request, &nIndex, SendBare<CMD_GET_LOG_INDEX>, ReplyGetLogIndex);
}

LinkStatus CConcentrator::GetLogRecDate(CLinkRequest& request, LogRecDate& recDate) {
    return SubmitCommand(request, &recDate, SendGetLogRecDate, ReplyGetLogRecDate);
}

LinkStatus CConcentrator::GetLogRecord(CLinkRequest& request, LogRecord& record) {
    return SubmitCommand(request, &record, SendGetLogRecord, ReplyGetLogRecord);
}

LinkStatus CConcentrator::GetLogMode(CLinkRequest& request, std::int32_t& bOverwrite) {
    return SubmitCommand(request, &bOverwrite, SendBare<CMD_GET_LOG_MODE>,
                         ReplyFlag<CMD_GET_LOG_MODE>);
}

LinkStatus CConcentrator::SetLogMode(CLinkRequest& request, std::int32_t& bOverwrite) {
    return SubmitCommand(request, &bOverwrite, SendFlag<CMD_SET_LOG_MODE>,
                         ReplyFlag<CMD_SET_LOG_MODE>);
}

LinkStatus CConcentrator::GetInputLogMode(CLinkRequest& request, InputLogMode& mode) {
    return SubmitCommand(request, &mode, SendGetInputLogMode,
                         ReplyInputLogMode<CMD_GET_INPUT_LOG_MODE>);
}

LinkStatus CConcentrator::SetInputLogMode(CLinkRequest& request, InputLogMode& mode) {
    return SubmitCommand(request, &mode, SendSetInputLogMode,
                         ReplyInputLogMode<CMD_SET_INPUT_LOG_MODE>);
}

LinkStatus CConcentrator::EraseMemory(CLinkRequest& request) {
    return SubmitCommand(request, nullptr, SendFixedArgument<CMD_ERASE_MEMORY>,
                         ReplyEmpty<CMD_ERASE_MEMORY>);
}

LinkStatus CConcentrator::TopMenu(CLinkRequest& request) {
    return SubmitCommand(request, nullptr, SendFixedArgument<CMD_TOP_MENU>,
                         ReplyEmpty<CMD_TOP_MENU>);
}

LinkStatus CConcentrator::SaveSettings(CLinkRequest& request) {
    return SubmitCommand(request, nullptr, SendFixedArgument<CMD_SAVE_SETTINGS>,
                         ReplyEmpty<CMD_SAVE_SETTINGS>);
}

LinkStatus CConcentrator::GetAlarmOutput(CLinkRequest& request, std::int32_t& bActive) {
    return SubmitCommand(request, &bActive, SendBare<CMD_GET_ALARM_OUTPUT>,
                         ReplyFlag<CMD_GET_ALARM_OUTPUT>);
}

LinkStatus CConcentrator::SetAlarmOutput(CLinkRequest& request, std::int32_t& bActive) {
    return SubmitCommand(request, &bActive, SendFlag<CMD_SET_ALARM_OUTPUT>,
                         ReplyFlag<CMD_SET_ALARM_OUTPUT>);
}

LinkStatus CConcentrator::GetAlarmSettings(CLinkRequest& request, AlarmSettings& settings) {
    return SubmitCommand(request, &settings, SendGetAlarmSettings,
                         ReplyAlarmSettings<CMD_GET_ALARM_SETTINGS, false>);
}

LinkStatus CConcentrator::SetAlarmSettings(CLinkRequest& request, AlarmSettings& settings) {
    return SubmitCommand(request, &settings, SendSetAlarmSettings,
                         ReplyAlarmSettings<CMD_SET_ALARM_SETTINGS, true>);
}
