// Physics objects on the SDK layer's scene: actors made for an owner's nodes (groups, the
// kinematic choice for static bodies, the name rule of FindActor), group-wide requests, joints
// between the object's actors, and an object destroyed with its owner before the next step.

#include "physics/PhysicsObject.h"

#include "base/objects/CGameObjectArray.h"
#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"
#include "platform/physx/PhysxTestAccess.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace PhysicsObjectTestLocal
{
using namespace Physics;

// Builds physics objects from small body prototypes in a real manager, world and scene, and checks
// the resulting actors both through the object and in the SDK scene. Node and Owner are minimal
// implementations of the simulation interfaces: the object looks up a node by name, places the
// actor by the node's transform, and clears the node's actor pointer when it goes. Destroying an
// object or a trigger only drops it from the engine's side, and the SDK actors leave at the next
// Step. Tests that count SDK actors therefore step the scene between the release and the last
// count.
struct Node final : ISimulatableNode
{
    IPhysicsActor* GetSimulationActor() const override { return actor; }
    void GetSimulationTransform(Math::Matrix4x4f& out) override
    {
        out = Math::Matrix4x4f::FromRotationTranslation(Math::Quaternion(), position);
    }
    // Called when the actor goes away, so the node isn't left with a dangling pointer.
    void ClearPhysicsActor() override { actor = nullptr; }
    Math::Vector3f position{0.0f, 0.0f, 5.0f};
    IPhysicsActor* actor = nullptr;
};

// A renderable object with named nodes; its nodes take the actors made for them.
struct Owner final : ISimulatable
{
    Graphics::IAnimatable* GetAnimatable() override { return nullptr; }
    void SetSimulationRecord(void*) override {}
    void* GetSimulationRecord() override { return nullptr; }
    bool CreateSimulation(IPhysicsScene*) override { return false; }
    bool ReleaseSimulation(IPhysicsScene*) override { return false; }
    // Returns null for an unknown name, which leads to an actor without a node and isn't an error.
    ISimulatableNode* FindSimulatableNode(const YDBase::YDString& name) override
    {
        const auto found = nodes.find(name.ToNarrow().c_str());
        return found == nodes.end() ? nullptr : found->second.get();
    }
    void SetSimulationUserValue(int32_t) override {}
    int32_t GetSimulationUserValue() override { return 0; }
    void AddSimulationFlags(uint32_t) override {}
    uint32_t GetSimulationFlags() override { return 0; }
    void SetSimulationFlags(uint32_t) override {}
    int32_t GetSimulatedShapeNames(Graphics::IBaseObject::StringArray&) override { return 0; }
    // The object id from which an actor's group may be chosen. It stays 0 unless a test sets it.
    int32_t GetGameObjectId() override { return static_cast<int32_t>(gameObject); }
    // Only x can be chosen; y stays 0 and z stays 5. Adding a name again destroys the earlier
    // node, so references to that one end. Other references stay good, since each node is held by
    // its own pointer.
    Node& AddNode(const std::string& name, float x)
    {
        auto& node = nodes[name];
        node = std::make_unique<Node>();
        node->position.x = x;
        return *node;
    }
    std::map<std::string, std::unique_ptr<Node>> nodes;
    ObjectId gameObject = 0;
};

// Makes a body with one box, with group 1 on both body and shape. Tests read that 1 as the sign
// that no special group was applied. The caller owns the result.
std::unique_ptr<RigidBodyPrototype> Body(const char16_t* name, int32_t kind = RigidBodyPrototype::kDynamic)
{
    auto body = std::make_unique<RigidBodyPrototype>();
    body->motionKind = kind;
    body->name = name;
    body->defaultGroup = 1;
    auto box = std::make_unique<BoxShapePrototype>(Math::Vector3f(0.5f, 0.5f, 0.5f));
    box->collisionGroup = 1;
    body->AddShape(std::move(box));
    return body;
}

class PhysicsObjectTest : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope with a
    // world that was never made.
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        ASSERT_TRUE(manager.Initialize(0, 1));
        world = manager.MakeWorld();
        ASSERT_NE(world, nullptr);
        scene = static_cast<PhysicsScene*>(world->CreateScene(1));
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // The world goes before the manager that made it is shut down; the leak check then covers
        // both.
        world.reset();
        manager.Shutdown();
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    PhysicsManager manager;
    std::unique_ptr<PhysicsWorld> world;
    PhysicsScene* scene = nullptr;
};

TEST_F(PhysicsObjectTest, FindActorAcceptsADifferentDigitBeforeADot)
{
    std::unique_ptr<PhysicsObject> object = scene->CreatePhysicsObject(nullptr);
    ASSERT_NE(object, nullptr);
    // Keeps the prototypes alive while the actors made from them are in use.
    std::vector<std::unique_ptr<RigidBodyPrototype>> bodies;
    for (const char16_t* name : {u"bone_2L", u"bone_2.L", u"arm_10.R"})
    {
        bodies.push_back(Body(name));
        object->CreateActor(*bodies.back(), YDBase::YDString(u"none"), false);
    }
    struct Case
    {
        const char16_t* name;
        int found;
    };
    // The numbers are positions in the actor list, with -1 for no match. "bone_1.L" finds
    // "bone_2.L" because just the digit before the dot differs, while "bone_1L" has no dot and
    // must match exactly. "arm_13.R" finds "arm_10.R", but "arm_21.R" differs in the tens digit
    // too. "bone_2." is a mere prefix and finds nothing.
    const Case cases[] = {
        {u"bone_2.L", 1}, {u"bone_1.L", 1}, {u"bone_1L", -1}, {u"bone_2L", 0},
        {u"", -1},        {u"arm_13.R", 2}, {u"arm_21.R", -1}, {u"bone_2.", -1},
    };
    for (const Case& c : cases)
    {
        PhysicsActor* expected = c.found < 0 ? nullptr : object->GetActors()[c.found];
        EXPECT_EQ(object->FindActorByName(YDBase::YDString(c.name)), expected)
            << YDBase::YDString(c.name).ToNarrow().c_str();
    }
    // The exact search doesn't apply the digit rule, so the same name that was found above gives
    // null here.
    EXPECT_EQ(object->FindActorExact(YDBase::YDString(u"bone_1.L")), nullptr);
    EXPECT_EQ(object->FindActorExact(YDBase::YDString(u"bone_2.L")), object->GetActors()[1]);
    // Names are appended after what the list already holds, and the result is the new total: one
    // kept plus three added is four. The last actor's name is thus at index 3.
    std::vector<YDBase::YDString> names{YDBase::YDString(u"kept")};
    EXPECT_EQ(object->GetActorNames(names), 4u);
    EXPECT_EQ(names[3], u"arm_10.R");
}

TEST_F(PhysicsObjectTest, ActorsTakeTheirGroupNodeAndKindFromTheObject)
{
    Owner owner;
    Node& node = owner.AddNode("body", 3.0f);
    std::unique_ptr<PhysicsObject> object = scene->CreatePhysicsObject(&owner);
    const auto dynamicBody = Body(u"body");
    const auto staticBody = Body(u"rock", RigidBodyPrototype::kStatic);

    // The last argument marks the actor as fixed, which puts it in the static group even though
    // its prototype is dynamic.
    PhysicsActor* fixed = object->CreateActor(*dynamicBody, YDBase::YDString(u"body"), true);
    EXPECT_EQ(fixed->GetGroup(), PhysicsActor::kStaticGroup);
    EXPECT_EQ(fixed->GetUserPointer(), &node);
    EXPECT_NEAR(fixed->GetSdkActor(0)->getGlobalPosition().x, 3.0f, 1e-5f) << "placed by its node";
    // No node has this name, so there is no user pointer, and the group comes from the prototype.
    PhysicsActor* plain = object->CreateActor(*dynamicBody, YDBase::YDString(u"no node"), false);
    EXPECT_EQ(plain->GetGroup(), 1) << "outside a game layer the body's default group";
    EXPECT_EQ(plain->GetUserPointer(), nullptr);

    EXPECT_EQ(object->CreateActor(*staticBody, YDBase::YDString(u"rock"), false)->GetMotionKind(),
              IPhysicsActor::kMotionStatic);
    // The scene's flag changes how static prototypes are made from now on: the same body gave a
    // static actor before it and gives a kinematic one after it.
    scene->SetFlagC(true);
    PhysicsActor* moved = object->CreateActor(*staticBody, YDBase::YDString(u"rock"), false);
    EXPECT_EQ(moved->GetMotionKind(), IPhysicsActor::kMotionKinematic);
    EXPECT_TRUE(moved->GetSdkActor(0)->readBodyFlag(NX_BF_KINEMATIC));
    EXPECT_EQ(staticBody->motionKind, RigidBodyPrototype::kStatic) << "the shared prototype keeps its kind";
    EXPECT_EQ(object->GetActors().size(), 4u);

    // Failed actors are kept, as every actor made.
    RigidBodyPrototype empty;
    // Without any shape the body yields no SDK actor, yet the object still lists the actor. Code
    // that walks the list must therefore expect an SDK actor count of zero; RemoveActor takes such
    // an entry out.
    empty.motionKind = RigidBodyPrototype::kDynamic;
    PhysicsActor* nothing = object->CreateActor(empty, YDBase::YDString(u"body"), false);
    EXPECT_EQ(nothing->GetSdkActorCount(), 0u);
    EXPECT_EQ(object->GetActors().size(), 5u);
    object->RemoveActor(nothing);
    EXPECT_EQ(object->GetActors().size(), 4u);
}

TEST_F(PhysicsObjectTest, CreaturesAndPlaceablesGiveTheirActorsTheirGroups)
{
    // The array must exist before the creature and the placeable are made. The inner block makes
    // sure both are destroyed before the array is.
    CGameObjectArray::Create();
    {
        CCCreature creature(InvalidObjectId);
        CCPlaceable placeable(InvalidObjectId);
        const auto body = Body(u"body");
        struct Case
        {
            const char* what;
            ObjectId object;
            bool fixed;
            int32_t group;
        };
        // Being fixed outranks the kind of object, so the fixed creature lands in the static
        // group. The id that belongs to no object falls back to the body's default group, 1.
        const Case cases[] = {
            {"a creature", creature.GetId(), false, PhysicsActor::kCreatureGroup},
            {"a placeable", placeable.GetId(), false, PhysicsActor::kPlaceableGroup},
            {"a fixed creature", creature.GetId(), true, PhysicsActor::kStaticGroup},
            {"an id of nothing", 0x7FFFu, false, 1},
        };
        for (const Case& c : cases)
        {
            // Declared before the object, so it outlives it: the object is destroyed first at the
            // end of each round.
            Owner owner;
            owner.gameObject = c.object;
            auto object = scene->CreatePhysicsObject(&owner);
            EXPECT_EQ(object->CreateActor(*body, YDBase::YDString(u"body"), c.fixed)->GetGroup(), c.group) << c.what;
        }
        // Lets the scene finish with the actors dropped in the loop while the game objects still
        // exist.
        scene->Step(1.0f / 30.0f);
    }
    CGameObjectArray::Destroy();
}

TEST_F(PhysicsObjectTest, GroupWideRequestsReachEveryActorTheyApplyTo)
{
    std::unique_ptr<PhysicsObject> object = scene->CreatePhysicsObject(nullptr);
    const auto body = Body(u"a");
    PhysicsActor* a = object->CreateActor(*body, YDBase::YDString(), false);
    PhysicsActor* b = object->CreateActor(*body, YDBase::YDString(), false);
    // Clears both masks so that the values below come from this test alone.
    object->SetGroupsMask(0);
    EXPECT_EQ(object->GetFirstGroupsMask(), 0u);
    b->SetGroupsMask(0x30);
    EXPECT_EQ(object->GetFirstGroupsMask(), 0x30u) << "the first non-zero mask";
    // Adds bits and keeps those already set: the masks become 0x4 and 0x34, and joined together
    // they give 0x34.
    object->SetGroupsMaskBits(0x4);
    EXPECT_EQ(object->GetCombinedGroupsMask(), 0x34u);
    EXPECT_EQ(object->GetFlags(), 0x4u);

    a->SetKinematic(true);
    // The positions are read before the move because the vector is an offset: the second actor
    // should end 2 further along x than it was, not at x = 2. Only x is compared, so falling
    // doesn't matter.
    const float ax = a->GetSdkActor(0)->getGlobalPosition().x;
    const float bx = b->GetSdkActor(0)->getGlobalPosition().x;
    object->Move(Math::Vector4f(2.0f, 0.0f, 0.0f, 0.0f));
    scene->Step(1.0f / 30.0f);
    EXPECT_NEAR(a->GetSdkActor(0)->getGlobalPosition().x, ax, 1e-4f) << "kinematic actors are not moved";
    EXPECT_NEAR(b->GetSdkActor(0)->getGlobalPosition().x, bx + 2.0f, 1e-3f);

    // Applies to all actors whatever their earlier state, so MakeDynamic below also frees the one
    // that was made kinematic on its own.
    object->MakeKinematic();
    EXPECT_TRUE(b->IsKinematic());
    object->MakeDynamic();
    EXPECT_FALSE(a->IsKinematic());
    EXPECT_FALSE(b->IsKinematic());

    object->IgnoreInternalCollisions();
    // The object has two actors and so a single pair; the SDK must hold the ignore flag, and no
    // other, for it.
    EXPECT_EQ(scene->GetSdkScene()->getActorPairFlags(*a->GetSdkActor(0), *b->GetSdkActor(0)), NxU32(NX_IGNORE_PAIR));
}

TEST_F(PhysicsObjectTest, JointsJoinTheActorsOfTheNodesTheyName)
{
    Owner owner;
    owner.AddNode("upper", 0.0f);
    owner.AddNode("lower", 1.5f);
    std::unique_ptr<PhysicsObject> object = scene->CreatePhysicsObject(&owner);
    auto upper = Body(u"upper");
    auto hinge = std::make_unique<RevoluteJointPrototype>();
    // The joint belongs to the upper body, and its name says which node holds the other end.
    hinge->name = u"lower";
    upper->AddJoint(std::move(hinge));
    const auto lower = Body(u"lower");
    // The map runs in name order, so "lower" is made before "upper". Each actor is stored in its
    // node, through which the joint can find its partner.
    for (auto& [name, node] : owner.nodes)
        node->actor = object->CreateActor(name == "upper" ? *upper : *lower, YDBase::YDString(name.c_str()), false);
    // A separate step after all actors exist, because a joint needs both of its ends.
    object->SetUpJoints();
    PhysicsActor* first = object->FindActorExact(YDBase::YDString(u"upper"));
    ASSERT_EQ(first->GetJoints().size(), 1u);
    IPhysicsActor* ends[2] = {};
    first->GetJoints()[0]->GetActors(ends[0], ends[1]);
    EXPECT_EQ(ends[1], object->FindActorExact(YDBase::YDString(u"lower")));
}

TEST_F(PhysicsObjectTest, AnObjectAndItsOwnerMayGoBeforeTheNextStep)
{
    const auto body = Body(u"a");
    auto owner = std::make_unique<Owner>();
    owner->AddNode("a", 0.0f);
    auto object = scene->CreatePhysicsObject(owner.get());
    owner->nodes["a"]->actor = object->CreateActor(*body, YDBase::YDString(u"a"), false);
    // A second actor for the same node, which the node itself doesn't store. The object must still
    // release both.
    object->CreateActor(*body, YDBase::YDString(u"a"), false);
    // Taken with both actors present, so the final count is two less.
    const NxU32 before = scene->GetSdkScene()->getNbActors();
    object.reset();
    EXPECT_EQ(owner->nodes["a"]->actor, nullptr) << "the node let go of at once";
    // The owner is gone before the step runs, so the delayed release must not reach back to it or
    // its nodes.
    owner.reset();
    EXPECT_EQ(scene->GetSdkScene()->getNbActors(), before) << "the SDK actors wait for the step";
    scene->Step(1.0f / 30.0f);
    EXPECT_EQ(scene->GetSdkScene()->getNbActors(), before - 2);
}

TEST_F(PhysicsObjectTest, ATriggersActorGoesAtTheStepAfterItsHandle)
{
    const auto body = Body(u"volume", RigidBodyPrototype::kStatic);
    // Counts are compared with this start value, so the test doesn't depend on what the scene
    // already contains.
    const NxU32 before = scene->GetSdkScene()->getNbActors();
    auto trigger = std::make_unique<PhysicsTrigger>(scene->CreateTrigger(*body));
    ASSERT_NE(trigger->GetActor(), nullptr);
    EXPECT_TRUE(trigger->GetActor()->IsTrigger());
    EXPECT_EQ(scene->GetSdkScene()->getNbActors(), before + 1);
    // Ends the handle only. The SDK actor is still counted until the step, as with the actors of
    // an object.
    trigger.reset();
    EXPECT_EQ(scene->GetSdkScene()->getNbActors(), before + 1);
    scene->Step(1.0f / 30.0f);
    EXPECT_EQ(scene->GetSdkScene()->getNbActors(), before);
}
}
