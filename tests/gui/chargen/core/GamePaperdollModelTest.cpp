// What the game's paperdoll world asks of a display creature's model and of the hero's: a shown
// creature gets the refresh and the bank of its pose in front before the pose plays, hands on the
// time its animation has run, hides only the switchable effect layers 3 and 4; confirming the
// hero's appearance in character creation marks the hero, drops its model's banks and rebuilds it
// from the confirmed look. Models are recording doubles made by an installed factory.

#include "gui/chargen/core/GamePaperdollWorld.h"
#include "base/hash/Crc32.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "tests/support/AcceptingModelBuilder.h"
#include "world/objects/creature/AppearanceCache.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GamePaperdollModelTestLocal
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

struct DisplayModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t animation, float, float, float, const YDBase::YDString&, const YDBase::YDString&,
                        bool) override
    {
        Calls().push_back("start " + std::to_string(animation));
    }
    void* GetRenderObject() override { return nullptr; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    bool IsLoaded() const override { return true; }
    bool CanPlay(uint32_t) const override { return true; }
    uint32_t GetCurrentAnimation() const override { return current; }
    void SetRenderFlag(uint32_t flag, bool set) override
    {
        if (set)
            Calls().push_back("flag " + std::to_string(flag));
    }
    bool FindBankOfAnimationId(uint32_t animation, YDBase::YDString& bank) const override
    {
        if (animation != 1 || idleBank.empty())
            return false;
        bank = YDBase::YDString(idleBank.c_str());
        return true;
    }
    void MoveAnimationBank(const YDBase::YDString& bank, int32_t position) override
    {
        Calls().push_back("bank " + std::string(bank.ToNarrow().c_str()) + " to " + std::to_string(position));
    }
    int32_t GetAnimationTimeMsById(uint32_t animation) const override { return animation == current ? timeMs : 0; }
    bool SetAnimationTimeById(uint32_t animation, float seconds) override
    {
        Calls().push_back("time " + std::to_string(animation) + " " + std::to_string(seconds).substr(0, 4));
        return true;
    }
    bool RemoveAllAnimationBanks() override
    {
        Calls().push_back("banks dropped");
        return true;
    }
    bool HasEffectLayer(int32_t layer) const override { return layers.count(layer) != 0; }
    uint32_t GetEffectLayerFlags(int32_t layer) const override { return layers.at(layer).first; }
    bool IsEffectLayerOn(int32_t layer) const override { return layers.at(layer).second; }
    bool SetEffectLayerOn(int32_t layer, bool on) override
    {
        Calls().push_back("layer " + std::to_string(layer) + (on ? " on" : " off"));
        layers.at(layer).second = on;
        return true;
    }
    void SetRefreshFlag() override { Calls().push_back("refresh"); }
    void PollModelLoads() override { Calls().push_back("poll"); }

    std::u16string idleBank = u"hm_paperdoll";
    uint32_t current = 0;
    int32_t timeMs = 0;
    // Layer -> flags and whether it is on.
    std::map<int32_t, std::pair<uint32_t, bool>> layers;
};

// A creature of appearance type 6 gets a model (the type names a whole one); a build asks for its
// resources, which are refused on request.
struct DisplayModels final : AcceptingModelBuilder
{
    DisplayModels()
    {
        previous = InstallAnimatedModelFactory(&Make);
        // Appearance rows read before stay cached.
        AppearanceCache::Instance().Clear();
        rules.rows[CAppearance::AppearanceTable] = 8;
        rules.strings[{CAppearance::AppearanceTable, WholeModelType, Crc32Wide(u"modeltype")}] = u"W";
        rules.strings[{CAppearance::AppearanceTable, WholeModelType, Crc32Wide(u"modelname")}] = u"displaybody";
        Calls().clear();
    }
    ~DisplayModels() override
    {
        AppearanceCache::Instance().Clear();
        InstallAnimatedModelFactory(previous);
    }
    static std::unique_ptr<IAnimatedModel> Make(int32_t) { return std::make_unique<DisplayModel>(); }
    bool RequestResources(IAnimatedModel&, const std::vector<YDBase::YDString>&, bool, ObjectId, Completion) override
    {
        Calls().push_back("build");
        return !refuse;
    }

    static constexpr int32_t WholeModelType = 6;
    bool refuse = false;
    AnimatedModelFactory previous = nullptr;
    ObjectFakes::TableRules rules;
};

DisplayModel& ModelOf(CCCreature& creature)
{
    return static_cast<DisplayModel&>(*creature.GetAnimatedModel());
}

size_t IndexOf(const std::string& call)
{
    const auto& calls = Calls();
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

struct CreationWorld final : GUI::GamePaperdollWorld
{
    int32_t GetGameMode() const override { return mode; }
    int32_t mode = 11;
};

TEST(GamePaperdollModel, AShownCreatureIsRefreshedAndItsPosesBankLeadsBeforeThePosePlays)
{
    DisplayModels models;
    CAppearance appearance;
    appearance.SetAppearanceType(DisplayModels::WholeModelType);
    GUI::GamePaperdollCreature shown(appearance);
    ASSERT_TRUE(shown.HasModel());
    CCCreature source(InvalidObjectId);
    Calls().clear();
    shown.FinishDisplay(source, Math::Quaternion());
    const size_t refresh = IndexOf("refresh"), bank = IndexOf("bank hm_paperdoll to 0");
    ASSERT_LT(refresh, Calls().size());
    ASSERT_LT(bank, Calls().size());
    EXPECT_LT(IndexOf("flag 8192"), refresh);
    const size_t start = IndexOf("start 1");
    if (start < Calls().size())
        EXPECT_LT(bank, start) << "the pose is looked up in the bank already in front";

    // A model whose banks hold no pose keeps its order.
    ModelOf(shown.GetCreature()).idleBank.clear();
    Calls().clear();
    shown.FinishDisplay(source, Math::Quaternion());
    EXPECT_EQ(IndexOf("bank hm_paperdoll to 0"), Calls().size());
    EXPECT_LT(IndexOf("refresh"), Calls().size());

    // After a head rebuild only the refresh is asked for; the paperdoll's frame is the poll that
    // carries it out, since no area updates a display creature.
    Calls().clear();
    shown.RefreshModel();
    shown.ProcessAnimationEvents();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"refresh", "poll"}));
}

TEST(GamePaperdollModel, TheAnimationsTimeIsHandedOnInSeconds)
{
    DisplayModels models;
    CAppearance appearance;
    appearance.SetAppearanceType(DisplayModels::WholeModelType);
    GUI::GamePaperdollCreature shown(appearance);
    DisplayModel& model = ModelOf(shown.GetCreature());
    uint32_t animation = 0;
    float seconds = -1.0f;
    EXPECT_FALSE(shown.GetAnimation(animation, seconds)) << "nothing plays";
    EXPECT_EQ(seconds, 0.0f);

    model.current = 642;
    model.timeMs = 1500;
    ASSERT_TRUE(shown.GetAnimation(animation, seconds));
    EXPECT_EQ(animation, 642u);
    EXPECT_FLOAT_EQ(seconds, 1.5f);

    Calls().clear();
    shown.SetAnimationTime(0.75f);
    shown.SetAnimationTime(std::nanf(""));
    shown.SetAnimationTime(INFINITY);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"time 642 0.75"})) << "a time that is no number moves nothing";
    model.current = 0;
    shown.SetAnimationTime(0.5f);
    EXPECT_EQ(Calls().size(), 1u) << "no time for an animation that does not play";
}

TEST(GamePaperdollModel, OnlyTheSwitchableEffectLayersThreeAndFourAreSwitched)
{
    DisplayModels models;
    CAppearance appearance;
    appearance.SetAppearanceType(DisplayModels::WholeModelType);
    GUI::GamePaperdollCreature shown(appearance);
    DisplayModel& model = ModelOf(shown.GetCreature());
    constexpr uint32_t kSwitchable = IAnimatedModel::EffectLayerSwitchable;
    model.layers = {{2, {kSwitchable, true}}, {3, {kSwitchable | 1u, true}}, {4, {1u, true}}, {5, {kSwitchable, true}}};

    Calls().clear();
    shown.SetEffectLayersVisible(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"layer 3 off"}));
    shown.SetEffectLayersVisible(false);
    EXPECT_EQ(Calls().size(), 1u) << "a layer already off is left alone";
    model.layers.erase(3);
    model.layers[4] = {kSwitchable, false};
    shown.SetEffectLayersVisible(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"layer 3 off", "layer 4 on"}));
}

TEST(GamePaperdollModel, ConfirmingTheAppearanceMarksTheHeroDropsItsBanksAndRebuildsItFromTheConfirmedLook)
{
    DisplayModels models;
    for (const int32_t mode : {11, 3})
    {
        SCOPED_TRACE(mode);
        CreationWorld world;
        world.mode = mode;
        CCCreature hero(InvalidObjectId);
        hero.GetAppearance()->SetAppearanceType(DisplayModels::WholeModelType);
        hero.SetupModel();
        ASSERT_NE(hero.GetAnimatedModel(), nullptr);
        Calls().clear();
        world.ConfirmAppearance(hero, nullptr);
        EXPECT_EQ(hero.IsCharGenAppearanceConfirmed(), mode == 11);
        // The banks go before the confirmed body is asked for.
        EXPECT_EQ(IndexOf("banks dropped"), 0u);
        EXPECT_EQ(IndexOf("build"), 1u);
    }

    // A build refused keeps the old model, and with it the type it was built for.
    models.refuse = true;
    CreationWorld world;
    CCCreature hero(InvalidObjectId);
    hero.GetAppearance()->SetAppearanceType(DisplayModels::WholeModelType);
    hero.SetupModel();
    Calls().clear();
    world.ConfirmAppearance(hero, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"banks dropped", "build"}));
    EXPECT_EQ(hero.GetAppearance()->GetAppearanceType(), 6);

    // A hero without a model is only marked: its type stays for the model it gets later.
    CCCreature bare(InvalidObjectId);
    bare.GetAppearance()->SetAppearanceType(6);
    Calls().clear();
    world.ConfirmAppearance(bare, nullptr);
    EXPECT_TRUE(bare.IsCharGenAppearanceConfirmed());
    EXPECT_EQ(bare.GetAppearance()->GetAppearanceType(), 6);
    EXPECT_TRUE(Calls().empty());
}
}
