// Animation banks of a model: keys and records, lookups by name past hidden banks, the order, the
// data shared between models (also when they load different kinds) and what missing files leave.

#include "tests/animation/AnimBankFixture.h"

#include "animation/RootMotion.h"
#include "resources/gff4/AnimEventTable.h"

namespace AnimBankTest
{
namespace
{
using Banks = BankFixture;

// Drives AnimBase through loads, moves and unloads of banks, then reads the result back from both
// sides: trees from the model's object, events and root motion from the model itself. The second
// argument of a load or unload is a mask in which 1 asks for the tree, 2 for the events, 8 for the
// root motion, and 16 hides the bank from lookups by name. The shared data is counted by a static
// function, so the count checks need each test's models to be gone before the next test begins.
// OrderOf turns the bank keys into plain strings so that an order compares with one literal list.
std::vector<std::string> OrderOf(const AnimBase& model)
{
    std::vector<std::string> order;
    for (const YDBase::YDString& key : model.GetBankOrder())
        order.push_back(Narrow(key));
    return order;
}

TEST_F(Banks, NamesWithAndWithoutASuffixShareOneRecordWhoseTreeTheObjectHolds)
{
    // This bank lists idle alone, so the walk found further down must come from the tree loaded as
    // humanoid.anb.
    folder.Add("humanoid.cub", QmTest::AsText(QmTest::MakeAnimationBank(u"humanoid", {{u"idle", u"h_idle.ani"}})));
    std::unique_ptr<AnimBase> model = MakeModel();
    EXPECT_TRUE(model->LoadAnimationBank(u"humanoid.anb", 1));
    EXPECT_TRUE(model->LoadAnimationBank(u"humanoid", 2));
    EXPECT_TRUE(model->LoadAnimationBank(u"humanoid.CUB", 4));
    // The order checked next still has one entry, so the empty name also leaves no record behind.
    EXPECT_TRUE(model->LoadAnimationBank(u"", 15)) << "an empty name is no failure";
    EXPECT_EQ(OrderOf(*model), (std::vector<std::string>{"humanoid"}));
    // Three loads of one kind each add up in the single record: 1 | 2 | 4 = 7. The suffix .dlb is
    // dropped here as well, though no load used it.
    EXPECT_EQ(model->GetBankKinds(u"humanoid.dlb"), 7u);
    EXPECT_NE(ObjectOf(*model)->FindAnimationTree(u"humanoid"), nullptr);
    // The order operations strip ".anb" alone.
    EXPECT_EQ(model->GetAnimationBankIndex(u"humanoid.anb"), 0);
    // Callers of the order operations must pass the bare key or the .anb name; with another suffix
    // a loaded bank counts as unknown.
    EXPECT_EQ(model->GetAnimationBankIndex(u"humanoid.cub"), -1);

    YDBase::YDString bank;
    ASSERT_TRUE(model->FindBankOfAnimation(u"walk", bank));
    EXPECT_EQ(Narrow(bank), "humanoid");
    EXPECT_FALSE(model->FindBankOfAnimation(u"cheer", bank));
    EXPECT_TRUE(model->CanPlay(Walk));
    EXPECT_FALSE(model->CanPlay(Cheer));
}

TEST_F(Banks, AHiddenBankIsPassedOverByNameAndAnEarlierBankHidesTheSameNameInLaterOnes)
{
    std::unique_ptr<AnimBase> model = MakeModel();
    ASSERT_TRUE(model->LoadAnimationBank(u"humanoid.anb", 15));
    ASSERT_TRUE(model->LoadAnimationBank(u"extra.anb", 1 | 16));
    YDBase::YDString bank;
    EXPECT_FALSE(model->FindBankOfAnimation(u"cheer", bank));
    // Hiding affects the search by name only: a search by id asks the object, whose tree was
    // loaded in full.
    EXPECT_TRUE(model->HasAnimationById(Cheer, {})) << "the object still has it";

    // Loaded again without the hidden flag, and moved to the front: its idle comes first.
    ASSERT_TRUE(model->LoadAnimationBank(u"extra.anb", 1));
    // The second load replaces the hidden flag instead of adding to it; if the flags were merged,
    // 16 would stay set and this lookup would fail.
    ASSERT_TRUE(model->FindBankOfAnimation(u"cheer", bank));
    EXPECT_EQ(Narrow(bank), "extra");
    ASSERT_TRUE(model->FindBankOfAnimation(u"idle", bank));
    // Both banks hold idle, and humanoid still stands first because loading extra again did not
    // move it.
    EXPECT_EQ(Narrow(bank), "humanoid");
    model->MoveAnimationBank(u"extra", 0);
    ASSERT_TRUE(model->FindBankOfAnimation(u"idle", bank));
    EXPECT_EQ(Narrow(bank), "extra");
    // extra was loaded with kind 1 and never with 8, so moving it to the front brings no motion
    // record of its own ahead of humanoid's.
    EXPECT_EQ(model->GetAnimationLengthMs(Idle), 2000) << "the root motion still answers from the first bank holding it";
}

TEST_F(Banks, TheOrderMovesAsAskedAndTheEndsStayPut)
{
    // No object is needed, since the order belongs to the model. The loads below go unchecked
    // because these banks have no files to read.
    std::unique_ptr<AnimBase> model = MakeModel(false);
    // Banks without files: their records stand in the order all the same.
    for (const char16_t* name : {u"a", u"b", u"c", u"d"})
        model->LoadAnimationBank(name, 2);
    struct Step
    {
        const char* what;
        void (*apply)(AnimBase&);
        std::vector<std::string> order;
    };
    // The steps build on each other: each expected order is the starting point of the next, so a
    // step cannot be moved or removed alone. An index counts after the bank is taken out: moving a
    // to 2 in a, b, c, d leaves b, c, d and gives b, c, a, d. Putting c ahead of b exchanges the
    // two places, turning d, b, a, c into d, c, a, b, where an insertion would give d, c, b, a.
    const Step steps[] = {
        {"front to 0", [](AnimBase& m) { m.MoveAnimationBank(u"a", 0); }, {"a", "b", "c", "d"}},
        {"last to the end", [](AnimBase& m) { m.MoveAnimationBank(u"d.anb", 0x7FFFFFFF); }, {"a", "b", "c", "d"}},
        {"to an index", [](AnimBase& m) { m.MoveAnimationBank(u"a", 2); }, {"b", "c", "a", "d"}},
        {"to the end", [](AnimBase& m) { m.MoveAnimationBank(u"b", 0x7FFFFFFF); }, {"c", "a", "d", "b"}},
        {"unknown", [](AnimBase& m) { m.MoveAnimationBank(u"z", 0); }, {"c", "a", "d", "b"}},
        {"before one ahead", [](AnimBase& m) { m.MoveAnimationBankBefore(u"b", u"a"); }, {"c", "b", "a", "d"}},
        {"before one behind", [](AnimBase& m) { m.MoveAnimationBankBefore(u"c", u"d"); }, {"c", "b", "a", "d"}},
        {"swap when behind", [](AnimBase& m) { m.SwapAnimationBankOrder(u"d", u"c"); }, {"d", "b", "a", "c"}},
        {"swap when ahead", [](AnimBase& m) { m.SwapAnimationBankOrder(u"d", u"c"); }, {"d", "b", "a", "c"}},
        {"put ahead", [](AnimBase& m) { m.PutAnimationBankAhead(u"c.anb", u"b.anb"); }, {"d", "c", "a", "b"}},
        {"next to a place", [](AnimBase& m) { m.MoveAnimationBankNextTo(u"b", 1); }, {"d", "b", "c", "a"}},
    };
    for (const Step& step : steps)
    {
        step.apply(*model);
        EXPECT_EQ(OrderOf(*model), step.order) << step.what;
    }
}

TEST_F(Banks, TwoModelsShareTheBankDataUntilTheLastLetsGo)
{
    std::unique_ptr<AnimBase> first = MakeModel();
    std::unique_ptr<AnimBase> second = MakeModel();
    ASSERT_TRUE(first->LoadAnimationBank(u"humanoid.anb", 15));
    ASSERT_TRUE(second->LoadAnimationBank(u"humanoid.anb", 15));
    EXPECT_EQ(AnimBase::GetSharedBankDataCount(), 1u);
    const Animation::RootMotionRecord* walk = first->FindMotionData(Walk);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(second->FindMotionData(Walk), walk) << "one record for both";
    ASSERT_NE(first->FindEventData(Idle), nullptr);
    EXPECT_EQ(first->FindEventData(Idle)->GetEventTimeMs(3), 250);
    EXPECT_EQ(first->FindMotionData(0), nullptr);

    EXPECT_TRUE(first->UnloadAnimationBank(u"humanoid", 15));
    EXPECT_TRUE(OrderOf(*first).empty());
    EXPECT_EQ(first->FindMotionData(Walk), nullptr);
    EXPECT_EQ(ObjectOf(*first)->FindAnimationTree(u"humanoid"), nullptr);
    // Comparing addresses shows that the record was neither freed nor loaded anew when the first
    // model let go. After the second unload, walk points to deleted data and must not be read.
    EXPECT_EQ(second->FindMotionData(Walk), walk);
    EXPECT_EQ(AnimBase::GetSharedBankDataCount(), 1u);
    EXPECT_TRUE(second->UnloadAnimationBank(u"humanoid.anb", 15));
    EXPECT_EQ(AnimBase::GetSharedBankDataCount(), 0u) << "deleted with its last user";
    EXPECT_TRUE(second->UnloadAnimationBank(u"humanoid.anb", 15)) << "a bank not loaded unloads";
}

TEST_F(Banks, KindsLoadedLaterJoinTheSharedEntryAndEachMissingReferenceIsTakenAgain)
{
    std::unique_ptr<AnimBase> first = MakeModel();
    std::unique_ptr<AnimBase> second = MakeModel();
    // 5 is 1 | 4, which leaves out events and root motion, so the shared entry starts incomplete.
    ASSERT_TRUE(first->LoadAnimationBank(u"humanoid.anb", 5));
    EXPECT_EQ(first->FindEventData(Idle), nullptr) << "no events asked for";
    ASSERT_TRUE(second->LoadAnimationBank(u"humanoid.anb", 15));
    EXPECT_NE(second->FindEventData(Idle), nullptr) << "the entry made without events gains them";
    EXPECT_NE(second->FindMotionData(Idle), nullptr);

    // Dropping the events keeps the tree and the place; loading them again takes them again.
    ASSERT_TRUE(second->UnloadAnimationBank(u"humanoid", 2));
    // Only bit 2 is given back. The model stays a user of the entry through its other kinds, so
    // the later load of 2 must not count it a second time.
    EXPECT_EQ(second->FindEventData(Idle), nullptr);
    EXPECT_EQ(OrderOf(*second), (std::vector<std::string>{"humanoid"}));
    EXPECT_NE(ObjectOf(*second)->FindAnimationTree(u"humanoid"), nullptr);
    ASSERT_TRUE(second->LoadAnimationBank(u"humanoid", 2));
    EXPECT_NE(second->FindEventData(Idle), nullptr);

    // Each model is one user however many kinds it holds.
    first.reset();
    EXPECT_EQ(AnimBase::GetSharedBankDataCount(), 1u);
    second.reset();
    // A use counted per kind, or once more for the repeated load of events, would leave the entry
    // alive here.
    EXPECT_EQ(AnimBase::GetSharedBankDataCount(), 0u);
}

TEST_F(Banks, UnloadingEveryBankRemovesTheTreesAndKeepsTheRecordsWithTheirEventsAndMotion)
{
    std::unique_ptr<AnimBase> model = MakeModel();
    ASSERT_TRUE(model->LoadAnimationBank(u"humanoid.anb", 15));
    ASSERT_TRUE(model->UnloadAllAnimationBanks());
    // Of the 15 loaded, bits 1 and 4 are cleared, leaving 10. Unloading a single bank with 15
    // differs: it also takes the record out of the order.
    EXPECT_EQ(model->GetBankKinds(u"humanoid"), 2u | 8u);
    EXPECT_EQ(ObjectOf(*model)->FindAnimationTree(u"humanoid"), nullptr);
    EXPECT_NE(model->FindEventData(Idle), nullptr);
    EXPECT_NE(model->FindMotionData(Idle), nullptr);
    // The tree comes back with the next load.
    ASSERT_TRUE(model->LoadAnimationBank(u"humanoid.anb", 15));
    EXPECT_NE(ObjectOf(*model)->FindAnimationTree(u"humanoid"), nullptr);
}

TEST_F(Banks, MissingFilesFailTheLoadButKeepWhatLoaded)
{
    std::unique_ptr<AnimBase> model = MakeModel();
    // The cheer has no root motion and no events.
    EXPECT_FALSE(model->LoadAnimationBank(u"extra.anb", 15));
    EXPECT_NE(ObjectOf(*model)->FindAnimationTree(u"extra"), nullptr);
    EXPECT_NE(model->FindMotionData(Idle), nullptr);
    EXPECT_EQ(model->FindMotionData(Cheer), nullptr);
    EXPECT_NE(model->FindMotionData(Short), nullptr) << "a four-character name is its own base";
    EXPECT_NE(model->FindEventData(Short), nullptr);

    // A bank that does not exist leaves a record without its tree; that alone is no failure.
    EXPECT_TRUE(model->LoadAnimationBank(u"absent.anb", 1));
    // Index 1 follows extra at 0: a bank without a file still takes a place in the order.
    EXPECT_EQ(model->GetAnimationBankIndex(u"absent"), 1);
    EXPECT_FALSE(model->LoadAnimationBank(u"absent.anb", 15)) << "nothing to read its data from";

    // Without an object the data kinds are still loaded and the tree waits for the object.
    std::unique_ptr<AnimBase> bare = MakeModel(false);
    EXPECT_TRUE(bare->LoadAnimationBank(u"humanoid.anb", 15));
    // 14 is 15 without bit 1: the kinds tell what is really held, not what was asked for.
    EXPECT_EQ(bare->GetBankKinds(u"humanoid"), 14u);
    EXPECT_NE(bare->FindMotionData(Walk), nullptr);
    ASSERT_TRUE(bare->LoadModelParts({u"hero"}, 7, 0, 0, {0.0f, 0.0f, 0.0f}, Math::Quaternion(), false,
                                     std::make_unique<BankModelObject>()));
    // Handing over an object completes the waiting tree without another load call, and bit 1
    // appears: 14 | 1 = 15.
    EXPECT_EQ(bare->GetBankKinds(u"humanoid"), 15u);
    EXPECT_NE(ObjectOf(*bare)->FindAnimationTree(u"humanoid"), nullptr);
}

TEST_F(Banks, AReplacementTakesTheOldBanksPlaceAndTheAnimationSetsAreBanks)
{
    std::unique_ptr<AnimBase> model = MakeModel();
    model->LoadAnimationBank(u"a", 2);
    ASSERT_TRUE(model->LoadAnimationBank(u"humanoid.anb", 15));
    model->LoadAnimationBank(u"b", 2);
    model->ReplaceAnimationBank(u"humanoid.anb", u"extra.anb");
    // The place matters because it decides which bank answers for a name that several hold;
    // appending extra would give a, b, extra.
    EXPECT_EQ(OrderOf(*model), (std::vector<std::string>{"a", "extra", "b"}));
    EXPECT_EQ(ObjectOf(*model)->FindAnimationTree(u"humanoid"), nullptr);
    EXPECT_NE(ObjectOf(*model)->FindAnimationTree(u"extra"), nullptr);

    // The last argument puts the set at the front, giving humanoid, a, extra, b.
    model->AddAnimationSet(u"humanoid.anb", 15, true);
    EXPECT_EQ(model->GetAnimationBankIndex(u"humanoid"), 0) << "the base set is searched first";
    model->RemoveAnimationSet(u"humanoid.anb", 15);
    EXPECT_EQ(model->GetAnimationBankIndex(u"humanoid"), -1);
    // The removal left a, extra, b, so the bank is appended at index 3. As a place in the order,
    // the handle holds only until banks are moved or removed.
    EXPECT_EQ(model->AddAnimationBank(u"humanoid.anb", 15), 3) << "the handle is the place in the order";
}
}
}
