#pragma once
// Target cycling: the keys that pick the next or previous hostile, usable object or creature step
// the current target through the objects of the player's area that the camera shows, left to right
// on the screen. TargetIterator is the stepping; AreaObjectsIterator gathers the area's objects
// that a filter accepts. Every step gathers and sorts anew, so an object that has left the view
// or the radius drops out at once.
//
// Update thread only.

#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

class CCObject;
class GameModeExplore;

class TargetIterator
{
public:
    explicit TargetIterator(ObjectId startId) : currentId(startId) {}
    virtual ~TargetIterator() = default;

    virtual bool Accepts(CCObject& object) = 0;
    virtual void Gather(std::vector<ObjectId>& out) = 0;

    // +1 for the next object to the right, -1 for the previous one. Cycling does not wrap: the
    // last object in a direction stays, and without a current target (or with one no longer
    // listed) both directions give the leftmost. -1 when nothing is listed.
    ObjectId Step(int32_t step);

    // The object stepped to last (or the start), -1 for none.
    ObjectId currentId;
};

// A filter answers non-zero for an object that takes part in cycling. The explore-family mode
// judges what a click on the object would do.
using TargetFilter = int32_t (*)(GameModeExplore& mode, CCObject& object);

class AreaObjectsIterator final : public TargetIterator
{
public:
    AreaObjectsIterator(ObjectId startId, TargetFilter filter, GameModeExplore& mode);

    bool Accepts(CCObject& object) override;
    // The accepted objects of the player's area; none without a player creature or its area.
    void Gather(std::vector<ObjectId>& out) override;

private:
    TargetFilter m_filter;
    GameModeExplore& m_mode;
};

// Each needs the object active, its model loaded and shown, within "TargetRadius" of the active
// camera and on the screen, and:
// a creature;
int32_t CreatureTargetFilter(GameModeExplore& mode, CCObject& object);
// an object a click acts on (party members that cannot be addressed now and items included);
int32_t ActionTargetFilter(GameModeExplore& mode, CCObject& object);
// an object a click acts on that is not a creature.
int32_t UsableObjectFilter(GameModeExplore& mode, CCObject& object);

// The screen x of the object's position through the active camera (0 when it does not project).
int32_t GetScreenX(const CCObject& object);
// Left to right; objects at the same screen x by object id, so that cycling is the same every time.
bool CompareScreenX(const CCObject& a, const CCObject& b);
