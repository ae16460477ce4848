#pragma once
// The one vocabulary of results across the device link and the data-file writers: a code,
// and an extra value that carries the system error (an errno value) where there is one.

#include <cstdint>

struct LinkStatus {
    std::int32_t code = 0;
    std::int32_t extra = 0;

    bool operator==(const LinkStatus&) const = default;
};

inline constexpr std::int32_t LS_OK = 0;
inline constexpr std::int32_t LS_INTERNAL = 1;    // a link without an implementation
inline constexpr std::int32_t LS_NO_MEMORY = 2;   // a concentrator object could not be made
inline constexpr std::int32_t LS_SYSTEM = 3;      // a thread or synchronisation call failed
inline constexpr std::int32_t LS_NO_RESPONSE = 4; // no acceptable reply on any attempt
inline constexpr std::int32_t LS_PROGRESS = 5;    // not final: a progress record
inline constexpr std::int32_t LS_CANCELLED = 6;
inline constexpr std::int32_t LS_DATA_ERROR = 7; // broken frames or refused data blocks
inline constexpr std::int32_t LS_CLOSED = 8;     // the link is stopping or stopped
inline constexpr std::int32_t LS_NO_REQUEST = 9; // a status offered for no open request
inline constexpr std::int32_t LS_PORT_ERROR = 10;
inline constexpr std::int32_t LS_NO_DEVICE = 11;
