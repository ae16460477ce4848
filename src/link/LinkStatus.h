#pragma once
// The result of every operation of the device link and of the data-file writers: a status
// code and an extra value (an errno value for system failures).

#include <cstdint>

struct LinkStatus {
    std::int32_t code = 0;
    std::int32_t extra = 0;
};

inline constexpr std::int32_t LS_OK = 0;
inline constexpr std::int32_t LS_INTERNAL = 1;
inline constexpr std::int32_t LS_NO_MEMORY = 2;
inline constexpr std::int32_t LS_SYSTEM = 3;
inline constexpr std::int32_t LS_NO_RESPONSE = 4;
inline constexpr std::int32_t LS_PROGRESS = 5;
inline constexpr std::int32_t LS_CANCELLED = 6;
inline constexpr std::int32_t LS_DATA_ERROR = 7;
inline constexpr std::int32_t LS_CLOSED = 8;
inline constexpr std::int32_t LS_NO_REQUEST = 9;
inline constexpr std::int32_t LS_PORT_ERROR = 10;
inline constexpr std::int32_t LS_NO_DEVICE = 11;
