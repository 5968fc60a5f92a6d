/*
 * Tests TlkString, which holds either a literal text or a string id that it looks up in the shared
 * CTlkTable instance when the text is wanted. The fixture installs its own table as that instance,
 * along with a query for the option that shows ids. Both are process-wide, so TearDown removes
 * them before the table goes away.
 */
#include "TlkTestFiles.h"
#include "tests/resources/manager/ResourceTestSupport.h"

#include "resources/tlk/CTlkTable.h"
#include "resources/tlk/TlkString.h"

#include <gtest/gtest.h>

using namespace TlkTest;
using YDBase::YDString;

namespace
{
// The query lambda captures nothing and reads this variable. SetUp clears it so that one test's
// setting does not reach the next.
bool g_showIds = false;

class TlkStringTest : public ResManTest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        const YDString data = ResManTest::MapCategory(scratch, "data", "data");
        // Id 0 counts as a real id, 5 is found but empty, and 1234 and 6 share a text, so
        // comparing by id and by text gives different answers.
        scratch.Write("data/core_en-us.tlk", AsString(Write({{0, u"zero"}, {1234, u"Yes"}, {5, u""}, {6, u"Yes"}}, 11)));
        scratch.Write("data/late_en-us.tlk", AsString(Write({{77, u"late"}}, 3)));
        ASSERT_TRUE(Add(data, YDResMan::SourceKindFolder, 1));
        ASSERT_TRUE(tables.Load(u"core"));
        CTlkTable::SetInstance(&tables);
        g_showIds = false;
        TlkString::SetShowStringIdsQuery([] { return g_showIds; });
    }
    void TearDown() override
    {
        TlkString::SetShowStringIdsQuery(nullptr);
        CTlkTable::SetInstance(nullptr);
        // The member table is destroyed only after TearDown, so its entries are dropped here,
        // while the manager is still up. Unloading "late" does nothing in tests that never loaded
        // it.
        tables.UnloadByName(u"core");
        tables.UnloadByName(u"late");
        ManagerTest::TearDown();
    }

    ResManTest::ScratchFolder scratch;
    CTlkTable tables;
};
}

TEST_F(TlkStringTest, ResolvesOnFirstUseAndRetriesUntilATableHasTheId)
{
    TlkString yes(1234u);
    EXPECT_FALSE(yes.IsResolved());
    EXPECT_EQ(yes.GetText(), u"Yes");
    EXPECT_TRUE(yes.IsResolved());

    // No loaded table holds 77 yet. The failed lookup is not kept as a result, so the same object
    // finds its text once the table is there.
    TlkString late(77u);
    EXPECT_FALSE(late.HasText());
    EXPECT_EQ(late.GetText(), u"");
    EXPECT_FALSE(late.IsResolved());
    ASSERT_TRUE(tables.Load(u"late"));
    EXPECT_TRUE(late.IsNonEmpty());
    EXPECT_EQ(late.GetText(), u"late");

    TlkString empty(5u);
    // HasText asks whether the id was found, IsNonEmpty whether the text has characters.
    EXPECT_TRUE(empty.HasText());
    EXPECT_FALSE(empty.IsNonEmpty());

    TlkString none;
    EXPECT_FALSE(none.HasText());
}

TEST_F(TlkStringTest, DebugOptionDecoratesFoundNonEmptyTextsExceptIdZero)
{
    g_showIds = true;
    const struct
    {
        uint32_t id;
        const char16_t* text;
    } cases[] = {{1234, u"{1234 - Yes}"}, {0, u"zero"}, {5, u""}};
    for (const auto& c : cases)
        EXPECT_EQ(TlkString(c.id).GetText(), c.text) << c.id;
    TlkString literal(u"plain");
    EXPECT_EQ(literal.GetText(), u"plain");
}

TEST_F(TlkStringTest, ComparisonGoesByIdUnlessALiteralOrNoIdIsInvolved)
{
    TlkString literalYes(u"Yes");
    // Same id and same text: the gender alone makes these two unequal.
    TlkString male(1234u), female(1234u);
    female.SetGender(true);
    const struct
    {
        TlkString a;
        TlkString b;
        bool equal;
    } cases[] = {
        {literalYes, TlkString(1234u), true},
        {TlkString(1234u), literalYes, true},
        {male, female, false},
        {TlkString(1234u), TlkString(6u), false},  // equal texts, different ids
        {TlkString(1234u), TlkString(), false},     // right-hand id -1 compares texts: "Yes" vs ""
        {TlkString(99999u), TlkString(), true},     // both texts empty
        {TlkString(u"a"), TlkString(u"b"), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << i;
        EXPECT_EQ(cases[i].a != cases[i].b, !cases[i].equal) << i;
    }

    TlkString changed;
    changed.SetStrRef(6);
    // Setting a text keeps the id 6 but makes the string a literal, so it equals 1234's "Yes"
    // below although the ids differ.
    changed.SetText(u"Yes");
    EXPECT_EQ(changed.GetStringId(), 6u);
    EXPECT_TRUE(changed.IsLiteral());
    EXPECT_TRUE(changed == TlkString(1234u)) << "a literal compares by text";
    changed.Clear();
    EXPECT_EQ(changed.GetStringId(), TlkString::NoStringId);
    EXPECT_FALSE(changed.IsLiteral());
    changed.InitFromText(u"x");
    EXPECT_EQ(changed.GetText(), u"x");
}
