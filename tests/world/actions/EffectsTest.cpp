// Effects on their holders: the effect record with its rules-table values, classification and save
// forms, the effect list's top effect, the effects manager's apply and remove paths for the
// engine types and the data-driven ones, the per-frame update (also when the scripts it signals
// remove effects or take the owner away), suspension, the filters and the "GME1" list of a save.
//
// The rules come from a folder of GDA tables read by the game layer; visual effects, the camera
// list, the shimmer option, the party focus and the telemetry are recorded by test doubles.
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/objects/PlacedObjectFixture.h"

#include "base/app/services/ISystems.h"
#include "base/objects/CGameObjectArray.h"
#include "base/time/WorldTimeDelta.h"
#include "client/CClientExoApp.h"
#include "resources/gff32/CResGFF.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "script/data/CScriptEvent.h"
#include "tests/script/data/ScriptDataTestFiles.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/SEffectsHolder.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace GdaTest;

// These IDs name rows that SetUp writes to effects.gda, and tests assert the row values directly,
// so a changed number there must be changed in both places. PlainType + 100 has no row in that
// table, which is why some tests use it for an effect without table values.
constexpr int32_t PlainType = 12;      // table row: no animation, priority 40, flags 1
constexpr int32_t ReactionType = 20;   // animation 600, priority 50, flags 2, ignoredeath 1
constexpr int32_t LowReactionType = 21; // animation 601, priority 30, flags 4, camera follow
// ClassifiedAbility has percentage 0.5 and distance 4 in abi_effects.gda, while PlainAbility has 0
// for both. An effect of a type with an animation counts as classified with the first and not with
// the second.
constexpr int32_t ClassifiedAbility = 7;
constexpr int32_t PlainAbility = 8;
// Rows of vfx.gda with priorities 5 and 9. The names give their order, so the higher one must keep
// the larger table priority.
constexpr int32_t VisualLow = 900;
constexpr int32_t VisualHigh = 901;

// Installed as the sleep function of the table manager for the length of a test, so that a wait
// there takes no time.
void NoPause(uint32_t)
{
}

// --- doubles ------------------------------------------------------------------------------------

struct Visuals final : VisualEffectManager
{
    // The double makes itself the current instance and keeps the one it replaced for the
    // destructor to put back. Two of them may therefore only be nested, the inner one ending
    // first.
    Visuals() { previous = SetInstance(this); }
    ~Visuals() override { SetInstance(previous); }
    // Ids count up from 100, so a visual's id cannot be mistaken for one of the small effect types
    // or slots in these tests. The owner and scale entries outlive the visual, since DestroyEffect
    // takes the id out of the live map alone.
    int32_t CreateEffectFor(const VisualEffectRequest& request, ObjectId owner) override
    {
        const int32_t id = nextId++;
        live[id] = request.row;
        owners[id] = owner;
        scales[id] = request.scale;
        return id;
    }
    // The call is recorded even when the id is not live, so a second destruction of the same
    // visual would show up in the list. The immediate value is kept beside the id because
    // suspension must pass 1 where an ordinary stop passes 0.
    void DestroyEffect(int32_t id, int32_t immediate) override
    {
        live.erase(id);
        destroyed.push_back({id, immediate});
    }
    void ShakeCamera(int32_t milliseconds, float a, float, float, float) override { shakes.push_back({milliseconds, a}); }
    void ShowEffect(ObjectId, int32_t id) override { shown = id; }
    bool HasEffect(int32_t id) override { return live.count(id) != 0; }
    bool IsEffectLoading(int32_t id) override { return loading.count(id) != 0; }
    // Looping is looked up by the visual's row, not by its id, so a test can choose it before the
    // visual exists. For an id that is not live the answer is false and the caller's variable
    // keeps its value.
    bool GetEffectLooping(int32_t id, bool& looping) override
    {
        if (!live.count(id))
            return false;
        looping = loopingRows.count(live[id]) != 0;
        return true;
    }
    // Animations 501, 502 and 503 stand for the start, loop and end phases with 200, 300 and 100
    // ms. The three lengths differ so that sums of them can be told apart: start and loop give
    // 500, loop and end give 400.
    int32_t GetEffectAnimationLength(int32_t, int32_t animation) override
    {
        return animation == 501 ? 200 : animation == 502 ? 300 : animation == 503 ? 100 : -1;
    }

    VisualEffectManager* previous = nullptr;
    int32_t nextId = 100;
    std::map<int32_t, int32_t> live;
    std::map<int32_t, ObjectId> owners;
    std::map<int32_t, float> scales;
    std::set<int32_t> loading;
    std::set<int32_t> loopingRows;
    std::vector<std::pair<int32_t, int32_t>> destroyed;
    std::vector<std::pair<int32_t, float>> shakes;
    // Starts at -2 because -1 is a value the manager really sends, when no visual is left to show.
    // A test can thus tell "nothing shown" from "not called yet".
    int32_t shown = -2;
};

struct Services final : WorldObjectServices
{
    // Installs itself and restores the previous services on destruction, with the same nesting
    // rule as the visual double.
    Services() { previous = Install(this); }
    ~Services() override { Install(previous); }
    // A set keeps an object once however often it is added, so one call with false is enough to
    // take it out again.
    void KeepInCameraView(ObjectId id, bool keep) override
    {
        if (keep)
            camera.insert(id);
        else
            camera.erase(id);
    }
    bool IsLootShimmerOn() override { return shimmer; }
    int32_t GetGameMode() override { return mode; }
    ObjectId GetPartyFocusCreatureId() override { return focus; }

    WorldObjectServices* previous = nullptr;
    std::set<ObjectId> camera;
    // The defaults describe ordinary play: the shimmer option is on, mode 0 is neither of the
    // modes that hide it, and no creature has the focus until a test names one.
    bool shimmer = true;
    int32_t mode = 0;
    ObjectId focus = InvalidObjectId;
};

struct Online final : Ydrin::IOnlineFeatures
{
    // The text is copied into a std::string at once, so the record stays readable after the
    // caller's string is gone.
    void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t) override
    {
        sent.push_back({group, id, text.ToNarrow().c_str()});
    }
    struct Record
    {
        uint32_t group;
        uint32_t id;
        std::string text;
    };
    std::vector<Record> sent;
};

// A model whose animations last 1000 ms; 77 loops.
struct Model final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDBase::YDString&, const YDBase::YDString&, bool) override {}
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 1; }
    // One length for every animation keeps the sums simple: a timed effect of 200 ms with an
    // animation from this model ends up lasting 1200 ms.
    int32_t GetAnimationLength(uint32_t) const override { return 1000; }
    bool IsLooping(uint32_t animation) const override { return animation == 77; }
};

// A registered object that holds effects and records what the effects system tells it.
struct TestHolder final : CGameObject, SEffectsHolder
{
    // The id can only be set in the body, since registering needs the object's address. Being
    // registered matters for tests where one holder is the creator of another's effects and must
    // be found by its id.
    TestHolder() : CGameObject(GameObjectType::Placeable, InvalidObjectId)
    {
        SetId(ObjectRegistry::Register(InvalidObjectId, this));
    }
    // The effects are taken off here, in the most derived destructor, while the list and the
    // overrides still exist; from a base destructor the virtual calls would no longer reach this
    // class. Unregistering comes second so that the id still resolves while handlers undo their
    // work.
    ~TestHolder() override
    {
        RemoveEffectsOnDestroy();
        ObjectRegistry::UnregisterId(GetId());
    }
    SEffectsHolder* AsEffectsHolder() override { return this; }
    EffectList* GetEffectList() override { return &effects; }
    ObjectId GetEffectsObjectId() override { return GetId(); }
    // Returns the object's own address, so two holders alive at the same time have different type
    // ids.
    const void* GetEffectsTypeId() override { return this; }
    WorldTimeDelta* GetTimeDelta() override { return &delta; }
    IAnimatedModel* GetModelForEffects() override { return model.get(); }
    // Slot 0 of the event carries the effect, and a null pointer is recorded as id 0. The record
    // is written before the callback runs because the callback may delete this holder; nothing
    // after that call may touch a member.
    void SignalEventForEffects(CScriptEvent& event) override
    {
        const auto* effect = static_cast<const CGameEffect*>(event.GetPointer(0));
        events.push_back({event.GetEventType(), effect ? effect->GetId() : 0});
        if (onEvent)
            onEvent(event);
    }
    void OnEffectAnimation(CGameEffect& effect) override { animations.push_back(effect.GetId()); }
    void OnEffectApplied(CGameEffect& effect) override { classifiedHooks.push_back(effect.GetId()); }
    void SetSpeedFactor(float factor) override { speed = factor; }
    void SetOpacity(float value) override { opacity = value; }
    void MarkEffectsChanged() override { ++changes; }
    // As the engine's objects do with the list they own: the holder reads it without asking.
    void NameOwnList() { SetOwnEffectList(&effects); }

    // Applies an effect made here and returns it (the holder owns it).
    CGameEffect* Give(int32_t type, int32_t durationType, std::function<void(CGameEffect&)> setUp = {})
    {
        // The duration type is set before setUp, so setUp can override it, and both come before
        // ApplyEffect, which reads them. The raw pointer is taken before the move empties the
        // unique_ptr. It stays usable while the effect is in the list, which includes a refused or
        // removed effect until the next update drops it, so a test that updates first should keep
        // the id instead.
        auto effect = std::make_unique<CGameEffect>(type);
        effect->SetDurationType(durationType);
        if (setUp)
            setUp(*effect);
        CGameEffect* given = effect.get();
        ApplyEffect(std::move(effect));
        return given;
    }
    // Lists what is in the effect list, including effects marked as removed that no update has
    // dropped yet. Valid below leaves those out.
    std::vector<int32_t> Types() const
    {
        std::vector<int32_t> types;
        for (int32_t i = 0; i < effects.Count(); ++i)
            types.push_back(effects.At(i)->GetType());
        return types;
    }
    int32_t Valid() const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < effects.Count(); ++i)
            count += effects.At(i)->IsMarkedInvalid() ? 0 : 1;
        return count;
    }

    EffectList effects;
    WorldTimeDelta delta;
    // Null unless a test sets it, so most tests run with a holder that reports no model and thus
    // no animation length.
    std::unique_ptr<Model> model;
    std::vector<std::pair<int32_t, int32_t>> events;
    std::function<void(CScriptEvent&)> onEvent;
    std::vector<int32_t> animations;
    std::vector<int32_t> classifiedHooks;
    // Neither factor can come out as -1 from the values used here, so -1 means the setter was not
    // called. The loading test relies on it to show that reading a save applies nothing.
    float speed = -1.0f;
    float opacity = -1.0f;
    int32_t changes = 0;
};

class Effects : public ::testing::Test
{
protected:
    // The object array comes first, as holders register themselves during the test, and the table
    // files are in the folder before Initialize so that the rules find them. The sleep function is
    // replaced before the first table can be read.
    void SetUp() override
    {
        CGameObjectArray::Create();
        C2DAManager::SetSleepFunction(&NoPause);
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        // Pairs a table's ID with the name of its file without the extension. A new table needs a
        // row here as well as its own file.
        master.rows = {{I(136), S(u"effects")}, {I(101), S(u"abi_effects")}, {I(102), S(u"creature_react")},
                       {I(103), S(u"object_react")}, {I(8), S(u"vfx")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        Table effects;
        effects.columns = {{H(u"ID"), Kind::Int},       {H(u"animation"), Kind::Int},    {H(u"priority"), Kind::Int},
                           {H(u"flags"), Kind::Int},    {H(u"camerafollow"), Kind::Int}, {H(u"ignoredeath"), Kind::Int},
                           {0x1F420294u, Kind::Int}};
        // The order of the rows counts: the check at the end of SetUp expects ReactionType at
        // index 1. PlainType has priority 40 but animation 0, the pair that shows a priority is
        // not answered for a type without animation.
        effects.rows = {{I(PlainType), I(0), I(40), I(1), I(0), I(0), I(0)},
                        {I(ReactionType), I(600), I(50), I(2), I(0), I(1), I(3)},
                        {I(LowReactionType), I(601), I(30), I(4), I(1), I(0), I(0)}};
        folder.Add("effects.gda", AsString(Write(effects)));
        Table abilities;
        abilities.columns = {{H(u"ID"), Kind::Int}, {H(u"percentage"), Kind::Float}, {H(u"distance"), Kind::Float}};
        abilities.rows = {{I(ClassifiedAbility), F(0.5f), F(4.0f)}, {I(PlainAbility), F(0.0f), F(0.0f)}};
        folder.Add("abi_effects.gda", AsString(Write(abilities)));
        Table creatures;
        creatures.columns = {{H(u"ID"), Kind::Int}, {H(u"react"), Kind::Int}};
        // Row 3 exists in both reaction tables with different values, 700 for creatures and 0 for
        // objects, so a death pose with I0 set to 3 shows which table it was read from.
        creatures.rows = {{I(3), I(700)}};
        folder.Add("creature_react.gda", AsString(Write(creatures)));
        Table objects;
        objects.columns = {{H(u"ID"), Kind::Int}, {H(u"react"), Kind::Int}};
        objects.rows = {{I(3), I(0)}};
        folder.Add("object_react.gda", AsString(Write(objects)));
        Table vfx;
        vfx.columns = {{H(u"ID"), Kind::Int}, {H(u"priority"), Kind::Int}};
        // Row 1147 is the visual that the manager chooses for the loot shimmer, so it has to be
        // present beside the two test visuals.
        vfx.rows = {{I(VisualLow), I(5)}, {I(VisualHigh), I(9)}, {I(1147), I(1)}};
        folder.Add("vfx.gda", AsString(Write(vfx)));
        CClientExoApp::CreateInstance();
        ASSERT_TRUE(CClientExoApp::GetInstance()->Initialize());
        // Looks up one known row right away. If the folder or the master table were not read, the
        // fixture stops here instead of letting each test fail on missing values.
        ASSERT_EQ(CRules::GetInstance()->Get2DARowIndex(136, ReactionType), 1);
    }
    void TearDown() override
    {
        // Undoes SetUp with the application first and the object array last. The doubles are
        // members of the fixture and so are destroyed after TearDown, which keeps them in place
        // while the application shuts down.
        CClientExoApp::GetInstance()->Shutdown();
        CClientExoApp::DestroyInstance();
        C2DAManager::SetSleepFunction(nullptr);
        CGameObjectArray::Destroy();
    }

    QmTest::ScriptFolder folder;
    Visuals visuals;
    Services services;
    Online online;
    // Declared after the double it points to. Members are destroyed in reverse order, so the
    // service pointer is released before the object behind it goes.
    QmTest::ScopedAppService<Ydrin::IOnlineFeatures> onlineService{&Ydrin::AppServices::online, &online};
};

// --- the record ---------------------------------------------------------------------------------

TEST_F(Effects, IdsComeFromTheCounterSkippingMinusOneAndTableTypesTakeTheirRow)
{
    // The counter is shared by every effect in the process, so its value is put back at the end
    // and the low ids set here do not leak into other tests.
    const int32_t saved = CGameEffect::PeekNextEffectId();
    CGameEffect::SetNextEffectId(-2);
    CGameEffect before(5);
    // Counting on from -2 would give -1 and then 0, but this effect receives 1. Both values are
    // passed over: 0 stays the id of an effect of type 0, and setting the counter to -1 likewise
    // moves it to 1.
    CGameEffect after(5);
    EXPECT_EQ(before.GetId(), -2);
    EXPECT_EQ(after.GetId(), 1) << "-1 is never an effect's id";
    CGameEffect::SetNextEffectId(-1);
    EXPECT_EQ(CGameEffect::PeekNextEffectId(), 1);

    CGameEffect none(0);
    EXPECT_EQ(none.GetId(), 0);
    EXPECT_EQ(CGameEffect::PeekNextEffectId(), 1) << "type 0 takes no id";
    CGameEffect reaction(ReactionType);
    EXPECT_EQ(reaction.GetAnimation(), 600);
    EXPECT_EQ(reaction.GetPriority(), 50);
    EXPECT_EQ(reaction.GetFlags(), 2);
    EXPECT_EQ(reaction.GetIgnoreDeath(), 1);
    EXPECT_TRUE(reaction.HasTableFlag());
    CGameEffect engine(8);
    EXPECT_EQ(engine.GetAnimation(), 0) << "engine types read no table";
    EXPECT_FALSE(engine.HasTableFlag());
    CGameEffect::SetNextEffectId(saved);
}

TEST_F(Effects, PriorityAndItsSavedValueRoundTripThroughAGffDocument)
{
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t durationType;
        // This is what SetPriority receives, while the next field is what GetPriority answers. A
        // table type without animation answers 0 instead of its stored 40, and a death pose
        // answers 999 whatever is stored, here 5. The same answers are expected after the round
        // trip.
        int32_t storedPriority;
        int32_t priority;
    };
    const Case cases[] = {
        {"table type without animation", PlainType, 3, 40, 0},
        {"table type with animation", ReactionType, 3, 50, 50},
        {"death pose", 7, 6, 5, 999},
        {"engine type", 9, 2, 7, 7},
    };
    for (const Case& c : cases)
    {
        PlacedObjectTest::SaveDocument document(PlacedObjectTest::Effects);
        TestHolder holder;
        auto effect = std::make_unique<CGameEffect>(c.type);
        effect->SetDurationType(c.durationType);
        effect->SetPriority(c.storedPriority);
        effect->SetDuration(1500);
        effect->SetTime(20);
        effect->SetAbilityId(300);
        effect->SetCreatorId(44);
        effect->SetAreaOfEffectId(12);
        effect->SetFlags(6);
        effect->SetString(0, YDBase::YDString(u"fire"));
        effect->GetSecondaryParameters().SetInt(2, VisualLow);
        EXPECT_EQ(effect->GetPriority(), c.priority) << c.what;
        // The id is read before the effect is moved away. The effect goes straight into the list
        // instead of through ApplyEffect, so no handler can change its duration, time or priority
        // before they are written.
        const int32_t id = effect->GetId();
        holder.effects.Add(std::move(effect));
        GFF4Struct root = document.Root();
        holder.SaveEffectsToGff(root);
        document.Reload();

        TestHolder loaded;
        loaded.LoadEffectsFromGff(document.Root());
        ASSERT_EQ(loaded.effects.Count(), 1) << c.what;
        const CGameEffect& back = *loaded.effects.At(0);
        EXPECT_EQ(back.GetId(), id);
        EXPECT_EQ(back.GetType(), c.type);
        EXPECT_EQ(back.GetPriority(), c.priority) << c.what;
        EXPECT_EQ(back.GetDuration(), 1500);
        EXPECT_EQ(back.GetTime(), 20);
        EXPECT_EQ(back.GetAbilityId(), 300);
        EXPECT_EQ(back.GetCreatorId(), 44u);
        EXPECT_EQ(back.GetAreaOfEffectId(), 12);
        EXPECT_EQ(back.GetFlags(), 6);
        EXPECT_EQ(back.GetString(0), YDBase::YDString(u"fire"));
        EXPECT_EQ(back.GetSecondaryParameters().GetInt(2), VisualLow);
        EXPECT_TRUE(loaded.events.empty()) << "loading applies nothing";
    }
}

TEST_F(Effects, TimeNeverPassesTheDuration)
{
    struct Case
    {
        int32_t time;
        int32_t duration;
        int32_t step;
        int32_t expected;
    };
    // The second case would reach 1300 and is held at 1000. The third would exceed the range of
    // int32_t if the step were simply added to 10, and the last shows that a duration of 0 leaves
    // no room for any time.
    const Case cases[] = {{0, 1000, 400, 400}, {900, 1000, 400, 1000}, {10, 1000, INT32_MAX, 1000}, {0, 0, 16, 0}};
    for (const Case& c : cases)
    {
        CGameEffect effect(2);
        effect.SetTime(c.time);
        effect.SetDuration(c.duration);
        effect.AdvanceTime(c.step);
        EXPECT_EQ(effect.GetTime(), c.expected) << c.time << "+" << c.step;
    }
}

// A damaged save may hold any pair; the expiry test must judge each without wrapping, and the
// loaders keep only times that a running effect can have.
TEST_F(Effects, ASavedTimeOutsideZeroToTheDurationIsRefusedByBothLoaders)
{
    struct Case
    {
        int32_t duration;
        int32_t time;
        bool kept;
        bool runOut;
    };
    // An effect has run out once its time has reached its duration: 1500 with 20 has not, 1500
    // with 1500 or 1501 has. The pairs with INT32_MIN and INT32_MAX would overflow in a 32-bit
    // subtraction. Times below zero or past a positive duration are refused on loading; with
    // duration -5, the times -5 and 0 are kept and 3 is not.
    const Case cases[] = {
        {1500, 20, true, false},         {1500, 1500, true, true},       {0, 0, true, true},
        {-5, -5, true, true},            {-5, 0, true, true},            {1500, INT32_MIN, false, false},
        {1500, -1, false, false},        {1500, 1501, false, true},      {INT32_MAX, INT32_MIN, false, false},
        {INT32_MIN, INT32_MAX, false, true}, {-5, 3, false, true},
    };
    PlacedObjectTest::SaveDocument document(PlacedObjectTest::Effects);
    ScriptDataTest::V32File file;
    TestHolder holder;
    std::vector<int32_t> keptIds;
    for (const Case& c : cases)
    {
        // Type 112 has no table row, so the numbers given here stay as set. No update runs before
        // saving, which is why even the effects that have run out are still there to be written.
        CGameEffect* effect = holder.Give(PlainType + 100, 2, [&c](CGameEffect& e) {
            e.SetDuration(c.duration);
            e.SetTime(c.time);
        });
        EXPECT_EQ(effect->HasRunOut(), c.runOut) << c.duration << " - " << c.time;
        if (c.kept)
            keptIds.push_back(effect->GetId());
    }
    GFF4Struct root = document.Root();
    holder.SaveEffectsToGff(root);
    document.Reload();
    // The same list is written in both save forms, and both loaders must then give the same ids in
    // the same order. A rule changed in one loader has to be changed in the other.
    ASSERT_TRUE(holder.SaveEffectsToGffV32(*file.gff, file.Top()));

    TestHolder loaded;
    loaded.LoadEffectsFromGff(document.Root());
    TestHolder labelled;
    labelled.LoadEffectsFromGffV32(*file.gff, file.Top());
    for (const TestHolder* back : {&loaded, &labelled})
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < back->effects.Count(); ++i)
            ids.push_back(back->effects.At(i)->GetId());
        EXPECT_EQ(ids, keptIds);
    }
    // What stays runs its update as any other effect: the ones at their end go at once.
    loaded.ResumeEffects(true);
    loaded.UpdateEffects();
    // Five pairs were kept: 1500/20, 1500/1500, 0/0, -5/-5 and -5/0. Only the first has time left,
    // and as no time passed on this holder its time is still 20.
    ASSERT_EQ(loaded.effects.Count(), 1);
    EXPECT_EQ(loaded.effects.At(0)->GetTime(), 20);
}

TEST_F(Effects, ClassificationIsWorkedOutOnceAndKept)
{
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t ability;
        int32_t i0;
        bool classified;
    };
    // For a death pose I0 alone decides. For the table types the row needs an animation and the
    // ability needs a percentage above 0, so PlainType stays unclassified even with the rated
    // ability.
    const Case cases[] = {
        {"death pose with I0", 7, 0, 1, true},
        {"death pose without I0", 7, 0, 0, false},
        {"reaction of a rated ability", ReactionType, ClassifiedAbility, 0, true},
        {"reaction of an unrated ability", ReactionType, PlainAbility, 0, false},
        {"reaction of no ability", ReactionType, 0, 0, false},
        {"no animation", PlainType, ClassifiedAbility, 0, false},
    };
    for (const Case& c : cases)
    {
        // A new effect for each case, because the first answer is cached in the effect and could
        // not be asked for again under other values.
        CGameEffect effect(c.type);
        effect.SetAbilityId(c.ability);
        effect.SetInt(0, c.i0);
        EXPECT_EQ(effect.IsClassified(), c.classified) << c.what;
        // The cache answers from now on, whatever changes.
        effect.SetAbilityId(c.classified ? 0 : ClassifiedAbility);
        // The changed values would lead to the opposite answer for the death pose and the reaction
        // type if it were worked out anew, which is what makes the second check meaningful.
        effect.SetInt(0, c.classified ? 0 : 1);
        EXPECT_EQ(effect.IsClassified(), c.classified) << c.what;
    }
}

TEST_F(Effects, TheLabelledFormTakesBothParameterSetsBack)
{
    ScriptDataTest::V32File file;
    CGameEffect saved(9);
    saved.SetDurationType(2);
    saved.SetInt(0, 4);
    // The secondary set uses slots that the primary set leaves alone, and its own slot 0 stays
    // empty. If the two sets were mixed up on loading, the primary 4 would appear there.
    saved.GetSecondaryParameters().SetInt(2, 7);
    saved.GetSecondaryParameters().SetFloat(1, 0.5f);
    ASSERT_TRUE(saved.SaveToGffV32(*file.gff, file.Top()));
    CGameEffect loaded(0);
    loaded.LoadFromGffV32(*file.gff, file.Top());
    EXPECT_EQ(loaded.GetInt(0), 4);
    EXPECT_EQ(loaded.GetSecondaryParameters().GetInt(2), 7);
    EXPECT_FLOAT_EQ(loaded.GetSecondaryParameters().GetFloat(1), 0.5f);
    EXPECT_EQ(loaded.GetSecondaryParameters().GetInt(0), 0) << "the primary set stays apart";
}

// --- the list and the holder ----------------------------------------------------------------------

TEST_F(Effects, TheTopEffectIsTheLatestOfTheHighestAndIsWorkedOutAgainOnErase)
{
    EffectList list;
    const auto add = [&](int32_t type, int32_t priority) {
        // Type 9 is an engine type, which answers the priority it was given. The priority is set
        // before Add because the list compares it when the effect arrives.
        auto effect = std::make_unique<CGameEffect>(type);
        effect->SetPriority(priority);
        CGameEffect* added = effect.get();
        list.Add(std::move(effect));
        return added;
    };
    CGameEffect* first = add(9, 5);
    EXPECT_EQ(list.GetTopEffect(), first);
    add(9, 0);
    EXPECT_EQ(list.GetTopEffect(), first) << "priority 0 is never the top";
    CGameEffect* second = add(9, 5);
    EXPECT_EQ(list.GetTopEffect(), second) << "the later of equals";
    CGameEffect* low = add(9, 3);
    EXPECT_EQ(list.GetTopEffect(), second);
    // Losing the top makes the list search what is left: the first effect with 5 wins over the
    // later one with 3. Once that goes too, the one with 3 is found and the one with 0 is still
    // passed over.
    list.Erase(second);
    EXPECT_EQ(list.GetTopEffect(), first);
    list.Erase(first);
    EXPECT_EQ(list.GetTopEffect(), low);
    list.Clear();
    EXPECT_EQ(list.GetTopEffect(), nullptr);
}

TEST_F(Effects, QueriesSkipRemovedEffectsAndTheDefaultsSpareDeathPosesAndInnateEffects)
{
    TestHolder holder;
    // Six effects, each differing in one respect a query must notice: a lasting one with a
    // creator, an innate one, a death pose, an opacity effect, an instant one and a removed one.
    holder.Give(1, 3, [](CGameEffect& e) { e.SetAbilityId(4); e.SetCreatorId(9); });
    holder.Give(1, 5, [](CGameEffect& e) { e.SetAbilityId(4); });
    holder.Give(6, 6);
    holder.Give(10, 2, [](CGameEffect& e) { e.SetAbilityId(4); e.GetSecondaryParameters().SetFloat(1, 1.0f); });
    holder.Give(1, 1, [](CGameEffect& e) { e.SetAbilityId(4); });
    holder.Give(1, 3, [](CGameEffect& e) { e.SetAbilityId(4); })->SetMarkedInvalid(true);

    std::vector<CGameEffect*> found;
    // Three effects of type 1 with ability 4 remain, with duration types 3, 5 and 1. The invalid
    // creator id matches any creator here.
    holder.GetEffectsByParameters(found, 1, InvalidObjectId, 4, -1, 0);
    EXPECT_EQ(found.size(), 3u) << "the removed one does not count";
    found.clear();
    // Type 0 and ability 0 act as wildcards, so creator 9 is the sole condition and one effect
    // meets it.
    holder.GetEffectsByParameters(found, 0, 9, 0, -1, 0);
    EXPECT_EQ(found.size(), 1u);
    found.clear();
    holder.GetEffectsByFilters(found, {}, false);
    EXPECT_EQ(found.size(), 3u) << "death pose, innate and removed left out";
    found.clear();
    // With the last argument true even the removed effect is returned, so a caller that asks this
    // way has to check the removed mark itself.
    holder.GetEffectsByFilters(found, {}, true);
    EXPECT_EQ(found.size(), 6u);
    found.clear();
    holder.GetSustainedAbilityEffects(found);
    ASSERT_EQ(found.size(), 1u) << "lasting, not instant, not opacity";
    EXPECT_EQ(found[0]->GetCreatorId(), 9u);
    EXPECT_TRUE(holder.HasEffectOfType(6));
    EXPECT_FALSE(holder.HasEffectOfType(11));
    EXPECT_EQ(holder.CollectEffectFlags(), 0u);
}

// The combined flags are kept between changes: each change to an effect's flags or removed mark,
// an assignment over an effect and the list's additions and erasures (at once or at a walk's end)
// must show in the next answer, for a holder that names its own list and one that is asked for it.
TEST_F(Effects, TheCollectedFlagsFollowEveryChange)
{
    for (const bool named : {false, true})
    {
        TestHolder holder;
        if (named)
            holder.NameOwnList();
        EXPECT_EQ(holder.CollectEffectFlags(), 0u);
        CGameEffect* first = holder.Give(9, 3, [](CGameEffect& e) { e.SetFlags(1); });
        EXPECT_EQ(holder.CollectEffectFlags(), 1u) << named;
        // Changes the flags on the effect itself, without going through the holder. The kept
        // answer of 1 must be given up for 4 all the same.
        first->SetFlags(4);
        EXPECT_EQ(holder.CollectEffectFlags(), 4u) << named;
        CGameEffect* second = holder.Give(9, 3, [](CGameEffect& e) { e.SetFlags(2); });
        EXPECT_EQ(holder.CollectEffectFlags(), 6u) << named;
        first->SetMarkedInvalid(true);
        EXPECT_EQ(holder.CollectEffectFlags(), 2u) << named;
        first->SetMarkedInvalid(false);
        EXPECT_EQ(holder.CollectEffectFlags(), 6u) << named;
        CGameEffect replacement(9);
        // The assignment below replaces flags 2 by 8, so together with the first effect's 4 the
        // answer is 12. Copying over an effect in a list counts as a change to that list's flags.
        replacement.SetFlags(8);
        *second = replacement;
        EXPECT_EQ(holder.CollectEffectFlags(), 12u) << named;
        holder.effects.Erase(first);
        EXPECT_EQ(holder.CollectEffectFlags(), 8u) << named;
        {
            // While a walk is open an erased effect is put aside instead of deleted: the count
            // stays 1, but its flags are already gone from the answer. The pointer is still good
            // for SetFlags, and that late change must not bring the flags back. The effect leaves
            // the list when the walk ends with this block.
            SEffectsHolder::Walk walk(holder);
            holder.effects.Erase(second);
            EXPECT_EQ(holder.CollectEffectFlags(), 0u) << named;
            EXPECT_EQ(holder.effects.Count(), 1);
            second->SetFlags(16);
        }
        EXPECT_EQ(holder.effects.Count(), 0);
        EXPECT_EQ(holder.CollectEffectFlags(), 0u) << named;
        holder.Give(9, 3, [](CGameEffect& e) { e.SetFlags(32); });
        // Another list's change leaves this one's answer as it is.
        TestHolder other;
        // The flags 64 belong to another holder, so the answer here must stay 32 and not become
        // 96.
        other.Give(9, 3, [](CGameEffect& e) { e.SetFlags(64); });
        EXPECT_EQ(holder.CollectEffectFlags(), 32u) << named;
        holder.effects.Clear();
        EXPECT_EQ(holder.CollectEffectFlags(), 0u) << named;
    }
}

TEST_F(Effects, TheDefaultRemovalSparesDurationTypesFourFiveAndSix)
{
    TestHolder holder;
    for (int32_t durationType = 1; durationType <= 6; ++durationType)
        holder.Give(1, durationType);
    EffectsManager& manager = *GetEffectsManager();
    // Returns how many effects were marked, here those with duration types 1, 2 and 3. Marked
    // effects stay in the list until the update that follows, so the list can only be checked
    // after it.
    EXPECT_EQ(manager.RemoveEffects(holder, {}, false), 3);
    holder.UpdateEffects();
    std::vector<int32_t> left;
    for (int32_t i = 0; i < holder.effects.Count(); ++i)
        left.push_back(holder.effects.At(i)->GetDurationType());
    EXPECT_EQ(left, (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(manager.RemoveEffects(holder, {}, true), 3);
    holder.UpdateEffects();
    EXPECT_EQ(holder.effects.Count(), 0);
}

TEST_F(Effects, ARemovedEffectLeavesAtOnceOnlyWhileTheHolderRemovesAll)
{
    for (const bool removingAll : {false, true})
    {
        TestHolder holder;
        // Only the id is kept, because with the removing state on the effect is deleted inside
        // RemoveEffectById and a pointer to it would dangle.
        const int32_t id = holder.Give(10, 3)->GetId();
        holder.SetRemovingVisualEffects(removingAll);
        EXPECT_EQ(GetEffectsManager()->RemoveEffectById(holder, id), 1);
        EXPECT_EQ(holder.effects.Count(), removingAll ? 0 : 1) << removingAll;
        // Turned off before the update, so that the ordinary path of dropping marked effects is
        // what empties the list in the first round.
        holder.SetRemovingVisualEffects(false);
        holder.UpdateEffects();
        EXPECT_EQ(holder.effects.Count(), 0);
    }
}

TEST_F(Effects, ASecondDeathPoseIsRefusedAndDroppedAtTheNextUpdate)
{
    TestHolder holder;
    holder.ApplyDeathEffect();
    holder.ApplyDeathEffect();
    ASSERT_EQ(holder.effects.Count(), 2);
    EXPECT_FALSE(holder.effects.At(0)->IsMarkedInvalid());
    EXPECT_TRUE(holder.effects.At(1)->IsMarkedInvalid());
    EXPECT_EQ(holder.events.size(), 1u) << "only the first is signalled";
    holder.UpdateEffects();
    EXPECT_EQ(holder.effects.Count(), 1);
    EXPECT_TRUE(holder.IsInDeathPose(false));
    // No update runs between the removal and the next query. IsInDeathPose must therefore look
    // past effects that are marked but still in the list.
    holder.RemoveDeathEffects();
    EXPECT_FALSE(holder.IsInDeathPose(false));
}

TEST_F(Effects, TheDeathPoseTakesItsReactionFromTheTableOfItsKind)
{
    struct Case
    {
        int32_t i1;
        int32_t animation;
        bool variant;
    };
    // Both cases read row 3. With I1 at 1 the pose takes the creature table's 700; with I1 at 0 it
    // ends up with animation 250, although the object table's row holds 0, and counts as the
    // variant pose.
    for (const Case& c : {Case{1, 700, false}, Case{0, 250, true}})
    {
        TestHolder holder;
        holder.Give(4, 5, [](CGameEffect& e) { e.SetInt(0, VisualLow); });
        ASSERT_EQ(visuals.live.size(), 1u);
        // Given as a timed effect of duration type 2 on purpose: applying it turns it into type 6,
        // the one the default removal spares.
        CGameEffect* pose = holder.Give(7, 2, [&](CGameEffect& e) {
            e.SetInt(0, 3);
            e.SetInt(1, c.i1);
        });
        EXPECT_EQ(pose->GetDurationType(), 6);
        EXPECT_EQ(pose->GetPriority(), 999);
        EXPECT_EQ(pose->GetAnimation(), c.animation);
        EXPECT_EQ(holder.IsInDeathPose(true), c.variant);
        EXPECT_TRUE(visuals.live.empty()) << "innate visuals pause in the pose";
        EXPECT_EQ(holder.animations, std::vector<int32_t>{pose->GetId()});
        holder.RemoveDeathEffects();
        EXPECT_EQ(visuals.live.size(), 1u) << "and come back after it";
        // The visual returned when the pose ended, so the holder's effects and the live map are
        // cleared before the next round, which expects exactly one live visual. The holder's
        // destructor calls the same removal again, so it has to bear being called twice.
        holder.RemoveEffectsOnDestroy();
        visuals.live.clear();
    }
}

TEST_F(Effects, ATimedEffectOfDurationZeroGoesOnItsFirstUpdate)
{
    TestHolder holder;
    // No duration is set, so it is 0 and the effect is over as soon as it is first updated. The
    // ids are kept because this effect is gone when the events are compared: 33 is signalled on
    // applying and 34 on removal.
    const int32_t id = holder.Give(PlainType + 100, 2)->GetId();
    const int32_t other = holder.Give(PlainType + 100, 2, [](CGameEffect& e) { e.SetDuration(500); })->GetId();
    holder.delta.elapsed = 16;
    holder.UpdateEffects();
    ASSERT_EQ(holder.effects.Count(), 1);
    EXPECT_EQ(holder.effects.At(0)->GetTime(), 16);
    EXPECT_EQ(holder.events, (std::vector<std::pair<int32_t, int32_t>>{{33, id}, {33, other}, {34, id}}));
    // The remaining effect is at 16 of 500 ms, and another 1000 carries it past its end.
    holder.delta.elapsed = 1000;
    holder.UpdateEffects();
    EXPECT_EQ(holder.effects.Count(), 0);
}

TEST_F(Effects, AnInstantEffectGoesOnceStartedAndAnAnimatedOneLastsItsAnimation)
{
    TestHolder holder;
    holder.Give(PlainType, 1);
    holder.UpdateEffects();
    EXPECT_EQ(holder.effects.Count(), 0);

    holder.model = std::make_unique<Model>();
    // With a model that knows the animation's length, an instant effect becomes a timed one of
    // 1000 ms, duration type 2. While it runs, a second instant effect of the same type is
    // refused.
    CGameEffect* reaction = holder.Give(ReactionType, 1);
    EXPECT_EQ(reaction->GetDurationType(), 2);
    EXPECT_EQ(reaction->GetDuration(), 1000);
    CGameEffect* second = holder.Give(ReactionType, 1);
    EXPECT_TRUE(second->IsMarkedInvalid()) << "one instant reaction of a type at a time";
    // The animation's 1000 ms are added to the 200 asked for. The next effect swaps in animation
    // 77, which loops and so has no end to wait for, and its 200 stays as it is.
    CGameEffect* timed = holder.Give(LowReactionType, 2, [](CGameEffect& e) { e.SetDuration(200); });
    EXPECT_EQ(timed->GetDuration(), 1200);
    CGameEffect* looping = holder.Give(LowReactionType, 2, [](CGameEffect& e) {
        e.SetDuration(200);
        e.SetAnimation(77);
    });
    EXPECT_EQ(looping->GetDuration(), 200);
}

TEST_F(Effects, AClassifiedEffectAtOrBelowTheTopIsRefusedAndTheCreatorsMatchingEffectsGo)
{
    TestHolder creator;
    TestHolder target;
    const auto classified = [&](CGameEffect& e) {
        e.SetAbilityId(ClassifiedAbility);
        e.SetCreatorId(creator.GetId());
    };
    // The first classified effect meets no rival and sets the bar at priority 50. The creator's
    // own effects are added after it, so it cannot be the one that removes them; that must come
    // from the refused ones below.
    CGameEffect* top = target.Give(ReactionType, 3, classified);
    ASSERT_FALSE(top->IsMarkedInvalid());
    EXPECT_EQ(target.classifiedHooks, std::vector<int32_t>{top->GetId()});
    // The creator's own effects of the ability: one of theirs, one of another ability.
    creator.Give(1, 3, [&](CGameEffect& e) {
        e.SetAbilityId(ClassifiedAbility);
        e.SetCreatorId(creator.GetId());
    });
    creator.Give(1, 3, [&](CGameEffect& e) {
        e.SetAbilityId(PlainAbility);
        e.SetCreatorId(creator.GetId());
    });

    // One attempt has the same priority as the top, 50, and one a lower priority, 30. Both are
    // refused, so a classified effect has to be strictly above the top to get in.
    for (const int32_t type : {ReactionType, LowReactionType})
    {
        CGameEffect* refused = target.Give(type, 3, classified);
        EXPECT_TRUE(refused->IsMarkedInvalid()) << type;
    }
    EXPECT_EQ(creator.Valid(), 1) << "the creator's effect of that ability went";
    EXPECT_EQ(target.classifiedHooks.size(), 1u);
    EXPECT_EQ(target.GetTopEffectPriority(), 50);
    EXPECT_EQ(target.GetTopEffectAnimation(), 600);
}

TEST_F(Effects, AClassifiedEffectIsRefusedWhenItsCounterpartStandsTooFar)
{
    // The ability's distance is 4; one more is allowed.
    for (const auto& [x, refused] : {std::pair{4.9f, false}, std::pair{5.2f, true}})
    {
        PlacedObjectTest::TestObject owner;
        PlacedObjectTest::TestObject creator;
        owner.SetPosition({0, 0, 0}, true);
        // The creator stands 7 higher. Measured in space, 4.9 along x would give about 8.5 and be
        // refused, so the accepted case shows that height is left out.
        creator.SetPosition({x, 0, 7}, true);
        auto effect = std::make_unique<CGameEffect>(ReactionType);
        effect->SetDurationType(3);
        effect->SetAbilityId(ClassifiedAbility);
        effect->SetCreatorId(creator.GetId());
        CGameEffect* applied = effect.get();
        owner.ApplyEffect(std::move(effect));
        EXPECT_EQ(applied->IsMarkedInvalid(), refused) << x << ": along the ground only";
    }
}

TEST_F(Effects, OpacityAndSpeedFactorsMultiply)
{
    TestHolder holder;
    // The factor sits in float slot 1 of the secondary set, for opacity and speed alike. The inner
    // lambda copies the value because it runs after the outer call has returned.
    const auto factor = [](float value) { return [value](CGameEffect& e) { e.GetSecondaryParameters().SetFloat(1, value); }; };
    const int32_t first = holder.Give(10, 3, factor(0.5f))->GetId();
    holder.Give(10, 3, factor(0.5f));
    EXPECT_FLOAT_EQ(holder.opacity, 0.25f);
    // The factor is worked out again from the effects that remain, at once and without an update,
    // so it returns to 0.5.
    GetEffectsManager()->RemoveEffectById(holder, first);
    EXPECT_FLOAT_EQ(holder.opacity, 0.5f);

    const int32_t slow = holder.Give(9, 3, factor(0.5f))->GetId();
    // Types 9 and 11 feed the same speed factor: 0.5 times 0.8 gives 0.4. Taking the slower one
    // away leaves 0.8, and without either the holder is told 1, not left at the last value.
    holder.Give(11, 3, factor(0.8f));
    EXPECT_FLOAT_EQ(holder.speed, 0.4f);
    GetEffectsManager()->RemoveEffectById(holder, slow);
    EXPECT_FLOAT_EQ(holder.speed, 0.8f);
    GetEffectsManager()->RemoveEffects(holder, {{&EffectHasType, 11}}, false);
    EXPECT_FLOAT_EQ(holder.speed, 1.0f) << "none left";
}

TEST_F(Effects, TheLootShimmerShowsByOptionOutsideCutscenesAndDialogues)
{
    struct Case
    {
        bool option;
        int32_t mode;
        bool shown;
    };
    const Case cases[] = {{true, 0, true}, {true, 4, false}, {true, 5, false}, {false, 0, false}};
    for (const Case& c : cases)
    {
        services.shimmer = c.option;
        services.mode = c.mode;
        // Drops visuals recorded in an earlier round, so the count after the update belongs to
        // this holder alone.
        visuals.live.clear();
        TestHolder holder;
        CGameEffect* shimmer = holder.Give(2, 3);
        EXPECT_EQ(shimmer->GetInt(0), 1147);
        holder.UpdateEffects();
        EXPECT_EQ(visuals.live.size(), c.shown ? 1u : 0u) << c.option << " mode " << c.mode;
        if (c.shown)
        {
            EXPECT_EQ(visuals.live.begin()->second, 1147);
        }
        // The effect itself stays in the list in all four cases. Only its visual depends on the
        // option and the mode.
        EXPECT_EQ(holder.effects.Count(), 1);
    }
}

TEST_F(Effects, TheShownVisualIsTheOneOfTheHighestTablePriority)
{
    TestHolder holder;
    CGameEffect* high = holder.Give(4, 3, [](CGameEffect& e) { e.SetInt(0, VisualHigh); });
    EXPECT_EQ(visuals.shown, high->GetVisualEffectId());
    holder.Give(4, 3, [](CGameEffect& e) { e.SetInt(0, VisualLow); });
    EXPECT_EQ(visuals.shown, high->GetVisualEffectId()) << "a lower visual does not take over";
    EXPECT_EQ(high->GetObjectId(0), holder.GetId());
    // Kept before the visuals are stopped, so that the comparison below does not depend on what
    // the effect holds afterwards. The recorded 0 shows that an ordinary stop does not ask for
    // immediate destruction.
    const int32_t highVisual = high->GetVisualEffectId();
    GetEffectsManager()->StopEffectVisuals(holder, {{&EffectHasInt2, 0}});
    EXPECT_EQ(visuals.shown, -1);
    EXPECT_EQ(visuals.destroyed.front(), (std::pair<int32_t, int32_t>{highVisual, 0}));
    EXPECT_EQ(holder.Valid(), 2) << "the effects stay";
}

TEST_F(Effects, AVisualMatchesItsEffectOnceLoaded)
{
    struct Case
    {
        const char* what;
        int32_t durationType;
        int32_t duration;
        bool looping;
        int32_t durationTypeAfter;
        int32_t durationAfter;
    };
    // Phases: start 200, loop 300, end 100.
    const Case cases[] = {
        {"timed, looping", 2, 2000, true, 2, 400},
        {"timed, not looping", 2, 2000, false, 2, 1900},
        {"lasting, looping", 3, 0, true, 2, 500},
        {"lasting, not looping", 3, 0, false, 3, 0},
    };
    for (const Case& c : cases)
    {
        visuals.loopingRows.clear();
        if (c.looping)
            visuals.loopingRows.insert(VisualLow);
        TestHolder holder;
        CGameEffect* effect = holder.Give(4, c.durationType, [&](CGameEffect& e) {
            e.SetInt(0, VisualLow);
            e.SetDuration(c.duration);
        });
        // The id is known only after the effect has been applied, so the visual is marked as
        // loading here. An update during loading must leave the effect unstarted, since the phase
        // lengths are not to be used yet.
        visuals.loading.insert(effect->GetVisualEffectId());
        holder.UpdateEffects();
        EXPECT_FALSE(effect->IsStarted()) << c.what << ": still loading";
        visuals.loading.clear();
        holder.UpdateEffects();
        EXPECT_TRUE(effect->IsStarted()) << c.what;
        EXPECT_EQ(effect->GetDurationType(), c.durationTypeAfter) << c.what;
        // With phases of 200, 300 and 100 ms, a timed effect of 2000 that does not loop becomes
        // 1900, its end phase less. A lasting effect that loops becomes a timed one of 500, start
        // and loop together, while one that does not loop stays as it was.
        EXPECT_EQ(effect->GetDuration(), c.durationAfter) << c.what;
    }
}

TEST_F(Effects, ATableTypeThatFollowsTheCameraJoinsAndLeavesItsList)
{
    TestHolder holder;
    // LowReactionType is the one row with camerafollow 1. The holder joins the camera list on
    // applying and must leave it on removal itself, not at a later update.
    const int32_t id = holder.Give(LowReactionType, 3)->GetId();
    EXPECT_EQ(services.camera, std::set<ObjectId>{holder.GetId()});
    GetEffectsManager()->RemoveEffectById(holder, id);
    EXPECT_TRUE(services.camera.empty());
    EXPECT_EQ(holder.events.back(), (std::pair<int32_t, int32_t>{34, id}));
}

TEST_F(Effects, TheSixthInjuryOfTheFocusCreatureIsReported)
{
    TestHolder focus;
    TestHolder other;
    services.focus = focus.GetId();
    const auto injury = [](int32_t ability) { return [ability](CGameEffect& e) { e.SetAbilityId(ability); }; };
    // Brings both holders to five injuries, abilities 500001 to 500005. The report comes at the
    // sixth, so nothing may be sent yet.
    for (int32_t i = 0; i < 5; ++i)
    {
        focus.Give(PlainType, 3, injury(500001 + i));
        other.Give(PlainType, 3, injury(500001 + i));
    }
    focus.Give(PlainType, 3, injury(500100));
    EXPECT_TRUE(online.sent.empty()) << "500100 lies outside the band";
    // 500099 still counts as an injury and makes six for the focus creature. The other holder
    // reaches six as well, but one record is expected because it does not have the focus.
    focus.Give(PlainType, 3, injury(500099));
    other.Give(PlainType, 3, injury(500099));
    ASSERT_EQ(online.sent.size(), 1u);
    EXPECT_EQ(online.sent[0].group, 0x47414D45u);
    EXPECT_EQ(online.sent[0].id, 0x43494E4Au);
    EXPECT_EQ(online.sent[0].text, "6");
}

TEST_F(Effects, TypesOutsideTheEngineRangeTakeTheDataDrivenPathAndZeroIsRefused)
{
    TestHolder holder;
    // The type is not checked for a sensible range: a negative one, an unused small one and very
    // large ones are all accepted and signalled. Type 0 alone is marked as removed on applying.
    for (const int32_t type : {-5, 3, 1045, 70000})
    {
        CGameEffect* effect = holder.Give(type, 3);
        EXPECT_FALSE(effect->IsMarkedInvalid()) << type;
        EXPECT_EQ(holder.events.back().first, 33) << type;
    }
    CGameEffect* none = holder.Give(0, 3);
    EXPECT_TRUE(none->IsMarkedInvalid());
    GetEffectsManager()->RemoveEffects(holder, {}, true);
    EXPECT_EQ(holder.events.back().first, 34);
}

TEST_F(Effects, AnAreaOfEffectNeedsItsMakerAndAnArea)
{
    CCArea area(YDBase::YDString(u"effects_area"), InvalidObjectId);
    CGameEffect* without = nullptr;
    {
        auto effect = std::make_unique<CGameEffect>(5);
        effect->SetDurationType(3);
        // The pointer is taken before the move. A refused effect stays in the area's list with its
        // mark until an update, so it can still be examined.
        without = effect.get();
        area.ApplyEffect(std::move(effect));
    }
    EXPECT_TRUE(without->IsMarkedInvalid()) << "no maker registered";

    std::vector<AreaOfEffectServices::Request> made;
    std::vector<ObjectId> released;
    AreaOfEffectServices areas;
    areas.create = [&](const AreaOfEffectServices::Request& request) {
        // The request is copied, so it can be checked after the call. The returned id is expected
        // twice on the effect, as its area-of-effect id and in object slot 0.
        made.push_back(request);
        return ObjectId(4242);
    };
    areas.release = [&](ObjectId id) { released.push_back(id); };
    RegisterAreaOfEffectServices(areas);
    auto effect = std::make_unique<CGameEffect>(5);
    effect->SetDurationType(3);
    effect->SetVector(0, {1, 2, 3});
    CGameEffect* with = effect.get();
    area.ApplyEffect(std::move(effect));
    // The services hold lambdas that refer to this test's local variables. They are cleared before
    // the first ASSERT, which would leave the function at once on failure and keep those
    // references registered.
    RegisterAreaOfEffectServices({});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].ownerIsArea);
    EXPECT_EQ(made[0].area, &area);
    EXPECT_EQ(made[0].position, Math::Vector3f(1, 2, 3));
    EXPECT_EQ(with->GetAreaOfEffectId(), 4242);
    EXPECT_EQ(with->GetObjectId(0), 4242u);
    RegisterAreaOfEffectServices(areas);
    GetEffectsManager()->RemoveEffects(area, {}, true);
    // Cleared again before the locals go. The area was declared before the two vectors and so is
    // destroyed after them; a release from its destructor must not reach them.
    RegisterAreaOfEffectServices({});
    EXPECT_EQ(released, std::vector<ObjectId>{4242});
    EXPECT_EQ(with->GetAreaOfEffectId(), -1);
}

TEST_F(Effects, AnAreaSuspendsItsEffectsWhenLeftAndAppliesEachOnceOnArrival)
{
    std::vector<Math::Vector3f> made;
    std::vector<ObjectId> released;
    AreaOfEffectServices makers;
    // Each creation gets an id of its own from 5000 up, so the released list shows exactly which
    // one was given back.
    ObjectId next = 5000;
    makers.create = [&](const AreaOfEffectServices::Request& request) {
        made.push_back(request.position);
        return next++;
    };
    makers.release = [&](ObjectId id) { released.push_back(id); };
    RegisterAreaOfEffectServices(makers);
    const auto give = [](CCArea& area, float x) {
        auto effect = std::make_unique<CGameEffect>(5);
        effect->SetDurationType(3);
        effect->SetVector(0, {x, 0, 0});
        area.ApplyEffect(std::move(effect));
    };
    {
        // The area lives in a block of its own so that its destructor runs while the makers are
        // still registered, which lets the count after the block show whether it releases
        // something twice.
        CCArea area(YDBase::YDString(u"effects_area"), InvalidObjectId);
        give(area, 1);
        // Arriving without anything suspended applies nothing a second time.
        area.RefreshEffectsAfterLoad();
        EXPECT_EQ(made.size(), 1u);

        area.LeaveByTransition();
        EXPECT_EQ(released, std::vector<ObjectId>{5000});
        area.SuspendEffectsForDeparture();
        EXPECT_EQ(released.size(), 1u) << "what is off is not taken off again";

        // Applied while the party is away: live at once, and not again on arrival.
        give(area, 2);
        ASSERT_EQ(made.size(), 2u);
        area.RefreshEffectsAfterLoad();
        ASSERT_EQ(made.size(), 3u);
        EXPECT_EQ(made[2], Math::Vector3f(1, 0, 0)) << "only the suspended effect comes back";
        EXPECT_TRUE(area.GetSuspendedEffectIds().empty());
        area.RefreshEffectsAfterLoad();
        EXPECT_EQ(made.size(), 3u);

        // Leaving for good: the suspended effects are not taken off a second time.
        area.SuspendEffectsForDeparture();
        EXPECT_EQ(released.size(), 3u);
    }
    EXPECT_EQ(released.size(), 3u);
    RegisterAreaOfEffectServices({});
}

TEST_F(Effects, AnAreasSavedEffectsWaitForTheArrival)
{
    PlacedObjectTest::SaveDocument document(PlacedObjectTest::Effects);
    {
        // The holder ends with this block, and its destructor takes it out of the camera list
        // again. The later check for an empty list therefore speaks for the area alone.
        TestHolder holder;
        holder.Give(10, 3, [](CGameEffect& e) { e.GetSecondaryParameters().SetFloat(1, 0.5f); });
        holder.Give(LowReactionType, 3);
        GFF4Struct root = document.Root();
        holder.SaveEffectsToGff(root);
    }
    document.Reload();
    CCArea area(YDBase::YDString(u"effects_area"), InvalidObjectId);
    area.LoadSavedEffects(document.Root());
    // Loading puts the ids on the suspended list instead of applying the effects. The arrival
    // applies what is on that list, which is how the area comes to follow the camera two lines
    // further on.
    EXPECT_EQ(area.GetSuspendedEffectIds().size(), 2u);
    EXPECT_TRUE(services.camera.empty()) << "read, not applied";
    area.RefreshEffectsAfterLoad();
    EXPECT_EQ(services.camera, std::set<ObjectId>{area.GetId()});
    area.LeaveByTransition();
    EXPECT_TRUE(services.camera.empty());
}

// --- the per-frame update and the scripts it signals ----------------------------------------------

TEST_F(Effects, ScriptsThatRemoveEffectsOrTheOwnerDuringTheUpdateTouchNothingDeleted)
{
    enum class Answer
    {
        RemoveEverything,
        RemoveOnDestroy,
        DestroyOwner,
    };
    for (const Answer answer : {Answer::RemoveEverything, Answer::RemoveOnDestroy, Answer::DestroyOwner})
    {
        // Held by a unique_ptr so that the script's answer can delete the owner in the middle of
        // its own update.
        auto holder = std::make_unique<TestHolder>();
        // The durations are 10, 5000, 10 and 5000. With 100 ms passing, the first and third run
        // out in the same update, so there is another expiry and other live effects left when the
        // first script answers.
        for (int32_t i = 0; i < 4; ++i)
            holder->Give(PlainType + 100, 2, [i](CGameEffect& e) { e.SetDuration(i % 2 == 0 ? 10 : 5000); });
        holder->Give(4, 3, [](CGameEffect& e) { e.SetInt(0, VisualLow); });
        // The first expiry's script answers; the removals it causes tell their scripts too.
        int32_t expiries = 0;
        holder->onEvent = [&](CScriptEvent& event) {
            // The removals made by an answer signal 34 as well and come back into this function.
            // Counting on the first test lets just one expiry act and keeps the answers from
            // nesting without end.
            if (event.GetEventType() != 34 || expiries++ > 0)
                return;
            switch (answer)
            {
            case Answer::RemoveEverything: GetEffectsManager()->RemoveEffects(*holder, {}, true); break;
            case Answer::RemoveOnDestroy: holder->RemoveEffectsOnDestroy(); break;
            case Answer::DestroyOwner: holder.reset(); break;
            }
        };
        holder->delta.elapsed = 100;
        // In the last case the holder is deleted while this call is still running. The update has
        // to notice that on return from the script and touch neither the list nor the owner again.
        holder->UpdateEffects();
        EXPECT_GE(expiries, 1) << static_cast<int>(answer);
        if (answer == Answer::DestroyOwner)
        {
            EXPECT_EQ(holder, nullptr);
            continue;
        }
        // The function refers to the local counter, which is destroyed before the holder. Clearing
        // it ensures that no later removal can call it.
        holder->onEvent = nullptr;
        holder->UpdateEffects();
        EXPECT_EQ(holder->effects.Count(), 0) << static_cast<int>(answer);
    }
}

TEST_F(Effects, SuspendingUndoesTheHandlersQuietlyAndResumingAppliesAgain)
{
    TestHolder holder;
    holder.Give(10, 3, [](CGameEffect& e) { e.GetSecondaryParameters().SetFloat(1, 0.5f); });
    holder.Give(4, 3, [](CGameEffect& e) { e.SetInt(0, VisualLow); });
    holder.Give(PlainType, 3);
    // The number of events before suspending. Suspension and the quiet resume must both leave it
    // unchanged.
    const size_t events = holder.events.size();
    holder.SuspendEffects();
    EXPECT_FLOAT_EQ(holder.opacity, 1.0f);
    EXPECT_TRUE(visuals.live.empty());
    EXPECT_EQ(visuals.destroyed.back().second, 1) << "suspended visuals go at once";
    EXPECT_EQ(holder.events.size(), events) << "quietly";
    EXPECT_EQ(holder.Valid(), 3) << "the effects stay";
    // Suspending works with signalling off and the removing state on, so these checks make sure
    // that both are back to normal afterwards.
    EXPECT_TRUE(holder.IsSignallingEvents());
    EXPECT_FALSE(holder.IsRemovingVisualEffects());

    holder.ResumeEffects(false);
    EXPECT_FLOAT_EQ(holder.opacity, 0.5f);
    EXPECT_EQ(visuals.live.size(), 1u);
    EXPECT_EQ(holder.events.size(), events);
    // Resuming with true lets the events through, yet the count grows by one: of the three effects
    // only the data-driven one signals when it is applied again.
    holder.ResumeEffects(true);
    EXPECT_EQ(holder.events.size(), events + 1) << "the data-driven effect tells its script again";
}

TEST_F(Effects, AHolderWithoutListDropsTheEffect)
{
    // The smallest holder possible, without a list and without a clock. ApplyEffect owns the
    // effect by then and must free it and answer false; the three calls after it must cope with
    // the null list.
    struct Listless final : SEffectsHolder
    {
        EffectList* GetEffectList() override { return nullptr; }
        ObjectId GetEffectsObjectId() override { return InvalidObjectId; }
        const void* GetEffectsTypeId() override { return this; }
        WorldTimeDelta* GetTimeDelta() override { return nullptr; }
    } holder;
    // Under the leak checker a kept effect would show; the answer says it was not applied.
    EXPECT_FALSE(holder.ApplyEffect(std::make_unique<CGameEffect>(9)));
    holder.UpdateEffects();
    holder.SuspendEffects();
    holder.ResumeEffects(true);
}

TEST_F(Effects, LoadedEffectsComeBackThroughResumeWithTheirIds)
{
    PlacedObjectTest::SaveDocument document(PlacedObjectTest::Effects);
    TestHolder holder;
    holder.Give(10, 3, [](CGameEffect& e) { e.GetSecondaryParameters().SetFloat(1, 0.5f); });
    // Marked as removed by hand, so it is still in the list at saving time and has to be filtered
    // out there, not by an update.
    holder.Give(PlainType, 3)->SetMarkedInvalid(true);
    holder.Give(4, 5, [](CGameEffect& e) { e.SetInt(0, VisualHigh); });
    const int32_t next = CGameEffect::PeekNextEffectId();
    GFF4Struct root = document.Root();
    holder.SaveEffectsToGff(root);
    document.Reload();
    EXPECT_EQ(document.Root().GetList(SEffectsHolder::EffectListField).GetCount(), 2u) << "removed effects stay out";

    // The first holder is still alive with its visual on, so the map is emptied to make the later
    // count speak only for the loaded holder.
    visuals.live.clear();
    TestHolder loaded;
    loaded.LoadEffectsFromGff(document.Root());
    ASSERT_EQ(loaded.Types(), (std::vector<int32_t>{10, 4}));
    EXPECT_EQ(loaded.opacity, -1.0f);
    EXPECT_TRUE(visuals.live.empty());
    // Visual ids come from the running visual manager and would mean nothing in another session,
    // so the effect starts with -1 and gets a new visual on resuming.
    EXPECT_EQ(loaded.effects.At(1)->GetVisualEffectId(), -1) << "a visual's id is not kept";
    loaded.ResumeEffects(false);
    EXPECT_FLOAT_EQ(loaded.opacity, 0.5f);
    EXPECT_EQ(visuals.live.size(), 1u);
    EXPECT_EQ(CGameEffect::PeekNextEffectId(), next) << "loading takes no ids";
    CGameEffect fresh(9);
    // Loading keeps the saved ids and leaves the counter alone. A new effect must still get a
    // higher id than the loaded ones, or two effects could share one.
    EXPECT_GT(fresh.GetId(), loaded.effects.At(1)->GetId());
}

TEST_F(Effects, TheLabelledListKeepsWhatIsNotRemoved)
{
    ScriptDataTest::V32File file;
    TestHolder holder;
    holder.Give(9, 3, [](CGameEffect& e) { e.GetSecondaryParameters().SetFloat(1, 0.5f); });
    // As in the other save form, an effect that is only marked is left out, so one effect is
    // expected back.
    holder.Give(1, 3)->SetMarkedInvalid(true);
    ASSERT_TRUE(holder.SaveEffectsToGffV32(*file.gff, file.Top()));
    TestHolder loaded;
    loaded.LoadEffectsFromGffV32(*file.gff, file.Top());
    ASSERT_EQ(loaded.Types(), std::vector<int32_t>{9});
    EXPECT_FLOAT_EQ(loaded.effects.At(0)->GetSecondaryParameters().GetFloat(1), 0.5f);
}

// --- the animation copy on a creature ----------------------------------------------------------

struct CopyNode final : IModelNode
{
    Math::Vector3f GetWorldPosition() const override { return {}; }
};

// Records what a creature's model is asked of its sets and what it plays; it has the nodes an
// object link aligns through.
struct CopyModel final : IAnimatedModel
{
    // Returns the same node for each name and id, so that looking up either end of an object link
    // succeeds.
    IModelNode* FindNode(const YDBase::YDString&) override { return &node; }
    IModelNode* FindSkeletonNode(int32_t) override { return &node; }
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t animation, float, float, float, const YDBase::YDString&, const YDBase::YDString&,
                        bool) override
    {
        // Plays and set changes go into one log, because the test checks their order: the first
        // and last entries tell what was done first and what last.
        log.push_back("play " + std::to_string(animation));
    }
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 1; }
    bool CanPlay(uint32_t) const override { return true; }
    int32_t GetAnimationLength(uint32_t) const override { return 1000; }
    void AddAnimationSet(const YDBase::YDString& name, uint32_t, bool asBase) override
    {
        log.push_back((asBase ? "base set " : "add set ") + std::string(name.ToNarrow().c_str()));
    }
    void RemoveAnimationSet(const YDBase::YDString& name, uint32_t) override
    {
        log.push_back("remove set " + std::string(name.ToNarrow().c_str()));
    }
    CopyNode node;
    std::vector<std::string> log;
};

TEST_F(Effects, AnAnimationCopyAppliedAndRemovedByTheManagerGivesBackSetCollisionAndPlacement)
{
    // Shared by both rounds as the source of the copied set. The name ogre_set exists nowhere
    // else, so finding it in the rider's log proves where it came from.
    CCCreature carrier(InvalidObjectId);
    carrier.GetAppearance()->GetTypeRecord().animationSet = YDBase::YDString(u"ogre_set");
    carrier.CreateAnimatedModel(std::make_unique<CopyModel>());
    for (const bool throughLink : {false, true})
    {
        SCOPED_TRACE(throughLink);
        CCCreature rider(InvalidObjectId);
        auto owned = std::make_unique<CopyModel>();
        // The reference is taken before ownership passes to the rider, and it is valid as long as
        // the rider keeps this model.
        CopyModel& model = *owned;
        rider.CreateAnimatedModel(std::move(owned));

        auto effect = std::make_unique<CGameEffect>(ReactionType);
        effect->SetDurationType(3);
        effect->SetAbilityId(ClassifiedAbility);
        effect->SetObjectId(0, carrier.GetId());
        // Object slot 0 names the carrier, and I3 chooses whether the rider is also attached
        // through the object link.
        effect->SetInt(3, throughLink ? 1 : 0);
        CGameEffect* applied = effect.get();
        ASSERT_TRUE(rider.ApplyEffect(std::move(effect)));
        // I0, I1 and I2 are written by the manager, not by the caller. They are 1 while the
        // effect's changes are in place and go back to 0 when those are undone, so removal knows
        // what to give back.
        EXPECT_EQ(applied->GetInt(0), 1);
        EXPECT_EQ(applied->GetInt(1), 1);
        EXPECT_EQ(applied->GetInt(2), 1);
        // The carried rider neither collides nor places its own controller.
        EXPECT_EQ(rider.GetCharacterControllerHold(), 0);
        EXPECT_TRUE(rider.IsRootMotionSet());
        ASSERT_FALSE(model.log.empty());
        EXPECT_EQ(model.log.front(), "base set ogre_set");
        // Carried through the link, the rider plays the effect's own animation aligned to the carrier.
        EXPECT_EQ(rider.GetObjectLink().GetRate(), throughLink ? 1.0f : 0.0f);
        // Compares two yes-or-no answers: with the link the last call must play 600, the effect's
        // animation from the table, and without the link it must not.
        EXPECT_EQ(model.log.back() == "play 600", throughLink);

        // Emptied so that the first and last entries below belong to the removal.
        model.log.clear();
        // The effect is only marked here, so the pointer can still be read in the next lines. By
        // then the marks, the root motion and the controller hold must already be restored,
        // without an update.
        rider.RemoveClassifiedEffects();
        EXPECT_EQ(applied->GetInt(0), 0);
        EXPECT_EQ(applied->GetInt(1), 0);
        EXPECT_EQ(applied->GetInt(2), 0);
        EXPECT_FALSE(rider.IsRootMotionSet());
        EXPECT_EQ(rider.GetCharacterControllerHold(), 1);
        ASSERT_FALSE(model.log.empty());
        // The copied set is taken off before anything is played, so that animation 1 at the end no
        // longer comes from the carrier's set.
        EXPECT_EQ(model.log.front(), "remove set ogre_set");
        EXPECT_EQ(model.log.back(), "play 1");
    }
}
}
