/*
 * Converts between code page 1250 bytes and UTF-8 through one table of 128 code points; bytes
 * below 0x80 stand for themselves. Decoding indexes the table directly, while encoding does a
 * binary search in a copy sorted by code point. The functions that take UTF-8 walk it with
 * NextCodePoint, whose -1 for malformed input EncodeCodePoint passes on, so one negative result
 * covers both broken and unencodable characters.
 */
#include "config/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Unicode code points of the bytes 0x80 to 0xFF.
constexpr char16_t HIGH_HALF[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

struct ReverseEntry {
    char16_t codePoint;
    std::uint8_t byte;
};

// The high half sorted by code point, for a binary search when encoding.
constexpr std::array<ReverseEntry, 128> MakeReverseTable() {
    std::array<ReverseEntry, 128> table{};
    for (int i = 0; i < 128; ++i)
        table[i] = {HIGH_HALF[i], static_cast<std::uint8_t>(0x80 + i)};
    std::sort(table.begin(), table.end(), [](const ReverseEntry& a, const ReverseEntry& b) {
        return a.codePoint < b.codePoint;
    });
    return table;
}
// Built at compile time, so the two tables cannot drift apart: a change in HIGH_HALF carries over
// by itself.
constexpr auto REVERSE_TABLE = MakeReverseTable();

// Three bytes are enough because the input comes from HIGH_HALF, whose entries are 16-bit and hold
// no surrogates. For example, 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 character at pos and advances pos; returns -1 for a malformed sequence
// (pos then moves past its first byte).
long NextCodePoint(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t cp;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    // A sequence cut off by the end of the text fails here with pos just after the lead byte, so
    // any bytes left are decoded on their own.
    if (pos + extra > s.size())
        return -1;
    for (int i = 0; i < extra; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        // pos has not moved past the lead yet, so the byte that breaks the sequence is not
        // swallowed: C4 41 gives -1 and then "A".
        if ((c & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Advancing before the value check consumes a complete but forbidden sequence whole: C0 80
    // counts as one bad character, not two.
    pos += extra;
    static constexpr char32_t MIN_FOR_LENGTH[] = {0, 0x80, 0x800, 0x10000};
    // Indexed by the number of continuation bytes; a smaller value is an overlong form, which
    // UTF-8 forbids along with surrogates and values above 0x10FFFF.
    if (cp < MIN_FOR_LENGTH[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    return static_cast<long>(cp);
}

// The code page byte of a code point, or -1 when it has none.
int EncodeCodePoint(long cp) {
    if (cp < 0)
        return -1;
    if (cp < 0x80)
        return static_cast<int>(cp);
    const auto it = std::lower_bound(
        REVERSE_TABLE.begin(), REVERSE_TABLE.end(), cp,
        [](const ReverseEntry& e, long value) { return static_cast<long>(e.codePoint) < value; });
    // lower_bound stops at the first entry not below cp, which may be a different character, so
    // equality must still be checked.
    if (it == REVERSE_TABLE.end() || it->codePoint != cp)
        return -1;
    return it->byte;
}

} // namespace

std::string Utf8FromCp1250(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b < 0x80 ? b : HIGH_HALF[b - 0x80]);
    }
    return out;
}

std::string Cp1250FromUtf8(std::string_view utf8, bool* pbLossy) {
    std::string out;
    out.reserve(utf8.size());
    bool bLossy = false;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const int byte = EncodeCodePoint(NextCodePoint(utf8, pos));
        if (byte < 0)
            bLossy = true;
        out += static_cast<char>(byte < 0 ? '?' : byte);
    }
    if (pbLossy)
        *pbLossy = bLossy;
    return out;
}

bool CanEncodeCp1250(std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        if (EncodeCodePoint(NextCodePoint(utf8, pos)) < 0)
            return false;
    }
    return true;
}

bool IsUtf8Text(std::string_view bytes) {
    bool bBeyondAscii = false;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const long cp = NextCodePoint(bytes, pos);
        if (cp < 0)
            return false;
        // The scan goes on after the first such character, because one malformed sequence further
        // along still makes the answer false.
        bBeyondAscii |= cp >= 0x80;
    }
    return bBeyondAscii;
}
