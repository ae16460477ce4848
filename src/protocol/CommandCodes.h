#pragma once
// The code letters of the concentrator's commands. A reply carries the letter of the
// request it answers; get_data is asked and answered with 'Y' for humidity/temperature
// inputs and 'W' for pressure inputs.

inline constexpr char CMD_GET_ID = 'Z';
inline constexpr char CMD_GET_EXTENDED_INFO = '[';
inline constexpr char CMD_GET_DATE = 'D';
inline constexpr char CMD_SET_DATE = 'C';
inline constexpr char CMD_GET_DATA_HUMIDITY = 'Y';
inline constexpr char CMD_GET_DATA_PRESSURE = 'W';
inline constexpr char CMD_GET_LOG_INTERVAL = 'P';
inline constexpr char CMD_SET_LOG_INTERVAL = 'O';
inline constexpr char CMD_GET_LOG_INDEX = 'K';
inline constexpr char CMD_GET_LOG_REC_DATE = 'T';
inline constexpr char CMD_GET_LOG_RECORD = 'U';
inline constexpr char CMD_GET_LOG_MODE = 'I';
inline constexpr char CMD_SET_LOG_MODE = 'H';
inline constexpr char CMD_GET_INPUT_LOG_MODE = 'N';
inline constexpr char CMD_SET_INPUT_LOG_MODE = 'M';
inline constexpr char CMD_ERASE_MEMORY = 'E';
inline constexpr char CMD_TOP_MENU = 'J';
inline constexpr char CMD_SAVE_SETTINGS = 'S';
inline constexpr char CMD_GET_ALARM_OUTPUT = 'G';
inline constexpr char CMD_SET_ALARM_OUTPUT = 'F';
inline constexpr char CMD_GET_ALARM_SETTINGS = 'B';
inline constexpr char CMD_SET_ALARM_SETTINGS = 'A';

// The one-digit argument that erase_memory, top_menu and save_settings carry. The
// concentrator acts on these commands only with exactly this argument.
inline constexpr char CMD_FIXED_ARGUMENT[] = "1";

// Memory records are numbered 1 to 908 on the line and 0 to 907 inside the program.
inline constexpr int LOG_MEMORY_RECORDS = 908;
// The raw block of a get_log_record reply: 133 data bytes and a check word.
inline constexpr int LOG_RECORD_BLOCK_SIZE = 135;
