#pragma once
// What the live data window shows for a concentrator, worked out from its readings without any
// window: the title, the five header cells and, for each input, its six cells with their texts,
// whether each is blank, a value or a status, and whether it is in alarm. The window only puts
// these on its cells.
//
// No Qt here: part of orvexcore, so that the rules are tested without windows.

#include "protocol/ReadingsBlock.h"

#include <string>

enum LiveCellState { CELL_BLANK, CELL_VALUE, CELL_STATUS };

struct LiveCell {
    LiveCellState state = CELL_BLANK;
    std::string strText; // values end with one space; statuses have none
    bool bAlarm = false;

    bool operator==(const LiveCell&) const = default;
};

// The columns of an input row, left to right.
enum LiveColumn { COL_SERIAL, COL_RH, COL_T, COL_DP, COL_P, COL_STATUS, LIVE_COLUMN_COUNT };

struct LiveRow {
    LiveCell cells[LIVE_COLUMN_COUNT];
};

// The header cells: blank, all five, while communication is lost.
enum LiveHeaderCell { HDR_DATE, HDR_TIME, HDR_PERIOD, HDR_FILL, HDR_SERIAL, LIVE_HEADER_COUNT };

struct LiveHeader {
    LiveCell cells[LIVE_HEADER_COUNT];
};

// The name, and ": brak komunikacji" after it while communication is lost.
std::string LiveTitle(const std::string& strName, bool bCommunicationOk);
// The label of an input: its name and a colon.
std::string InputLabel(const std::string& strInputName);
LiveHeader MakeLiveHeader(const ConcentratorReadings& readings);
LiveRow MakeLiveRow(const InputReading& reading, bool bCommunicationOk);

// The value texts of the cells.
std::string TemperatureCellText(std::int32_t nTenths); // " 21.5 ", "-0.5 "
std::string TenthsCellText(std::int32_t nTenths);      // "45.3 " (humidity, memory fill)
