// The configuration store given any file: loaded, one value changed and saved, then the saved
// file loaded, the same change made and saved again. The second save must give the same
// bytes as the first: a store that keeps every line must read back exactly what it wrote.
//
// The change goes twice through the same key ("a", then "b"), so the store counts as
// modified and saves on both passes, whether the key was there before or not.
#include "FuzzSupport.h"
#include "config/IniFile.h"

#include <algorithm>

namespace {

constexpr const char* FUZZ_SECTION = "GLOBAL";
constexpr const char* FUZZ_KEY = "Valid";

// Loads the file as the program does (names matched without regard to case), changes the
// key, saves and returns what the file then holds.
std::string LoadChangeSave(const std::string& strPath) {
    CIniFile ini;
    FuzzCheck(ini.Open(strPath, false, false, true, false), "store did not open its file");
    ini.GetString(FUZZ_SECTION, "Path", "");
    ini.SetString(FUZZ_SECTION, FUZZ_KEY, "a");
    ini.SetString(FUZZ_SECTION, FUZZ_KEY, "b");
    FuzzCheck(ini.IsModified(), "a changed value left the store unmodified");
    ini.Save(false);
    return FuzzReadFile(strPath);
}

// The line of the text that holds byte nAt, printable, for the failure message.
std::string LineAround(const std::string& text, std::size_t nAt) {
    const std::size_t nStart = nAt == 0 ? 0 : text.rfind('\n', nAt - 1) + 1;
    std::string line;
    for (std::size_t i = nStart; i < text.size() && text[i] != '\n' && line.size() < 120; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        line += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : hex;
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    static const std::string s_strPath = CFuzzScratch::Folder() + "/orvexcfg.ini";
    FuzzWriteFile(s_strPath, std::string_view(reinterpret_cast<const char*>(pData), nSize));

    const std::string strFirst = LoadChangeSave(s_strPath);
    const std::string strSecond = LoadChangeSave(s_strPath);
    if (strFirst != strSecond) {
        const std::size_t nAt =
            std::mismatch(strFirst.begin(), strFirst.end(), strSecond.begin(), strSecond.end())
                .first -
            strFirst.begin();
        std::fprintf(stderr, "first save (%zu bytes) and second save (%zu bytes) differ:\n",
                     strFirst.size(), strSecond.size());
        std::fprintf(stderr, "  first:  %s\n  second: %s\n", LineAround(strFirst, nAt).c_str(),
                     LineAround(strSecond, nAt).c_str());
        FuzzFail("loading and saving the saved file changed it");
    }
    return 0;
}
