// A fuzz target's main outside libFuzzer: the target's stored inputs (each
// file named, and each file of each folder named, in name order) fed once
// each, as libFuzzer replays them, so an ordinary build tests that the
// targets still build and that no stored input fails again. An input fails
// as it would under libFuzzer: the process crashes or aborts (an exception
// of another kind than the program's ends in std::terminate). The input
// under way is named first, so a failure shows which it was.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Defined by the targets that prepare something first (FuzzCompany).
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(int argc, char** argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path named(argv[i]);
        if (!fs::is_directory(named)) {
            inputs.push_back(named);
            continue;
        }
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(named))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::ranges::sort(files);
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

}

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    const std::vector<fs::path> inputs = inputsOf(argc, argv);
    // A replay of nothing would pass while checking nothing.
    if (inputs.empty()) {
        std::fprintf(stderr, "No input to replay.\n");
        return 1;
    }
    for (const fs::path& input : inputs) {
        std::fprintf(stderr, "Replaying %s\n", input.c_str());
        std::ifstream file(input, std::ios::binary);
        std::vector<std::uint8_t> bytes;
        if (file)
            bytes.resize(fs::file_size(input));
        if (!file || !file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
            std::fprintf(stderr, "%s cannot be read.\n", input.c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "Replayed %zu inputs.\n", inputs.size());
    return 0;
}
