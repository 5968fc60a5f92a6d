// The material parameters of a creature's parts: tattoo vectors into the tint record, the tint
// record into the tint-mask colours, the gore threshold, and weapon parts re-attached for a new
// appearance.
#include "CreatureAppearanceFixture.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

namespace CreatureMaterialTestLocal
{
using namespace ObjectFakes;

namespace
{
// All four components get the same number, so checking one component is enough to tell which
// colour arrived.
Math::Vector4f Colour(float v)
{
    return {v, v, v, v};
}

// Element i holds i + 1, so Ramp(3) is 1, 2, 3 and a value found in the tint names the element it
// came from.
std::vector<Math::Vector4f> Ramp(size_t count)
{
    std::vector<Math::Vector4f> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(Colour(static_cast<float>(i + 1)));
    return out;
}

struct CreatureMaterials : testing::Test, CreatureLook
{
};
}

TEST_F(CreatureMaterials, TattooElementsFeedTheTintAsFarAsTheArrayReaches)
{
    Material material;
    model.partMaterials[2] = &material;
    struct Case
    {
        size_t elements;
        // Colours 2 to 5 afterwards (1: left at a new tint set's value).
        float colours[4];
    };
    // Elements 0 to 3 land on colours 2 to 5 in order, and element 4 then replaces colour 2: with
    // five elements colour 2 reads 5, not 1. Eight elements give the same result as five, so those
    // past the fifth are ignored.
    const Case cases[] = {
        {0, {1, 1, 1, 1}},
        {3, {1, 2, 3, 1}},
        {5, {5, 2, 3, 4}},
        {8, {5, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        material.arrays["mml_vTattooParameters"] = Ramp(c.elements);
        // A new record for each case, or colours from a longer array could pass for the result of
        // a shorter one.
        TintRecord tint;
        CCCreature::ReadTattooParameters(&model, 2, tint);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(tint.colours[i + 2].x, c.colours[i]) << c.elements << " colour " << i + 2;
        // Colour 0 lies outside the range the tattoo vectors feed and keeps its starting 0.
        EXPECT_EQ(tint.colours[0].x, 0.0f);
    }
    // No material, or no such parameter, leaves the tint alone.
    TintRecord tint;
    // Part 3 has no entry in partMaterials. The one check at the end covers this call and the
    // next, since both work on the same tint.
    CCCreature::ReadTattooParameters(&model, 3, tint);
    material.arrays.clear();
    CCCreature::ReadTattooParameters(&model, 2, tint);
    EXPECT_EQ(tint.colours[3].x, 1.0f);
}

TEST_F(CreatureMaterials, TintMaskTakesWhatTheArrayHasRoomFor)
{
    TintRecord tint;
    // Colour i holds 10 + i, so 12 in the array means colour 2 and 16 means colour 6.
    for (size_t i = 0; i < TintRecord::ColourCount; ++i)
        tint.colours[i] = Colour(10.0f + static_cast<float>(i));

    // Colours 0 and 1 go into the w of elements 0 and 1 and leave the other components alone. Nine
    // elements just reach index 8, which takes colour 2; the write to index 9 has to be dropped.
    std::vector<Math::Vector4f> nine(9);
    CCCreature::WriteTintMaskColours(nine, tint);
    EXPECT_EQ(nine[0].w, 10.0f);
    EXPECT_EQ(nine[0].x, 0.0f);
    EXPECT_EQ(nine[1].w, 11.0f);
    EXPECT_EQ(nine[8].x, 12.0f);

    // One element more makes room for colour 6 at index 9.
    std::vector<Math::Vector4f> ten(10);
    CCCreature::WriteTintMaskColours(ten, tint);
    EXPECT_EQ(ten[8].y, 12.0f);
    EXPECT_EQ(ten[9].y, 16.0f);

    // Too short for index 8, yet the first two colours are still written. Element 2 is no target,
    // so its w stays 0.
    std::vector<Math::Vector4f> three(3);
    CCCreature::WriteTintMaskColours(three, tint);
    EXPECT_EQ(three[1].w, 11.0f);
    EXPECT_EQ(three[2].w, 0.0f);

    // The array is never grown to fit the colours.
    std::vector<Math::Vector4f> empty;
    CCCreature::WriteTintMaskColours(empty, tint);
    EXPECT_TRUE(empty.empty());
}

TEST_F(CreatureMaterials, GoreReachesObserversAndHeldWeaponsByTheModelFlags)
{
    Material body, second, sword, shield;
    model.observerMaterials[0] = {&body};
    model.observerMaterials[1] = {&second};
    model.attachedMaterials[3] = {&sword};
    model.attachedMaterials[4] = {&shield};
    appearance.SetGoreLevel(0.6f);

    // With neither model flag set, only observer 0's materials get the level.
    EXPECT_TRUE(CCCreature::ApplyGoreThreshold(&model, CCCreature::GetShownGoreLevel(appearance)));
    EXPECT_EQ(body.floats.at("mml_fGoreThreshold"), 0.6f);
    EXPECT_TRUE(second.floats.empty());
    EXPECT_TRUE(sword.floats.empty());

    model.modelFlags = IAnimatedModel::HoldsWeaponsFlag | IAnimatedModel::SecondObserverFlag;
    // With gore switched off the shown level is 0 although the appearance still holds 0.6, and
    // that 0 is written over the 0.6 the body material got above.
    services.gore = false;
    EXPECT_TRUE(CCCreature::ApplyGoreThreshold(&model, CCCreature::GetShownGoreLevel(appearance)));
    for (Material* material : {&body, &second, &sword, &shield})
        EXPECT_EQ(material->floats.at("mml_fGoreThreshold"), 0.0f);

    // A missing model counts as success, not failure.
    EXPECT_TRUE(CCCreature::ApplyGoreThreshold(nullptr, 1.0f));
}

TEST_F(CreatureMaterials, ReattachingForgetsAFailedWeaponAndPassesAChangedGore)
{
    Material sword;
    model.attachedMaterials[3] = {&sword};
    appearance.GetPart(3)->hasItem = true;
    appearance.GetPart(3)->baseItem = 7;
    // Copied after part 3 got its item, so the two looks differ in gore level alone.
    CAppearance next = appearance;
    next.SetGoreLevel(0.8f);

    // Without the weapons flag the model holds nothing to re-attach.
    EXPECT_TRUE(creature.ReattachWeaponParts(next));
    EXPECT_TRUE(model.log.empty());

    model.modelFlags = IAnimatedModel::HoldsWeaponsFlag;
    // The mesh for part 3 now fails to load. The call still succeeds, but the creature's own
    // appearance drops the item. Part 4 has no item, so it is cleared and given no mesh.
    model.partMeshResult = 0;
    EXPECT_TRUE(creature.ReattachWeaponParts(next));
    EXPECT_EQ(model.log, (std::vector<std::string>{"clear part 3", "mesh 3 w_sword", "clear part 4"}));
    EXPECT_FALSE(appearance.GetPart(3)->hasItem);
    EXPECT_EQ(sword.floats.at("mml_fGoreThreshold"), 0.8f);

    // The same gore level is not written again.
    sword.floats.clear();
    // Both looks are now at 0.8. The map was emptied first, so a repeated write would show up as a
    // new entry.
    appearance.SetGoreLevel(0.8f);
    EXPECT_TRUE(creature.ReattachWeaponParts(next));
    EXPECT_TRUE(sword.floats.empty());
}
}
