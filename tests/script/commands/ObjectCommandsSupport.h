#pragma once
// Doubles for the object, search and perception command tests: creature services that answer
// hostility and party membership from sets and record AI-level moves, combat records by creature,
// a scene of placed objects in a registered area, and the assembly of arguments by kind.

#include "CommandsTestSupport.h"

#include "tests/world/objects/ObjectTransformFakes.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/areas/CCArea.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ObjectCommandsTest
{
using namespace CommandsTest;

struct RecordingCreatureServices final : CreatureServices
{
    RecordingCreatureServices() { previous = Install(this); }
    ~RecordingCreatureServices() override { Install(previous); }
    bool AreHostile(ObjectId a, ObjectId b) override { return hostile.count({a, b}) || hostile.count({b, a}); }
    bool IsInPlayerParty(ObjectId id) override { return party.count(id) != 0; }
    std::vector<ObjectId> GetPlayerPartyMembers() override { return partyMembers; }
    void SetAILevel(AI::IAIObject& object, int32_t level) override
    {
        aiLevels.emplace_back(object.GetAIObjectId(), level);
        if (!object.IsAILevelSet())
            object.SetAILevel(level);
    }

    CreatureServices* previous = nullptr;
    std::set<std::pair<ObjectId, ObjectId>> hostile;
    std::set<ObjectId> party;
    std::vector<ObjectId> partyMembers;
    std::vector<std::pair<ObjectId, int32_t>> aiLevels;
};

// A creature whose health the test sets.
struct TestCreature final : CCCreature
{
    TestCreature() : CCCreature(InvalidObjectId) {}
    int32_t GetCurrentHealth() override { return health; }
    int32_t health = 10;
};

// Arguments in script order, by kind: 'o' object, 'i' int, 'f' float, 's' string, 'r' resource,
// 'l' location,
// 'a' object array; each its default (object -1, 0, empty). Pushed last first, so that the
// handler's first pop is the first argument.
inline ScriptAssembler& PushDefaults(ScriptAssembler& code, const std::string& kinds)
{
    for (auto k = kinds.rbegin(); k != kinds.rend(); ++k)
    {
        switch (*k)
        {
        case 'o': code.Object(-1); break;
        case 'i': code.Int(0); break;
        case 'f': code.Float(0.0f); break;
        case 's': code.String(""); break;
        case 'r': code.String("", TypeResource); break;
        case 'l': code.Default(TypeEngineStructure0 + 1); break;
        case 'a': code.Default(TypeArrayObject); break;
        default: break;
        }
    }
    return code;
}

inline ScriptAssembler& PushObject(ScriptAssembler& code, const CGameObject& object)
{
    return code.Int(static_cast<int32_t>(object.GetId())).Command(ObjectOf, 1);
}

// One command of a census: its arguments as PushDefaults takes them, and its result: 'i' int,
// 'f' float, 's' string, 'o' object, 'a' object array (empty), 'l' location (no area), '-' none.
struct CensusRow
{
    int16_t id;
    const char* arguments;
    char result;
    int32_t fallback;
};

// The fixture: command doubles, a registered area and placed objects standing in it.
struct ObjectCommands : CommandsFixture
{
    ObjectFakes::Services services;
    RecordingCreatureServices creatures;
    std::vector<std::unique_ptr<CGameObject>> made;
    std::unique_ptr<CCArea> area = std::make_unique<CCArea>(u"field", InvalidObjectId);

    ~ObjectCommands() override
    {
        made.clear();
        area.reset();
    }

    template <class T = ObjectFakes::Placed, class... Args>
    T& Make(const Math::Vector3f& position, Args&&... args)
    {
        made.push_back(std::make_unique<T>(std::forward<Args>(args)...));
        T& object = static_cast<T&>(*made.back());
        object.AddToArea(area.get(), position, false);
        return object;
    }

    // The values the code leaves, read by the capture command.
    std::vector<Captured> Values(ScriptAssembler code) { return Capture(std::move(code)); }
    // Each command, run with unresolved objects and default arguments, takes exactly its
    // arguments off the stack and leaves its result's default; and it runs its own handler.
    void ExpectDefaults(std::span<const CensusRow> rows)
    {
        for (const CensusRow& row : rows)
        {
            EXPECT_NE(commands.GetHandler(row.id), nullptr) << row.id;
            ScriptAssembler code;
            PushDefaults(code, row.arguments).Command(row.id, static_cast<uint8_t>(std::string(row.arguments).size()));
            const std::vector<Captured> v = Values(code);
            ASSERT_EQ(v.size(), row.result == '-' ? 0u : 1u) << row.id;
            if (row.result == '-')
                continue;
            const Captured& c = v[0];
            switch (row.result)
            {
            case 'a':
                EXPECT_EQ(c.type, TypeArrayObject) << row.id;
                EXPECT_TRUE(c.elements.empty()) << row.id;
                break;
            case 'l':
                EXPECT_EQ(c.type, TypeEngineStructure0 + 1) << row.id;
                ASSERT_TRUE(c.location) << row.id;
                EXPECT_EQ(c.location->area, CScriptLocationValue::NoArea) << row.id;
                break;
            case 's':
                EXPECT_EQ(c.type, TypeString) << row.id;
                EXPECT_TRUE(c.s.empty()) << row.id;
                break;
            case 'f':
                EXPECT_EQ(c.type, TypeFloat) << row.id;
                EXPECT_EQ(c.f, 0.0f) << row.id;
                break;
            default:
                EXPECT_EQ(c.type, row.result == 'o' ? TypeObject : TypeInt) << row.id;
                EXPECT_EQ(c.i, row.fallback) << row.id;
                break;
            }
        }
    }

    Captured One(ScriptAssembler code)
    {
        const std::vector<Captured> v = Capture(std::move(code));
        EXPECT_EQ(v.size(), 1u);
        return v.empty() ? Captured{} : v[0];
    }
};
}
