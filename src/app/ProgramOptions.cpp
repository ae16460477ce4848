#include "app/ProgramOptions.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view OPT_CONFIG = "--config";

std::string AbsolutePath(const std::string& strPath) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(strPath, error);
    return error ? strPath : path.lexically_normal().string();
}

} // namespace

ProgramOptions ParseProgramOptions(int argc, const char* const* argv, OtherArguments others) {
    ProgramOptions options;
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool bOption = !bOptionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!bOption && others == OtherArguments::DataFiles) {
            options.dataFiles.push_back(AbsolutePath(std::string(arg)));
        } else if (arg == "--" && others == OtherArguments::DataFiles) {
            bOptionsEnded = true;
        } else if (arg == "--help") {
            options.bHelp = true;
        } else if (arg == "--version") {
            options.bVersion = true;
        } else if (arg == "--check-config" && others == OtherArguments::Refused) {
            options.bCheckConfig = true;
        } else if (arg == OPT_CONFIG || arg.starts_with("--config=")) {
            std::string strFile;
            if (arg == OPT_CONFIG) {
                if (i + 1 == argc) {
                    options.strError = "option '--config' needs a file name";
                    return options;
                }
                strFile = argv[++i];
            } else {
                strFile = arg.substr(OPT_CONFIG.size() + 1);
            }
            if (strFile.empty()) {
                options.strError = "option '--config' needs a file name";
                return options;
            }
            options.strConfig = AbsolutePath(strFile);
        } else if (others != OtherArguments::LeftToToolkit) {
            options.strError =
                (bOption ? "unknown option '" : "unexpected argument '") + std::string(arg) + "'";
            return options;
        }
    }
    return options;
}

int AnswerProgramOptions(const ProgramOptions& options, const char* pszProgram,
                         const char* pszUsage, const char* pszVersion) {
    if (!options.strError.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", pszProgram, options.strError.c_str(), pszUsage);
        return 2;
    }
    if (options.bHelp) {
        std::fputs(pszUsage, stdout);
        return 0;
    }
    if (options.bVersion) {
        std::printf("%s %s\n", pszProgram, pszVersion);
        return 0;
    }
    return -1;
}
