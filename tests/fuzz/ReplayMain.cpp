// Replays saved inputs through a fuzz target's entry function, so that the ordinary test run
// (and its sanitizer build) keeps every case a fuzzing run once found. Arguments are files or
// folders of files; an empty replay fails, since it would mean a corpus went missing.
#include "FuzzSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Replay(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << '\n';
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    // A buffer of exactly the input's size, so that reading past its end shows up under
    // AddressSanitizer as it does under libFuzzer.
    const std::unique_ptr<std::uint8_t[]> pData(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), pData.get());
    std::cout << "replaying " << path.string() << std::endl;
    LLVMFuzzerTestOneInput(pData.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        if (fs::is_directory(arg)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(arg)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::cerr << "no input to replay\n";
        return 1;
    }
    for (const fs::path& file : files) {
        if (!Replay(file))
            return 1;
    }
    std::cout << files.size() << " inputs replayed\n";
    return 0;
}
