#include "app/ProgramOptions.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <getopt.h>
#include <string_view>
#include <system_error>

namespace {

// getopt_long's codes of the options without a short form, and of a data file.
enum : int {
    OPT_DATA_FILE = 1, // what a leading '-' in the option string makes of a non-option
    OPT_CHECK_CONFIG = 0x100,
};

// Leading '-': non-options come back in order as OPT_DATA_FILE; ':': a missing value is ':',
// not '?', and getopt prints nothing (opterr is 0 as well).
constexpr char SHORT_OPTIONS[] = "-:hVc:";

constexpr option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"config", required_argument, nullptr, 'c'},
    {"check-config", no_argument, nullptr, OPT_CHECK_CONFIG}, // the recorder's only
    {nullptr, 0, nullptr, 0},
};

std::string AbsolutePath(const std::string& strPath) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(strPath, error);
    return error ? strPath : path.lexically_normal().string();
}

// The toolkit's own options are single words after one dash ("-platform", "-stylesheet"),
// which getopt would read as bundles of letters ("-s -t -y -l -e -s -h ..."). Before the
// toolkit has taken them, only the words that can be this program's are read: long options,
// and bundles of this program's letters.
bool CanBeOurs(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-' || arg.starts_with("--"))
        return true;
    for (std::size_t i = 1; i < arg.size(); ++i) {
        if (arg[i] == 'c')
            return true; // the rest is its value
        if (arg[i] != 'h' && arg[i] != 'V')
            return false;
    }
    return true;
}

} // namespace

ProgramOptions ParseProgramOptions(int argc, const char* const* argv, OtherArguments others) {
    ProgramOptions options;
    const bool bLenient = others == OtherArguments::LeftToToolkit;

    // getopt may permute what it is given: it gets a copy, with only the words that can be
    // ours when the toolkit's are still among them.
    std::vector<char*> args;
    args.push_back(const_cast<char*>(argc > 0 ? argv[0] : ""));
    for (int i = 1; i < argc; ++i) {
        if (!bLenient || CanBeOurs(argv[i]))
            args.push_back(const_cast<char*>(argv[i]));
    }
    const int nArgs = static_cast<int>(args.size());
    args.push_back(nullptr);

    // --check-config is the recorder's alone: the desktop program's table leaves it out.
    option longOptions[std::size(LONG_OPTIONS)];
    std::size_t nLong = 0;
    for (const option& o : LONG_OPTIONS) {
        if (o.name != nullptr && o.val == OPT_CHECK_CONFIG && others != OtherArguments::Refused)
            continue;
        longOptions[nLong++] = o;
    }

    optind = 0; // 0, not 1: glibc starts afresh, also after an earlier call
    opterr = 0;
    auto refuse = [&](std::string strError) {
        if (!bLenient && options.strError.empty())
            options.strError = std::move(strError);
    };
    for (;;) {
        optopt = 0;
        const int nCode = getopt_long(nArgs, args.data(), SHORT_OPTIONS, longOptions, nullptr);
        if (nCode == -1)
            break;
        switch (nCode) {
        case 'h':
            options.bHelp = true;
            break;
        case 'V':
            options.bVersion = true;
            break;
        case OPT_CHECK_CONFIG:
            options.bCheckConfig = true;
            break;
        case 'c':
        case ':': // only --config takes a value
            if (nCode == ':' || optarg[0] == '\0') {
                // Refused even before the toolkit's turn: no name is never right.
                options.strError = "option '--config' needs a file name";
                return options;
            }
            options.strConfig = AbsolutePath(optarg);
            break;
        case OPT_DATA_FILE:
            if (others == OtherArguments::DataFiles)
                options.dataFiles.push_back(AbsolutePath(optarg));
            else
                refuse("unexpected argument '" + std::string(optarg) + "'");
            break;
        default:
            // '?'. A long option leaves its code in optopt when it was given a value it does
            // not take, 0 when it is unknown or ambiguous (getopt has then moved past it); a
            // short option leaves its letter.
            if (optopt == 'h' || optopt == 'V' || optopt == OPT_CHECK_CONFIG) {
                const auto named = std::find_if(std::begin(LONG_OPTIONS), std::end(LONG_OPTIONS),
                                                [](const option& o) { return o.val == optopt; });
                refuse("option '--" + std::string(named->name) + "' takes no value");
            } else if (optopt == 0) {
                const std::string_view arg = args[optind - 1];
                refuse("unknown option '" + std::string(arg.substr(0, arg.find('='))) + "'");
            } else {
                refuse(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
            }
            break;
        }
        if (!options.strError.empty())
            return options;
    }
    // What follows "--" is not an option.
    for (int i = optind; i < nArgs; ++i) {
        if (others == OtherArguments::DataFiles)
            options.dataFiles.push_back(AbsolutePath(args[i]));
        else
            refuse("unexpected argument '" + std::string(args[i]) + "'");
        if (!options.strError.empty())
            break;
    }
    return options;
}

int AnswerProgramOptions(const ProgramOptions& options, const char* pszProgram,
                         const char* pszUsage, const char* pszVersion) {
    if (!options.strError.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", pszProgram,
                     options.strError.c_str(), pszProgram);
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
