// The table's reader: '|'-separated fields of whitespace-separated numbers.
#include "tests/marker/cases.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace marker_test {
namespace {

// Turns a text table into Case records. ReadCases takes the file line by line, Parse cuts a line
// into seven fields and the fields into words, and the small converters turn words into floats,
// matrices and states. The helpers throw without saying where they are; ReadCases catches the
// fault and throws it again with the path and line number in front. Nothing carries over from one
// line to the next except that count, and the first bad line ends the reading.
std::vector<std::string> Split(const std::string& Line, char Separator)
{
    std::vector<std::string> Fields;
    std::stringstream Stream(Line);
    // An empty field between separators is kept, but one after the last separator is not: "a||b"
    // gives three fields and "a|b|" two.
    for (std::string Field; std::getline(Stream, Field, Separator);)
        Fields.push_back(Field);
    return Fields;
}

std::vector<std::string> Words(const std::string& Field)
{
    std::vector<std::string> Out;
    std::stringstream Stream(Field);
    for (std::string Word; Stream >> Word;)
        Out.push_back(Word);
    return Out;
}

float Number(const std::string& Word)
{
    char* End = nullptr;
    const float Value = std::strtof(Word.c_str(), &End); // takes nan, inf and -inf too
    // strtof stops at the first character it cannot use, so "1.5x" leaves End on the x and is
    // refused instead of passing as 1.5.
    if (Word.empty() || *End != '\0')
        throw std::runtime_error("not a number: " + Word);
    return Value;
}

// A 4 by 4 matrix: 16 numbers, or I for the identity.
void Matrix(const std::string& Field, float* Out)
{
    const std::vector<std::string> W = Words(Field);
    if (W.size() == 1 && W[0] == "I") {
        // The diagonal of a 4 by 4 matrix lies at 0, 5, 10 and 15, the multiples of 5.
        for (int i = 0; i < 16; ++i)
            Out[i] = i % 5 == 0 ? 1.0F : 0.0F;
        return;
    }
    if (W.size() != 16)
        throw std::runtime_error("a matrix needs 16 numbers or I");
    for (int i = 0; i < 16; ++i)
        Out[i] = Number(W[i]);
}

pw_marker_state State(const std::string& Word)
{
    if (Word == "none")
        return PW_MARKER_NONE;
    if (Word == "on-screen")
        return PW_MARKER_ON_SCREEN;
    if (Word == "off-screen")
        return PW_MARKER_OFF_SCREEN;
    if (Word == "behind")
        return PW_MARKER_BEHIND;
    throw std::runtime_error("not a state: " + Word);
}

Case Parse(const std::string& Line)
{
    const std::vector<std::string> F = Split(Line, '|');
    if (F.size() != 7)
        throw std::runtime_error("a case has 7 fields");
    Case C{};
    C.Name = Words(F[0]).empty() ? "" : F[0].substr(0, F[0].find_last_not_of(' ') + 1);
    Matrix(F[1], C.ModelView);
    // A lone - means no projection; C.Projection then keeps the zeros that Case{} gave it.
    C.HasProjection = Words(F[2]) != std::vector<std::string>{"-"};
    if (C.HasProjection)
        Matrix(F[2], C.Projection);
    const std::vector<std::string> T = Words(F[3]), Fr = Words(F[4]), E = Words(F[5]);
    if (T.size() != 3 || Fr.size() != 7 || E.size() != 5)
        throw std::runtime_error("a target has 3 numbers, a frame 7 words, an expectation 5");
    for (int i = 0; i < 3; ++i)
        C.Target[i] = Number(T[i]);
    C.Frame = {Number(Fr[0]), Number(Fr[1]), Number(Fr[2]),      Number(Fr[3]),
               Number(Fr[4]), Number(Fr[5]), PW_MARKER_RECTANGLE};
    // A number is any code, a shape or not; copied in, as C code could store it.
    const int Shape = Fr[6] == "rectangle" ? PW_MARKER_RECTANGLE
        : Fr[6] == "ellipse"               ? PW_MARKER_ELLIPSE
                                           : static_cast<int>(Number(Fr[6]));
    static_assert(sizeof C.Frame.shape == sizeof Shape, "an enum is an int here");
    // In C++ a cast to an enum from a value outside its range is undefined; copying the bytes
    // stores such a code as it is.
    std::memcpy(&C.Frame.shape, &Shape, sizeof Shape);
    C.State = State(E[0]);
    C.X = Number(E[1]), C.Y = Number(E[2]), C.Angle = Number(E[3]), C.Distance = Number(E[4]);
    // at(0) throws on a blank field, so a missing tolerance is reported with its line like other
    // faults.
    C.Tolerance = Number(Words(F[6]).at(0));
    return C;
}

} // namespace

std::vector<Case> ReadCases(const std::string& Path)
{
    std::ifstream In(Path);
    if (!In)
        throw std::runtime_error(Path + ": cannot be read");
    std::vector<Case> Cases;
    int Number = 0;
    for (std::string Line; std::getline(In, Line);) {
        // Counted before comments and blank lines are skipped, so the number in a message is the
        // line's number in the file.
        ++Number;
        if (Line.empty() || Line[0] == '#')
            continue;
        try {
            Cases.push_back(Parse(Line));
        } catch (const std::exception& Fault) {
            throw std::runtime_error(Path + ":" + std::to_string(Number) + ": " + Fault.what());
        }
    }
    return Cases;
}

} // namespace marker_test
