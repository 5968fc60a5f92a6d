// A creature's look against the recording model: part nodes and visibility, head and eye
// positions, animation banks and their female variants, weapon models and attachment points, the
// switch between exploration and combat banks, and the animation layer weights.
#include "CreatureAppearanceFixture.h"

#include "base/hash/Crc32.h"
#include "world/items/CCItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CreatureAppearanceTestLocal
{
using namespace ObjectFakes;

namespace
{
// Any number serves as the column, since the tests file the bank names under the same constant
// that they pass to LoadAnimationBanks.
constexpr uint32_t BankColumn = 0x1234u;

struct CreatureModelParts : testing::Test, CreatureLook
{
    // The key reads table, row, column: SetPoint(7, column, 11) puts 11 into row 7 of table 6.
    void SetPoint(int32_t baseItem, uint32_t column, int32_t point) { rules.ints[{6, baseItem, column}] = point; }
    void Equip(uint16_t baseItem, int32_t slot)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetBaseItem(baseItem);
        CCItem& placed = *item;
        ASSERT_TRUE(creature.GetInventory()->AddItem(std::move(item)).Succeeded());
        ASSERT_TRUE(creature.EquipItem(placed, slot, -1));
    }
};

bool Hidden(Model& model, const char* name)
{
    // at() throws for a node the test never added, where operator[] would quietly make one and
    // hide a misspelt name.
    return (model.nodes.at(name).flags & IModelNode::HiddenFlag) != 0;
}
}

TEST_F(CreatureModelParts, ChestLooksForArmourThenRobeThenClothes)
{
    NamePart(1, u"<chest>");
    EXPECT_EQ(CCCreature::FindAppearancePartNode(appearance, &model, 1), nullptr);
    // Naming a node is enough to add it. The nodes go in from the least to the most preferred, so
    // each search must choose the newcomer over those already there.
    model.nodes["ClothesM1"];
    model.nodes["RobeM1"];
    EXPECT_EQ(CCCreature::FindAppearancePartNode(appearance, &model, 1), &model.nodes["RobeM1"]);
    model.nodes["ArmorM1"];
    EXPECT_EQ(CCCreature::FindAppearancePartNode(appearance, &model, 1), &model.nodes["ArmorM1"]);
    // An unnamed part and a part outside the list have no node.
    EXPECT_EQ(CCCreature::FindAppearancePartNode(appearance, &model, 2), nullptr);
    EXPECT_EQ(CCCreature::FindAppearancePartNode(appearance, &model, 9), nullptr);
}

TEST_F(CreatureModelParts, FacialHairTakesTintColourThree)
{
    Material material;
    model.nodes["beard"].material = &material;
    TintRecord tint;
    // Only entry 3 is set here, and its third component, 0.75, is what comes back below as z.
    tint.colours[3] = {0.25f, 0.5f, 0.75f, 1.0f};
    CCCreature::ApplyFacialHairColour(&model, YDBase::YDString(u"beard"), tint);
    EXPECT_EQ(material.vectors.at("g_vFacialHairColour").z, 0.75f);
    // A missing node is no fault.
    CCCreature::ApplyFacialHairColour(&model, YDBase::YDString(u"moustache"), tint);
}

TEST_F(CreatureModelParts, SkeletonScaleNeedsAllThreeColumns)
{
    appearance.SetAppearanceType(5);
    rules.floats[{2, 5, 0xa3977767u}] = 1.5f;
    rules.floats[{2, 5, 0xba8c4626u}] = 2.0f;
    // Two columns of row 5 are filled and the third is missing. No partial scale may reach the
    // model, so the log has to stay empty as well.
    EXPECT_FALSE(CCCreature::ApplySkeletonScale(appearance, &model));
    EXPECT_TRUE(model.log.empty());
    rules.floats[{2, 5, 0x91a115e5u}] = 0.5f;
    EXPECT_TRUE(CCCreature::ApplySkeletonScale(appearance, &model));
    // The log also fixes the order of the axes: 0xa3977767 comes first, 0xba8c4626 second and
    // 0x91a115e5 third, although the last was filled in later.
    EXPECT_EQ(model.log, (std::vector<std::string>{"scale 1.5 2 0.5"}));
}

TEST_F(CreatureModelParts, NumberedPartNodesStopAtTheFirstGap)
{
    // The X at the end gives way to a number counted up from 1, so GloveX leads to Glove1 and
    // Glove2 and then looks for Glove3.
    NamePart(0, u"GloveX");
    NamePart(4, u"ShieldX");
    for (const char* name : {"Glove1", "Glove2", "Glove4", "Shield1"})
        model.nodes[name];
    model.nodes["Glove4"].flags = IModelNode::HiddenFlag;
    model.nodes["Shield1"].flags = IModelNode::HiddenFlag;

    appearance.SetPartFlag(1);
    CCCreature::UpdatePartVisibility(appearance, &model);
    EXPECT_TRUE(Hidden(model, "Glove1"));
    EXPECT_TRUE(Hidden(model, "Glove2"));
    // The off-hand part shows when the body's numbered nodes hide.
    EXPECT_FALSE(Hidden(model, "Shield1"));
    // Shield1 started hidden and now shows, which is one change and so one occlusion update.
    EXPECT_EQ(model.nodes["Shield1"].occlusionUpdates, 1);

    // Glove3 is missing: Glove4 is never reached.
    model.nodes["Glove4"].flags = 0;
    appearance.SetPartFlag(0);
    CCCreature::UpdatePartVisibility(appearance, &model);
    EXPECT_FALSE(Hidden(model, "Glove1"));
    EXPECT_FALSE(Hidden(model, "Glove4"));
    // Glove4 was already visible, so its flag alone would prove nothing. The count of zero shows
    // that the walk never got to it.
    EXPECT_EQ(model.nodes["Glove4"].occlusionUpdates, 0);
    EXPECT_TRUE(Hidden(model, "Shield1"));
    // An unchanged node is not updated again.
    CCCreature::UpdatePartVisibility(appearance, &model);
    // Glove1 was updated once for hiding and once for showing again. The third call finds it as it
    // should be and adds nothing.
    EXPECT_EQ(model.nodes["Glove1"].occlusionUpdates, 2);
}

TEST_F(CreatureModelParts, EyesFallBackToTheOtherPairThenTheHead)
{
    struct Case
    {
        std::vector<const char*> nodes;
        Math::Vector3f eyes;
    };
    // A pair counts only when both of its nodes exist, and the eyes are then the midpoint. The
    // first case takes x 0 and 2, giving 1. The second lacks eye_Right, so it takes LeftEye at 2
    // and RightEye at 4, giving 3. The third has half of each pair and falls back to Head at z 9.
    // With no nodes the answer is the height 1.75.
    const Case cases[] = {
        {{"eye_Left", "eye_Right", "LeftEye", "RightEye", "Head"}, {1.0f, 0.0f, 2.0f}},
        {{"eye_Left", "LeftEye", "RightEye", "Head"}, {3.0f, 0.0f, 2.0f}},
        {{"eye_Right", "LeftEye", "Head"}, {0.0f, 0.0f, 9.0f}},
        {{}, {0.0f, 0.0f, 1.75f}},
    };
    const std::map<std::string, Math::Vector3f> positions = {
        {"eye_Left", {0.0f, 0.0f, 2.0f}}, {"eye_Right", {2.0f, 0.0f, 2.0f}}, {"LeftEye", {2.0f, 0.0f, 2.0f}},
        {"RightEye", {4.0f, 0.0f, 2.0f}}, {"Head", {0.0f, 0.0f, 9.0f}},
    };
    for (const Case& c : cases)
    {
        // Nodes left from the case before would complete a pair that this case means to leave
        // broken.
        model.nodes.clear();
        for (const char* name : c.nodes)
            model.nodes[name].position = positions.at(name);
        Math::Vector3f eyes;
        creature.GetEyePosition(eyes);
        // The cases have 5, 4, 3 and 0 nodes, so the count in the message tells which one failed.
        EXPECT_EQ(eyes.x, c.eyes.x) << c.nodes.size();
        EXPECT_EQ(eyes.z, c.eyes.z) << c.nodes.size();
    }
}

TEST_F(CreatureModelParts, HeadHeightComesFromTheAppearanceOrTheHeadNode)
{
    EXPECT_EQ(creature.GetHeadHeight(false), appearance.GetHeight());
    // Asked exactly, a model without a head answers the default.
    EXPECT_EQ(creature.GetHeadHeight(true), 1.75f);
    // The exact height is measured from the model's own position, not from the ground at zero:
    // 11.5 - 10 = 1.5.
    model.position = {0.0f, 0.0f, 10.0f};
    model.nodes["head"].position = {0.0f, 0.0f, 11.5f};
    EXPECT_EQ(creature.GetHeadHeight(true), 1.5f);

    // This creature was never given a model, and the exact question must still get the default.
    CCCreature bare{InvalidObjectId};
    EXPECT_EQ(bare.GetHeadHeight(true), 1.75f);
}

TEST_F(CreatureModelParts, AFemaleBankOnlyWhenItsResourceExists)
{
    // Rows 1 and 2 of table 2 name the two banks. The female name is made by putting _fem before
    // the extension, so walk.anb becomes walk_fem.anb.
    rules.strings[{2, 1, BankColumn}] = u"walk.anb";
    rules.strings[{2, 2, BankColumn}] = u"idle.anb";
    struct Case
    {
        int32_t gender;
        bool femaleExists;
        std::vector<std::string> banks;
    };
    // Gender 2 asks for the female bank. The second case shows the fall back to the plain name
    // when the resource is missing, and the third that gender 1 keeps the plain name even when the
    // female resource exists.
    const Case cases[] = {
        {2, true, {"walk_fem.anb", "idle_fem.anb"}},
        {2, false, {"walk.anb", "idle.anb"}},
        {1, true, {"walk.anb", "idle.anb"}},
    };
    for (const Case& c : cases)
    {
        model.banks.clear();
        // The set is emptied first, so that a case without female resources does not inherit those
        // of the case before.
        services.resources.clear();
        if (c.femaleExists)
            services.resources = {"walk_fem.anb", "idle_fem.anb"};
        EXPECT_TRUE(CCCreature::LoadAnimationBanks(&model, 1, 2, BankColumn, c.gender, c.gender, false));
        EXPECT_EQ(model.banks, c.banks) << c.gender << c.femaleExists;
    }
}

TEST_F(CreatureModelParts, BankBFollowsBankAAndOneNameLoadsOnce)
{
    rules.strings[{2, 1, BankColumn}] = u"walk.anb";
    rules.strings[{2, 2, BankColumn}] = u"idle.anb";
    // With the last argument true the first bank is logged as added, while the call below with
    // false logs it as loaded. The second bank must be loaded before it can be moved next to the
    // first.
    EXPECT_TRUE(CCCreature::LoadAnimationBanks(&model, 1, 2, BankColumn, 1, 1, true));
    EXPECT_EQ(model.log, (std::vector<std::string>{"add bank walk.anb 15", "load bank idle.anb 31",
                                                   "move bank idle.anb next to 0"}));
    model.log.clear();
    // Both rows are 1, so both banks have the name walk.anb. The single log line shows that the
    // second load and the move are left out.
    EXPECT_TRUE(CCCreature::LoadAnimationBanks(&model, 1, 1, BankColumn, 1, 1, false));
    EXPECT_EQ(model.log, (std::vector<std::string>{"load bank walk.anb 15"}));
    // Rows 7 and 8 hold no names, so there is nothing to load and the call reports failure.
    EXPECT_FALSE(CCCreature::LoadAnimationBanks(&model, 7, 8, BankColumn, 1, 1, false));
}

TEST_F(CreatureModelParts, WeaponModelsAttachAtTheirHandsDrawnPoint)
{
    model.loaded = true;
    // Parts 3 and 4 are the two hands. Both hold the same base item, so the point differs only by
    // the column that belongs to the hand.
    for (int32_t part : {3, 4})
    {
        AppearancePart& entry = *appearance.GetPart(part);
        entry.hasItem = true;
        entry.baseItem = 7;
    }
    SetPoint(7, 0x7083f7d4u, 11);
    SetPoint(7, 0xa4c2c80bu, 12);
    EXPECT_TRUE(CCCreature::AttachWeaponModel(3, appearance, &model, nullptr));
    EXPECT_TRUE(CCCreature::AttachWeaponModel(4, appearance, &model, nullptr));
    // The services answer sword for base item 7, and w_ is put in front of it. The mesh comes
    // first, then the variation, and the attachment last, at the point read from the rules.
    EXPECT_EQ(model.log, (std::vector<std::string>{"mesh 3 w_sword", "variation 3 ", "attach part 3 at 11",
                                                   "mesh 4 w_sword", "variation 4 ", "attach part 4 at 12"}));

    model.log.clear();
    // A mesh that fails to load ends the work: no variation is set and nothing is attached.
    model.partMeshResult = 0;
    EXPECT_FALSE(CCCreature::AttachWeaponModel(3, appearance, &model, nullptr));
    EXPECT_EQ(model.log, (std::vector<std::string>{"mesh 3 w_sword"}));
}

TEST_F(CreatureModelParts, WeaponDrawPicksThePointByTheAnimationKind)
{
    model.loaded = true;
    creature.GetAppearance()->GetPart(3)->baseItem = 7;
    creature.GetAppearance()->GetPart(4)->baseItem = 7;
    // The four columns get different points, so the number in the log tells which was read: 1 for
    // the main hand drawn, 2 for the off hand drawn, 3 for the off hand stowed and 4 for the main
    // hand stowed.
    SetPoint(7, 0x7083f7d4u, 1);
    SetPoint(7, 0xa4c2c80bu, 2);
    SetPoint(7, 0x9cc4a4afu, 3);
    SetPoint(7, 0x48859b70u, 4);
    struct Case
    {
        bool stowed, mainHand;
        std::string attach;
    };
    const Case cases[] = {
        {true, true, "attach part 3 at 4"},
        {true, false, "attach part 4 at 3"},
        {false, true, "attach part 3 at 1"},
        {false, false, "attach part 4 at 2"},
    };
    for (const Case& c : cases)
    {
        // Row 3 of table 95 is the animation kind passed to UpdateWeaponDraw below. That 3 is not
        // a part number: the main-hand flag chooses between parts 3 and 4.
        rules.bools[{95, 3, 0x1bfdf3bcu}] = c.stowed;
        rules.bools[{95, 3, 0x6dbfe040u}] = c.mainHand;
        model.log.clear();
        creature.UpdateWeaponDraw(3);
        // front() on an empty log would be undefined, so the case stops here if nothing was
        // logged.
        ASSERT_FALSE(model.log.empty());
        EXPECT_EQ(model.log.front(), c.attach);
    }
    // One missing point column gives point 0.
    rules.ints.erase({6, 7, 0x9cc4a4afu});
    // The last case left both flags false, so this draw wants the off hand's drawn point, whose
    // column still holds 2. The erased column is the stowed one, yet the result is 0: a gap in
    // either column spoils the answer.
    model.log.clear();
    creature.UpdateWeaponDraw(3);
    EXPECT_EQ(model.log.front(), "attach part 4 at 0");
}

TEST_F(CreatureModelParts, CombatSetSwitchReplaysOnlyAChangedAnimation)
{
    AppearanceTypeRecord& record = appearance.GetTypeRecord();
    // The log below names these banks explore and fight, so the extension is dropped in either
    // case of letters, and a name without one, such as extra, stays as it is.
    record.explorationBank = YDBase::YDString(u"explore.ANB");
    record.combatBank = YDBase::YDString(u"fight.anb");
    record.extraBank = YDBase::YDString(u"extra");
    // Ability 4 has no bank name in table 1 and adds nothing, while ability 5 brings in rage.
    creature.GetStats()->GetActiveAbilities() = {4, 5};
    rules.strings[{1, 5, 0x70f463fau}] = u"rage";
    model.animations[40] = {};
    model.current = 40;
    model.animationName = "idle";

    // The model reports IDLE where it had idle. Names are compared without regard to case, so this
    // counts as the same animation and must not be played again.
    model.animationAfterBankChange = "IDLE";
    creature.SwitchCombatAnimationSet(true);
    std::vector<std::string> banks;
    for (const std::string& line : model.log)
        if (line.find("bank") != std::string::npos)
            banks.push_back(line);
    // The order matters as much as the names. 2147483647 is the largest int32_t and sends the
    // extra bank to the end, while 0 puts the ability's bank at the front.
    EXPECT_EQ(banks, (std::vector<std::string>{"bank fight ahead of explore", "move bank extra to 2147483647",
                                               "move bank rage to 0"}));
    EXPECT_EQ(std::count_if(model.log.begin(), model.log.end(),
                            [](const std::string& line) { return line.rfind("play", 0) == 0; }),
              0);
    EXPECT_EQ(creature.GetHeadTracking().flags, (std::array<bool, 3>{false, false, false}));

    model.log.clear();
    // Now the name after the change really differs, so the current animation, 40, is started again
    // with a blend.
    model.animationAfterBankChange = "walk";
    creature.SwitchCombatAnimationSet(false);
    EXPECT_NE(std::find(model.log.begin(), model.log.end(), "move bank explore to 0"), model.log.end());
    EXPECT_NE(std::find(model.log.begin(), model.log.end(), "play 40 blend 2.5"), model.log.end());
    EXPECT_EQ(creature.GetHeadTracking().flags, (std::array<bool, 3>{false, true, true}));

    // Without either bank nothing moves.
    record.combatBank = YDBase::YDString();
    model.log.clear();
    // The exploration, extra and ability banks are still named, but the empty combat bank alone is
    // enough to leave them all where they are.
    creature.SwitchCombatAnimationSet(true);
    for (const std::string& line : model.log)
        EXPECT_EQ(line.find("bank"), std::string::npos) << line;
}

TEST_F(CreatureModelParts, LayerWeightsFollowArmourGenderAndCombat)
{
    const uint32_t value = Crc32Wide(u"value");
    // Rows 19 and 20 of table 105 hold the weights for layer 0 and layer 1. They differ from the
    // fixed weights in the cases, so the source of a result can be told.
    rules.floats[{105, 19, value}] = 0.3f;
    rules.floats[{105, 20, value}] = 0.4f;
    rules.strings[{6, 20, 0x543cc507u}] = u"heavy";
    struct Case
    {
        int32_t modelType, gender;
        uint16_t armour;
        bool inCombat;
        float layer0, layer1;
    };
    // For model type 3 with gender 2, layer 0 goes by the base item (5 gives 0.1, 10 gives 0.15,
    // 12 gives 0.2) and layer 1 is 0.1. With gender 1, armour marked heavy takes 0.3 from row 19,
    // and unmarked armour such as 5 gives 0. Layer 1 takes 0.4 from row 20 for model type 3 and 0
    // for type 1. Combat brings both layers to 0.
    const Case cases[] = {
        {3, 2, 0, false, 0.0f, 0.1f},   {3, 2, 5, false, 0.1f, 0.1f},  {3, 2, 10, false, 0.15f, 0.1f},
        {3, 2, 12, false, 0.2f, 0.1f},  {3, 2, 20, false, 0.1f, 0.1f}, {3, 2, 12, true, 0.0f, 0.0f},
        {3, 1, 20, false, 0.3f, 0.4f},  {1, 1, 20, false, 0.3f, 0.0f}, {1, 1, 5, false, 0.0f, 0.0f},
        {1, 1, 20, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new creature, so neither armour nor layer weights carry over from the
        // one before.
        CCCreature subject{InvalidObjectId};
        Model& recording = GiveModel(subject);
        subject.GetAppearance()->GetTypeRecord().modelType = c.modelType;
        subject.SetGender(c.gender);
        // Armour 0 stands for an empty body slot.
        if (c.armour != 0)
        {
            auto item = std::make_unique<CCItem>(InvalidObjectId);
            item->SetBaseItem(c.armour);
            ASSERT_TRUE(subject.GetEquipment()->PutItem(std::move(item), Equipment::BodyArmour, -1).Succeeded());
        }
        // The combat set is chosen before the weights are asked for, because they are worked out
        // from it at the time of the call.
        subject.GetMovementController().SetInCombat(c.inCombat);
        subject.SetArmourLayerWeight(3.0f);
        subject.SetGenderLayerWeight();
        EXPECT_FLOAT_EQ(recording.layerWeights[0], c.layer0) << c.modelType << c.gender << c.armour << c.inCombat;
        EXPECT_FLOAT_EQ(recording.layerWeights[1], c.layer1) << c.modelType << c.gender << c.armour << c.inCombat;
    }
}
}
