#include "base/objects/CGameObjectArray.h"
#include "base/objects/WDObject.h"
#include "base/text/YDString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The registry only stores and hands back game-object pointers; the game-object layer defines the
// class. This stand-in carries a name for the describe hook.
class CGameObject
{
public:
    const char16_t* name = u"";
};

namespace
{
class GameObjectArrayTest : public ::testing::Test
{
protected:
    CGameObjectArray registry;
    CGameObject object;
};

ObjectId LastIssued(const CGameObjectArray& registry, int range)
{
    ObjectId last = 0;
    bool wrapped = false;
    EXPECT_TRUE(registry.GetRangeState(range, last, wrapped));
    return last;
}
}

TEST_F(GameObjectArrayTest, IssuesAndClaimsIdsFromTheirRanges)
{
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), 1u);
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), 2u);
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), 3u);

    // A requested id above the counter is taken and moves the counter.
    EXPECT_EQ(registry.RegisterObject(7, &object), 7u);
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), 8u);
    // A free id below the counter is looked up and taken; a taken one is replaced.
    EXPECT_EQ(registry.RegisterObject(5, &object), 5u);
    EXPECT_EQ(registry.RegisterObject(2, &object), 9u);

    // Requested ids of ranges 1 and 2 (id 0 belongs to range 1); a taken one is replaced from its
    // own range, and a range whose counter reached its last id wraps and searches, starting just
    // below its first id.
    struct Case
    {
        ObjectId requested;
        ObjectId expected;
    };
    for (const Case& c : {Case{0, 0}, Case{0x40000000u, 0x40000000u}, Case{0x40000000u, 0x40000001u},
                          Case{0x80000000u, 0x80000000u}, Case{0x80000000u, 0x80000001u},
                          Case{0xFFFFFFFEu, 0xFFFFFFFEu}, Case{0x80000001u, 0x7FFFFFFFu},
                          Case{0x3FFFFFFFu, 0x3FFFFFFFu}, Case{InvalidObjectId, 4u}})
    {
        SCOPED_TRACE(c.requested);
        const ObjectId id = registry.RegisterObject(c.requested, &object);
        EXPECT_EQ(id, c.expected);
        YD::WDObject* proxy = registry.GetProxy(id);
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->GetId(), id);
        EXPECT_EQ(proxy->AsGameObjectProxy()->GetGameObject(), &object);
        registry.ReleaseAndClear(proxy);
    }
    ObjectId last = 0;
    bool wrapped = false;
    ASSERT_TRUE(registry.GetRangeState(0, last, wrapped));
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(last, 4u);
}

TEST_F(GameObjectArrayTest, HoldersKeepAnUnregisteredIdAlive)
{
    const ObjectId id = registry.RegisterObject(InvalidObjectId, &object);
    YD::WDObject* held = registry.GetProxy(id);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetRefCount(), 2u);

    registry.UnregisterId(id);
    EXPECT_EQ(held->GetRefCount(), 1u);
    YD::WDObject* again = registry.GetProxy(id);
    EXPECT_EQ(again, held);
    registry.ReleaseAndClear(again);
    EXPECT_EQ(again, nullptr);

    registry.ReleaseAndClear(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(registry.GetProxy(id), nullptr);
    EXPECT_EQ(registry.GetCount(), 0);

    // Ignored requests.
    registry.UnregisterId(InvalidObjectId);
    registry.UnregisterId(12345);
    YD::WDObject* none = nullptr;
    registry.ReleaseAndClear(none);
    EXPECT_EQ(registry.GetProxy(InvalidObjectId), nullptr);
    EXPECT_EQ(registry.Register(nullptr, 5), InvalidObjectId);
}

TEST_F(GameObjectArrayTest, AWrappedRangeSearchesForFreeIds)
{
    // Counter just below the last id of range 0: the next count wraps.
    ASSERT_TRUE(registry.SetRangeLastIssued(0, 0x3FFFFFFEu));
    ASSERT_EQ(registry.RegisterObject(1, &object), 1u);
    ASSERT_EQ(registry.RegisterObject(2, &object), 2u);

    // After the wrap the id just below the first one is a candidate, then 1 and 2 are taken.
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), 0u);
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), 3u);
    ObjectId last = 0;
    bool wrapped = false;
    ASSERT_TRUE(registry.GetRangeState(0, last, wrapped));
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(last, 3u);

    // Once wrapped, a requested id is looked up even above the counter.
    EXPECT_EQ(registry.RegisterObject(10, &object), 10u);
    EXPECT_EQ(registry.RegisterObject(10, &object), 11u);
}

// A counter set back below ids in use (a save loaded over a live registry, or a wrapped range's
// search that ran into another range) must not hand a held id to a second object.
TEST_F(GameObjectArrayTest, AnIdIsNeverRegisteredTwice)
{
    for (int i = 0; i < 5; ++i)
        registry.RegisterObject(InvalidObjectId, &object);
    ASSERT_TRUE(registry.SetRangeLastIssued(0, 1));
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), 6u);

    ASSERT_EQ(registry.RegisterObject(0x40000010u, &object), 0x40000010u);
    ASSERT_TRUE(registry.SetRangeLastIssued(1, 0x4000000Fu));
    // Above the set-back counter a claim needs no lookup; the held id is seen and counted past.
    EXPECT_EQ(registry.RegisterObject(0x40000010u, &object), 0x40000011u);

    YDBase::YDDynArray<ObjectId> all;
    ASSERT_TRUE(registry.GetAllIds(all));
    std::vector<ObjectId> ids(all.begin(), all.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids, (std::vector<ObjectId>{1, 2, 3, 4, 5, 6, 0x40000010u, 0x40000011u}));
}

TEST_F(GameObjectArrayTest, ResetRestartsTheCountersAndClearKeepsThem)
{
    registry.RegisterObject(InvalidObjectId, &object);
    registry.RegisterObject(InvalidObjectId, &object);
    registry.Clear();
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), 3u);

    registry.Reset(1);
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), 1u);

    registry.Reset(0); // no ranges: nothing can be issued
    EXPECT_EQ(registry.RegisterObject(InvalidObjectId, &object), InvalidObjectId);
    ObjectId last = 0;
    bool wrapped = false;
    EXPECT_FALSE(registry.GetRangeState(0, last, wrapped));

    // Saved counters outside their range are refused.
    registry.Reset(1);
    EXPECT_FALSE(registry.SetRangeLastIssued(1, 0x3FFFFFFFu));
    EXPECT_FALSE(registry.SetRangeLastIssued(1, 0x7FFFFFFFu));
    EXPECT_TRUE(registry.SetRangeLastIssued(1, 0x40000010u));
    EXPECT_FALSE(registry.SetRangeLastIssued(3, 5));
    EXPECT_EQ(LastIssued(registry, 1), 0x40000010u);
}

TEST(GameObjectProxyTest, DescribesItsObject)
{
    YDBase::YDString text;
    YD::WDObject base(5);
    base.Describe(text);
    EXPECT_EQ(text, u"Unknown Type");
    EXPECT_EQ(base.AsGameObjectProxy(), nullptr);
    EXPECT_TRUE(base.HasId(5));
    EXPECT_EQ(base.Release(), 0u);
    EXPECT_EQ(base.Release(), 0u); // never below zero

    YD::GameObjectProxy proxy(6);
    proxy.Describe(text);
    EXPECT_EQ(text, u"No Game Object on Proxy");
    EXPECT_TRUE(base.IsLess(proxy));
    EXPECT_FALSE(proxy.IsLess(base));

    CGameObject object;
    object.name = u"Creature 'Wolf'";
    proxy.SetGameObject(&object);
    YD::GameObjectProxy::SetDescribeFunction(
        [](const CGameObject& o, YDBase::YDString& out) { out = o.name; });
    proxy.Describe(text);
    EXPECT_EQ(text, u"Creature 'Wolf'");
    YD::GameObjectProxy::SetDescribeFunction(nullptr);
}

TEST_F(GameObjectArrayTest, TheChangeCountMovesWhenAnObjectMayNoLongerBeFoundUnderItsId)
{
    const uint64_t& changes = CGameObjectArray::GetObjectChangeCount();
    uint64_t seen = changes;
    const auto changed = [&] {
        const bool moved = changes != seen;
        seen = changes;
        return moved;
    };
    const ObjectId first = registry.RegisterObject(InvalidObjectId, &object);
    const ObjectId second = registry.RegisterObject(InvalidObjectId, &object);
    CGameObject* found = nullptr;
    EXPECT_TRUE(registry.Lookup(first, found));
    EXPECT_FALSE(changed()) << "registering and looking up change nothing";

    YD::WDObject* held = registry.GetProxy(first);
    registry.UnregisterId(first);
    EXPECT_FALSE(changed()) << "the entry stays while a hold is left";
    held->AsGameObjectProxy()->SetGameObject(nullptr);
    EXPECT_TRUE(changed()) << "the object detached from its id";
    registry.ReleaseAndClear(held);
    EXPECT_TRUE(changed()) << "the entry removed";

    registry.UnregisterId(second);
    EXPECT_TRUE(changed());
    registry.RegisterObject(InvalidObjectId, &object);
    registry.Clear();
    EXPECT_TRUE(changed());
}

TEST(GameObjectArrayInstanceTest, CreateAndDestroyTheProcessRegistry)
{
    EXPECT_EQ(CGameObjectArray::Instance(), nullptr);
    CGameObjectArray::Create();
    CGameObjectArray* registry = CGameObjectArray::Instance();
    ASSERT_NE(registry, nullptr);
    CGameObjectArray::Create();
    EXPECT_EQ(CGameObjectArray::Instance(), registry);
    CGameObject object;
    registry->RegisterObject(InvalidObjectId, &object);
    CGameObjectArray::Destroy();
    EXPECT_EQ(CGameObjectArray::Instance(), nullptr);
    CGameObjectArray::Destroy();
}
