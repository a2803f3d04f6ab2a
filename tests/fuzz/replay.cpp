// Runs a fuzz harness without libFuzzer, on the files given or those in the
// folders given (its corpus), so that every build of the tests, the
// sanitizers' included, goes through the corpus once.
// Usage: NAME_replay FILE|FOLDER...
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> Files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path Path = argv[i];
        if (std::filesystem::is_directory(Path)) {
            for (const auto& Entry : std::filesystem::directory_iterator(Path))
                if (Entry.is_regular_file())
                    Files.push_back(Entry.path());
        } else {
            Files.push_back(Path);
        }
    }
    if (Files.empty()) {
        std::fprintf(stderr, "%s: no inputs (usage: %s FILE|FOLDER...)\n", argv[0], argv[0]);
        return 2;
    }
    for (const std::filesystem::path& File : Files) {
        std::ifstream In(File, std::ios::binary);
        const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> Data(Bytes.begin(), Bytes.end());
        LLVMFuzzerTestOneInput(Data.data(), Data.size());
    }
    std::printf("%zu inputs, every rule held\n", Files.size());
    return 0;
}
