// Every reply handler of the command catalogue given a reply frame: the first byte picks the
// command (bits 0-4, taken modulo the catalogue's size), the firmware version the
// concentrator reports (bits 5-6: 1.13, 1.16, 1.19, 1.20) and a variant (bit 7: get_data's
// pressure reply, an alarm input with one condition, a get_log_record with four pressure
// inputs). The rest is the reply text after the code letter, in a buffer of exactly its size
// as the link hands it over.
//
// The handlers are private to the catalogue; they are reached as the link reaches them,
// through the request that a command function fills. A concentrator that was never opened
// completes every request at once, which leaves the handler and record in the request.
#include "FuzzSupport.h"
#include "protocol/CommandCodes.h"
#include "protocol/Concentrator.h"

#include <cstring>
#include <iterator>
#include <memory>

namespace {

// One record of each type the commands decode into.
struct CommandRecords {
    VersionInfo version;
    ExtendedInfo extended;
    DeviceDate date;
    InputReading reading;
    std::int32_t value = 0;
    LogRecDate recDate;
    LogRecord record;
    InputLogMode mode;
    AlarmSettings alarm;
};

using SubmitFunction = LinkStatus (*)(CConcentrator&, CLinkRequest&, CommandRecords&);
using RecordFunction = void* (*)(CommandRecords&);

struct CommandEntry {
    char cCode;        // the code letter of its reply
    char cVariantCode; // the code letter with the variant bit (get_data's pressure reply)
    SubmitFunction pfnSubmit;
    RecordFunction pfnRecord;
};

template <typename T>
void* Of(T& record) {
    return &record;
}

const CommandEntry COMMANDS[] = {
    {CMD_GET_ID, CMD_GET_ID,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) { return c.GetId(r, d.version); },
     [](CommandRecords& d) { return Of(d.version); }},
    {CMD_GET_EXTENDED_INFO, CMD_GET_EXTENDED_INFO,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.GetExtendedInfo(r, d.extended);
     },
     [](CommandRecords& d) { return Of(d.extended); }},
    {CMD_GET_DATE, CMD_GET_DATE,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) { return c.GetDate(r, d.date); },
     [](CommandRecords& d) { return Of(d.date); }},
    {CMD_SET_DATE, CMD_SET_DATE,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) { return c.SetDate(r, d.date); },
     [](CommandRecords& d) { return Of(d.date); }},
    {CMD_GET_DATA_HUMIDITY, CMD_GET_DATA_PRESSURE,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) { return c.GetData(r, d.reading); },
     [](CommandRecords& d) { return Of(d.reading); }},
    {CMD_GET_LOG_INTERVAL, CMD_GET_LOG_INTERVAL,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.GetLogInterval(r, d.value);
     },
     [](CommandRecords& d) { return Of(d.value); }},
    {CMD_SET_LOG_INTERVAL, CMD_SET_LOG_INTERVAL,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.SetLogInterval(r, d.value);
     },
     [](CommandRecords& d) { return Of(d.value); }},
    {CMD_GET_LOG_INDEX, CMD_GET_LOG_INDEX,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) { return c.GetLogIndex(r, d.value); },
     [](CommandRecords& d) { return Of(d.value); }},
    {CMD_GET_LOG_REC_DATE, CMD_GET_LOG_REC_DATE,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.GetLogRecDate(r, d.recDate);
     },
     [](CommandRecords& d) { return Of(d.recDate); }},
    {CMD_GET_LOG_RECORD, CMD_GET_LOG_RECORD,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.GetLogRecord(r, d.record);
     },
     [](CommandRecords& d) { return Of(d.record); }},
    {CMD_GET_LOG_MODE, CMD_GET_LOG_MODE,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) { return c.GetLogMode(r, d.value); },
     [](CommandRecords& d) { return Of(d.value); }},
    {CMD_SET_LOG_MODE, CMD_SET_LOG_MODE,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) { return c.SetLogMode(r, d.value); },
     [](CommandRecords& d) { return Of(d.value); }},
    {CMD_GET_INPUT_LOG_MODE, CMD_GET_INPUT_LOG_MODE,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.GetInputLogMode(r, d.mode);
     },
     [](CommandRecords& d) { return Of(d.mode); }},
    {CMD_SET_INPUT_LOG_MODE, CMD_SET_INPUT_LOG_MODE,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.SetInputLogMode(r, d.mode);
     },
     [](CommandRecords& d) { return Of(d.mode); }},
    {CMD_ERASE_MEMORY, CMD_ERASE_MEMORY,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords&) { return c.EraseMemory(r); },
     [](CommandRecords&) -> void* { return nullptr; }},
    {CMD_TOP_MENU, CMD_TOP_MENU,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords&) { return c.TopMenu(r); },
     [](CommandRecords&) -> void* { return nullptr; }},
    {CMD_SAVE_SETTINGS, CMD_SAVE_SETTINGS,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords&) { return c.SaveSettings(r); },
     [](CommandRecords&) -> void* { return nullptr; }},
    {CMD_GET_ALARM_OUTPUT, CMD_GET_ALARM_OUTPUT,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.GetAlarmOutput(r, d.value);
     },
     [](CommandRecords& d) { return Of(d.value); }},
    {CMD_SET_ALARM_OUTPUT, CMD_SET_ALARM_OUTPUT,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.SetAlarmOutput(r, d.value);
     },
     [](CommandRecords& d) { return Of(d.value); }},
    {CMD_GET_ALARM_SETTINGS, CMD_GET_ALARM_SETTINGS,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.GetAlarmSettings(r, d.alarm);
     },
     [](CommandRecords& d) { return Of(d.alarm); }},
    {CMD_SET_ALARM_SETTINGS, CMD_SET_ALARM_SETTINGS,
     [](CConcentrator& c, CLinkRequest& r, CommandRecords& d) {
         return c.SetAlarmSettings(r, d.alarm);
     },
     [](CommandRecords& d) { return Of(d.alarm); }},
};

constexpr std::size_t COMMAND_COUNT = std::size(COMMANDS);

const VersionInfo FIRMWARE[] = {{1, 13}, {1, 16}, {1, 19}, {1, 20}};

// The concentrator and each command's reply handler, found once per process.
class CHandlers {
public:
    static CHandlers& Get() {
        static CHandlers s_handlers;
        return s_handlers;
    }

    CConcentrator m_concentrator;
    CLinkRequest m_request;
    ReplyHandler m_handlers[COMMAND_COUNT] = {};

private:
    CHandlers() {
        FuzzCheck(m_request.Create().code == LS_OK, "request not created");
        CommandRecords records;
        for (std::size_t i = 0; i < COMMAND_COUNT; ++i) {
            const LinkStatus submitted = COMMANDS[i].pfnSubmit(m_concentrator, m_request, records);
            FuzzCheck(submitted.code == LS_CLOSED, "a closed concentrator took a command");
            // Takes the LS_CLOSED record, so the request's status ring never fills.
            m_concentrator.NextStatus(m_request);
            m_handlers[i] = m_request.m_pfnReply;
            FuzzCheck(m_handlers[i] != nullptr, "a command left no reply handler");
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0)
        return 0;
    const std::uint8_t selector = pData[0];
    const std::size_t nCommand = (selector & 0x1F) % COMMAND_COUNT;
    const VersionInfo firmware = FIRMWARE[(selector >> 5) & 0x03];
    const bool bVariant = (selector & 0x80) != 0;
    const CommandEntry& command = COMMANDS[nCommand];

    CHandlers& handlers = CHandlers::Get();
    CConcentrator& concentrator = handlers.m_concentrator;
    concentrator.SetVersion(firmware);
    concentrator.SetPressureInputCount(bVariant ? 4 : 0);

    // The frame: the code letter, then the text.
    const std::size_t nText = nSize - 1;
    const std::unique_ptr<char[]> pFrame(new char[nText + 1]);
    pFrame[0] = bVariant ? command.cVariantCode : command.cCode;
    std::memcpy(pFrame.get() + 1, pData + 1, nText);

    CommandRecords records;
    records.alarm.single = bVariant ? 1 : 0;
    handlers.m_request.m_pData = command.pfnRecord(records);
    handlers.m_handlers[nCommand](concentrator, handlers.m_request, pFrame.get(), nText + 1);
    return 0;
}
