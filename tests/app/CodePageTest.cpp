/*
 * Tests the conversion between UTF-8 and code page 1250 both ways, the report of text that cannot
 * be converted, and the recognition of UTF-8. The expected results come from tables, from a round
 * trip over all byte values and from the system's iconv.
 */
#include "config/CodePage.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

namespace {

struct LetterCase {
    const char* utf8;
    unsigned char byte;
};

// Every Polish letter in both cases, with its byte in code page 1250.
constexpr LetterCase POLISH_LETTERS[] = {
    {"ą", 0xB9}, {"Ą", 0xA5}, {"ć", 0xE6}, {"Ć", 0xC6}, {"ę", 0xEA}, {"Ę", 0xCA},
    {"ł", 0xB3}, {"Ł", 0xA3}, {"ń", 0xF1}, {"Ń", 0xD1}, {"ó", 0xF3}, {"Ó", 0xD3},
    {"ś", 0x9C}, {"Ś", 0x8C}, {"ź", 0x9F}, {"Ź", 0x8F}, {"ż", 0xBF}, {"Ż", 0xAF},
};

TEST(CodePage1250, PolishLettersBothWays) {
    for (const LetterCase& c : POLISH_LETTERS) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Cp1250FromUtf8(c.utf8), byte) << c.utf8;
        EXPECT_EQ(Utf8FromCp1250(byte), c.utf8) << c.utf8;
        EXPECT_TRUE(CanEncodeCp1250(c.utf8)) << c.utf8;
    }
    EXPECT_EQ(
        Utf8FromCp1250(Cp1250FromUtf8("Błędna data w systemie - rekord nie zostanie zapisany")),
        "Błędna data w systemie - rekord nie zostanie zapisany");
}

TEST(CodePage1250, EveryByteSurvivesARoundTrip) {
    std::string all;
    // An int counter, since an unsigned char would never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Starts as the wrong answer, so the check below passes only if the function writes false
    // itself.
    bool bLossy = true;
    EXPECT_EQ(Cp1250FromUtf8(Utf8FromCp1250(all), &bLossy), all);
    EXPECT_FALSE(bLossy);
}

// The system's converter is an independent reading of the same code page.
TEST(CodePage1250, AgreesWithTheSystemConverterOnEveryDefinedByte) {
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Bytes below 0x80 are plain ASCII, so only the upper half is compared.
    for (int b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        char out[8] = {};
        char* pIn = &in;
        char* pOut = out;
        std::size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(cd, &pIn, &inLeft, &pOut, &outLeft) == static_cast<std::size_t>(-1))
            continue; // a byte the code page leaves undefined
        // iconv has moved pOut past what it wrote, so the range holds exactly one character,
        // whatever its length in UTF-8.
        EXPECT_EQ(Utf8FromCp1250(std::string(1, in)), std::string(out, pOut)) << "byte " << b;
    }
    iconv_close(cd);
}

struct LossyCase {
    const char* name;
    std::string utf8;
    std::string bytes;
};

TEST(CodePage1250, TextItCannotHoldIsReported) {
    // One character or broken sequence becomes one question mark, not one for each byte: the four
    // bytes of the emoji give "x?y".
    const LossyCase cases[] = {
        {"Greek letter", "Ω = 1", "? = 1"},  {"emoji", "x\xF0\x9F\x98\x80y", "x?y"},
        {"cut sequence", "a\xC5", "a?"},     {"stray continuation byte", "a\x80z", "a?z"},
        {"overlong slash", "\xC0\xAF", "?"},
    };
    for (const LossyCase& c : cases) {
        bool bLossy = false;
        EXPECT_EQ(Cp1250FromUtf8(c.utf8, &bLossy), c.bytes) << c.name;
        EXPECT_TRUE(bLossy) << c.name;
        EXPECT_FALSE(CanEncodeCp1250(c.utf8)) << c.name;
    }
    bool bLossy = true;
    // The literal is split because a hex escape takes in all hex digits that follow: the "e" of
    // "enie" would otherwise join \xBF.
    EXPECT_EQ(Cp1250FromUtf8("Stężenie 5 €", &bLossy), "St\xEA\xBF"
                                                       "enie 5 \x80");
    EXPECT_FALSE(bLossy);
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool bUtf8;
};

// What passes for text an editor wrote in UTF-8: valid sequences, something beyond ASCII.
TEST(CodePage1250, TellsUtf8TextFromCodePageText) {
    // ASCII alone gives false, as it reads the same either way. In code page 1250 the "ł" is 0xB3,
    // which in UTF-8 may only continue a sequence, so that text is refused. The last two entries
    // have the form of sequences but would decode to U+D800 and U+110000, which UTF-8 excludes.
    const Utf8Case cases[] = {
        {"empty", "", false},
        {"ASCII only", "[GLOBAL]\r\nPath=/data\r\n", false},
        {"Polish in UTF-8", "COM1-Name=Chłodnia\r\n", true},
        {"Polish in code page 1250", Cp1250FromUtf8("COM1-Name=Chłodnia\r\n"), false},
        {"letters outside code page 1250", "Path=/home/søren/Målinger", true},
        {"byte-order mark", "\xEF\xBB\xBF[GLOBAL]", true},
        {"cut sequence at the end", "Chłodnia\xC5", false},
        {"overlong slash", "a\xC0\xAF", false},
        {"surrogate", "a\xED\xA0\x80", false},
        {"beyond U+10FFFF", "a\xF4\x90\x80\x80", false},
    };
    for (const Utf8Case& c : cases)
        EXPECT_EQ(IsUtf8Text(c.bytes), c.bUtf8) << c.name;
}

} // namespace
