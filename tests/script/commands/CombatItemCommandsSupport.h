/*
 * Answers the service calls of script commands from public containers and flags that a test fills,
 * and records the calls whose effect a test wants to see. Every double keeps the service it
 * displaced in previous and puts it back in its destructor. Two doubles of one service must
 * therefore be destroyed in the reverse order of their construction, as locals in a block are. The
 * data is read at each call, so a test may change it between two script runs.
 */
#pragma once
// Doubles for the combat, item and cutscene command tests: rules cells, the party, the interface's
// money notices, the creature's combat operations and the cutscene player. Each installs itself
// for its lifetime.

#include "client/GameModeData.h"
#include "client/story/CutsceneServices.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemRules.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace CommandsTest
{
// Rules cells keyed by (table, row, column).
struct RulesCells final : ItemRules
{
    using Cell = std::tuple<int32_t, int32_t, uint32_t>;
    RulesCells() { previous = Install(this); }
    ~RulesCells() override { Install(previous); }

    // A table exists once it has an int cell; one filled only through floats is reported as
    // absent.
    bool HasTable(int32_t table) const override
    {
        for (const auto& [cell, value] : ints)
            if (std::get<0>(cell) == table)
                return true;
        return false;
    }
    // A missing cell returns false and leaves out untouched, so the caller's own default survives.
    bool GetInt(int32_t table, int32_t row, uint32_t column, int32_t& out) const override
    {
        const auto it = ints.find({table, row, column});
        if (it == ints.end())
            return false;
        out = it->second;
        return true;
    }
    bool GetFloat(int32_t table, int32_t row, uint32_t column, float& out) const override
    {
        const auto it = floats.find({table, row, column});
        if (it == floats.end())
            return false;
        out = it->second;
        return true;
    }

    std::map<Cell, int32_t> ints;
    std::map<Cell, float> floats;
    ItemRules* previous = nullptr;
};

struct PartyDouble final : CreatureServices
{
    PartyDouble() { previous = Install(this); }
    ~PartyDouble() override { Install(previous); }
    // True even while members is empty, so a test can have a party without anyone in it.
    bool HasPlayerParty() override { return true; }
    bool IsInPlayerParty(ObjectId id) override
    {
        for (ObjectId member : members)
            if (member == id)
                return true;
        return false;
    }
    std::vector<ObjectId> GetPlayerPartyMembers() override { return members; }

    std::vector<ObjectId> members;
    CreatureServices* previous = nullptr;
};

struct InterfaceDouble final : ItemInterfaceServices
{
    InterfaceDouble() { previous = Install(this); }
    ~InterfaceDouble() override { Install(previous); }
    int32_t GetAreaLevel(ObjectId) override { return areaLevel; }
    void NotifyMoneyChanged(ObjectId creature, int32_t difference) override
    {
        notices.emplace_back(creature, difference);
    }

    int32_t areaLevel = 0;
    std::vector<std::pair<ObjectId, int32_t>> notices;
    ItemInterfaceServices* previous = nullptr;
};

struct CutscenesDouble final : CutsceneServices
{
    CutscenesDouble() { previous = Install(this); }
    ~CutscenesDouble() override { Install(previous); }
    // The skip script's name is handed out whatever loads says.
    bool Load(const YDBase::YDString&, YDBase::YDString& script) override
    {
        script = YDBase::YDString(skipScript.c_str());
        return loads;
    }
    bool AreCutscenesDisabled() override { return disabled; }
    // The mode data is owned by this call and destroyed when it returns; only the number of
    // requests is kept.
    bool RequestCutsceneMode(std::unique_ptr<GameModeCutsceneData>) override
    {
        ++modeRequests;
        return true;
    }
    bool ReplaceActor(const YDBase::YDString& actor, ObjectId object, int32_t) override
    {
        // Stored as a signed id, so that an unresolved object appears as -1 in a test's
        // expectations.
        bindings.emplace_back(std::string(actor.ToMultiByte().c_str()), static_cast<int32_t>(object));
        return true;
    }

    bool loads = true;
    bool disabled = false;
    int modeRequests = 0;
    std::u16string skipScript;
    std::vector<std::pair<std::string, int32_t>> bindings;
    CutsceneServices* previous = nullptr;
};

}
