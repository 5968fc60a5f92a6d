// Attachments between renderable objects: attaching, replacing and refusing, following a parent
// node, detaching, linking a child's emitters to the parent's shapes, emitter targets, crust maps
// and the release of either side first.

#include "base/app/services/IGraphicsStructures.h"
#include "graphics/scene/ObjectDependencies.h"
#include "tests/graphics/scene/ObjectViewFakes.h"

#include <gtest/gtest.h>

#include <cmath>

// Inside the fakes' namespace: the test programs are built in batches of files.
namespace ObjectViewFakes
{
namespace
{
// An attachment is made with the node's name as well as its pointer, and the name is what finds
// the node again after a release.
const YDBase::YDString kHand(u"hand");

// Compares x, y and z only. The w component is left out, so a wrong w would not be noticed here.
void ExpectNear(const Math::Vector4f& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, 1e-5f);
    EXPECT_NEAR(actual.y, y, 1e-5f);
    EXPECT_NEAR(actual.z, z, 1e-5f);
}

Math::Vector4f PositionOf(Object& object)
{
    Math::Vector4f position;
    object.GetPosition(position);
    return position;
}

// A frame of the scene: every object is marked, then updated, children first.
void Frame(std::initializer_list<Object*> objects)
{
    // Marking is a pass of its own so that every attachment is open again before the first object
    // updates. Marking and updating object by object would let an early update meet attachments
    // still resolved from the last frame.
    for (Object* object : objects)
        object->MarkForUpdate();
    // The objects are updated in the order given, so the tests list a child before its parent to
    // show that the child still ends up at the parent's new place.
    for (Object* object : objects)
        object->UpdateTransform(nullptr);
}
}

TEST(ObjectAttachment, AttachingTwiceKeepsOneAttachmentAndAnotherNodeReplacesItWithItsDecal)
{
    TestObject parent(u"Parent");
    TestObject child(u"Child");
    FakeNode* hand = parent.Add(u"hand");
    FakeNode* other = parent.Add(u"other");
    // The decal parameters must exist before the child is attached, since attaching is what
    // applies them to the parent.
    child->CreateDecalParameters();

    ASSERT_TRUE(child->AttachTo(parent.object.get(), hand, kHand, nullptr, nullptr));
    ASSERT_EQ(child->GetChildAttachments().size(), 1u);
    Dependency* first = child->GetChildAttachments()[0];
    EXPECT_TRUE(parent->IsDecalApplied()) << "the parent shows the child's decal";
    EXPECT_EQ(parent->GetParentAttachments(), std::vector<Dependency*>{first});

    const Math::Vector4f offset(0.0f, 0.0f, 2.0f, 1.0f);
    // The same parent and node again, now with an offset. The existing attachment takes the new
    // offset and no second one is made.
    ASSERT_TRUE(child->AttachTo(parent.object.get(), hand, kHand, &offset, nullptr));
    ASSERT_EQ(child->GetChildAttachments(), std::vector<Dependency*>{first}) << "the same attachment is reused";
    EXPECT_EQ(parent->GetParentAttachments().size(), 1u);
    ExpectNear(static_cast<ObjectAttachDependency*>(first)->GetOffsetPosition(), 0.0f, 0.0f, 2.0f);

    // A different node on the same parent. The old attachment has to leave both objects' lists, or
    // the parent would hold a pointer to something that is gone.
    ASSERT_TRUE(child->AttachTo(parent.object.get(), other, u"other", nullptr, nullptr));
    ASSERT_EQ(child->GetChildAttachments().size(), 1u);
    EXPECT_TRUE(child->GetChildAttachments()[0]->IsAttachedTo(other));
    EXPECT_EQ(parent->GetParentAttachments(), child->GetChildAttachments()) << "the old one left the parent";
    // Dropping the old attachment takes the decal away, so this also checks that the new one is
    // applied after the old one has left.
    EXPECT_TRUE(parent->IsDecalApplied()) << "applied again by the new attachment";
}

TEST(ObjectAttachment, ADependencyAttachedTwiceIsListedTwiceAndOneDetachDropsBoth)
{
    TestObject parent(u"Parent");
    TestObject child(u"Child");
    FakeNode* hand = parent.Add(u"hand");
    auto* twice = new ObjectAttachDependency(child.object.get());
    twice->Init(parent.object.get(), hand, kHand);
    // Going through Init directly skips the check for an existing attachment that AttachTo makes,
    // so the parent lists the same pointer twice.
    twice->Init(parent.object.get(), hand, kHand);
    EXPECT_EQ(parent->GetParentAttachments(), (std::vector<Dependency*>{twice, twice}));
    // A single detach must remove every copy. One left in the list would be visited later for a
    // parent it no longer belongs to.
    twice->Detach();
    EXPECT_TRUE(parent->GetParentAttachments().empty());
    EXPECT_FALSE(twice->HasParentNode());

    // Listed twice when its parent goes, it is still let go of once.
    twice->Init(parent.object.get(), hand, kHand);
    twice->Init(parent.object.get(), hand, kHand);
    // The list changes while it is being emptied, and the second copy must not lead to the same
    // dependency being released again.
    parent->ReleaseParentAttachments();
    EXPECT_TRUE(parent->GetParentAttachments().empty());
}

TEST(ObjectAttachment, BadParentsAndLoopsAreRefusedAndChangeNothing)
{
    TestObject top(u"Top");
    TestObject middle(u"Middle");
    TestObject bottom(u"Bottom");
    FakeNode* topNode = top.Add(u"hand");
    FakeNode* middleNode = middle.Add(u"hand");
    FakeNode* bottomNode = bottom.Add(u"hand");
    // Builds a chain in which middle hangs on top and bottom hangs on middle. Attaching top to
    // bottom would then close a loop.
    ASSERT_TRUE(middle->AttachTo(top.object.get(), topNode, kHand, nullptr, nullptr));
    ASSERT_TRUE(bottom->AttachTo(middle.object.get(), middleNode, kHand, nullptr, nullptr));

    struct Case
    {
        const char* what;
        Graphics::IAnimatable* parent;
        ObjectNode* node;
        YDBase::YDString name;
    };
    const Case cases[] = {
        {"empty name", middle.object.get(), middleNode, YDBase::YDString()},
        {"null parent", nullptr, middleNode, kHand},
        {"null node", middle.object.get(), nullptr, kHand},
        {"itself", top.object.get(), topNode, kHand},
        {"its own grandchild", bottom.object.get(), bottomNode, kHand},
    };
    // Top is the object being attached in each case. Each refusal must come before anything is
    // changed, so top never gains an attachment.
    for (const Case& c : cases)
    {
        EXPECT_FALSE(top->AttachTo(c.parent, c.node, c.name, nullptr, nullptr)) << c.what;
        EXPECT_TRUE(top->GetChildAttachments().empty()) << c.what;
    }
    // Checks the other side too: the refused parent did not keep a half-made attachment.
    EXPECT_EQ(bottom->GetParentAttachments().size(), 0u);
    // The attachment of middle, made before the refusals, is still the only one.
    EXPECT_EQ(top->GetParentAttachments().size(), 1u);
}

TEST(ObjectAttachment, AChildFollowsItsRotatedParentNodeAtItsOffsetOnceAFrame)
{
    TestObject parent(u"Parent");
    TestObject child(u"Child");
    FakeNode* hand = parent.Add(u"hand");
    hand->SetTranslation(Math::Vector4f(0.0f, 0.0f, 3.0f, 1.0f));
    // A quarter turn about z takes the x axis to the y axis, so the child's offset (1, 0, 0)
    // becomes (0, 1, 0).
    hand->SetRotation(Math::Quaternion::FromAxisAngle(Math::Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f));
    parent->SetPosition(Math::Vector4f(10.0f, 0.0f, 0.0f, 1.0f));
    const Math::Vector4f offset(1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(child->AttachTo(parent.object.get(), hand, kHand, &offset, nullptr));

    Frame({child.object.get(), parent.object.get()});
    // The parent's (10, 0, 0), the hand's (0, 0, 3) and the turned offset (0, 1, 0) add up to (10,
    // 1, 3).
    ExpectNear(PositionOf(*child.object), 10.0f, 1.0f, 3.0f);
    Math::Quaternion orientation;
    child->GetOrientation(orientation);
    // The child takes over the node's rotation as well as its place, so its own x axis now points
    // along y.
    const Math::Vector3f x = orientation.GetXAxis();
    EXPECT_NEAR(x.x, 0.0f, 1e-5f);
    EXPECT_NEAR(x.y, 1.0f, 1e-5f);

    Dependency* attachment = child->GetChildAttachments()[0];
    EXPECT_TRUE(attachment->IsResolved());
    // The parent moves again within the frame: the resolved attachment does not move the child.
    parent->SetPosition(Math::Vector4f(20.0f, 0.0f, 0.0f, 1.0f));
    parent->UpdateTransform(nullptr);
    // Flagging the child makes sure that its update has work to do. It still stays put, because
    // only MarkForUpdate opens a resolved attachment.
    child->SetTransformChanged(true);
    child->UpdateTransform(nullptr);
    ExpectNear(PositionOf(*child.object), 10.0f, 1.0f, 3.0f);
    // The next frame marks both objects, so the child catches up with the parent's move to 20.
    Frame({child.object.get(), parent.object.get()});
    ExpectNear(PositionOf(*child.object), 20.0f, 1.0f, 3.0f);
}

TEST(ObjectAttachment, DetachingFindsOnlyTheNodeItHangsOn)
{
    TestObject parent(u"Parent");
    TestObject stranger(u"Stranger");
    TestObject child(u"Child");
    FakeNode* hand = parent.Add(u"hand");
    // The stranger's node has the same name as the real one, so a match by name alone would
    // wrongly detach the child.
    FakeNode* foreign = stranger.Add(u"hand");
    ASSERT_TRUE(child->AttachTo(parent.object.get(), hand, kHand, nullptr, nullptr));

    EXPECT_FALSE(child->DetachFromNode(foreign));
    EXPECT_FALSE(child->DetachFromNode(nullptr));
    EXPECT_EQ(child->GetChildAttachments().size(), 1u);
    EXPECT_TRUE(child->DetachFromNode(hand));
    EXPECT_TRUE(child->GetChildAttachments().empty());
    EXPECT_TRUE(parent->GetParentAttachments().empty());
}

TEST(ObjectAttachment, NamedObjectsAreFoundThroughTheRegistry)
{
    TestObject parent(u"Sword_Bearer", false);
    TestObject child(u"Sword");
    parent.Add(u"hand");
    // The first request fails for want of an object of that name, the second because the object
    // has no such node. Object names are matched without regard to case.
    EXPECT_FALSE(child->AttachToNamedObject(u"nobody", kHand));
    EXPECT_FALSE(child->AttachToNamedObject(u"sword_bearer", u"foot"));
    ASSERT_TRUE(child->AttachToNamedObject(u"SWORD_BEARER", kHand));
    EXPECT_EQ(child->GetChildAttachments()[0]->GetParentObject(), parent.object.get());
    // The node name has to fit as well when detaching, so the attachment is still there for the
    // next call.
    EXPECT_FALSE(child->DetachFromNamedObject(u"sword_bearer", u"foot"));
    EXPECT_TRUE(child->DetachFromNamedObject(u"sword_bearer", kHand));
}

TEST(ObjectAttachment, LinkingAnswersByWhatEachSideHas)
{
    TestObject parent(u"Parent");
    TestObject plain(u"Plain");
    TestObject burning(u"Burning");
    FakeNode* emitter = burning.Add(u"flames", ObjectNode::kKindSpriteEmitter);
    // The first number is the rule's kind, and the last field is the shape name that kind 3 looks
    // for. Kind 1 leaves the name empty.
    emitter->rules.push_back({1, 1, 0, YDBase::YDString()});
    emitter->rules.push_back({3, 0, 1, YDBase::YDString(u"blade")});

    // The answers are 2 when nothing remains to be done, either because all was linked or because
    // there was nothing to link, 1 when the parent has no simulation and 0 when its simulation
    // refuses.
    EXPECT_EQ(parent->LinkObject(plain.object.get()), 2) << "a child without emitters";
    EXPECT_EQ(parent->LinkObject(burning.object.get()), 1) << "a parent without simulation";

    parent->SetSimulationObject(std::make_unique<RecordingSimulation>(nullptr, 1));
    EXPECT_EQ(parent->LinkObject(burning.object.get()), 0) << "a simulation that takes no emitters";

    // Replaces the refusing simulation with one that accepts, so the next link gets as far as the
    // emitter's rules.
    parent->SetSimulationObject(std::make_unique<RecordingSimulation>());
    Actor hilt({u"grip"});
    Actor blade({u"edge", u"blade"});
    parent.Add(u"hilt")->SetSimulationActor(&hilt);
    parent.Add(u"blade")->SetSimulationActor(&blade);
    EXPECT_EQ(parent->LinkObject(burning.object.get()), 2);
    // The rules run in order: kind 1 adds hilt and blade, then kind 3 adds blade once more for its
    // shape named blade. Duplicates are kept.
    EXPECT_EQ(emitter->shapesTaken, (std::vector<Physics::IPhysicsActor*>{&hilt, &blade, &blade}))
        << "kind 1 takes every simulated node, kind 3 the actor with a shape of the name";
    EXPECT_TRUE(parent->GetLinkedObjects().Contains(burning.object.get()));

    parent->UnlinkObject(burning.object.get());
    EXPECT_FALSE(parent->GetLinkedObjects().Contains(burning.object.get()));
    // Unlinking takes back the shapes as well as the entry in the list. Otherwise the emitter
    // would go on pointing at the parent's actors.
    EXPECT_TRUE(emitter->shapesTaken.empty());
}

TEST(ObjectAttachment, EitherSideGoingFirstLeavesNoAttachmentBehind)
{
    // These two are held by pointer so that the test can choose which one is destroyed first.
    auto parent = std::make_unique<TestObject>(u"Parent");
    auto child = std::make_unique<TestObject>(u"Child");
    TestObject emitterOwner(u"Sparks");
    FakeNode* hand = parent->Add(u"hand");
    FakeNode* emitter = emitterOwner.Add(u"sparks", ObjectNode::kKindSpriteEmitter);
    FakeNode* target = emitterOwner.Add(u"target", ObjectNode::kKindEmitterTarget, emitter);
    // The emitter has to know its target node, as AttachEmitterTarget is given only the emitter's
    // name and ties the target it finds there.
    emitter->target = target;

    ASSERT_TRUE(child->object->AttachTo(parent->object.get(), hand, kHand, nullptr, nullptr));
    ASSERT_TRUE(emitterOwner->AttachEmitterTarget(u"sparks", parent->object.get(), hand));
    ASSERT_NE(target->GetHeldDependency(), nullptr);
    // One attachment belongs to the child and the other to the emitter's target. They share the
    // parent's list but have different holders.
    EXPECT_EQ((*parent)->GetParentAttachments().size(), 2u);

    child.reset();
    EXPECT_EQ((*parent)->GetParentAttachments().size(), 1u) << "the child took its attachment along";
    parent.reset();
    EXPECT_EQ(target->GetHeldDependency(), nullptr) << "the parent took the target's tie along";

    // The second round rebuilds both sides and lets the parent go first while both attachments are
    // still in place. The surviving child and target must each be left with nothing.
    parent = std::make_unique<TestObject>(u"Parent");
    child = std::make_unique<TestObject>(u"Child");
    hand = parent->Add(u"hand");
    ASSERT_TRUE(child->object->AttachTo(parent->object.get(), hand, kHand, nullptr, nullptr));
    ASSERT_TRUE(emitterOwner->AttachEmitterTarget(u"sparks", parent->object.get(), hand));
    parent.reset();
    EXPECT_TRUE((*child)->GetChildAttachments().empty());
    EXPECT_EQ(target->GetHeldDependency(), nullptr);
}

TEST(ObjectAttachment, AnEmitterTargetFollowsItsParentNodeAndIsFreedWithoutParent)
{
    TestObject parent(u"Parent");
    TestObject owner(u"Sparks");
    FakeNode* hand = parent.Add(u"hand");
    hand->SetTranslation(Math::Vector4f(5.0f, 0.0f, 0.0f, 1.0f));
    FakeNode* emitter = owner.Add(u"sparks", ObjectNode::kKindMeshEmitter);
    FakeNode* plain = owner.Add(u"plain");
    FakeNode* target = owner.Add(u"target", ObjectNode::kKindEmitterTarget, emitter);
    emitter->target = target;

    EXPECT_FALSE(owner->AttachEmitterTarget(u"plain", parent.object.get(), hand)) << "not an emitter";
    EXPECT_FALSE(owner->AttachEmitterTarget(u"missing", parent.object.get(), hand));
    // Giving the plain node a target does not help: what counts is the node's kind.
    plain->target = target;
    EXPECT_FALSE(owner->AttachEmitterTarget(u"plain", parent.object.get(), hand));
    EXPECT_FALSE(owner->AttachEmitterTarget(u"sparks", parent.object.get(), nullptr));

    ASSERT_TRUE(owner->AttachEmitterTarget(u"sparks", parent.object.get(), hand));
    // Only the parent is marked and updated. The target still moves, so the parent's update must
    // reach the ties in its list without help from the emitter's owner.
    parent->MarkForUpdate();
    parent->UpdateTransform(nullptr);
    Math::Vector4f at;
    target->GetWorldPosition(at);
    ExpectNear(at, 5.0f, 0.0f, 0.0f);

    // A null parent is a request to release the tie and succeeds, unlike a parent given with a
    // null node, which is refused above.
    EXPECT_TRUE(owner->AttachEmitterTarget(u"sparks", nullptr, nullptr));
    EXPECT_EQ(target->GetHeldDependency(), nullptr);
    EXPECT_TRUE(parent->GetParentAttachments().empty());
}

TEST(ObjectAttachment, CrustMapsConnectOnlyWhenTheirSharedKeysFit)
{
    TestObject body(u"Body");
    TestObject armour(u"Armour");
    TestObject badFit(u"BadFit");
    const int32_t chest = 3;
    // Two nodes go under the same key, so the order in which they are added decides which node of
    // another map each is paired with.
    FakeNode* bodyChest[2] = {body.Add(u"b0"), body.Add(u"b1")};
    body->AddCrustNode(chest, bodyChest[0]);
    body->AddCrustNode(chest, bodyChest[1]);
    FakeNode* armourChest[2] = {armour.Add(u"a0"), armour.Add(u"a1")};
    armour->AddCrustNode(chest, armourChest[0]);
    armour->AddCrustNode(chest, armourChest[1]);
    // Key 7 exists only on the armour. It is not shared with the body, so it does not stand in the
    // way of a connection.
    armour->AddCrustNode(7, armour.Add(u"cape"));
    badFit->AddCrustNode(chest, badFit.Add(u"c0"));

    EXPECT_EQ(armour->GetFirstCrustNode(chest), armourChest[0]);
    EXPECT_EQ(armour->FindCrustNode(chest, u"a1"), armourChest[1]);
    EXPECT_EQ(armour->FindCrustNode(chest, u"A1"), nullptr) << "crust names match exactly";
    EXPECT_EQ(armour->GetFirstCrustNode(9), nullptr);

    // The body has two nodes under the shared key and this map has one, so they do not fit. No
    // owner may be recorded after the refusal.
    EXPECT_FALSE(badFit->GetCrustMap()->Connect(*body.object));
    EXPECT_EQ(badFit->GetCrustMap()->GetOwner(), nullptr);

    // The object called is the wearer and the argument is the one put on, the reverse of AttachTo,
    // where the child is called.
    EXPECT_TRUE(body->AttachToObject(armour.object.get()));
    EXPECT_EQ(armour->GetCrustMap()->GetOwner(), body.object.get());
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(armourChest[i]->GetHeldDependency(), nullptr);
        // The nodes are paired by position under the key: a0 with b0 and a1 with b1, although
        // their names differ.
        EXPECT_EQ(armourChest[i]->GetHeldDependency()->GetParentNode(), bodyChest[i]);
    }
    EXPECT_EQ(armour->GetCrustMap()->FindMatch(armourChest[1]), bodyChest[1]);

    body->DetachFromObject(armour.object.get());
    EXPECT_EQ(armour->GetCrustMap()->GetOwner(), nullptr);
    EXPECT_EQ(armourChest[0]->GetHeldDependency(), nullptr);
    // The ties of the single crust nodes were listed at the body too, so undoing the connection
    // has to empty that list.
    EXPECT_TRUE(body->GetParentAttachments().empty());

    auto wearer = std::make_unique<TestObject>(u"Wearer");
    (*wearer)->AddCrustNode(chest, wearer->Add(u"w0"));
    (*wearer)->AddCrustNode(chest, wearer->Add(u"w1"));
    // With a node of this name on the wearer, the armour as a whole is hung on it in addition to
    // the ties between the crust nodes.
    wearer->Add(u"GOB");
    EXPECT_TRUE((*wearer)->AttachToObject(armour.object.get()));
    EXPECT_EQ(armour->GetChildAttachments().size(), 1u) << "hung on the wearer's GOB node";
    // The wearer goes while still connected. The armour outlives it and must lose its owner, its
    // node ties and its own attachment, since all of them point into the wearer.
    wearer.reset();
    EXPECT_EQ(armour->GetCrustMap()->GetOwner(), nullptr) << "the owner went first";
    EXPECT_EQ(armourChest[1]->GetHeldDependency(), nullptr);
    EXPECT_TRUE(armour->GetChildAttachments().empty());
}

TEST(ObjectAttachment, ReleasedChildrenFollowTheirParentAgainAfterReattaching)
{
    TestObject parent(u"Parent");
    TestObject child(u"Child");
    child->CreateDecalParameters();
    FakeNode* hand = parent.Add(u"hand");
    ASSERT_TRUE(child->AttachTo(parent.object.get(), hand, kHand, nullptr, nullptr));
    // The pointer is kept across the release, because the attachment itself goes on existing and
    // only loses its parent.
    Dependency* attachment = child->GetChildAttachments()[0];

    parent->ReleaseChildren();
    // The parent and the node are both cleared, so until the children are reattached nothing leads
    // back to the parent's nodes.
    EXPECT_EQ(attachment->GetParent(), nullptr);
    EXPECT_EQ(attachment->GetParentNode(), nullptr);
    EXPECT_FALSE(parent->IsDecalApplied());
    parent->ReattachChildren();
    EXPECT_EQ(attachment->GetParentObject(), parent.object.get());
    EXPECT_EQ(attachment->GetParentNode(), hand) << "found again by its name";
    // Reattaching restores the decal along with the link, without the child calling AttachTo
    // again.
    EXPECT_TRUE(parent->IsDecalApplied());
}
}
