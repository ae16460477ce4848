/*
 * Starts a concentrator once per name and compares Name() with the text expected to be kept. No
 * serial device is needed, because each start is expected to end in LS_PORT_ERROR and the name is
 * read afterwards.
 */
#include "RecordingContextFake.h"
#include "data/DataFileWriter.h"
#include "protocol/Concentrator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Here n counts copies of s, not bytes: Repeat("ą", 79) is 158 bytes of UTF-8.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct NameCase {
    const char* name;
    std::string given;
    std::string kept;
};

TEST(ConcentratorName, KeepsSeventyNineCharactersAndNeverCutsOneInTwo) {
    // Two limits fit the kept texts: 79 characters, and a byte limit that three-byte characters
    // just meet. 79 × 3 = 237 bytes are kept whole, but of the four-byte characters only 59 (236
    // bytes), since a sixtieth would make 240.
    const NameCase cases[] = {
        {"a Polish name of 61 characters in 82 bytes",
         "Zażółć gęślą jaźń – Łódź, Świętochłowice, Żyrardów, Kęty, Ełk",
         "Zażółć gęślą jaźń – Łódź, Świętochłowice, Żyrardów, Kęty, Ełk"},
        {"79 two-byte characters", Repeat("ą", 79), Repeat("ą", 79)},
        {"80 two-byte characters", Repeat("ą", 80), Repeat("ą", 79)},
        {"three-byte characters of code page 1250", Repeat("€", 80), Repeat("€", 79)},
        {"plain letters", Repeat("K", 100), Repeat("K", 79)},
        // Not from code page 1250, so no configuration holds it; still never cut in two.
        {"four-byte characters", Repeat("😀", 79), Repeat("😀", 59)},
        {"empty", "", ""},
    };
    CRecordingContextFake context;
    const std::string inputNames[INPUT_COUNT];
    for (const NameCase& c : cases) {
        CConcentrator concentrator;
        // The names are stored before the port is opened, so a missing one does for this.
        EXPECT_EQ(concentrator
                      .Start(context, std::make_unique<CDataFileWriter>(), c.given, inputNames,
                             "COM1", "/dev/orvex-no-such-port")
                      .code,
                  LS_PORT_ERROR)
            << c.name;
        EXPECT_EQ(concentrator.Name(), c.kept) << c.name;
    }
}

} // namespace
