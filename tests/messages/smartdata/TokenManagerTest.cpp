/*
 * Exercises the token manager, which turns dotted paths such as "TestClient.Paused" into
 * attributes: the first token picks a root, and each later one is looked up in the attribute
 * reached so far. The tests share a single process-wide manager, so they publish panels under
 * distinct root names and rely on a panel's destruction to take its roots away. Resolving an
 * unknown root is not free of effects, since it leaves a placeholder root behind; several checks
 * depend on being made before or after that. The last tests cover the objects' own tables and
 * their cleanup.
 */
#include "SmartDataFixtures.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <string>

using namespace SmartData;
using SmartDataTest::Panel;
using SmartDataTest::RecordingObserver;
using YDBase::YDString;

namespace
{
TokenManager& Tokens()
{
    return TokenManager::GetInstance();
}

// The chain, when given, receives the attributes passed on the way, root first and result last.
IAttribute* Resolve(const char16_t* path, YDBase::YDDynArray<IAttribute*>* chain = nullptr)
{
    return Tokens().Resolve(YDString(path), chain);
}

using QmTest::Narrow;

// Each test publishes under its own root names: roots and the name table live for the process.
struct Published
{
    // There is no matching unregister call: destroying the panel removes the roots that hold it.
    // The manager keeps the panel's address, so the object has to stay where it was built.
    Published(const char16_t* root) : name(root) { Tokens().RegisterRoot(name, &panel); }
    YDString name;
    Panel panel;
};
}

TEST(SmartDataTokens, PathsReachPublishedAttributesAndListTheChain)
{
    Published client(u"TestClient");
    YDBase::YDDynArray<IAttribute*> chain;
    EXPECT_EQ(Resolve(u"TestClient.Paused", &chain), &client.panel.paused);
    ASSERT_EQ(chain.Size(), 2);
    // The first link is the root attribute that wraps the panel, not the panel itself.
    EXPECT_EQ(chain[0], Tokens().GetRoot(MemberIdOf(YDString(u"TestClient"))));
    EXPECT_EQ(chain[1], &client.panel.paused);

    // Empty tokens are skipped, so stray dots do no harm. A path without a single token yields a
    // null pointer, while a named but missing member yields an attribute that satisfies IsNull.
    EXPECT_EQ(Resolve(u".TestClient..Paused."), &client.panel.paused);
    EXPECT_EQ(Resolve(u""), nullptr);
    EXPECT_EQ(Resolve(u"..."), nullptr);
    EXPECT_TRUE(IsNull(Resolve(u"TestClient.Missing")));
    EXPECT_EQ(Tokens().GetRootObject(YDString(u"TestClient")), &client.panel);

    YDBase::YDDynArray<YDString> names;
    Tokens().ListRootMemberNames(names);
    EXPECT_TRUE(names.Contains(YDString(u"TestClient")));

    // A write through a path lands on the attribute it names.
    Resolve(u"TestClient.Count")->FromString(YDString(u"12"));
    EXPECT_EQ(client.panel.count.Value(), 12);
}

TEST(SmartDataTokens, ArraysTakeIntegerLiterals)
{
    Published owner(u"TestArrays");
    owner.panel.list.SetValue(SmartDataTest::Ints({10, 11, 12, 13, 14, 15, 16, 17, 18}));
    struct Case
    {
        const char16_t* path;
        int index; // -1: the NullAttribute
    };
    // The list has nine elements, 0 to 8. "010" is octal and reaches index 8, "abc" has no digits
    // and falls to 0, "07x" stops at the x, and -1 turns into a huge unsigned id that lies past
    // the end like 9.
    const Case cases[] = {
        {u"TestArrays.List.2", 2},  {u"TestArrays.List.0x3", 3}, {u"TestArrays.List.010", 8},
        {u"TestArrays.List.abc", 0}, {u"TestArrays.List.9", -1},  {u"TestArrays.List.-1", -1},
        {u"TestArrays.List.07x", 7},
    };
    for (const Case& c : cases)
    {
        IAttribute* found = Resolve(c.path);
        if (c.index < 0)
            EXPECT_TRUE(IsNull(found)) << Narrow(YDString(c.path));
        else
            EXPECT_EQ(found, &owner.panel.list.MutableValue()[c.index]) << Narrow(YDString(c.path));
    }
}

TEST(SmartDataTokens, UnknownRootsBecomePlaceholdersUntilTheObjectRegisters)
{
    const uint32_t id = MemberIdOf(YDString(u"TestNobody"));
    YDBase::YDDynArray<IAttribute*> chain;
    EXPECT_TRUE(IsNull(Resolve(u"TestNobody.Paused", &chain)));
    ASSERT_EQ(chain.Size(), 2);
    IAttribute* root = Tokens().GetRoot(id);
    EXPECT_EQ(chain[0], root);
    EXPECT_TRUE(IsNull(chain[1]));
    // The failed resolve above created this root, and it holds the shared placeholder object until
    // a real one registers.
    EXPECT_EQ(Tokens().GetRootObject(id), &Tokens().GetPlaceholder());
    EXPECT_TRUE(IsNull(Resolve(u"TestNobody.Paused")));

    RecordingObserver observer;
    observer.Watch(root->GetObservable());
    Panel panel;
    Tokens().RegisterRoot(YDString(u"TestNobody"), &panel);
    EXPECT_EQ(observer.sources.size(), 1u);
    // Registration swaps the object inside the existing root attribute and notifies once. Keeping
    // the same attribute is what lets observers attached before the object existed hear of its
    // arrival.
    EXPECT_EQ(Tokens().GetRoot(id), root);
    EXPECT_EQ(Resolve(u"TestNobody.Paused"), &panel.paused);
}

TEST(SmartDataTokens, OverlongPathsNameNothing)
{
    Published owner(u"TestDeep");
    Panel levels[9];
    owner.panel.children.MutableValue().Add(&levels[0]);
    // Linking levels[i] to levels[i + 1] makes the tree deeper than either path, so the longer one
    // fails for its length and not for a missing child.
    for (int i = 0; i + 1 < 9; ++i)
        levels[i].children.MutableValue().Add(&levels[i + 1]);
    // Root, then Children.0 four times: nine tokens reach levels[3]'s table.
    EXPECT_EQ(Resolve(u"TestDeep.Children.0.Children.0.Children.0.Children.0"), levels[3].GetAttributeTable());
    // Eleven tokens: cutting them to nine would write to levels[3]'s table instead of its Name.
    IAttribute* tooDeep = Resolve(u"TestDeep.Children.0.Children.0.Children.0.Children.0.Children.0");
    EXPECT_TRUE(IsNull(tooDeep));
    tooDeep->FromString(YDString(u"x"));
    EXPECT_EQ(levels[3].MemberCount(), 5);
}

TEST(SmartDataTokens, ObjectsRootReachesObjectsById)
{
    // Static because the root table stores its address and still holds it when the test ends. The
    // check below skips the registration if the root is already there.
    static ObjectsRootAttribute objectsRoot(0);
    const uint32_t rootId = MemberIdOf(YDString(u"Objects"));
    if (!Tokens().GetRootTable().HasMember(rootId))
    {
        Tokens().GetRootTable().AddMember(rootId, &objectsRoot);
        Tokens().GetRootTable().RegisterMemberName(YDString(u"Objects"), rootId);
    }
    SmartDataTest::ObjectIds ids;
    EXPECT_TRUE(IsNull(Resolve(u"Objects.0x10.Name")));
    Panel object;
    ids.objects.Insert(16, &object);
    // 0x10, 16 and octal 020 are one id, so the three paths reach the same object; its member name
    // is written in decimal.
    EXPECT_EQ(Resolve(u"Objects.0x10.Name"), &object.name);
    EXPECT_EQ(Resolve(u"Objects.16.Name"), &object.name);
    EXPECT_EQ(Resolve(u"Objects.020.Name"), &object.name);
    EXPECT_EQ(Narrow(objectsRoot.GetMemberName(16)), "16");

    // The static root is not the token manager's to delete, and no object can replace it.
    Tokens().SetRoot(rootId, &object);
    EXPECT_EQ(Tokens().GetRoot(rootId), &objectsRoot);
    Tokens().RemoveRoot(rootId);
    EXPECT_FALSE(Tokens().GetRootTable().HasMember(rootId));
    Tokens().GetRootTable().AddMember(rootId, &objectsRoot);
    EXPECT_EQ(Resolve(u"Objects.16.Name"), &object.name);
    ids.objects.Remove(16);
    EXPECT_TRUE(IsNull(Resolve(u"Objects.16.Name")));
}

TEST(SmartDataTokens, RemovingRoots)
{
    const size_t before = Tokens().GetRootTable().Value().Size();
    Tokens().RemoveRoot(MemberIdOf(YDString(u"TestNeverRegistered")));
    EXPECT_EQ(static_cast<size_t>(Tokens().GetRootTable().Value().Size()), before);
    // No path with this name was resolved, so there is no placeholder and the answer is null.
    EXPECT_EQ(Tokens().GetRootObject(MemberIdOf(YDString(u"TestNeverRegistered"))), nullptr);
    EXPECT_EQ(Tokens().FindRootId(nullptr), -1);
}

TEST(SmartDataObjects, TablesPublishDeclaredAttributes)
{
    Panel panel;
    EXPECT_EQ(panel.AsSmartObject(), &panel);
    EXPECT_EQ(panel.paused.AsSmartObject(), nullptr);
    EXPECT_TRUE(panel.IsNamedLookup());
    EXPECT_EQ(panel.GetMember(MemberIdOf(u"Paused")), &panel.paused);

    BoolAttribute second(true);
    // The first declaration of a name wins; a second one is ignored.
    panel.DeclareAttribute(u"Paused", second);
    EXPECT_EQ(panel.GetMember(MemberIdOf(u"Paused")), &panel.paused);

    SmartObject fresh;
    EXPECT_EQ(fresh.MemberCount(), 0);
    EXPECT_TRUE(IsNull(fresh.GetMember(MemberIdOf(u"Paused"))));

    // A table points at the attributes of its own object, so clones and copies start empty instead
    // of pointing into the source.
    std::unique_ptr<SmartObject> copy(panel.Clone());
    EXPECT_EQ(copy->MemberCount(), 0);
    SmartObject copied(panel);
    EXPECT_EQ(copied.MemberCount(), 0);

    RecordingObserver observer;
    observer.Watch(panel.GetObservable());
    panel.RemoveMember(MemberIdOf(u"Count"));
    panel.AddMember(MemberIdOf(u"Name"), &second);
    EXPECT_EQ(observer.sources.size(), 2u);
    // Five members less Count leaves four; adding under the existing Name id notifies but does not
    // raise the count.
    EXPECT_EQ(panel.MemberCount(), 4);
}

TEST(SmartDataObjects, DestroyedObjectLeavesEveryRootItHeld)
{
    RecordingObserver observer;
    {
        Panel panel;
        Tokens().RegisterRoot(u"TestTwiceA", &panel);
        Tokens().RegisterRoot(u"TestTwiceB", &panel);
        observer.Watch(Tokens().GetRoot(MemberIdOf(u"TestTwiceA"))->GetObservable());
        observer.Watch(panel.paused.GetObservable());
        EXPECT_EQ(Resolve(u"TestTwiceB.Paused"), &panel.paused);
    }
    EXPECT_TRUE(observer.GetWatched().IsEmpty());
    // These checks have to precede the resolve below, which brings TestTwiceA back as a
    // placeholder root.
    EXPECT_FALSE(Tokens().GetRootTable().HasMember(MemberIdOf(u"TestTwiceA")));
    EXPECT_FALSE(Tokens().GetRootTable().HasMember(MemberIdOf(u"TestTwiceB")));
    EXPECT_TRUE(IsNull(Resolve(u"TestTwiceA.Paused")));
    EXPECT_EQ(Tokens().GetRootObject(MemberIdOf(u"TestTwiceA")), &Tokens().GetPlaceholder());
}
