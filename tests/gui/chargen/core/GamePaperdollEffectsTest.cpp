// The effects a display creature shows: of the source's effects only those whose effect row has
// "ShowInPaperdoll" set are copied onto the display's model (an appearance of type 28 also shows
// effect 10), and when the display creature goes, its copies go with it and nothing else does.

#include "gui/chargen/core/GamePaperdollWorld.h"
#include "tests/world/items/ProjectileFakes.h"
#include "world/actions/VisualEffectManager.h"
#include "world/items/CCVisualEffect.h"
#include "world/items/VisualEffectCache.h"
#include "world/objects/CCCreature.h"
#include "tests/support/AcceptingModelBuilder.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace GamePaperdollEffectsTestLocal
{
using namespace ProjectileFakes;

constexpr int32_t kEffectTable = VisualEffectCache::Table;
constexpr ObjectId kSourceId = 4100;

// Builds every creature's model at once, whatever its appearance's model names.
using PaperdollEffectsBuilder = AcceptingModelBuilder;

// Its effects stand in a scene of the test's.
struct PaperdollEffectsManager final : WorldVisualEffectManager
{
    void* FindScene(CCVisualEffect&, ObjectId) override { return &scene; }
    int scene = 0;
};

struct PaperdollEffectsWorld
{
    PaperdollEffectsWorld()
    {
        previousEffects = VisualEffectManager::SetInstance(&effects);
        rules.rows[kEffectTable] = 20;
        for (int32_t row = 1; row <= 12; ++row)
        {
            rules.strings[{kEffectTable, row, VisualEffectColumn::ModelName1}] = u"glow";
            VisualEffectCache::Get().GetEntry(row)->Load();
        }
        // Rows 3 and 5 are shown on the paperdoll, row 4 says no, the others say nothing.
        rules.ints[{kEffectTable, 3, Crc32Wide(u"showinpaperdoll")}] = 1;
        rules.ints[{kEffectTable, 4, Crc32Wide(u"showinpaperdoll")}] = 0;
        rules.ints[{kEffectTable, 5, Crc32Wide(u"showinpaperdoll")}] = 1;
        // Creatures get a model only when their appearance names one.
        for (const int32_t type : {5, 28})
        {
            rules.strings[{2, type, Crc32Wide(u"modeltype")}] = u"w";
            rules.strings[{2, type, Crc32Wide(u"modelname")}] = u"glowbody";
        }
    }
    ~PaperdollEffectsWorld()
    {
        effects.DestroyAll();
        VisualEffectManager::SetInstance(previousEffects);
    }
    int32_t Make(int32_t row, ObjectId owner, IAnimatedModel* model, bool placed = false)
    {
        VisualEffectRequest request;
        request.row = row;
        request.kind = WorldVisualEffectManager::KindImmediate;
        request.hasPosition = placed;
        return effects.Create(request, owner, -1, model);
    }

    ObjectTable registry;
    ModelFactory models;
    PaperdollEffectsBuilder builder;
    ObjectFakes::TableRules rules;
    Game game;
    Audio audio;
    PaperdollEffectsManager effects;
    VisualEffectManager* previousEffects = nullptr;
};

TEST(GamePaperdollEffects, OnlyTheEffectsMarkedForThePaperdollAreCopiedAndOnlyTheCopiesGoWithTheDisplay)
{
    struct Case
    {
        int32_t appearanceType;
        std::vector<int32_t> copied;
    };
    // Type 28 shows effect 10 whatever the source wears.
    const Case cases[] = {{5, {3, 5}}, {28, {3, 5, 10}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.appearanceType);
        PaperdollEffectsWorld world;
        CCCreature source(kSourceId);
        source.GetAppearance()->SetAppearanceType(5);
        source.SetupModel();
        ASSERT_NE(source.GetAnimatedModel(), nullptr);
        for (const int32_t row : {3, 4, 5, 6})
            ASSERT_GE(world.Make(row, kSourceId, source.GetAnimatedModel()), 0);
        // An effect of the world standing on its own, at a place: no owner at all.
        const int32_t standing = world.Make(7, InvalidObjectId, nullptr, true);
        ASSERT_GE(standing, 0);

        CAppearance appearance;
        appearance.SetAppearanceType(c.appearanceType);
        {
            GUI::GamePaperdollCreature shown(appearance);
            ASSERT_TRUE(shown.HasModel());
            std::vector<CCVisualEffect*> before;
            world.effects.CollectEffectsOfObject(InvalidObjectId, before);
            shown.CopyPaperdollEffects(source);
            std::vector<CCVisualEffect*> after;
            world.effects.CollectEffectsOfObject(InvalidObjectId, after);
            std::vector<int32_t> rows;
            for (const CCVisualEffect* visual : after)
                if (std::find(before.begin(), before.end(), visual) == before.end())
                    rows.push_back(visual->GetRow());
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(rows, c.copied);
        }
        // The copies went with the display; the source's four and the standing one stay.
        EXPECT_EQ(world.effects.GetActiveCount(), 5u);
        EXPECT_NE(world.effects.FindEffect(standing), nullptr);
    }
}

TEST(GamePaperdollEffects, ASourceWithoutAModelLendsNothing)
{
    PaperdollEffectsWorld world;
    CCCreature source(kSourceId);
    CAppearance appearance;
    appearance.SetAppearanceType(28);
    GUI::GamePaperdollCreature shown(appearance);
    shown.CopyPaperdollEffects(source);
    EXPECT_EQ(world.effects.GetActiveCount(), 0u);
}
}
