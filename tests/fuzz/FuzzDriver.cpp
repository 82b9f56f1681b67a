// Runs a fuzz target without libFuzzer: on the files of the folders (or the files) named
// on the command line, then on random inputs grown from them, so CI exercises every
// target on every build. It stops after a fixed number of inputs or a few seconds,
// whichever comes first, so that a slow reader keeps the test short. Memory is capped, so
// that a reader whose memory grows without bound is a crash, not a slow run. Built with
// clang and LUMORA_FUZZ=ON, the targets link against libFuzzer instead (tools/fuzz.sh
// caps them with libFuzzer's own options).
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_ASAN 1
#endif
#endif

#ifdef LUMORA_ASAN
// AddressSanitizer reserves terabytes of address space for its shadow, so RLIMIT_AS
// cannot cap it: its own allocator is capped instead. A process past 2 GiB of memory, or
// an allocation past 1 GiB, is reported and ends it. ASAN_OPTIONS can override both.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=2048:max_allocation_size_mb=1024";
}
#endif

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

// Without AddressSanitizer, the address space is capped; memory beyond it ends the run
// as the sanitizer's cap does, where the standard library asks for it.
void CapMemory()
{
#ifndef LUMORA_ASAN
    constexpr rlim_t addressSpace = rlim_t(4) << 30;
    const rlimit limit{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &limit);
    std::set_new_handler([] { std::abort(); });
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    CapMemory();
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
