// The configuration store given any file: loaded, one value changed and saved, then the saved
// file loaded, the same change made and saved again. The second save must give the same
// bytes as the first: a store that keeps every line must read back exactly what it wrote.
//
// The change goes twice through the same key ("a", then "b"), so the store counts as
// modified and saves on both passes, whether the key was there before or not.
#include "FuzzSupport.h"
#include "app/IniFile.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    static const std::string s_strPath = CFuzzScratch::Folder() + "/orvexcfg.ini";
    FuzzWriteFile(s_strPath, std::string_view(reinterpret_cast<const char*>(pData), nSize));

    const std::string strFirst = LoadChangeSave(s_strPath);
    const std::string strSecond = LoadChangeSave(s_strPath);
    if (strFirst != strSecond) {
        std::fprintf(stderr, "first save (%zu bytes) and second save (%zu bytes) differ\n",
                     strFirst.size(), strSecond.size());
        FuzzFail("loading and saving the saved file changed it");
    }
    return 0;
}
