#pragma once
// A logging-memory record laid out byte by byte, as the concentrator sends it, for tests that
// read it back: five date bytes, sixteen 8-byte entries, and the check word. Written by hand
// from the layout, apart from the simulator's encoder, so the decoder meets bytes that no
// shared code computed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using LogBlockBytes = std::array<std::uint8_t, 135>;
using LogEntryBytes = std::array<std::uint8_t, 8>;

// Date bytes: hour, minute, day, month, year - 1950. Entries beyond the given ones have no
// probe. The check word is the ones' complement of the sum of the 133 data bytes.
inline LogBlockBytes MakeLogBlock(std::array<std::uint8_t, 5> date,
                                  const std::vector<LogEntryBytes>& entries) {
    LogBlockBytes b{};
    for (std::size_t i = 0; i < date.size(); ++i)
        b[i] = date[i];
    for (std::size_t k = 0; k < 16; ++k) {
        if (k < entries.size()) {
            for (std::size_t i = 0; i < 8; ++i)
                b[5 + 8 * k + i] = entries[k][i];
        } else {
            b[5 + 8 * k + 1] = 0x08;
        }
    }
    unsigned sum = 0;
    for (int i = 0; i < 133; ++i)
        sum += b[i];
    const unsigned check = 0xFFFFu - (sum & 0xFFFFu);
    b[133] = static_cast<std::uint8_t>(check);
    b[134] = static_cast<std::uint8_t>(check >> 8);
    return b;
}

inline std::string AsText(const LogBlockBytes& block) {
    return std::string(block.begin(), block.end());
}
