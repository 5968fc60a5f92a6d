/*
 * Checks how script locations, game effects and command nodes compare, and what survives when they
 * are saved as labelled fields and loaded again. Each round trip saves into the top struct of a
 * V32File and loads a second object from that same struct. An empty V32File stands for missing
 * data, and the types answer it differently: a location is zeroed, while a command node keeps what
 * it had. Effect ids come from a counter that outlives a single test, so they are compared with a
 * value read beforehand.
 */
#include "tests/script/data/ScriptDataTestFiles.h"

#include "world/actions/CGameEffect.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/CommandNode.h"

#include <gtest/gtest.h>

namespace
{
using ScriptDataTest::V32File;

TEST(CScriptLocationValue, EqualityIsExactAndAreaFirst)
{
    CScriptLocationValue a;
    CScriptLocationValue b;
    EXPECT_EQ(a.area, 0xFFFFFFFFu);
    EXPECT_TRUE(a == b);
    b.orientation.z = 0.5f;
    EXPECT_FALSE(a == b);
    b = a;
    b.area = 0;
    EXPECT_FALSE(a == b) << "no area and area 0 differ";
}

TEST(CScriptLocationValue, LabelledFormRoundTripsAndPartialReadsKeepWhatWasFound)
{
    V32File file;
    CScriptLocationValue saved;
    saved.position = {1.25f, -2, 3e6f};
    saved.orientation = {0, 1, 0};
    ASSERT_TRUE(saved.SaveToGff(*file.gff, file.Top()));
    CScriptLocationValue loaded;
    // A value that neither the default nor the save has, so equality below proves that the load
    // overwrote it.
    loaded.area = 5;
    EXPECT_TRUE(loaded.LoadFromGff(*file.gff, file.Top()));
    EXPECT_TRUE(loaded == saved) << "the area -1 comes back as 0xFFFFFFFF";

    V32File empty;
    CScriptLocationValue fromNothing;
    // Set to nonzero values first to show that a load that finds nothing still writes. The area
    // ends at 0, not at the 0xFFFFFFFF of a new value.
    fromNothing.position = {9, 9, 9};
    EXPECT_FALSE(fromNothing.LoadFromGff(*empty.gff, empty.Top()));
    EXPECT_EQ(fromNothing.area, 0u);
    EXPECT_EQ(fromNothing.position, Math::Vector3f(0, 0, 0));
}

TEST(CGameEffect, IdsComeFromOneCounterAndTypeZeroTakesNone)
{
    // Other effects may already have taken ids, so the expectations are relative. The type 0
    // effect made next leaves the counter alone, so `first` still gets `next`. The copy shares its
    // source's id, which leaves the counter at `next` + 2 after four objects.
    const int32_t next = CGameEffect::PeekNextEffectId();
    CGameEffect none(0);
    EXPECT_EQ(none.GetId(), 0);
    EXPECT_EQ(none.GetCreatorId(), 0xFFFFFFFFu);
    CGameEffect first(5);
    CGameEffect second(12);
    EXPECT_EQ(first.GetId(), next);
    EXPECT_EQ(second.GetId(), next + 1);
    CGameEffect copy(first);
    EXPECT_EQ(copy.GetId(), first.GetId());
    EXPECT_EQ(CGameEffect::PeekNextEffectId(), next + 2);
}

TEST(CGameEffect, LabelledFormKeepsHeaderAndPrimaryParameters)
{
    V32File file;
    CGameEffect saved(9);
    saved.SetDurationType(2);
    saved.SetDuration(1500);
    saved.SetTime(20);
    saved.SetCreatorId(44);
    saved.SetAbilityId(300);
    saved.SetString(0, YDBase::YDString(u"fire"));
    saved.GetSecondaryParameters().SetInt(2, 7);
    ASSERT_TRUE(saved.SaveToGffV32(*file.gff, file.Top()));
    // Type 0 starts with id 0, so the id compared below can only have come from the file.
    CGameEffect loaded(0);
    loaded.LoadFromGffV32(*file.gff, file.Top());
    EXPECT_EQ(loaded.GetId(), saved.GetId());
    EXPECT_EQ(loaded.GetType(), 9);
    EXPECT_EQ(loaded.GetDurationType(), 2);
    EXPECT_EQ(loaded.GetDuration(), 1500);
    EXPECT_EQ(loaded.GetTime(), 20);
    EXPECT_EQ(loaded.GetCreatorId(), 44u);
    EXPECT_EQ(loaded.GetAbilityId(), 300);
    EXPECT_TRUE(loaded.Equals(saved));
    EXPECT_EQ(loaded.GetSecondaryParameters().GetInt(2), 7) << "the second set comes back behind the first";
    EXPECT_EQ(loaded.GetPriority(), 0);
    // Priority follows the duration type: the loaded type 2 gives 0, and changing it to 6 gives
    // 999 with no other call.
    loaded.SetDurationType(6);
    EXPECT_EQ(loaded.GetPriority(), 999);
}

TEST(CommandNode, LabelledFormAndComparison)
{
    CommandNode node;
    EXPECT_EQ(node.GetCompletionEvent(), 1);
    node.SetCommandType(20);
    node.SetId(0xBEEF);
    node.SetStatic(1);
    node.EnsureParameters().SetVector(0, {1, 2, 3});
    V32File file;
    ASSERT_TRUE(node.SaveToGffV32(*file.gff, file.Top()));
    CommandNode loaded;
    ASSERT_TRUE(loaded.LoadFromGffV32(*file.gff, file.Top()));
    EXPECT_TRUE(loaded.Equals(node));
    EXPECT_EQ(loaded.GetId(), 0xBEEF);
    ASSERT_NE(loaded.GetParameters(), nullptr);
    EXPECT_EQ(loaded.GetParameters()->GetVector(0), Math::Vector3f(1, 2, 3));

    // Only `loaded` gains the integer, so the two parameter sets now differ while the headers
    // still match.
    loaded.EnsureParameters().SetInt(0, 1);
    EXPECT_FALSE(loaded.Equals(node)) << "both have parameters, and they differ";
    // `node` still has its vector here. Equals can therefore be true for nodes with different
    // contents, and callers can't take it as proof that the parameters match.
    loaded.ReleaseParameters();
    EXPECT_TRUE(loaded.Equals(node)) << "one side without parameters compares the header only";

    V32File empty;
    CommandNode untouched;
    // A nonzero type shows that the failed load leaves the node as it was; Reset is what brings it
    // back to 0.
    untouched.SetCommandType(3);
    EXPECT_FALSE(untouched.LoadFromGffV32(*empty.gff, empty.Top()));
    EXPECT_EQ(untouched.GetCommandType(), 3);
    untouched.Reset();
    EXPECT_EQ(untouched.GetCommandType(), 0);
}
}
