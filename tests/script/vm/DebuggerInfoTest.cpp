// The debug information file of compiled scripts: the writer against a fixture checked by hand,
// the reader against the writer, lookups, and the reader's refusals.
#include "tests/support/ScriptAssembler.h"
#include "script/vm/ScriptDebugInfo.h"

#include <gtest/gtest.h>

namespace
{
std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(DebuggerInfoTest, TheAssemblerWritesTheFileOfWhatItAssembles)
{
    QmTest::ScriptAssembler a;
    a.Function("main", "v").Variable("i", "n", 0).Variable("t0", "p", 4);
    a.Structure("Pair", {{"i", "a"}, {"f", "b"}});
    a.Line(1).Int(1);       // 0..6
    a.Line(2).Return();     // 6..8
    a.EndFunction();
    const char* expected = "NDB V1.0\n"
                           "F 1\n"
                           "main 0 8 0 v\n"
                           "S 1\n"
                           "Pair 2 i a f b\n"
                           "V 2\n"
                           "0 i n 0\n"
                           "0 t0 p 4\n"
                           "L 2\n"
                           "0 1\n"
                           "6 2\n";
    EXPECT_EQ(a.DebugFile(), expected);

    ScriptDebugInfo info;
    ASSERT_TRUE(info.Read(Bytes(expected), "fixture"));
    EXPECT_EQ(info.Write(), expected);
    EXPECT_EQ(info.CellCount("t0"), 2);
    EXPECT_EQ(info.FindStructure("t0")->name, "Pair");
    EXPECT_EQ(info.FindFunction(7)->name, "main");
    EXPECT_EQ(info.FindFunction(8), nullptr);
    EXPECT_EQ(info.FindLine(5), 1);
    EXPECT_EQ(info.FindLine(6), 2);
    EXPECT_EQ(info.LineStartingAt(6), 2);
    EXPECT_EQ(info.LineStartingAt(5), 0);
}

TEST(DebuggerInfoTest, NestedRangesResolveToTheInnermostFunction)
{
    ScriptDebugInfo info;
    ASSERT_TRUE(info.Read(Bytes("NDB V1.0 F 2 outer 0 100 0 v inner 10 20 0 i S 0 V 0 L 0"), "nested"));
    EXPECT_EQ(info.FindFunction(15)->name, "inner");
    EXPECT_EQ(info.FindFunction(25)->name, "outer");
}

TEST(DebuggerInfoTest, MalformedFilesAreRefusedWhole)
{
    const char* cases[] = {
        "",
        "NDB V2.0 F 0 S 0 V 0 L 0",
        "NDB V1.0 F 1 main 0 4 0 v S 0 V 0",                   // no line table
        "NDB V1.0 F 2 main 0 4 0 v S 0 V 0 L 0",               // fewer functions than counted
        "NDB V1.0 F -1 S 0 V 0 L 0",
        "NDB V1.0 F 2000000 S 0 V 0 L 0",
        "NDB V1.0 F 1 main 8 4 0 v S 0 V 0 L 0",               // range ends before it begins
        "NDB V1.0 F 1 main 0 4 0 x S 0 V 0 L 0",               // unknown return type
        "NDB V1.0 F 1 main 0 4 1 v S 0 V 0 L 0",               // a parameter without variable
        "NDB V1.0 F 1 main 0 4 0 v S 0 V 1 1 i x 0 L 0",       // variable of a missing function
        "NDB V1.0 F 1 main 0 4 0 v S 0 V 1 0 i x 3 L 0",       // offset not a whole cell
        "NDB V1.0 F 1 main 0 4 0 v S 0 V 1 0 t0 x 0 L 0",      // missing structure
        "NDB V1.0 F 1 main 0 4 0 v S 0 V 1 0 v x 0 L 0",       // void variable
        "NDB V1.0 F 1 main 0 4 0 v S 1 A 1 t0 x V 0 L 0",      // structure holding itself
        "NDB V1.0 F 1 main 0 4 0 v S 0 V 0 L 2 4 1 4 2",       // position twice
        "NDB V1.0 F 1 main 0 4 0 v S 0 V 0 L 1 0 0",           // line 0
        "NDB V1.0 F 1 main 0 4 0 v S 0 V 0 L 1 99999999999 1", // position beyond 32 bits
        "NDB V1.0 F 1 main 0 4 0 v S 0 V 0 L 0 extra",
        "NDB V1.0 F 1 main 0 4 0 e12 S 0 V 0 L 0",
    };
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        ScriptDebugInfo info;
        info.functions.resize(3);
        EXPECT_FALSE(info.Read(Bytes(text), "bad"));
        EXPECT_TRUE(info.functions.empty());
    }
}

TEST(DebuggerInfoTest, StructuresLargerThanAnyStackAreRefused)
{
    // Each structure doubles the one before it: 2^20 cells after twenty of them.
    std::string text = "NDB V1.0 F 0 S 21 S0 1 i a";
    for (int i = 1; i <= 20; ++i)
        text += " S" + std::to_string(i) + " 2 t" + std::to_string(i - 1) + " a t" + std::to_string(i - 1) + " b";
    text += " V 0 L 0";
    ScriptDebugInfo info;
    EXPECT_FALSE(info.Read(Bytes(text), "large"));
}
}
