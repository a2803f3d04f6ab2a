// The key sequences of sequences.txt, shared by the window tests and the web
// test: "NAME: KEYS" a line, # for comments.
#pragma once

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

struct Sequence {
    std::string Name;
    std::string Keys; // in xdriver's key syntax
};

// How GoogleTest shows one in a test's name and messages.
inline void PrintTo(const Sequence& S, std::ostream* Out) { *Out << S.Name; }

inline std::vector<Sequence> LoadSequences()
{
    std::vector<Sequence> Table;
    std::ifstream File(PATHWICK_SOURCE_DIR "/tests/window/sequences.txt");
    std::string Line;
    while (std::getline(File, Line)) {
        const size_t Colon = Line.find(':');
        if (Line.empty() || Line[0] == '#' || Colon == std::string::npos)
            continue;
        Table.push_back({Line.substr(0, Colon), Line.substr(Colon + 1)});
    }
    return Table;
}
