// The key syntax of the window tests and of pathwick-snapshot.
#include "xdriver/keys.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Named keys, by the name X gives them, with the character each types (0 for
// none). Any letter case names them, and Enter is Return.
struct NamedKey {
    const char* Name;
    char Typed;
};
const NamedKey NamedKeys[] = {{"space", ' '}, {"Return", '\r'}, {"Left", 0}, {"Right", 0}, {"Up", 0}, {"Down", 0}};
const char* const ValidKeys = "a letter, a digit, space, Return (or Enter), Left, Right, Up or Down";

// The key a word names; false if it names none.
bool KeyFor(const std::string& Name, Key& Out)
{
    if (Name.size() == 1 && std::isalnum(static_cast<unsigned char>(Name[0]))) {
        const unsigned char C = static_cast<unsigned char>(Name[0]);
        Out = {std::string(1, static_cast<char>(std::tolower(C))), std::isupper(C) != 0};
        return true;
    }
    const std::string Wanted = strcasecmp(Name.c_str(), "Enter") == 0 ? "Return" : Name;
    for (const NamedKey& Named : NamedKeys)
        if (strcasecmp(Wanted.c_str(), Named.Name) == 0) {
            Out = {Named.Name, false};
            return true;
        }
    return false;
}

// The text in double quotes, with control characters and every byte outside
// printable ASCII written as \xHH, so that none of them shows as nothing.
std::string Quoted(const std::string& Text)
{
    std::string Out = "\"";
    for (const char C : Text) {
        const unsigned char Byte = static_cast<unsigned char>(C);
        if (Byte >= 0x20 && Byte < 0x7f) {
            Out += C;
        } else {
            char Escaped[5];
            std::snprintf(Escaped, sizeof Escaped, "\\x%02x", Byte);
            Out += Escaped;
        }
    }
    return Out + "\"";
}

// Parses one word into `Out`; an error message, or empty.
std::string ParseWord(const std::string& Word, KeyParse& Out)
{
    const size_t Star = Word.find('*');
    Key Named;
    if (!KeyFor(Word.substr(0, Star), Named))
        return "unknown key " + Quoted(Word.substr(0, Star)) + " in " + Quoted(Word) + ": a key is " + ValidKeys;
    long Count = 1;
    if (Star != std::string::npos) {
        const std::string Digits = Word.substr(Star + 1);
        if (Digits.empty() || Digits.size() > 9 || Digits.find_first_not_of("0123456789") != std::string::npos)
            return "malformed count in " + Quoted(Word) + ": write KEY*COUNT with COUNT a whole number";
        Count = std::atol(Digits.c_str());
        if (Count < 1 || Count > MaxKeyCount)
            return "count " + Digits + " in " + Quoted(Word) + " is out of range: 1 to " + std::to_string(MaxKeyCount);
    }
    if (static_cast<long>(Out.Keys.size()) + Count > MaxSequenceKeys)
        return "more than " + std::to_string(MaxSequenceKeys) + " key presses in all";
    Out.Keys.insert(Out.Keys.end(), static_cast<size_t>(Count), Named);
    return "";
}

} // namespace

KeyParse ParseKeys(const std::string& Text)
{
    KeyParse Out;
    int Line = 1;
    size_t At = 0;
    while (At < Text.size()) {
        const char C = Text[At];
        if (C == '\n') {
            ++Line, ++At;
        } else if (C == '#') {
            At = Text.find('\n', At);
            At = At == std::string::npos ? Text.size() : At;
        } else if (std::isspace(static_cast<unsigned char>(C))) {
            ++At;
        } else {
            size_t End = At;
            while (End < Text.size() && !std::isspace(static_cast<unsigned char>(Text[End])) && Text[End] != '#')
                ++End;
            Out.Error = ParseWord(Text.substr(At, End - At), Out);
            if (!Out.Error.empty()) {
                Out.Keys.clear();
                Out.Line = Line;
                return Out;
            }
            At = End;
        }
    }
    return Out;
}

std::string TypedCharacters(const std::vector<Key>& Keys)
{
    std::string Typed;
    for (const Key& K : Keys) {
        if (K.Name.size() == 1) {
            const unsigned char C = static_cast<unsigned char>(K.Name[0]);
            Typed += static_cast<char>(K.Shift ? std::toupper(C) : C);
            continue;
        }
        for (const NamedKey& Named : NamedKeys)
            if (K.Name == Named.Name && Named.Typed)
                Typed += Named.Typed;
    }
    return Typed;
}
