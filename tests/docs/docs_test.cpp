// The marker library's documents against what they show: the README's C
// example is docs/example.c word for word and prints the output shown under
// it, the library guide's pictures are still what marker-pictures draws, and
// its Unreal recipe is the function the recipes test runs.
#include "xdriver/image.h"
#include "xdriver/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Binary mode keeps every byte, so comparisons are exact. A file that cannot be opened yields an
// empty string rather than an error, which the callers have to check for.
std::string ReadText(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

const std::string Readme = ReadText(PATHWICK_SOURCE_DIR "/README.md");
const std::string Guide = ReadText(PATHWICK_SOURCE_DIR "/docs/library.md");

// The body of the first fenced block in the README that opens with `Fence`
// at or after `From`, and where it ends; empty if there is none.
std::string FencedBlock(const std::string& Fence, size_t From, size_t* End = nullptr)
{
    // The newlines on both sides make the fence a whole line, so "```c" does not match a "```cpp"
    // block.
    const size_t Open = Readme.find("\n" + Fence + "\n", From);
    if (Open == std::string::npos)
        return "";
    // Skips the newline before the fence, the fence and the newline after it: with Open at 10 and
    // a 4-character fence, the body starts at 16.
    const size_t Body = Open + Fence.size() + 2;
    // Starting at the newline that ends the opening fence lets an empty block find its closing
    // fence at once.
    const size_t Close = Readme.find("\n```\n", Body - 1);
    if (Close == std::string::npos)
        return "";
    if (End)
        *End = Close;
    // The + 1 keeps the body's last newline, so the block can equal a text that ends in one.
    return Readme.substr(Body, Close + 1 - Body);
}

// Status holds an exit code only when Exited is true; otherwise it stays -1, as after death by a
// signal.
struct ProgramRun {
    bool Exited = false;
    int Status = -1;
    std::string Output;
};

ProgramRun RunProgram(const std::string& Program, const std::vector<std::string>& Arguments)
{
    ChildProcess Child = StartChild(Program, Arguments, "");
    const int WaitStatus = WaitChild(Child, 60);
    ProgramRun Result;
    Result.Output = ChildOutput(Child);
    Result.Exited = WaitStatus != -1 && WIFEXITED(WaitStatus);
    Result.Status = Result.Exited ? WEXITSTATUS(WaitStatus) : -1;
    StopChild(Child);
    return Result;
}

TEST(ReadmeExample, IsTheExampleFileAndPrintsWhatTheReadmeShows)
{
    const std::string Example = ReadText(PATHWICK_SOURCE_DIR "/docs/example.c");
    // Without this check a missing file and a missing block, both empty, would compare equal.
    ASSERT_FALSE(Example.empty()) << "docs/example.c is missing";
    size_t End = 0;
    EXPECT_EQ(FencedBlock("```c", 0, &End), Example) << "the README's C example is not docs/example.c";
    EXPECT_LT(std::count(Example.begin(), Example.end(), '\n'), 30) << "the example is meant to stay short";
    // The output, in the next block after the example's.
    const std::string Shown = FencedBlock("```text", End);
    ASSERT_FALSE(Shown.empty()) << "no ```text block after the C example";
    const ProgramRun Ran = RunProgram(PATHWICK_MARKER_EXAMPLE, {});
    EXPECT_TRUE(Ran.Exited && Ran.Status == 0) << Ran.Output;
    EXPECT_EQ(Ran.Output, Shown);
}

// The guide's Unreal recipe is the function the recipes test runs on Unreal's matrices, word for word.
TEST(GuideUnrealRecipe, IsTheFunctionTheRecipesTestRuns)
{
    const size_t Open = Guide.find("\n```cpp\n", Guide.find("**Unreal Engine.**"));
    ASSERT_NE(Open, std::string::npos) << "no ```cpp block after the guide's Unreal recipe";
    const size_t Body = Open + 8, Close = Guide.find("\n```\n", Body - 1);
    ASSERT_NE(Close, std::string::npos);
    const std::string Recipe = Guide.substr(Body, Close + 1 - Body);
    EXPECT_NE(Recipe.find("void FromUnreal("), std::string::npos) << Recipe;
    const std::string Test = ReadText(PATHWICK_SOURCE_DIR "/tests/marker/recipes_test.cpp");
    EXPECT_NE(Test.find("\n" + Recipe), std::string::npos) << "not in tests/marker/recipes_test.cpp:\n" << Recipe;
}

TEST(ReadmeMarkerPictures, StillMatchTheProgram)
{
    const std::string Folder =
        (std::filesystem::temp_directory_path() / ("pathwick-docs-test." + std::to_string(getpid()))).string();
    std::filesystem::create_directory(Folder);
    const ProgramRun Drawn = RunProgram(PATHWICK_MARKER_PICTURES, {Folder});
    const std::string Names[] = {"library-states.png", "library-mirror.png", "library-spread.png",
                                 "library-within.png"};
    Image Fresh[std::size(Names)];
    for (size_t i = 0; i < std::size(Names); ++i)
        Fresh[i] = ReadPng(Folder + "/" + Names[i]);
    std::filesystem::remove_all(Folder);
    ASSERT_TRUE(Drawn.Exited && Drawn.Status == 0) << Drawn.Output;
    for (size_t i = 0; i < std::size(Names); ++i) {
        const std::string& Name = Names[i];
        EXPECT_NE(Guide.find("](" + Name + ")"), std::string::npos) << "docs/library.md does not show " << Name;
        const Image Committed = ReadPng(PATHWICK_SOURCE_DIR "/docs/" + Name);
        ASSERT_GT(Fresh[i].Width, 0) << Name << " was not drawn";
        ASSERT_GT(Committed.Width, 0) << "docs/" << Name << " is missing";
        ASSERT_EQ(Fresh[i].Width, Committed.Width) << Name;
        ASSERT_EQ(Fresh[i].Height, Committed.Height) << Name;
        long Differ = 0;
        for (size_t p = 0; p < Committed.Pixels.size(); ++p)
            Differ += !(Fresh[i].Pixels[p] == Committed.Pixels[p]);
        EXPECT_EQ(Differ, 0) << "docs/" << Name << ": " << Differ
                             << " pixels differ from a fresh drawing; redraw with "
                                "FONTCONFIG_FILE=tests/fonts/fonts.conf marker-pictures docs";
    }
}

} // namespace
