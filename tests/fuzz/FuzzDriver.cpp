// Runs a fuzz target without libFuzzer: on the files of the folders (or the files) named
// on the command line, then on random inputs grown from them, so CI exercises every
// target on every build. It stops after a fixed number of inputs or a few seconds,
// whichever comes first, so that a slow reader keeps the test short. Built with clang
// and LUMORA_FUZZ=ON, the targets link against libFuzzer instead.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kMutationRounds = 3000;
constexpr auto kMutationTime = std::chrono::seconds(2);

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The seeds: the empty input, then each named file and the files of each named folder,
// in name order so that the run repeats exactly.
std::vector<std::string> ReadSeeds(int argc, char* argv[])
{
    std::vector<std::string> seeds{""};
    for (int i = 1; i < argc; ++i) {
        std::set<std::filesystem::path> files;
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    files.insert(entry.path());
        } else {
            files.insert(argv[i]);
        }
        for (const std::filesystem::path& file : files)
            seeds.push_back(ReadFile(file));
    }
    return seeds;
}

void Run(const std::string& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> seeds = ReadSeeds(argc, argv);
    for (const std::string& seed : seeds)
        Run(seed);
    // Mutations that matter for text parsers: flipped, inserted and removed bytes, with
    // line breaks, quotes, "=", brackets and byte-order marks over-represented.
    const std::string special("\r\n=[]\"\\ \xEF\xBB\xBF\xFF\xFE\x00", 14);
    std::mt19937 random(20261212);
    const auto end = std::chrono::steady_clock::now() + kMutationTime;
    for (int round = 0; round < kMutationRounds && std::chrono::steady_clock::now() < end; ++round) {
        std::string input = seeds[random() % seeds.size()];
        for (int edits = 1 + int(random() % 8); edits > 0; --edits) {
            const std::size_t at = input.empty() ? 0 : random() % (input.size() + 1);
            const char byte = random() % 2 ? special[random() % special.size()] : char(random());
            switch (random() % 3) {
            case 0: input.insert(input.begin() + std::ptrdiff_t(at), byte); break;
            case 1: if (at < input.size()) input[at] = byte; break;
            default: if (at < input.size()) input.erase(at, 1 + random() % 4); break;
            }
        }
        Run(input);
    }
    return 0;
}
