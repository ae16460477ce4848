#pragma once
// What the fuzz targets share: the entry point every target defines, a check that stops the
// run with a message (so libFuzzer keeps the input and the replay test fails on it), and a
// scratch folder for targets whose code under test reads and writes files by path.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize);

// The scratch folder's path once it is made; a failed check removes it before aborting.
inline std::string& FuzzScratchPath() {
    static std::string s_strPath;
    return s_strPath;
}

[[noreturn]] inline void FuzzFail(const char* pszWhat) {
    std::fprintf(stderr, "fuzz check failed: %s\n", pszWhat);
    if (!FuzzScratchPath().empty()) {
        std::error_code error;
        std::filesystem::remove_all(FuzzScratchPath(), error);
    }
    std::abort();
}

inline void FuzzCheck(bool bOk, const char* pszWhat) {
    if (!bOk)
        FuzzFail(pszWhat);
}

// A folder of its own for the process, removed at a normal exit and by a failed check. It
// lies in $TMPDIR, else in /dev/shm, where the fsync of every save costs nothing.
class CFuzzScratch {
public:
    static const std::string& Folder() {
        static CFuzzScratch s_scratch;
        return s_scratch.m_strPath;
    }

    CFuzzScratch(const CFuzzScratch&) = delete;
    CFuzzScratch& operator=(const CFuzzScratch&) = delete;

private:
    CFuzzScratch() {
        const char* pszBase = std::getenv("TMPDIR");
        std::string strBase = pszBase && *pszBase ? pszBase : "";
        if (strBase.empty())
            strBase = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string strTemplate = strBase + "/orvex-fuzz-XXXXXX";
        if (!mkdtemp(strTemplate.data()))
            FuzzFail("no scratch folder");
        m_strPath = strTemplate;
        FuzzScratchPath() = m_strPath;
    }
    ~CFuzzScratch() {
        std::error_code error;
        std::filesystem::remove_all(m_strPath, error);
        FuzzScratchPath().clear();
    }

    std::string m_strPath;
};

inline void FuzzWriteFile(const std::string& strPath, std::string_view bytes) {
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (!pFile)
        FuzzFail("cannot write a scratch file");
    const bool bOk = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    if (std::fclose(pFile) != 0 || !bOk)
        FuzzFail("cannot write a scratch file");
}

inline std::string FuzzReadFile(const std::string& strPath) {
    std::string bytes;
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (!pFile)
        FuzzFail("cannot read a scratch file");
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0)
        bytes.append(buffer, n);
    std::fclose(pFile);
    return bytes;
}
