/*
 * Checks where a placed object is and whether it takes part in the world: position and linked
 * children, facing, ground height, areas, fading out, activation, highlight, plot marker and
 * camera distance. The objects run real CCObject code, and results are read from the object itself
 * or from what the fake area, model and services recorded. Service fields such as the game mode
 * are set before the call that depends on them, and logs or counters are reset where earlier steps
 * would blur the result.
 */
#include "ObjectTransformFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ObjectTransformTestLocal
{
using namespace ObjectFakes;

namespace
{
struct ObjectTransform : ::testing::Test
{
    World world;
    Services services;
};
}

TEST_F(ObjectTransform, MovingRunsOnlyOnChangeAndCarriesLinkedChildren)
{
    Area area;
    Placed parent, child, grandChild;
    Model& model = GiveModel(parent);
    parent.AddToArea(&area, Math::Vector3f(1, 1, 0), false);
    parent.AddLinkedObject(child.GetId());
    child.AddLinkedObject(grandChild.GetId());
    // An invalid id is ignored, which is why the count below stays at 1.
    parent.AddLinkedObject(InvalidObjectId);
    EXPECT_EQ(parent.GetLinkedChildren().size(), 1u);
    EXPECT_EQ(child.GetParentLink(), parent.GetId());
    // Joining the area has already written to the log, so it is emptied before moves are checked.
    area.log.clear();

    // The same spot again is no move unless forced.
    parent.SetPosition(Math::Vector3f(1, 1, 0), false);
    EXPECT_TRUE(area.log.empty());
    parent.SetPosition(Math::Vector3f(1, 1, 0), true);
    EXPECT_EQ(area.log, std::vector<std::string>{"moved " + std::to_string(parent.GetId())});

    const Math::Vector3f target(4.5f, -2.0f, 3.0f);
    parent.SetPosition(target, false);
    EXPECT_EQ(child.GetPositionValue(), target);
    // The move travels down the chain, from parent to child and from there to the grandchild.
    EXPECT_EQ(grandChild.GetPositionValue(), target);
    EXPECT_EQ(model.position, target);

    child.RemoveLinkedObjectId(grandChild.GetId());
    parent.SetPosition(Math::Vector3f(0, 0, 0), false);
    // Once unlinked, the grandchild stays at the old target while its former ancestors go to the
    // origin.
    EXPECT_EQ(grandChild.GetPositionValue(), target);
}

TEST_F(ObjectTransform, FacingByDegreesAndTheGroundCache)
{
    Placed object;
    object.SetFacingDegrees(90.0f);
    // The result fits a facing of (-sin a, cos a): 90 degrees gives (-1, 0). The tolerance is
    // there because a right angle in float radians is not exact.
    EXPECT_NEAR(object.GetFacing().x, -1.0f, 1e-5f);
    EXPECT_NEAR(object.GetFacing().y, 0.0f, 1e-5f);

    object.SetPosition(Math::Vector3f(0, 0, 2.5f), false);
    object.UpdateGroundCache();
    // With no area to ask, the height falls back to the object's own z of 2.5.
    EXPECT_EQ(object.GetGroundHeight(), 2.5f);
    EXPECT_FALSE(object.IsGroundCacheValid()) << "no area: the cache stays open";

    Area area;
    // Differs from the object's z, so the height read below shows which source was used.
    area.ground = 1.25f;
    object.AddToArea(&area, Math::Vector3f(0, 0, 2.5f), false);
    object.UpdateGroundCache();
    EXPECT_EQ(object.GetGroundHeight(), 1.25f);
    EXPECT_TRUE(object.IsGroundCacheValid());
}

TEST_F(ObjectTransform, JoiningAndLeavingAreas)
{
    Area first, second;
    Placed object;
    Model& model = GiveModel(object);
    // In the world before it has an area, so joining one should also attach the model to that
    // area's scene.
    object.SetInWorld(true);
    const std::string id = std::to_string(object.GetId());

    object.AddToArea(&first, Math::Vector3f(1, 2, 3), false);
    EXPECT_EQ(object.GetAreaId(), first.GetId());
    // Area has two bases, so the cast picks the interface part whose address GetArea returns.
    EXPECT_EQ(object.GetArea(), static_cast<IPlacementArea*>(&first));
    EXPECT_TRUE(model.IsInScene(&first.scene));
    // The same area again only moves the object.
    object.AddToArea(&first, Math::Vector3f(2, 2, 3), false);
    EXPECT_EQ(first.log, (std::vector<std::string>{"add " + id, "moved " + id}));

    object.AddToArea(&second, Math::Vector3f(0, 0, 0), false);
    EXPECT_EQ(first.log.back(), "remove " + id);
    EXPECT_EQ(object.GetAreaId(), second.GetId());

    object.RemoveFromArea();
    EXPECT_EQ(object.GetAreaId(), InvalidObjectId);
    EXPECT_EQ(model.scene, nullptr);
}

TEST_F(ObjectTransform, LeavingTheWorldFadesOutInExploreAndGoesAtOnceInACutscene)
{
    struct Case
    {
        int32_t mode;
        bool gradual;
    } cases[] = {{0, true}, {1, true}, {5, false}};
    for (const Case& c : cases)
    {
        Area area;
        Placed object;
        GiveModel(object);
        // Entering in this mode ends in state 1 after one ApplyFade, so each case starts fully
        // faded in. The mode under test is set just before leaving.
        services.gameMode = 4;
        object.AddToArea(&area, Math::Vector3f(0, 0, 0), false);
        object.SetInWorld(true);
        object.ApplyFade(false);
        ASSERT_EQ(object.GetFadeState(), 1);
        ASSERT_TRUE(object.IsInUpdateList());

        services.gameMode = c.mode;
        // The services are shared by the cases, so the count starts again for each.
        services.updateListRemovals = 0;
        object.SetInWorld(false);
        EXPECT_EQ(object.IsInUpdateList(), c.gradual) << c.mode;
        if (!c.gradual)
        {
            EXPECT_EQ(object.GetFadeState(), 0);
            EXPECT_EQ(services.updateListRemovals, 1);
            continue;
        }
        // Fading out: the object leaves the list when the fade has run its 500 ms.
        int frames = 0;
        // The cap turns a fade that does not end into a failed check instead of an endless loop.
        while (object.IsInUpdateList() && frames < 20)
        {
            // Applied before the update, because each step starts from the value last applied.
            object.ApplyFade(false);
            object.UpdateFade();
            ++frames;
        }
        // Five frames of 100 ms use up the 500 ms, and the sixth ends the state and takes the
        // object off the list.
        EXPECT_EQ(frames, 6) << c.mode;
        EXPECT_EQ(object.GetFadeState(), 0);
        EXPECT_EQ(services.updateListRemovals, 1);
    }
}

TEST_F(ObjectTransform, ActivationAndTracking)
{
    Placed object;
    object.SetDeactivateAfterAnimation(true);
    object.SetActive(true);
    EXPECT_TRUE(object.IsActive());
    EXPECT_FALSE(object.GetDeactivateAfterAnimation());
    EXPECT_FALSE(object.IsInWorld()) << "cancelling the wait changes nothing else";

    // The list is static and shared by all objects, so the test also has to leave it empty at the
    // end.
    object.SetTracked(true);
    EXPECT_EQ(CCObject::GetTrackedObjects(), std::vector<ObjectId>{object.GetId()});
    object.SetActive(false);
    EXPECT_FALSE(object.IsInWorld());
    EXPECT_TRUE(CCObject::GetTrackedObjects().empty());

    // A tracked object comes back into the world only as part of the running scene.
    object.SetActive(true);
    EXPECT_FALSE(object.IsInWorld());
    EXPECT_EQ(CCObject::GetTrackedListTimer(), -1.0f);
    object.SetActive(false);
    // Same steps as before with just this answer changed, so the return to the world comes down to
    // it.
    services.inScene = true;
    object.SetActive(true);
    EXPECT_TRUE(object.IsInWorld());
    object.SetTracked(false);
    EXPECT_TRUE(CCObject::GetTrackedObjects().empty());
}

TEST_F(ObjectTransform, HighlightLevels)
{
    Placed object;
    object.SetEnabled(true);
    object.SetHighlightRequest(true);
    EXPECT_EQ(object.highlight, 1);
    object.SetHighlightRequest(false);
    EXPECT_EQ(object.highlight, 0);
    // The request is still off here, so level 2 comes from the special flag alone.
    object.special = true;
    object.RefreshHighlight();
    EXPECT_EQ(object.highlight, 2);
    object.SetEnabled(false);
    object.RefreshHighlight();
    EXPECT_EQ(object.highlight, 0) << "not targetable";
}

TEST_F(ObjectTransform, PlotMarkerNeedsPlotAssistAndTheWorld)
{
    Placed object;
    object.SetPlotGiverFlag(true);
    object.SetInWorld(true);
    // The giver flag is set and the object is in the world, so it is the missing plot assist that
    // keeps the marker empty.
    EXPECT_TRUE(services.marker.IsEmpty());

    services.plotAssist = true;
    object.UpdatePlotMarker();
    EXPECT_EQ(services.marker, YDBase::YDString(u"PlotGiver"));
    object.SetPlotDestinationFlag(true);
    object.UpdatePlotMarker();
    // Both flags are set now, and the destination takes precedence over the giver.
    EXPECT_EQ(services.marker, YDBase::YDString(u"PlotDestination"));
    object.SetInWorld(false);
    // Leaving the world clears the text without a call to UpdatePlotMarker from the test.
    EXPECT_TRUE(services.marker.IsEmpty());
}

TEST_F(ObjectTransform, NearTheCameraUpToSixtyUnits)
{
    Placed object;
    EXPECT_FALSE(object.IsNearCamera()) << "no camera";
    // The object was not moved from its starting position, so the camera's y is the distance:
    // exactly 60 still counts as near, 60.01 does not.
    services.camera = Math::Vector3f(0, 60, 0);
    EXPECT_TRUE(object.IsNearCamera());
    services.camera = Math::Vector3f(0, 60.01f, 0);
    EXPECT_FALSE(object.IsNearCamera());
}
}
