// Key presses as xdriver types them, and the small text syntax that names
// them: "d*90 q*45" is d pressed 90 times, then q 45 times.
#pragma once

#include <string>
#include <vector>

// One key as X names it ("q", "Left", "space"), pressed with Shift or not.
struct Key {
    std::string Name;
    bool Shift = false;
};

// A parsed sequence, or why it could not be parsed.
struct KeyParse {
    std::vector<Key> Keys;
    std::string Error; // empty on success
    int Line = 0;      // where the error is, counting from 1
};

// The most presses one word may ask for, and one sequence in all.
constexpr long MaxKeyCount = 10000;
constexpr long MaxSequenceKeys = 100000;

// Words separated by white space, over any number of lines; "#" starts a
// comment to the end of its line. A word is a key with an optional count,
// KEY or KEY*COUNT. KEY is one letter or digit (an upper-case letter is typed
// with Shift) or one of the names space, Return, Left, Right, Up, Down, in any
// letter case; Enter is Return. Escape is not among them: it would end the
// viewer. The error quotes the word, with unprintable bytes as \xHH.
KeyParse ParseKeys(const std::string& Text);

// What a GLUT keyboard callback receives for each key, in order; keys that
// type no character (the arrows) are left out.
std::string TypedCharacters(const std::vector<Key>& Keys);
