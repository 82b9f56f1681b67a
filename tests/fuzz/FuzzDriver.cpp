// Runs a fuzz target without libFuzzer: on the files named on the command line, then on
// a fixed number of random inputs grown from them, so CI exercises every target on every
// build. Built with clang and LUMORA_FUZZ=ON, the targets link against libFuzzer instead.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char* argv[])
{
    std::vector<std::string> seeds{""};
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::mt19937 random(20261212);
    for (const std::string& seed : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    // Mutations that matter for text parsers: flipped, inserted and removed bytes, with
    // line breaks, quotes, "=", brackets and byte-order marks over-represented.
    const std::string special = "\r\n=[]\"\\ \xEF\xBB\xBF\xFF\xFE\x00";
    for (int round = 0; round < 3000; ++round) {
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
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    return 0;
}
