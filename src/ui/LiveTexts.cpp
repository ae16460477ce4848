/*
 * Turns one set of concentrator readings into display cells. Both makers begin with blank cells
 * and fill only what the readings support, so a cell left alone stays blank, and with
 * communication lost they return at once. Values and statuses are built by small helpers: a value
 * can carry an alarm flag, a status does not. Nothing is kept between calls.
 */
#include "ui/LiveTexts.h"

#include "protocol/ValueText.h"

#include <cstdio>

namespace {

constexpr char LIVE_DECIMAL_POINT = '.';
constexpr const char* STATUS_ALARM = "ALARM";
constexpr const char* STATUS_SHORT = "ZWARCIE";
constexpr const char* STATUS_ABSENT = "BRAK";

LiveCell Value(std::string strText, bool bAlarm = false) {
    return LiveCell{CELL_VALUE, std::move(strText), bAlarm};
}

LiveCell Status(const char* pszText) {
    return LiveCell{CELL_STATUS, pszText, false};
}

// Formats with fewer than three conversions leave the spare arguments unused. A text longer than
// 47 characters would be cut rather than run past the buffer.
std::string Printed(const char* pszFormat, int a, int b = 0, int c = 0) {
    char text[48];
    std::snprintf(text, sizeof text, pszFormat, a, b, c);
    return text;
}

} // namespace

std::string TemperatureCellText(std::int32_t nTenths) {
    // A space stands where a minus would be, so that the digits of both line up.
    return (nTenths < 0 ? "" : " ") + TenthsText(nTenths, LIVE_DECIMAL_POINT) + ' ';
}

std::string TenthsCellText(std::int32_t nTenths) {
    return TenthsText(nTenths, LIVE_DECIMAL_POINT) + ' ';
}

std::string LiveTitle(const std::string& strName, bool bCommunicationOk) {
    return bCommunicationOk ? strName : strName + ": brak komunikacji";
}

std::string InputLabel(const std::string& strInputName) {
    return strInputName + ':';
}

LiveHeader MakeLiveHeader(const ConcentratorReadings& readings) {
    LiveHeader header;
    if (!readings.bCommunicationOk)
        return header;
    const DeviceDate& clock = readings.clock;
    header.cells[HDR_DATE] = Value(Printed("%04d.%02d.%02d ", clock.year, clock.month, clock.day));
    // Both parts are padded with zeros, so 9 hours 5 minutes gives "09:05 ".
    header.cells[HDR_TIME] = Value(Printed("%02d:%02d ", clock.hour, clock.minute));
    header.cells[HDR_PERIOD] = Value(Printed("%d ", readings.logPeriod));
    header.cells[HDR_FILL] = Value(TenthsCellText(readings.memoryFill));
    // 0 is a serial number the concentrator did not give (older firmware).
    if (readings.serial > 0)
        header.cells[HDR_SERIAL] = Value(Printed("%d", readings.serial));
    return header;
}

LiveRow MakeLiveRow(const InputReading& reading, bool bCommunicationOk) {
    LiveRow row;
    LiveCell* cells = row.cells;
    if (!bCommunicationOk)
        return row;
    // An input that is not present gets a status and no values; a short circuit, when reported, is
    // shown in place of plain absence.
    if (!reading.present) {
        cells[COL_STATUS] = Status(reading.shortCircuit ? STATUS_SHORT : STATUS_ABSENT);
        return row;
    }
    cells[COL_SERIAL] = Value(Printed("%d ", reading.serial), reading.calibrationError != 0);
    if (reading.kind == KIND_HUMIDITY) {
        // A humidity of exactly 0 counts as no reading: the RH and DP cells stay blank while the
        // temperature is still shown.
        const bool bHumidity = reading.rh != 0;
        if (bHumidity)
            cells[COL_RH] = Value(TenthsCellText(reading.rh), reading.firstError != 0);
        cells[COL_T] = Value(TemperatureCellText(reading.t), reading.temperatureError != 0);
        if (bHumidity) {
            cells[COL_DP] = Value(TemperatureCellText(reading.dewPoint),
                                  reading.temperatureError != 0 || reading.firstError != 0);
        }
    } else {
        cells[COL_P] = Value(
            PressureText(reading.pressure, reading.formatA, reading.formatB, LIVE_DECIMAL_POINT),
            reading.firstError != 0);
    }
    // Two conditions share one cell: an alarm hides a short circuit, and with neither the cell
    // stays blank.
    if (reading.alarm)
        cells[COL_STATUS] = Status(STATUS_ALARM);
    else if (reading.shortCircuit)
        cells[COL_STATUS] = Status(STATUS_SHORT);
    return row;
}
