/*
 * Checks the state and behaviour of a single placed object outside of saving: its defaults, its
 * published attributes, tags, targetability, child links, destruction and the calls passed on to
 * its model. Many checks read the object through its member table, where attributes are found by
 * the hash of their names, so they see what an outside reader would see. The recording services
 * and effects replace the installed global ones for as long as they live and note the calls that
 * destruction makes. Such a recorder has to be created before the objects whose end it should
 * hear.
 */
#include "PlacedObjectFixture.h"

#include "messages/smartdata/MemberNames.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/VisualEffectManager.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/WorldObjectServices.h"

#include <cmath>

namespace CCObjectTestLocal
{
using namespace PlacedObjectTest;

namespace
{
// Gives the object's own attribute and not a copy. The result may be null for a name that is not
// in the table; Heading relies on its name being there.
SmartData::IAttribute* Member(CCObject& object, const char16_t* name)
{
    return object.GetPublishedAttributes()->GetMember(SmartData::MemberIdOf(name));
}

float Heading(CCObject& object)
{
    return Member(object, u"WorldOrientationY")->AsFloat();
}

// Installs itself on construction and puts the previous services back on destruction, so several
// of these must end in the reverse order of their creation, as locals do. All three calls go into
// one list, which keeps their order relative to each other.
struct RecordingServices final : WorldObjectServices
{
    RecordingServices() { previous = Install(this); }
    ~RecordingServices() override { Install(previous); }
    void StopAmbientDialogs(ObjectId id) override { calls.push_back("dialogs " + std::to_string(id)); }
    void DropFloatingTexts(ObjectId id) override { calls.push_back("floaties " + std::to_string(id)); }
    void RemoveAllEffects(SEffectsHolder& holder) override
    {
        calls.push_back("effects " + std::to_string(holder.GetEffectsObjectId()));
    }

    WorldObjectServices* previous = nullptr;
    std::vector<std::string> calls;
};

// Swaps the global instance in the same way as RecordingServices. It also checks inside the call
// that effects are to be destroyed, so a wrong flag fails at the moment it is passed.
struct RecordingEffects final : VisualEffectManager
{
    RecordingEffects() { previous = SetInstance(this); }
    ~RecordingEffects() override { SetInstance(previous); }
    void RemoveEffectsOfObject(ObjectId id, bool destroy) override
    {
        removed.push_back(id);
        EXPECT_TRUE(destroy);
    }
    VisualEffectManager* previous = nullptr;
    std::vector<ObjectId> removed;
};
}

TEST_F(Registry, AFreshObjectIsRegisteredActiveInteractiveAndNowhere)
{
    TestObject object(0x40000042u);
    EXPECT_EQ(object.GetId(), 0x40000042u);
    CGameObject* found = nullptr;
    // Lookup returns 0 when the id is found and 1 when it is not; the destruction test relies on
    // the second.
    ASSERT_EQ(ObjectRegistry::Lookup(object.GetId(), found), 0);
    EXPECT_EQ(found, &object);

    EXPECT_EQ(object.GetPosition(InvalidObjectId), Math::Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(object.GetFacing().x, 0.0f);
    EXPECT_EQ(object.GetFacing().y, 1.0f);
    EXPECT_EQ(object.GetFacing().z, 0.0f);
    EXPECT_EQ(object.GetOrientation().w, 1.0f);
    EXPECT_EQ(object.GetAreaId(), InvalidObjectId);
    EXPECT_EQ(object.GetAreaObject(), nullptr);
    EXPECT_TRUE(object.IsActive());
    EXPECT_FALSE(object.IsEnabled());
    EXPECT_TRUE(object.IsInteractive());
    EXPECT_FALSE(object.IsInWorld());
    EXPECT_FALSE(object.IsMapNoteVisible());
    EXPECT_EQ(object.GetAnimatedModel(), nullptr);
    EXPECT_EQ(object.GetModelValue(), 0u);
    EXPECT_EQ(object.GetRenderObject(), nullptr);
    EXPECT_EQ(object.GetModelStateIndex(), -1);
    // Without a model there is nothing to play on, and the call says so instead of failing.
    EXPECT_FALSE(object.PlayAnimation(3, 1.0f, 1.0f, 1));
    EXPECT_EQ(object.AsCCObject(), &object);
    // The holder is a base of the object and may lie at another address within it, so the expected
    // pointer is converted in the same way.
    EXPECT_EQ(object.AsEffectsHolder(), static_cast<SEffectsHolder*>(&object));
    EXPECT_EQ(object.AsCreature(), nullptr);
    EXPECT_EQ(object.GetAILevel(), -1);
    EXPECT_EQ(object.GetTeamId(), -1);
    EXPECT_TRUE(object.IsDestroyable());

    // The member table holds the seven attributes under the hash of their names.
    EXPECT_EQ(object.GetPublishedAttributes()->MemberCount(), 7);
    EXPECT_EQ(Member(object, u"ID"), &object.GetIdAttribute());
    // The id is published in decimal: 0x40000042 is 1073741824 + 66 = 1073741890.
    EXPECT_EQ(Member(object, u"ID")->ToString(), YDBase::YDString(u"1073741890"));
    EXPECT_EQ(Member(object, u"MapNoteVisible")->ToString(), YDBase::YDString(u"0"));
    for (const char16_t* name : {u"Tag", u"Name", u"WorldPositionX", u"WorldPositionY", u"WorldOrientationY"})
        EXPECT_NE(Member(object, name), nullptr) << Text(YDBase::YDString(name)).size();
}

TEST(PlacedObject, WithoutARegistryTheRequestedIdStays)
{
    // This test does not use the Registry fixture, so the id asked for is what the object must
    // keep.
    TestObject object(0x123u);
    EXPECT_EQ(object.GetId(), 0x123u);
}

TEST_F(Registry, PublishedTransformFollowsPositionAndFacing)
{
    TestObject object;
    object.SetPosition(Math::Vector3f(3.0f, -4.0f, 5.0f), false);
    EXPECT_EQ(Member(object, u"WorldPositionX")->AsFloat(), 3.0f);
    EXPECT_EQ(Member(object, u"WorldPositionY")->AsFloat(), -4.0f);

    // Headings count from +y and grow counter-clockwise, so -x is 90 and +x is -90. The last
    // facing is not of unit length: (-1, -1) gives 135 by its direction alone.
    const struct
    {
        Math::Vector3f facing;
        float heading;
    } cases[] = {
        {{0.0f, 1.0f, 0.0f}, 0.0f},
        {{-1.0f, 0.0f, 0.0f}, 90.0f},
        {{1.0f, 0.0f, 0.0f}, -90.0f},
        {{-1.0f, -1.0f, 0.0f}, 135.0f},
    };
    for (const auto& c : cases)
    {
        object.SetOrientation(c.facing);
        // The engine's degrees-per-radian factor is a little larger than the exact one.
        EXPECT_NEAR(Heading(object), c.heading, 1e-3f);
    }
    object.SetFacingDegrees(45.0f);
    EXPECT_NEAR(Heading(object), 45.0f, 1e-4f);
    // The way back from heading to facing is (-sin h, cos h). For 45 degrees that is about
    // (-0.707, 0.707).
    EXPECT_NEAR(object.GetFacing().x, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(object.GetFacing().y, std::sqrt(0.5f), 1e-6f);
}

TEST_F(Registry, AnObserverOfTheHeadingHearsEachTurnAfterTurnsNobodyWatched)
{
    struct HeadingObserver final : Messages::Observer
    {
        void OnNotify(const Messages::Message& message) override
        {
            // The source is null for messages that do not announce a changed attribute, and those
            // are skipped.
            if (SmartData::IAttribute* source = SmartData::AttributeChangedMessage::SourceOf(message))
                heard.push_back(source->AsFloat());
        }
        std::vector<float> heard;
    };
    TestObject object;
    // Turns nobody watches leave the heading to be read when asked.
    object.SetOrientation({1.0f, 0.0f, 0.0f});
    object.SetOrientation({-1.0f, 0.0f, 0.0f});
    HeadingObserver observer;
    observer.Watch(Member(object, u"WorldOrientationY")->GetObservable());
    // This repeats the facing that the object already has. The observer must hear nothing, even
    // though the turns before it were made while nobody was watching.
    object.SetOrientation({-1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(observer.heard.empty());
    object.SetOrientation({0.0f, -1.0f, 0.0f});
    object.SetOrientation({0.0f, 1.0f, 0.0f}, 0.0f);
    // Two turns, two notices. The size is asserted because the entries are indexed next.
    ASSERT_EQ(observer.heard.size(), 2u);
    // Facing straight back can be read as 180 or as -180, so only the size of the angle is
    // compared.
    EXPECT_NEAR(std::fabs(observer.heard[0]), 180.0f, 1e-3f);
    EXPECT_EQ(observer.heard[1], 0.0f);
    observer.Unwatch(Member(object, u"WorldOrientationY")->GetObservable());
}

TEST_F(Registry, TypeNameTagAndThePlayerTag)
{
    TestObject object;
    YDBase::YDString name;
    object.GetTypeName(name);
    // The tag is appended to a fixed prefix, so an object without a tag ends at the colon.
    EXPECT_EQ(Text(name), u"CCObject Tag:");

    EXPECT_TRUE(object.SetTag(YDBase::YDString(u"door_01")));
    object.GetTypeName(name);
    EXPECT_EQ(Text(name), u"CCObject Tag:door_01");
    EXPECT_EQ(Member(object, u"Tag")->ToString(), YDBase::YDString(u"door_01"));

    // Only the player's character may carry "player"; other cases of the word are ordinary tags.
    EXPECT_FALSE(object.SetTag(YDBase::YDString(u"player")));
    // A refused tag changes nothing; the previous one stays.
    EXPECT_EQ(Text(object.GetTag()), u"door_01");
    EXPECT_TRUE(object.SetTag(YDBase::YDString(u"Player")));
    TestObject hero(InvalidObjectId, true);
    EXPECT_TRUE(hero.SetTag(YDBase::YDString(u"player")));
    EXPECT_EQ(Text(hero.GetTag()), u"player");
}

TEST_F(Registry, DeathAndTargetability)
{
    TestObject object;
    EXPECT_TRUE(object.IsDead()); // no health at all
    // Any health above zero counts as alive, and falling back to zero makes the object dead again.
    object.health = 1;
    EXPECT_FALSE(object.IsDead());
    object.health = 0;
    EXPECT_TRUE(object.IsDead());

    const struct
    {
        bool enabled, active, waiting, interactive, targetable;
    } cases[] = {
        {true, true, false, true, true},
        {false, true, false, true, false},
        {true, false, false, true, false},
        // Still active, but about to deactivate once its animation ends.
        {true, true, true, true, false},
    };
    for (const auto& c : cases)
    {
        object.SetEnabled(c.enabled);
        object.SetActive(c.active);
        object.SetDeactivateAfterAnimation(c.waiting);
        EXPECT_EQ(object.IsTargetable(), c.targetable);
        // Effects do not ask whether the object is enabled. In the second case it is disabled but
        // active: it cannot be targeted, yet its effects run.
        EXPECT_EQ(object.IsEffectsActive(), c.active && !c.waiting);
    }
}

TEST_F(Registry, DestructionUnlinksReleasesAndUnregisters)
{
    // The node source and both recorders come before the objects, so they are still in place when
    // the objects are destroyed.
    CountingNodeSource nodes;
    RecordingServices services;
    RecordingEffects effects;

    auto parent = std::make_unique<TestObject>();
    auto child = std::make_unique<TestObject>();
    auto grandChild = std::make_unique<TestObject>();
    ASSERT_TRUE(parent->LinkChild(*child));
    ASSERT_TRUE(child->LinkChild(*grandChild));
    // The grandchild already has a parent and a second one is refused, as is linking an object to
    // itself.
    EXPECT_FALSE(parent->LinkChild(*grandChild));
    EXPECT_FALSE(parent->LinkChild(*parent));

    // The id is copied out because it is needed after the object is gone.
    const ObjectId childId = child->GetId();
    child->GetCommandQueue().PushBack(nodes.NewCommandNode());
    child->GetCommandQueue().PushBack(nodes.NewCommandNode());
    child->GetActionState()->SetCurrentCommand(nodes.NewCommandNode());
    child->GetVariables().SetInt(ScriptVarTable::Name(YDBase::YDString(u"Count")), 3, true, true);

    child.reset();
    // Two queued commands and the current one make three. The current command is held by the
    // action state and not by the queue, so both have to give their nodes back.
    EXPECT_EQ(nodes.released, 3);
    // The links are cut on both sides: the parent forgets the child, and the grandchild no longer
    // names a parent.
    EXPECT_TRUE(parent->GetLinkedChildren().empty());
    EXPECT_EQ(grandChild->GetParentLink(), InvalidObjectId);
    CGameObject* found = nullptr;
    EXPECT_EQ(ObjectRegistry::Lookup(childId, found), 1);
    const std::string id = std::to_string(childId);
    // Dialogs stop first, then floating texts, then effects. This is compared before the parent is
    // destroyed, as that may add calls of its own.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"dialogs " + id, "floaties " + id, "effects " + id}));
    EXPECT_EQ(effects.removed, std::vector<ObjectId>{childId});

    // A parent that goes first leaves its children unlinked.
    ASSERT_TRUE(parent->LinkChild(*grandChild));
    parent.reset();
    EXPECT_EQ(grandChild->GetParentLink(), InvalidObjectId);
}

TEST_F(Registry, ModelOperationsGoToTheModel)
{
    TestObject object;
    auto model = std::make_unique<RecordingModel>();
    // The object takes over the model, so the test keeps a reference to read the recorded calls.
    RecordingModel& recording = *model;
    object.SetAnimatedModel(std::move(model));

    EXPECT_EQ(object.GetModelValue(), 77u);
    EXPECT_EQ(object.GetModelStateIndex(), 4);
    object.SetVisible(true);
    object.PlayAnimationForEffect(12);
    std::vector<void*> models;
    object.CollectModels(models);
    // The list receives a plain pointer to the model, which still belongs to the object.
    EXPECT_EQ(models, std::vector<void*>{&recording});
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"hide", "start 12 1.000000 1000.000000 0.000000 now"}));
}

TEST_F(Registry, EffectsCannotReachAnObjectWhoseCurrentCommandForbidsThem)
{
    CountingNodeSource nodes;
    TestObject object;
    // With no current command there is nothing to forbid effect animations.
    EXPECT_TRUE(object.CanPlayEffectAnimation());
    CommandNode* node = nodes.NewCommandNode();
    node->SetCommandType(38);
    object.GetActionState()->SetCurrentCommand(node);
    EXPECT_EQ(object.GetCurrentCommandType(), 38);
    EXPECT_FALSE(object.CanPlayEffectAnimation());
}
}
