// The key syntax shared by pathwick-snapshot and the window tests.
#include "xdriver/keys.h"

#include <gtest/gtest.h>

namespace {

struct Good {
    const char* Text;
    // Null skips the text check, so that a long run is held to its count alone.
    const char* Typed; // what the viewer's keyboard callback would receive
    // Key presses, not characters: the arrows count here but type nothing, so "space Return Left
    // Right Up Down 7" is 7 presses and three characters.
    size_t Presses;
};

TEST(KeySyntax, ParsesWordsCountsNamesAndComments)
{
    // A # starts a comment even in the middle of a word, and the comment ends with its line:
    // "s#glued" is one s, and the w after the first comment still counts.
    const Good Cases[] = {
        {"", "", 0},
        {"d*3 q", "dddq", 4},
        {"Q z*2", "Qzz", 3},
        {"space Return Left Right Up Down 7", " \r7", 7},
        {"Space SPACE return ENTER Enter enter left RIGHT up dOwN", "  \r\r\r\r", 10},
        {"  d*2\n\t# a comment: q*9 ??\nw # trailing\ns#glued", "ddws", 4},
        {"d*10000", nullptr, 10000},
    };
    for (const Good& Case : Cases) {
        const KeyParse Parsed = ParseKeys(Case.Text);
        EXPECT_EQ(Parsed.Error, "") << Case.Text;
        EXPECT_EQ(Parsed.Keys.size(), Case.Presses) << Case.Text;
        if (Case.Typed) {
            EXPECT_EQ(TypedCharacters(Parsed.Keys), Case.Typed) << Case.Text;
        }
    }
}

TEST(KeySyntax, ShiftOnlyForUpperCase)
{
    const KeyParse Parsed = ParseKeys("Q q");
    ASSERT_EQ(Parsed.Keys.size(), 2u);
    // The name stays lower case for "Q"; Shift alone carries the capital.
    EXPECT_EQ(Parsed.Keys[0].Name, "q");
    EXPECT_TRUE(Parsed.Keys[0].Shift);
    EXPECT_FALSE(Parsed.Keys[1].Shift);
}

// Whatever the letter case, a named key is typed under the name X knows it by.
TEST(KeySyntax, NamesInAnyCaseBecomeXsNames)
{
    const KeyParse Parsed = ParseKeys("SPACE enter RETURN left Down");
    ASSERT_EQ(Parsed.Error, "");
    const char* const Names[] = {"space", "Return", "Return", "Left", "Down"};
    // Stops the test here on a wrong count, since the loop indexes all five.
    ASSERT_EQ(Parsed.Keys.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Parsed.Keys[i].Name, Names[i]);
        EXPECT_FALSE(Parsed.Keys[i].Shift);
    }
}

struct Bad {
    const char* Text;
    int Line;
    const char* Says; // a piece of the message
};

TEST(KeySyntax, RejectsWithTheLineAndTheWord)
{
    // A count may be 1 to 10000, but the total is bounded too: the last case's ten words of 10000
    // and one more d make 100001 presses, refused although each count is in range.
    const Bad Cases[] = {
        {"Escape", 1, "unknown key \"Escape\""},
        {"d*3\n\nxx*2", 3, "unknown key \"xx\""},
        {"d*", 1, "malformed count in \"d*\""},
        {"d*-1", 1, "malformed count"},
        {"d*1.5", 1, "malformed count"},
        {"d*0", 1, "out of range"},
        {"d*10001", 1, "out of range"},
        {"d*99999999999", 1, "malformed count"},
        {"*3", 1, "unknown key \"\""},
        {"\xc3\xa9", 1, "unknown key \"\\xc3\\xa9\""},
        {"d \x01 q", 1, "unknown key \"\\x01\" in \"\\x01\""},
        {"d*\x7f", 1, "malformed count in \"d*\\x7f\""},
        {"Enterr", 1,
         "unknown key \"Enterr\" in \"Enterr\": a key is a letter, a digit, space, Return (or Enter), "
         "Left, Right, Up or Down"},
        {"d*10000 d*10000 d*10000 d*10000 d*10000 d*10000 d*10000 d*10000 d*10000 d*10000 d", 1, "in all"},
    };
    for (const Bad& Case : Cases) {
        const KeyParse Parsed = ParseKeys(Case.Text);
        EXPECT_NE(Parsed.Error.find(Case.Says), std::string::npos) << Case.Text << ": " << Parsed.Error;
        EXPECT_EQ(Parsed.Line, Case.Line) << Case.Text;
        // An error leaves no keys at all, not even those of good words before it, such as the d*3
        // ahead of "xx*2".
        EXPECT_TRUE(Parsed.Keys.empty()) << Case.Text;
    }
}

} // namespace
