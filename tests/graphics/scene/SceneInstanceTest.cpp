// The scene instance: both modes, objects and their registration, physics on demand through a
// recording physics world, layout placement, the atmosphere blocks and the interface scene's
// depth-ordered submission.

#include "graphics/renderer/Camera.h"
#include "graphics/renderer/SceneSubManager.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/scene/SceneInstance.h"
#include "tests/graphics/scene/SceneInstanceFakes.h"
#include "tests/graphics/scene/SceneTestSupport.h"
#include "tests/support/ScopedAppService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace SceneInstanceTestLocal
{
using namespace SceneFakes;
using Graphics::SceneInstance;
using Object = GraphicsStructures::Object;

// A stateless deleter, so a ScenePtr ends its scene through DestroySceneInstance instead of a
// plain delete. Locals declared before a ScenePtr outlive the scene and those declared after it
// die first, which several tests below rely on.
struct SceneDeleter
{
    void operator()(SceneInstance* scene) const { Graphics::DestroySceneInstance(scene); }
};
using ScenePtr = std::unique_ptr<SceneInstance, SceneDeleter>;

// The caller owns the result. With false the scene has its three sub-managers and an occlusion
// scene; with true it has neither.
ScenePtr MakeScene(bool interfaceScene = false)
{
    return ScenePtr(Graphics::CreateSceneInstance(interfaceScene));
}

// For full scenes only: an interface scene returns null for slot 0, and the unchecked cast and
// dereference would then be undefined behaviour.
Animation::AnimSceneManagerDefault& AnimationOf(const SceneInstance& scene)
{
    return *static_cast<Animation::AnimSceneManagerDefault*>(scene.GetSubManager(0));
}

TEST(SceneInstance, ANewSceneHasItsModeItsBlocksAndItsSubManagers)
{
    ScenePtr full = MakeScene();
    EXPECT_FALSE(full->IsInterfaceScene());
    EXPECT_NE(full->GetOcclusionScene(), nullptr);
    // The slot index and the sub-manager's own kind must agree, because callers such as
    // AnimationOf pick a slot by number and cast the result without a check.
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        ASSERT_NE(full->GetSubManager(kind), nullptr) << kind;
        EXPECT_EQ(full->GetSubManager(kind)->GetKind(), kind);
        EXPECT_EQ(full->GetSubManager(kind)->GetScene(), full.get());
    }
    EXPECT_EQ(full->GetLightManager(), full->GetSubManager(1));
    // One step outside each end of the valid range 0 to 2 gives null instead of a read past the
    // slots.
    EXPECT_EQ(full->GetSubManager(-1), nullptr);
    EXPECT_EQ(full->GetSubManager(3), nullptr);
    EXPECT_EQ(full->GetSkyParameters().size(), 9u);
    EXPECT_EQ(full->GetCloudParameters().size(), 3u);
    EXPECT_EQ(full->GetFogParameters().size(), 2u);
    EXPECT_EQ(full->GetWaterFogParameters()[2], 0.0f);
    EXPECT_EQ(full->GetWaterFogParameters()[3], 0.0f);

    // Drawn every frame: a cleared redraw request changes nothing until on-demand drawing.
    EXPECT_TRUE(full->IsDrawPending());
    full->ClearRedrawRequest();
    EXPECT_TRUE(full->IsDrawPending());
    // The request cleared above was still recorded as cleared, so turning off drawing every frame
    // leaves nothing pending at once.
    full->SetDrawEveryFrame(false);
    EXPECT_FALSE(full->IsDrawPending());
    full->RequestRedraw();
    EXPECT_TRUE(full->IsDrawPending());
    full->ClearRedrawRequest();
    EXPECT_FALSE(full->IsDrawPending());

    ScenePtr overlay = MakeScene(true);
    EXPECT_TRUE(overlay->IsInterfaceScene());
    EXPECT_EQ(overlay->GetOcclusionScene(), nullptr);
    // Covers the three valid kinds and one value beyond each end, so no sub-manager may exist in
    // this mode.
    for (int32_t kind = -1; kind < 4; ++kind)
        EXPECT_EQ(overlay->GetSubManager(kind), nullptr) << kind;
    // Destroying null has to be harmless, as deleting null is.
    Graphics::DestroySceneInstance(nullptr);
}

TEST(SceneInstance, ObjectsJoinTheListsAndStaticOnesStayOutOfTheDynamicUpdate)
{
    CountingObjectServices services;
    ScenePtr scene = MakeScene();
    RecordingObject moving(u"Moving");
    RecordingObject fixed(u"Fixed", Object::kFlagStatic);
    // A null object is ignored: the list compared below holds just the two real objects.
    scene->AddObject(nullptr, true);
    scene->AddObject(&moving, true);
    scene->AddObject(&fixed, false);

    // The list keeps the order of the adds. The static object is in it but is missing from the
    // dynamic list.
    EXPECT_EQ(scene->GetObjectList(), (std::vector<Graphics::IBaseObject*>{&moving, &fixed}));
    EXPECT_EQ(scene->GetDynamicObjects(), std::vector<Graphics::IBaseObject*>{&moving});
    EXPECT_EQ(moving.GetScene(), scene.get());
    // The qualified name calls the base class's own version without virtual dispatch, so the state
    // kept by the base is what is tested.
    EXPECT_TRUE(moving.Graphics::IBaseObject::IsInScene());
    EXPECT_EQ(moving.warmUps, 1);
    EXPECT_EQ(AnimationOf(*scene).GetTaskCount(), 1u) << "a static object never animates";

    // Baselines, so that transform updates made before this point do not count and only the effect
    // of UpdateDynamicObjects is measured.
    const int movingBefore = moving.transformUpdates;
    const int fixedBefore = fixed.transformUpdates;
    scene->UpdateDynamicObjects();
    EXPECT_EQ(moving.transformUpdates, movingBefore + 1);
    EXPECT_EQ(fixed.transformUpdates, fixedBefore);

    // A second add would register the object twice and let two workers update it.
    scene->AddObject(&moving, true);
    EXPECT_EQ(scene->GetObjectCount(), 2u);
    EXPECT_EQ(scene->GetDynamicObjects().size(), 1u);
    EXPECT_EQ(AnimationOf(*scene).GetTaskCount(), 1u);
    EXPECT_EQ(moving.warmUps, 1);
    // Going to the sub-manager directly passes by the scene, so the unchanged count shows that it
    // refuses a duplicate by itself.
    AnimationOf(*scene).ObjectAdded(&moving);
    EXPECT_EQ(AnimationOf(*scene).GetTaskCount(), 1u);

    scene->RemoveObject(&moving, false);
    EXPECT_EQ(scene->GetObjectList(), std::vector<Graphics::IBaseObject*>{&fixed});
    EXPECT_TRUE(scene->GetDynamicObjects().empty());
    EXPECT_EQ(moving.GetScene(), nullptr);
    EXPECT_EQ(AnimationOf(*scene).GetTaskCount(), 0u);
    // Not in the scene: nothing happens, and destroy does not delete it.
    scene->RemoveObject(&moving, true);
    // The object is on the stack, so a delete here would be undefined behaviour. Reading its name
    // shows it is still intact.
    EXPECT_EQ(moving.GetName(), YDBase::YDString(u"Moving"));

    // Held by a raw pointer because removing it with true deletes it; a smart pointer here would
    // delete it a second time. The static object is what remains in the count of 1.
    auto* owned = new RecordingObject(u"Owned");
    scene->AddObject(owned, false);
    scene->RemoveObject(owned, true);
    EXPECT_EQ(scene->GetObjectCount(), 1u);
}

TEST(SceneInstance, NotificationsAndSuspensionTakeObjectsOutAndBackWithoutLosingThem)
{
    RecordingPhysics physics;
    // Declared before the scene, so the recording physics is still installed when the scene is
    // destroyed and gives up its physics scene.
    QmTest::ScopedAppService<Ydrin::IPhysicsManager> installed(&Ydrin::AppServices::physics, &physics);
    ScenePtr scene = MakeScene();
    // Events and resumes add with physics, but that reaches the journal only when a physics scene
    // exists, so it is made first.
    ASSERT_NE(scene->CreatePhysicsScene(), nullptr);
    RecordingObject object;

    scene->NotifyObject(&object, 2);
    EXPECT_EQ(scene->GetObjectCount(), 1u);
    EXPECT_EQ(physics.journal.added, std::vector<Graphics::IBaseObject*>{&object}) << "event 2 adds with physics";
    // Event 3 neither adds the object again nor takes it out.
    scene->NotifyObject(&object, 3);
    EXPECT_EQ(scene->GetObjectCount(), 1u);
    scene->NotifyObject(&object, 1);
    EXPECT_EQ(scene->GetObjectCount(), 0u);
    EXPECT_EQ(object.GetName(), YDBase::YDString(u"Thing")) << "event 1 does not delete";

    scene->AddObject(&object, false);
    // Drops the entry left by event 2, so that the check after the resume sees only what the
    // resume adds.
    physics.journal.added.clear();
    // Code 1 suspends and code 2 resumes. The hidden flag marks a suspended object, and this one
    // does not carry it yet.
    scene->SuspendObject(&object, 2);
    EXPECT_EQ(scene->GetObjectCount(), 1u) << "resuming what was not suspended does nothing";
    scene->SuspendObject(&object, 1);
    EXPECT_NE(object.GetFlags() & Object::kFlagHidden, 0u);
    EXPECT_EQ(scene->GetObjectCount(), 0u);
    // Suspending twice is the same as suspending once: suspensions are not counted, so the single
    // resume below brings the object back.
    scene->SuspendObject(&object, 1);
    EXPECT_EQ(scene->GetObjectCount(), 0u);
    scene->SuspendObject(&object, 2);
    EXPECT_EQ(object.GetFlags() & Object::kFlagHidden, 0u);
    EXPECT_EQ(scene->GetObjectList(), std::vector<Graphics::IBaseObject*>{&object});
    // Added with physics, then its body rebuilt once more.
    EXPECT_EQ(physics.journal.added, (std::vector<Graphics::IBaseObject*>{&object, &object}));
    scene->SuspendObject(nullptr, 1);
    // A code other than 1 or 2, like a null object, changes nothing, so the object stays in the
    // scene.
    scene->SuspendObject(&object, 7);
    EXPECT_EQ(scene->GetObjectCount(), 1u);
}

TEST(SceneInstance, PhysicsIsMadeOnDemandAndSkippedWithoutIt)
{
    {
        // Nothing installed: no world, and every physics step is skipped.
        ScenePtr scene = MakeScene();
        // Without a physics manager creation yields null instead of failing, and enabling physics
        // afterwards does not stick.
        EXPECT_EQ(scene->CreatePhysicsScene(), nullptr);
        scene->SetPhysicsEnabled(true);
        EXPECT_FALSE(scene->IsPhysicsEnabled());
        EXPECT_EQ(scene->GetPhysicsScene(), nullptr);
        scene->SimulatePhysics();
        RecordingObject object;
        // Asking for physics is allowed without a world: the add and the removal still work, only
        // the body is left out.
        scene->AddObject(&object, true);
        scene->RemoveObject(&object, false);
    }

    RecordingPhysics physics;
    // Installed only after the block above has ended, so that block really ran without a physics
    // manager.
    QmTest::ScopedAppService<Ydrin::IPhysicsManager> installed(&Ydrin::AppServices::physics, &physics);
    PhysicsJournal& journal = physics.journal;
    {
        ScenePtr scene = MakeScene();
        RecordingObject early;
        scene->AddObject(&early, true);
        EXPECT_TRUE(journal.added.empty()) << "no world yet";
        // Enabling makes the physics scene, but it does not go back over objects already present:
        // the early one never shows up in the journal's added list.
        scene->SetPhysicsEnabled(true);
        ASSERT_NE(scene->GetPhysicsScene(), nullptr);
        EXPECT_TRUE(scene->IsPhysicsEnabled());
        EXPECT_EQ(scene->CreatePhysicsScene(), scene->GetPhysicsScene()) << "a second call keeps the scene";
        // Disabling clears the flag but keeps the physics scene, which is why the body added below
        // is still recorded.
        scene->SetPhysicsEnabled(false);
        EXPECT_FALSE(scene->IsPhysicsEnabled());
        scene->SimulatePhysics();

        RecordingObject quiet(u"Quiet");
        RecordingObject body(u"Body");
        scene->AddObject(&quiet, false);
        // Taken before the add, so the difference of one below is the update made by the add
        // itself.
        const int before = body.transformUpdates;
        scene->AddObject(&body, true);
        EXPECT_EQ(journal.added, std::vector<Graphics::IBaseObject*>{&body}) << "without simulation: no physics";
        EXPECT_EQ(body.transformUpdates, before + 1) << "prepared before its body is built";
        scene->RemoveObject(&body, false);
        EXPECT_EQ(journal.removed, std::vector<Graphics::IBaseObject*>{&body});
        // The world exists as long as the scene does: one here, none once the block has ended.
        EXPECT_EQ(journal.worldsAlive, 1);
    }
    // Checked after the block, because the last entry is written by the scene's destruction. A
    // single creation is listed although creation was asked for twice.
    EXPECT_EQ(journal.calls,
              (std::vector<std::string>{"create scene 0", "begin", "simulate", "destroy scene"}));
    EXPECT_EQ(journal.worldsAlive, 0);
    EXPECT_EQ(journal.scenesAlive, 0);
}

TEST(SceneInstance, AfterARestoreStaticObjectsJoinPhysicsOnlyWithAClothNode)
{
    RecordingPhysics physics;
    QmTest::ScopedAppService<Ydrin::IPhysicsManager> installed(&Ydrin::AppServices::physics, &physics);
    // One row of the truth table: how the scene came about, the object's flags, whether it has a
    // cloth node, and whether it should get a body.
    struct Case
    {
        bool restored;
        uint32_t flags;
        bool cloth;
        bool joins;
    };
    // An object is left out only if the scene was restored, the object is static and it has no
    // cloth node. The first row meets all three conditions; each later row breaks exactly one of
    // them, so each condition is shown to matter.
    const Case cases[] = {
        {true, Object::kFlagStatic, false, false},
        {true, Object::kFlagStatic, true, true},
        {true, 0, false, true},
        {false, Object::kFlagStatic, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "restored " << c.restored << " flags " << c.flags << " cloth " << c.cloth);
        // A fresh journal for each case, since the recorder is shared by all of them. The restore
        // flag must be set before physics is enabled, because enabling creates the physics scene
        // that takes it up.
        physics.journal = PhysicsJournal{};
        physics.journal.restoreNextScene = c.restored;
        ScenePtr scene = MakeScene();
        scene->SetPhysicsEnabled(true);
        RecordingObject object(u"Placed", c.flags);
        // Set before the add, which is where the scene decides whether the object joins physics.
        object.clothNode = c.cloth;
        scene->AddObject(&object, true);
        scene->RemoveObject(&object, false);
        const std::vector<Graphics::IBaseObject*> expected =
            c.joins ? std::vector<Graphics::IBaseObject*>{&object} : std::vector<Graphics::IBaseObject*>{};
        EXPECT_EQ(physics.journal.added, expected);
        // Removal mirrors the add: an object that never joined is not taken out of physics either.
        EXPECT_EQ(physics.journal.removed, expected);
    }
}

TEST(SceneInstance, DestructionUnregistersEveryObjectAndLeavesItAliveWithoutAScene)
{
    CountingObjectServices services;
    RecordingPhysics physics;
    QmTest::ScopedAppService<Ydrin::IPhysicsManager> installed(&Ydrin::AppServices::physics, &physics);
    // Declared outside the block so that both objects outlive the scene and can be deleted by hand
    // at the end.
    auto first = std::make_unique<RecordingObject>(u"First");
    auto second = std::make_unique<RecordingObject>(u"Second");
    {
        ScenePtr scene = MakeScene();
        scene->SetPhysicsEnabled(true);
        scene->AddObject(first.get(), true);
        scene->AddObject(second.get(), true);
        // Started and not finished: the frame's tasks must be done before the sub-manager goes.
        scene->StartAnimationTasks(nullptr);
    }
    for (RecordingObject* object : {first.get(), second.get()})
    {
        EXPECT_EQ(object->GetScene(), nullptr);
        EXPECT_FALSE(object->Graphics::IBaseObject::IsInScene());
    }
    // Destruction passes the objects to physics in the order they were added, and does so before
    // the physics scene goes, so no body is left behind.
    EXPECT_EQ(physics.journal.removed, (std::vector<Graphics::IBaseObject*>{first.get(), second.get()}));
    EXPECT_EQ(physics.journal.scenesAlive, 0);
    // Deleting them afterwards touches no scene (the address sanitizer watches this).
    first.reset();
    second.reset();
}

TEST(SceneInstance, AnObjectDeletedWhileInTheSceneLeavesIt)
{
    CountingObjectServices services;
    ScenePtr scene = MakeScene();
    auto object = std::make_unique<RecordingObject>();
    scene->AddObject(object.get(), false);
    // The object's own destruction must unregister it. No RemoveObject call is made here.
    object.reset();
    EXPECT_EQ(scene->GetObjectCount(), 0u);
    EXPECT_TRUE(scene->GetDynamicObjects().empty());
    EXPECT_EQ(AnimationOf(*scene).GetTaskCount(), 0u);
    // With a stale entry left in the dynamic list this would update freed memory; with the lists
    // empty it has nothing to do.
    scene->UpdateDynamicObjects();
}

TEST(SceneInstance, LayoutPlacementPutsTheObjectWhereTheRoomSays)
{
    TestRoom room;
    room.position = Math::Vector4f(10.0f, 20.0f, 30.0f, 1.0f);
    // A quaternion holds the sine and cosine of half the angle. For 90 degrees both are the root
    // of 0.5, about 0.7071.
    const float half = std::sqrt(0.5f);
    room.orientation = Math::Quaternion(0.0f, 0.0f, half, half);  // a quarter turn about z
    ScenePtr scene = MakeScene();
    RecordingObject object;
    object.SetScale(2.0f);
    Graphics::RoomPlacementRecord placement;
    placement.position = Math::Vector4f(1.0f, 2.0f, 3.0f, 0.0f);
    placement.orientation = Math::Quaternion(0.0f, 0.0f, half, half);
    placement.scale = 0.0f;
    placement.mode = 2;
    // Placement combines the room's transform with the record's, applies scale, mode, freezing and
    // the zone record, and adds the object to the scene.
    scene->PlaceLayoutObject(&object, &room, placement);

    Math::Vector4f position;
    object.GetPosition(position);
    // The room's quarter turn takes the offset (1, 2, 3) to (-2, 1, 3). Adding the room's position
    // (10, 20, 30) gives (8, 21, 33). Applying the offset without the turn would give (11, 22,
    // 33).
    EXPECT_NEAR(position.x, 10.0f - 2.0f, 1e-5f);
    EXPECT_NEAR(position.y, 20.0f + 1.0f, 1e-5f);
    EXPECT_NEAR(position.z, 30.0f + 3.0f, 1e-5f);
    // The record's w is 0 and the room's is 1, and the result must be a point with w exactly 1.
    EXPECT_EQ(position.w, 1.0f);
    Math::Quaternion orientation;
    object.GetOrientation(orientation);
    // Two quarter turns: half a turn about z.
    EXPECT_NEAR(std::fabs(orientation.z), 1.0f, 1e-5f);
    EXPECT_NEAR(orientation.w, 0.0f, 1e-5f);
    EXPECT_EQ(object.GetScale(), 2.0f) << "a scale of 0 keeps the object's";
    EXPECT_EQ(object.meshSwitches, std::vector<bool>{true});
    EXPECT_EQ(object.freezes, 1);
    // Compared by address: the object is given the room's own record and not a copy, so the room
    // is declared first and outlives it.
    EXPECT_EQ(object.zoneRecord, &room.zone);
    EXPECT_EQ(scene->GetObjectList(), std::vector<Graphics::IBaseObject*>{&object});

    struct Case
    {
        float scale;
        uint8_t mode;
        uint32_t flags;
        float expectedScale;
        std::vector<bool> switches;
        int freezes;
    };
    // Mode 1 switches the mesh with false, as mode 2 above does with true, while modes 0 and 3
    // make no switch. A scale of -1 is not applied and the object ends at 1, whereas 0.5 and 1.5
    // are taken as given. The last row, with mode 3 and the origin sphere flag, is not frozen.
    const Case cases[] = {
        {-1.0f, 1, 0, 1.0f, {false}, 1},
        {0.5f, 0, 0, 0.5f, {}, 1},
        {1.5f, 3, Object::kFlagOriginSphere, 1.5f, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " mode " << int(c.mode));
        // A new object for each case, so the recorded switches and freezes start empty.
        RecordingObject placed(u"Placed", c.flags);
        Graphics::RoomPlacementRecord record;
        record.scale = c.scale;
        record.mode = c.mode;
        scene->PlaceLayoutObject(&placed, &room, record);
        EXPECT_EQ(placed.GetScale(), c.expectedScale);
        EXPECT_EQ(placed.meshSwitches, c.switches);
        EXPECT_EQ(placed.freezes, c.freezes);
        scene->RemoveObject(&placed, false);
    }
    // A missing room or a missing object must simply be survived; the calls have no result to
    // check.
    scene->PlaceLayoutObject(&object, nullptr, placement);
    scene->PlaceLayoutObject(nullptr, &room, placement);
    scene->RemoveObject(&object, false);
}

TEST(SceneInstance, AnAnimatedPlacementStartsItsAnimationTwiceOnlyWhenTheFirstStartWorked)
{
    OneTreeAnimation animation;
    QmTest::ScopedAppService<Ydrin::IAnimationManager> installed(&Ydrin::AppServices::animation, &animation);
    TestRoom room;
    ScenePtr scene = MakeScene();
    struct Case
    {
        const char16_t* tree;
        bool ready;
        bool playSucceeds;
        std::vector<std::string> plays;
    };
    // The first row starts the animation twice, with -1 as the last value the second time. If the
    // first start fails, the second is not tried. A tree that is not ready, or one the manager
    // does not have, gives no start at all.
    const Case cases[] = {
        {u"Door", true, true, {"Door/Open 1.000000 0.000000", "Door/Open 1.000000 -1.000000"}},
        {u"Door", true, false, {"Door/Open 1.000000 0.000000"}},
        {u"Door", false, true, {}},
        {u"Gate", true, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "ready " << c.ready << " play " << c.playSucceeds);
        animation.ready = c.ready;
        // Cleared for each case, so the size check below means one request per placement, and the
        // entry left after the loop belongs to the last row.
        animation.asked.clear();
        RecordingObject door(u"Door");
        door.playSucceeds = c.playSucceeds;
        Graphics::RoomPlacementRecord record;
        record.animated = 1;
        record.animationTree = c.tree;
        record.animationName = u"Open";
        scene->PlaceLayoutObject(&door, &room, record);
        EXPECT_EQ(door.plays, c.plays);
        EXPECT_EQ(door.freezes, 0) << "an animated placement is never frozen";
        EXPECT_EQ(animation.asked.size(), 1u);
        EXPECT_EQ(animation.handlesOut, 0) << "the handle is released in every case";
        EXPECT_EQ(scene->GetObjectCount(), 1u) << "placed with or without its animation";
        scene->RemoveObject(&door, false);
    }
    // The file asked for is the tree's name with ".anb" added, here from the row with the "Gate"
    // tree.
    EXPECT_EQ(animation.asked.front(), "Gate.anb");
}

TEST(SceneInstance, RemovingARoomsObjectsTakesThemOutAndHasTheRoomDeleteThem)
{
    ScenePtr scene = MakeScene();
    TestRoom room;
    room.objects.push_back(std::make_unique<RecordingObject>(u"Wall"));
    // A gap in the room's list: placing the null entry does nothing, and the removal has to step
    // over it.
    room.objects.push_back(nullptr);
    room.objects.push_back(std::make_unique<RecordingObject>(u"Floor"));
    RecordingObject other(u"Other");
    scene->AddObject(&other, false);
    for (auto& object : room.objects)
        scene->PlaceLayoutObject(object.get(), &room, Graphics::RoomPlacementRecord{});
    // The wall, the floor and the object that belongs to no room; the null entry is not counted.
    EXPECT_EQ(scene->GetObjectCount(), 3u);
    scene->RemoveRoomObjects(&room);
    // The room owns its objects through unique pointers, so an empty list means they have been
    // deleted. The scene must have let go of them, since its own list still has to be usable.
    EXPECT_TRUE(room.objects.empty());
    EXPECT_EQ(scene->GetObjectList(), std::vector<Graphics::IBaseObject*>{&other});
    scene->RemoveRoomObjects(nullptr);
    scene->RemoveObject(&other, false);
}

TEST(SceneInstance, TheAtmosphereBlocksHoldTheAreasScatteringGroupsInTheirOrder)
{
    ScenePtr scene = MakeScene();
    TestProvider provider;
    // The x values 20, 21 and 30 are all different, so a group written to the wrong block or in
    // the wrong order shows up in the checks below.
    provider.inputs.vectorA = Math::Vector4f(20.0f, 0.0f, 0.0f, 0.0f);
    provider.inputs.vectorB = Math::Vector3f(21.0f, 0.0f, 0.0f);
    provider.inputs.colour = Math::Vector3f(30.0f, 0.0f, 0.0f);
    // This value reaches the second fog vector as one minus itself: 1 - (-30) = 31.
    provider.inputs.complementValueA = -30.0f;
    provider.inputs.termMultiplierA = 3.0f;
    scene->SetEnvironmentProvider(&provider);
    scene->Update();

    // Sky: groups 0 to 3, the projected up vector, the projection's rows (no sun: identity).
    const std::vector<Math::Vector4f>& sky = scene->GetSkyParameters();
    // The term multiplier arrives unchanged in the z of the first sky vector, which makes it a
    // handy marker for whether inputs were read again.
    EXPECT_EQ(sky[0].z, 3.0f);
    EXPECT_GT(sky[1].x, 0.0f);
    EXPECT_EQ(sky[4], Math::Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(sky[5 + row], Math::Matrix4x4f::Identity().GetRow(row)) << row;
    EXPECT_EQ(scene->GetCloudParameters()[0].x, 20.0f);
    EXPECT_EQ(scene->GetCloudParameters()[1].x, 21.0f);
    EXPECT_EQ(scene->GetFogParameters()[0].x, 30.0f);
    EXPECT_EQ(scene->GetFogParameters()[1].x, 31.0f);
    EXPECT_EQ(scene->GetWaterFogParameters()[0], 0.0f);
    // Read through a free function and not from the scene, so the update has published the
    // provider's colour outside the scene too.
    EXPECT_EQ(Graphics::GetEnvironmentColour().w, 2.0f) << "the provider's environment colour is published";

    const void* data = nullptr;
    uint32_t bytes = 0;
    ASSERT_TRUE(scene->GetAtmosphereBlock(Graphics::AtmosphereBlock::Sky, data, bytes));
    // The block is the scene's own storage, not a copy. Its size is in bytes: nine vectors of four
    // floats are 144 bytes, and the water fog's single vector is 16.
    EXPECT_EQ(data, sky.data());
    EXPECT_EQ(bytes, 9 * sizeof(Math::Vector4f));
    ASSERT_TRUE(scene->GetAtmosphereBlock(Graphics::AtmosphereBlock::WaterFog, data, bytes));
    EXPECT_EQ(bytes, 16u);

    // Inputs are taken again only when the revision moves.
    provider.inputs.termMultiplierA = 4.0f;
    scene->Update();
    EXPECT_EQ(scene->GetSkyParameters()[0].z, 3.0f);
    provider.revision = 2;
    scene->Update();
    EXPECT_EQ(scene->GetSkyParameters()[0].z, 4.0f);

    // The override replaces the colour and the first three values for as long as it is set.
    Graphics::AtmosphereOverride override;
    override.colour = Math::Vector4f(0.1f, 0.2f, 0.3f, 0.4f);
    override.values[0] = 5.0f;
    override.values[1] = 6.0f;
    override.values[2] = 7.0f;
    // The override is set for the whole program by pointer, and it points to a local here. It is
    // therefore taken back right after the one update that should use it.
    Graphics::SetAtmosphereOverride(&override);
    scene->Update();
    Graphics::SetAtmosphereOverride(nullptr);
    const AtmosphereParameters& record = scene->GetAtmosphere();
    EXPECT_EQ(record.inputs.colour.z, 0.3f);
    EXPECT_EQ(record.inputs.blendValue, 5.0f);
    EXPECT_EQ(record.inputs.angleDegrees, 7.0f);
    // The second override value stands in for the complement value, so the fog vector becomes 1 -
    // 6 = -5.
    EXPECT_FLOAT_EQ(scene->GetFogParameters()[1].x, -5.0f);
    // The revision has not moved since the last reading, yet the area's values return: the
    // override must not replace them for good.
    scene->Update();
    EXPECT_EQ(scene->GetFogParameters()[1].x, 31.0f) << "the area's own inputs again";

    // Without a provider the scene's own sky comes back.
    scene->SetEnvironmentProvider(nullptr);
    scene->Update();
    EXPECT_EQ(scene->GetAtmosphere().inputs.colour.x, 1.0f);
    EXPECT_EQ(scene->GetSkyParameters()[0].z, 2.0f);
    EXPECT_EQ(scene->GetWaterFogParameters()[0], 0.0f);
}

TEST(SceneInstance, TheFadeFactorGoesToTheCameraWhenThereIsOne)
{
    ScenePtr scene = MakeScene();
    // There is no camera yet, so both this call and the visibility run must cope without one.
    scene->SetFadeFactor(0.5f, true);
    scene->RunVisibility();
    auto camera = std::make_unique<Renderer::OrthogonalCamera>(YDBase::YDString(u"Cam"), 0);
    // The camera still belongs to the test's unique pointer; the scene only refers to it.
    scene->SetCamera(camera.get(), false, true);
    scene->SetFadeFactor(0.25f, false);
    // The new factor is written to the camera's first user float, where it can be read back
    // unchanged.
    EXPECT_EQ(camera->GetUserFloat1(), 0.25f);
    EXPECT_EQ(scene->GetInternalCamera(), camera.get());
    scene->RunVisibility();
    scene->UpdateAfterVisibility();
}

// An interface object at a depth with one node to draw.
struct InterfaceItem
{
    // The node has no material instance, so rendering it would do nothing; only its place in the
    // queue matters. Objects start out shown, and the flag is cleared for a hidden one.
    explicit InterfaceItem(float z, bool shown = true) : node(nullptr)
    {
        object.SetPosition(Math::Vector4f(0.0f, 0.0f, z, 1.0f));
        // The object is given the address of the node in the same item, so an item must stay where
        // it is while it is in use.
        object.AddRenderableNode(&node);
        if (!shown)
            object.ClearFlags(Object::kFlagShown);
    }
    RecordingObject object;
    SceneTest::TestNode node;
};

TEST(SceneInstance, AnInterfaceSceneSubmitsFarthestFirstAndKeepsTheOrderOfEqualDepths)
{
    ScenePtr scene = MakeScene(true);
    Renderer::OrthogonalCamera camera(YDBase::YDString(u"Overlay"), Renderer::SubmissionQueue::kNull);
    // The null queue kind keeps the submitted nodes in a readable list, which is how the tests see
    // the order. The cast fails if the camera made another kind of queue.
    auto* queue = dynamic_cast<Renderer::SubmissionQueueNULL*>(camera.GetSubmissionQueue(0));
    ASSERT_NE(queue, nullptr);
    // Left in the queue on purpose, to show when a collection clears it: not for an empty scene,
    // but before new nodes are submitted.
    SceneTest::TestNode stale(nullptr);
    queue->SubmitNode(&stale);

    EXPECT_FALSE(scene->CollectInterfaceRenderables(&camera));
    EXPECT_EQ(queue->GetNodes(), std::vector<Graphics::IRenderableNode*>{&stale}) << "an empty scene leaves the queue";

    InterfaceItem nearFirst(1.0f);
    InterfaceItem far(5.0f);
    // At depth 9 it would come first if it were submitted, so its absence cannot be mistaken for a
    // matter of order.
    InterfaceItem hidden(9.0f, false);
    InterfaceItem nearSecond(1.0f);
    for (InterfaceItem* item : {&nearFirst, &far, &hidden, &nearSecond})
        scene->AddObject(&item->object, false);
    // A hidden object is registered like the others; it is left out only when the renderables are
    // collected.
    EXPECT_EQ(scene->GetInterfaceRenderables().size(), 4u);
    ASSERT_TRUE(scene->CollectInterfaceRenderables(&camera));
    // Depth 5 comes before the two at depth 1, which keep the order in which they were added. The
    // sort must be stable, or overlapping elements of equal depth could change places.
    EXPECT_EQ(queue->GetNodes(),
              (std::vector<Graphics::IRenderableNode*>{&far.node, &nearFirst.node, &nearSecond.node}));

    scene->RemoveObject(&far.object, false);
    EXPECT_EQ(scene->GetInterfaceRenderables().size(), 3u);
    ASSERT_TRUE(scene->CollectInterfaceRenderables(&camera));
    // Collecting again replaces the previous result, so the removed object's node is gone and
    // nothing appears twice.
    EXPECT_EQ(queue->GetNodes(), (std::vector<Graphics::IRenderableNode*>{&nearFirst.node, &nearSecond.node}));
    // Without a camera there is no queue to fill, and the call reports false.
    EXPECT_FALSE(scene->CollectInterfaceRenderables(nullptr));
    for (InterfaceItem* item : {&nearFirst, &hidden, &nearSecond})
        scene->RemoveObject(&item->object, false);
}
}
