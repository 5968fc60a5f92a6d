#pragma once
// ILodRecycler: the level-of-detail manager as the game layer, the game modes and the placed
// objects reach it. The manager sits in the renderer, above every caller, so they see it only
// through this service; the program installs it at start-up. Until then the default answers as a
// game without one: every object stays at level 0, nothing is registered, nothing is evaluated.
//
// Levels run from 0 (nearest, richest) to 3 (farthest, cheapest); objects register the data they
// hold for levels 0 to 2 so that a level over its budget can ask the farthest of them to give it up.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/objects/ObjectId.h"

#include <array>
#include <cstdint>

class CCObject;

class ILodRecycler : public InstalledService<ILodRecycler>
{
public:
    static constexpr int32_t LevelCount = 4;
    // The level an object takes when nothing nearer holds it.
    static constexpr int32_t FarthestLevel = LevelCount - 1;

    virtual ~ILodRecycler() = default;

    // Takes the object's data at the level (0 to 2) into the level's budget; false when it is not
    // taken (no manager, a level above 2, id -1, an object that is gone or already drawn coarser).
    virtual bool Register(int32_t /*level*/, ObjectId /*object*/) { return false; }
    // Gives one registration back; the last one takes the entry out without unloading anything.
    virtual void Release(int32_t /*level*/, ObjectId /*object*/) {}

    // A level's distance threshold and memory budget (levels 0 to 2; others are ignored).
    virtual void SetLevel(int32_t /*index*/, float /*threshold*/, float /*budget*/) {}
    // Distances measured without the distance scale (the explore family and the loading mode).
    virtual void SetRawDistances(bool /*raw*/) {}
    // The next Update evaluates at once (a game mode was entered).
    virtual void RequestEvaluation() {}
    // The per-frame step with the frame's seconds.
    virtual void Update(float /*seconds*/) {}
    // The level the object would be shown at now; `anyArea` scores it also outside the player's
    // area.
    virtual int32_t GetLevelFor(CCObject& /*object*/, bool /*anyArea*/) { return 0; }

    // The objects that take part: a placed object adds itself when it is activated and removes
    // itself when it is deactivated or goes.
    virtual void AddObject(ObjectId /*object*/) {}
    virtual void RemoveObject(ObjectId /*object*/) {}

    // Set when a model was found still loading or a frame's work ran out of time: the area, the
    // conversation and the cutscene wait before they show the scene.
    virtual bool IsLoadingSeen() const { return false; }
    // Milliseconds the pending level decisions may take in one frame; 0: no limit.
    virtual void SetTimeLimit(int32_t /*milliseconds*/) {}

    // The order in which a model tries its data when the level's own is missing. A level outside
    // 0 to 3 (-1 asks for "the best there is") reads the row of level 0.
    static const std::array<int32_t, LevelCount>& GetLodFallbackOrder(int32_t level);
};
