#pragma once
// Doubles for the creature command tests: a property with a base, a modifier and a current value
// held between 0 and its total; stats services that keep abilities, cooldowns and quick-slot calls
// in maps and record what the commands asked; party and appearance services that answer as set.
#include "CommandsTestSupport.h"
#include "tests/support/CreaturePropertyFake.h"

#include "world/areas/PartyNotifications.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/AppearanceServices.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace CreatureCommandsTest
{
using Property = QmTest::CreaturePropertyFake;

struct StatsServices final : CreatureStatsServices
{
    StatsServices() { previous = Install(this); }
    ~StatsServices() override { Install(previous); }

    void LoadSoundSet(CCCreature& creature, const YDBase::YDString& name) override
    {
        calls.push_back("sound set " + std::to_string(creature.GetId()) + " " + CommandsTest::N(name));
    }
    void PlaySoundSetEntry(CCCreature& creature, int32_t entry, float probability) override
    {
        calls.push_back("play " + std::to_string(creature.GetId()) + " " + std::to_string(entry) + " " +
                        std::to_string(probability));
    }
    CCCreature* GetPreviewCopy(ObjectId) override { return preview; }
    bool IsModelBuilt(CCCreature&) override { return modelBuilt; }
    void ApplyAppearance(CCCreature& creature, const CAppearance& appearance) override
    {
        applied.push_back(appearance.GetAppearanceType());
        // As a model built at once would leave it.
        if (CAppearance* own = creature.GetAppearance())
            own->CopyFrom(appearance);
    }
    int32_t GetModelTypeCode(const CAppearance& appearance) override { return modelCodes[appearance.GetAppearanceType()]; }
    bool GetAppearanceRestriction(CCCreature&, uint8_t& mask) override
    {
        mask = restriction;
        return restriction != 0;
    }
    int32_t GetPlaceableAppearance(CGameObject& object) override
    {
        return object.GetObjectType() == GameObjectType::Placeable ? placeableAppearance : -1;
    }
    bool IsPartyFollower(ObjectId creature) override { return followers.count(creature) != 0; }
    int32_t GetPartyMaxLevel() override { return maxLevel; }

    std::vector<std::string> calls;
    CCCreature* preview = nullptr;
    bool modelBuilt = false;
    std::vector<int32_t> applied;
    std::map<int32_t, int32_t> modelCodes;
    uint8_t restriction = 0;
    int32_t placeableAppearance = 12;
    std::set<ObjectId> followers;
    int32_t maxLevel = 0;
    CreatureStatsServices* previous = nullptr;
};

struct PartyServices final : CreatureServices
{
    PartyServices() { previous = Install(this); }
    ~PartyServices() override { Install(previous); }
    bool HasPlayerParty() override { return true; }
    bool IsInPlayerParty(ObjectId creature) override { return inParty.count(creature) != 0; }
    void SetPartyCanLevelUp(ObjectId creature, bool flag) override { told.emplace_back(creature, flag); }

    std::set<ObjectId> inParty;
    std::vector<std::pair<ObjectId, bool>> told;
    CreatureServices* previous = nullptr;
};

struct GoreOption final : AppearanceServices
{
    GoreOption() { previous = Install(this); }
    ~GoreOption() override { Install(previous); }
    bool IsGoreShown() override { return shown; }
    bool shown = true;
    AppearanceServices* previous = nullptr;
};

// A creature whose properties the test places.
struct TestCreature
{
    TestCreature() : creature(std::make_unique<CCCreature>(InvalidObjectId)) {}
    ~TestCreature()
    {
        creature.reset();
    }
    int32_t Id() const { return static_cast<int32_t>(creature->GetId()); }
    CCCreatureStats& Stats() { return *creature->GetStats(); }
    CreaturePropertySet& Properties() { return Stats().GetProperties(); }
    // Puts a property at the id in its range's array, growing the array as needed; the set (or for
    // the shared range the fixture) deletes it.
    Property& Give(int32_t id, int32_t kind, float base, float current = 0.0f, float modifier = 0.0f)
    {
        shared = shared || id >= CreaturePropertySet::SharedRangeStart;
        return QmTest::PlaceProperty(Properties(), id, kind, base, current, modifier);
    }
    // An own array of `count` empty slots.
    void Slots(int32_t count)
    {
        QmTest::ClearProperties(Properties().GetOwnProperties());
        Properties().GetOwnProperties().resize(static_cast<size_t>(count), nullptr);
    }

    std::unique_ptr<CCCreature> creature;
    bool shared = false;
};

struct CreatureCommands : CommandsTest::CommandsFixture
{
    ~CreatureCommands() override
    {
        QmTest::ClearProperties(CreaturePropertySet::GetSharedProperties());
        Notifications::Get().Clear();
    }

    // Pushes the arguments of a call in script order (the last is pushed first), then calls.
    using Arg = std::function<void(CommandsTest::ScriptAssembler&)>;
    static Arg I(int32_t v)
    {
        return [v](CommandsTest::ScriptAssembler& c) { c.Int(v); };
    }
    static Arg F(float v)
    {
        return [v](CommandsTest::ScriptAssembler& c) { c.Float(v); };
    }
    static Arg S(const std::string& v)
    {
        return [v](CommandsTest::ScriptAssembler& c) { c.String(v); };
    }
    // An object by id (-1: none).
    static Arg O(int32_t id)
    {
        return [id](CommandsTest::ScriptAssembler& c) {
            if (id == -1)
                c.Object(-1);
            else
                c.Int(id).Command(CommandsTest::ObjectOf, 1);
        };
    }
    static CommandsTest::ScriptAssembler& Call(CommandsTest::ScriptAssembler& code, int16_t id,
                                               const std::vector<Arg>& args)
    {
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            (*it)(code);
        return code.Command(id, static_cast<uint8_t>(args.size()));
    }
    // Runs one call and returns what it left on the stack.
    std::vector<CommandsTest::Captured> Do(int16_t id, const std::vector<Arg>& args)
    {
        CommandsTest::ScriptAssembler code;
        return Capture(Call(code, id, args));
    }
    int32_t Int(int16_t id, const std::vector<Arg>& args)
    {
        const auto v = Do(id, args);
        EXPECT_EQ(v.size(), 1u) << id;
        return v.size() == 1 ? v[0].i : -999;
    }
    float Float(int16_t id, const std::vector<Arg>& args)
    {
        const auto v = Do(id, args);
        EXPECT_EQ(v.size(), 1u) << id;
        return v.size() == 1 ? v[0].f : -999.0f;
    }
    // Runs a call without result; true when it ran and left nothing.
    bool Set(int16_t id, const std::vector<Arg>& args)
    {
        CommandsTest::ScriptAssembler code;
        commands.captured.clear();
        Call(code, id, args).Command(CommandsTest::TestCommands::CaptureId, 0).Return();
        return Run(code) == 1 && commands.captured.empty();
    }

    // Runs a command that takes a creature and ints and pushes an int array, straight on the
    // machine's stack; the elements, or {-999} when it failed or left anything else.
    std::vector<int32_t> Array(int16_t id, int32_t creature, const std::vector<int32_t>& ints)
    {
        for (auto it = ints.rbegin(); it != ints.rend(); ++it)
            machine->StackPushInteger(*it);
        machine->StackPushObject(creature);
        const int32_t result = commands.RunCommand(id, static_cast<int32_t>(ints.size()) + 1);
        CVirtualMachineArray array;
        if (result != 0 || machine->GetStack().GetCount() != 1 || !machine->StackPopArray(array) ||
            array.GetType() != ScriptCode::TypeArrayInt)
            return {-999};
        std::vector<int32_t> out(static_cast<size_t>(array.GetSize()));
        for (int32_t i = 0; i < array.GetSize(); ++i)
            array.GetInteger(i, out[static_cast<size_t>(i)]);
        return out;
    }

    StatsServices stats;
    PartyServices party;
    GoreOption gore;
};
}
