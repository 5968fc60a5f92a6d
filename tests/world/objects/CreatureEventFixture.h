#pragma once
// The world around one or more creatures for the tests of their events, clocks, movement glue and
// character controller: recording game services, a table of rules cells, an audio director with a
// stealth level, recorded telemetry, and an area with a flat or sloped ground and a deterministic
// physics stand-in (static boxes and capsules placed by the test, overlaps answered from geometry,
// controller moves and flags recorded).

#include "ObjectTransformFakes.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/IPhysicsScene.h"
#include "world/areas/IPlacementArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace CreatureWorld
{
// The answers come from the fields below, and the defaults describe a quiet world: mode 1,
// perception allowed, no player, no object in the scene and no animation rows.
struct GameServices final : WorldObjectServices
{
    // Install hands back the services that were in place, and the destructor restores exactly
    // those; destroying two such objects out of order would bring back one that no longer exists.
    GameServices() { previous = Install(this); }
    ~GameServices() override { Install(previous); }

    int32_t GetGameMode() override { return mode; }
    int32_t GetFrameMilliseconds() override { return 16; }
    ObjectId GetPlayerCreatureId() override { return player; }
    bool IsPerceptionAllowed() override { return perception; }
    void OnPlayerMoved(const Math::Vector3f& position) override { playerMoves.push_back(position); }
    // Keeps the creature and the end of the stretch; the start is not recorded.
    void ExtendMapTrail(ObjectId creature, const Math::Vector3f&, const Math::Vector3f& to) override
    {
        trails.push_back({creature, to});
    }
    bool perception = true;
    std::vector<Math::Vector3f> playerMoves;
    std::vector<std::pair<ObjectId, Math::Vector3f>> trails;
    bool IsObjectInCurrentScene(ObjectId id) override { return inScene.count(id) != 0; }
    // An unknown animation answers false and leaves out as it was, so a caller sees its own
    // defaults.
    bool GetAnimationRow(uint32_t animation, AnimationRow& out) override
    {
        const auto found = animations.find(animation);
        if (found == animations.end())
            return false;
        out = found->second;
        return true;
    }

    WorldObjectServices* previous = nullptr;
    int32_t mode = 1;
    ObjectId player = InvalidObjectId;
    std::set<ObjectId> inScene;
    std::map<uint32_t, AnimationRow> animations;
};

// A flat copy of a posted event, taken before the event is deleted, so a test can read it at any
// time. Without a script event the type is -1, the object invalid and the integer 0.
struct PostedEvent
{
    ObjectId caller;
    ObjectId target;
    int32_t eventId;
    int32_t scriptEventType;
    // The script event's object 1 and integer 2.
    ObjectId object1;
    int32_t int2;
};

// Rules cells by (table, row, column) and the tables that exist.
struct Tables final : ItemRules
{
    Tables() { previous = Install(this); }
    ~Tables() override { Install(previous); }

    // Answers from the set of tables alone: filling a cell does not make its table exist, so a
    // test that needs both has to add both.
    bool HasTable(int32_t table) const override { return tables.count(table) != 0; }
    bool GetFloat(int32_t table, int32_t row, uint32_t column, float& out) const override
    {
        return Find(floats, table, row, column, out);
    }
    bool GetInt(int32_t table, int32_t row, uint32_t column, int32_t& out) const override
    {
        return Find(ints, table, row, column, out);
    }
    // No boolean cell is ever found, whatever the test has set.
    bool GetBool(int32_t, int32_t, uint32_t, bool&) const override { return false; }
    // A row exists when any cell of it is set.
    bool HasRow(int32_t table, int32_t row) const override
    {
        // Keys sort by table, then row, then column, so the first key not below (table, row, 0) is
        // in the row if the row has a cell at all. With cells (5, 2, 9) and (5, 4, 1), asking for
        // row 3 lands on (5, 4, 1), whose row differs, and the answer is no.
        const auto inRow = [&](const auto& cells) {
            const auto it = cells.lower_bound({table, row, 0u});
            return it != cells.end() && std::get<0>(it->first) == table && std::get<1>(it->first) == row;
        };
        return inRow(ints) || inRow(floats);
    }
    // Shared by the integer and float maps. A missing cell answers false and leaves out untouched.
    template <class T>
    static bool Find(const std::map<std::tuple<int32_t, int32_t, uint32_t>, T>& cells, int32_t table, int32_t row,
                     uint32_t column, T& out)
    {
        const auto found = cells.find({table, row, column});
        if (found == cells.end())
            return false;
        out = found->second;
        return true;
    }

    ItemRules* previous = nullptr;
    std::map<std::tuple<int32_t, int32_t, uint32_t>, float> floats;
    std::map<std::tuple<int32_t, int32_t, uint32_t>, int32_t> ints;
    std::set<int32_t> tables;
};

struct CreatureGame final : CreatureServices
{
    CreatureGame() { previous = Install(this); }
    ~CreatureGame() override { Install(previous); }

    bool HasPlayerParty() override { return true; }
    bool IsInPlayerParty(ObjectId id) override { return party.count(id) != 0; }
    // Takes over the payload: its fields are copied and it is then deleted, so the caller must
    // pass a CScriptEvent made with new and not use it afterwards. Null is allowed. The event is
    // recorded at once, not held back, and the first two numbers are not kept.
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId caller, ObjectId target, int32_t eventId, void* payload) override
    {
        const auto* event = static_cast<CScriptEvent*>(payload);
        posted.push_back({caller, target, eventId, event ? event->GetEventType() : -1,
                          event ? event->GetObjectId(1) : InvalidObjectId, event ? event->GetInt(2) : 0});
        delete event;
        return 1;
    }
    // One switch for all parties: the argument is ignored, and hostile turns the answer from 0 to
    // 1.
    int32_t GetPartyRelation(int32_t) override { return hostile ? 1 : 0; }
    // Keeps the last level per object, so earlier changes of the same object cannot be seen.
    void SetAILevel(AI::IAIObject& object, int32_t level) override { levels[object.GetAIObjectId()] = level; }
    void ShowMessage(uint32_t stringId, uint32_t messageStringId) override
    {
        messages.emplace_back(stringId, messageStringId);
    }
    // Hostility by creature pair and by group pair, either order.
    bool AreHostile(ObjectId a, ObjectId b) override
    {
        // Tried in both orders, so a test enters a pair once and the question may come from either
        // side.
        return hostilePairs.count({a, b}) != 0 || hostilePairs.count({b, a}) != 0;
    }
    bool AreGroupsHostile(int32_t a, int32_t b) override
    {
        return hostileGroups.count({a, b}) != 0 || hostileGroups.count({b, a}) != 0;
    }
    float GetPartyPerceptionRadius() override { return partyRadius; }
    void NoteKnownCreature(ObjectId creature) override { known.push_back(creature); }
    int32_t GetCorpseCountOption() override { return corpseCount; }
    // Fills the float cell that holds a timer's length, under the hash of the column name. The
    // timer table is not added to the set of existing tables.
    void SetTimer(int32_t row, float value)
    {
        rules.floats[{CCCreature::TimerTable, row, Crc32Wide(u"value")}] = value;
    }

    CreatureServices* previous = nullptr;
    std::set<ObjectId> party;
    bool hostile = false;
    std::vector<PostedEvent> posted;
    std::map<ObjectId, int32_t> levels;
    std::vector<std::pair<uint32_t, uint32_t>> messages;
    // A member, so the rules are installed before the creature services and restored after them.
    Tables rules;
    std::set<std::pair<ObjectId, ObjectId>> hostilePairs;
    std::set<std::pair<int32_t, int32_t>> hostileGroups;
    float partyRadius = 0.0f;
    std::vector<ObjectId> known;
    int32_t corpseCount = 3;
};

struct Audio final : Ydrin::IAudioDirector
{
    float GetStealthLevel() const override { return stealthLevel; }
    float stealthLevel = 0.0f;
};

struct Online final : Ydrin::IOnlineFeatures
{
    void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t) override
    {
        // The text is copied into a string of its own, since the narrowed one lasts only to the
        // end of this statement.
        telemetry.push_back({group, id, text.ToNarrow().c_str()});
    }
    struct Record
    {
        uint32_t group;
        uint32_t id;
        std::string text;
    };
    std::vector<Record> telemetry;
};

// The audio director and the online features registered for the test's life.
struct AppSystems
{
    // Starts from a copy of the current services and replaces two of them, so the others stay
    // available to the code under test.
    AppSystems() : previous(Ydrin::GetAppServices())
    {
        Ydrin::AppServices services = previous;
        services.audio = &audio;
        services.online = &online;
        Ydrin::RegisterAppServices(services);
    }
    // Runs before audio and online are destroyed, so the registered services do not point at dead
    // objects.
    ~AppSystems() { Ydrin::RegisterAppServices(previous); }

    Audio audio;
    Online online;
    Ydrin::AppServices previous;
};

// --- physics stand-in ------------------------------------------------------------------------------

struct Box
{
    Math::Vector3f min;
    Math::Vector3f max;
};

// Takes the place of a real character controller: setters store their value, moves are recorded
// and carried out without collision, and the answers come from fields. The trail, if a test sets
// one, must outlive the controller, because the destructor writes to it.
struct Controller final : Physics::IPhysicsController
{
    ~Controller() override { Note("deleted"); }
    int32_t GetKind() const override { return kind; }
    // Goes to the point even when moveAnswer is false; the answer is independent of the move.
    bool Move(const Math::Vector3f& to) override
    {
        moves.push_back(to);
        position = to;
        return moveAnswer;
    }
    bool SetPosition(const Math::Vector3f& to) override
    {
        placements.push_back(to);
        position = to;
        return true;
    }
    Math::Vector3f GetPosition() const override { return position; }
    bool CollidedBelow() const override { return collidedBelow; }
    float GetRadius() const override { return radius; }
    void SetRadius(float value) override { radius = value; }
    float GetHeight() const override { return height; }
    void SetHeight(float value) override { height = value; }
    void SetTriggerReportFlags(uint32_t flags) override { triggerFlags = flags; }
    void SetUserData(void* data) override { userData = data; }
    void SetActorGroup(uint16_t group) override { actorGroup = group; }
    void SetShapeGroup(uint16_t group) override { shapeGroup = group; }
    void SetGroupsMask(uint32_t mask) override { groupsMask = mask; }
    void SetHoldState(int32_t state) override { holdStates.push_back(state); }
    // Hands the carried actor over, so a second call gives null.
    std::unique_ptr<Physics::IPhysicsActor> DetachCarriedActor() override
    {
        Note("detach");
        return std::move(carried);
    }
    // Notes the call and frees nothing. The object goes when its owner deletes it, which the trail
    // then shows as a separate step.
    int32_t Release() override
    {
        Note("release");
        return releaseAnswer;
    }
    // Moves by the displacement (a fall stops on the ground at height 0) and answers the queued
    // flags, else none.
    uint32_t MoveBy(const Math::Vector3f& displacement, uint32_t groups, float, float) override
    {
        // Recorded before anything can stop the move, together with the step offset in force at
        // that moment, so blocked moves can be checked too.
        displacements.push_back({displacement, groups, stepOffset});
        // A held controller stays where it is and leaves the queued flags for the next move that
        // is not held.
        if (held)
            return 0;
        position = position + displacement;
        // From a height of 0.5 a fall of 2 gives -1.5 and ends at 0. This ground is flat and does
        // not follow the slope of the area.
        position.z = std::max(position.z, 0.0f);
        if (moveFlags.empty())
            return 0;
        // One entry is used up per move, in the order the test queued them.
        const uint32_t flags = moveFlags.front();
        moveFlags.erase(moveFlags.begin());
        return flags;
    }
    void SetStepOffset(float offset) override { stepOffset = offset; }
    void Note(const char* what)
    {
        if (trail)
            trail->push_back(what);
    }

    // The end of the controller's life, in order, when a test asks for it.
    std::vector<std::string>* trail = nullptr;
    std::unique_ptr<Physics::IPhysicsActor> carried;
    int32_t releaseAnswer = 1;
    int32_t kind = CapsuleKind;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    bool collidedBelow = true;
    bool moveAnswer = true;
    uint32_t triggerFlags = 0;
    void* userData = nullptr;
    uint16_t actorGroup = 0;
    uint16_t shapeGroup = 0;
    uint32_t groupsMask = 0;
    std::vector<Math::Vector3f> moves;
    // Where SetPosition put it, without a sweep.
    std::vector<Math::Vector3f> placements;
    std::vector<int32_t> holdStates;
    struct Displacement
    {
        Math::Vector3f move;
        uint32_t groups;
        float stepOffset;
    };
    std::vector<Displacement> displacements;
    std::vector<uint32_t> moveFlags;
    // Below zero until SetStepOffset is called, so a recorded -1 means the move was made without
    // an offset having been set.
    float stepOffset = -1.0f;
    // Something in the way: moves are recorded but go nowhere.
    bool held = false;
};

// Static boxes and vertical capsules; every capsule a test asks about is vertical, so the
// distance to a shape splits into a horizontal and a vertical part.
struct PhysicsScene final : Physics::IPhysicsScene
{
    // The caller owns the controller. last is a plain pointer to the newest one, good for as long
    // as the caller keeps it.
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc& desc) override
    {
        descriptions.push_back(desc);
        auto controller = std::make_unique<Controller>();
        controller->position = desc.position;
        controller->radius = desc.radius;
        controller->height = desc.height;
        last = controller.get();
        return controller;
    }
    // Adds the prepared hits behind whatever the list already holds. Start, direction and mask are
    // recorded but do not choose among the hits.
    void RaycastAll(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t mask,
                    std::vector<Physics::RayHit>& hits) override
    {
        rays.push_back({start, direction, mask});
        hits.insert(hits.end(), rayHits.begin(), rayHits.end());
    }
    struct Ray
    {
        Math::Vector3f start;
        Math::Vector3f direction;
        uint32_t mask;
    };
    // What every ray hits, in this order.
    std::vector<Physics::RayHit> rayHits;
    std::vector<Ray> rays;
    bool OverlapCapsule(const Math::Vector3f& a, const Math::Vector3f& b, float radius, uint32_t mask,
                        const std::vector<ObjectId>& ignored) override
    {
        // The mask and the ignored ids are recorded for the test and play no part in the answer,
        // so a shape counts even if its owner is on the list.
        masks.push_back(mask);
        ignoredLists.push_back(ignored);
        // The ends may come in either order. Horizontally a stands for the whole axis, because b
        // is above or below it.
        const float low = std::min(a.z, b.z);
        const float high = std::max(a.z, b.z);
        for (const Box& box : boxes)
        {
            // How far the axis lies outside the box, and 0 within it. For a box from x = 1 to 2
            // and an axis at 0.4 this is 0.6; with a radius of 0.5 and no other gap, 0.36 is not
            // below 0.25 and there is no overlap.
            const float dx = std::max({box.min.x - a.x, 0.0f, a.x - box.max.x});
            const float dy = std::max({box.min.y - a.y, 0.0f, a.y - box.max.y});
            const float dz = std::max({box.min.z - high, 0.0f, low - box.max.z});
            // Strictly less, so a capsule that just touches a shape does not overlap it. Squares
            // are compared, which spares the root.
            if (dx * dx + dy * dy + dz * dz < radius * radius)
                return true;
        }
        for (const auto& [centre, capsuleRadius, halfHeight] : capsules)
        {
            const float dxy = std::hypot(centre.x - a.x, centre.y - a.y);
            // The half height belongs to the axis without the round ends; those are covered by
            // adding both radii. Two capsules of radius 0.5 at the same height overlap with axes
            // 0.9 apart, since 0.81 is below 1, but not at 1.0.
            const float dz = std::max({centre.z - halfHeight - high, 0.0f, low - (centre.z + halfHeight)});
            if (dxy * dxy + dz * dz < (radius + capsuleRadius) * (radius + capsuleRadius))
                return true;
        }
        return false;
    }

    std::vector<Box> boxes;
    std::vector<std::tuple<Math::Vector3f, float, float>> capsules;
    std::vector<Physics::SCtrlCapsuleDesc> descriptions;
    std::vector<uint32_t> masks;
    std::vector<std::vector<ObjectId>> ignoredLists;
    Controller* last = nullptr;
};

// --- the area ------------------------------------------------------------------------------------

struct Area final : CGameObject, IPlacementArea
{
    // The base starts with an invalid id, and the one the registry gives out replaces it.
    Area() : CGameObject(GameObjectType::Area, InvalidObjectId) { SetId(ObjectRegistry::Register(InvalidObjectId, this)); }
    ~Area() override { ObjectRegistry::UnregisterId(GetId()); }

    ObjectId GetAreaObjectId() const override { return GetId(); }
    // Records arrivals only. Removal does nothing, so the list still holds objects that have left.
    void AddObject(ObjectId id, bool) override { added.push_back(id); }
    void RemoveObject(ObjectId) override {}
    void AddToTeam(ObjectId, int32_t) override {}
    void RemoveFromTeam(ObjectId, int32_t) override {}
    void OnObjectMoved(ObjectId, const Math::Vector3f&) override {}
    bool GetGroundHeight(const Math::Vector3f& point, float& height, Math::Vector4f& normal) override
    {
        // Without ground the height and the normal are left as the caller had them.
        if (!ground)
            return false;
        height = slope * point.y;
        // The ground rises along +y.
        const float length = std::sqrt(1.0f + slope * slope);
        // Height is slope * y, so the upward normal is (0, -slope, 1) brought to length 1. With a
        // slope of 1, the point y = 2 is at height 2 and its normal is about (0, -0.707, 0.707).
        normal = Math::Vector4f(0.0f, -slope / length, 1.0f / length, 0.0f);
        return true;
    }
    IAreaRoom* FindRoomAt(const Math::Vector3f&) override { return nullptr; }
    void* GetScene() override { return nullptr; }
    void SetCurrentRoom(IAreaRoom*) override {}
    bool IsPositionSafe(const Math::Vector3f&, float) override { return true; }
    // Answers with the prepared spot, not a search: the target and range are recorded but not
    // compared with it. With no spot set it gives 0 and leaves found alone; with one set, found
    // must not be null.
    int32_t FindFreePosition(const Math::Vector3f& target, float range, const PathAgent*, bool, Math::Vector3f* found,
                             bool, bool, float) override
    {
        searches.emplace_back(target, range);
        if (!freeSpot)
            return 0;
        *found = *freeSpot;
        return 1;
    }
    bool GatherZonesContainingPoint(const Math::Vector3f& point, std::vector<ObjectId>& result) const override
    {
        zoneQueries.emplace_back(GetId(), point);
        // True means that this call added something. If the result already holds all the zones,
        // none is added twice and the answer is false, although the point lies in them.
        const size_t before = result.size();
        for (const ObjectId id : zones)
        {
            if (std::find(result.begin(), result.end(), id) == result.end())
                result.push_back(id);
        }
        return result.size() > before;
    }
    bool SweepTest(const Math::Vector3f& from, const Math::Vector3f& to, ObjectId, uint32_t mask) override
    {
        // All sweeps get the same answer, true for a free way, whatever lies between the points.
        sweeps.push_back({from, to, mask});
        return clearSweeps;
    }
    // Null stands for an area without physics, a case the callers have to handle.
    Physics::IPhysicsScene* GetPhysicsScene() override { return withPhysics ? &physics : nullptr; }
    // Replaces the caller's list, unlike the zone query above, which adds to it.
    void ListObjects(std::vector<ObjectId>& out) const override { out = listed; }
    int32_t AddObstacle(ObjectId id, const Math::Vector3f& point, float) override
    {
        // Handles count up from 0 and are not used again, so after handle 0 is removed the next
        // obstacle does not take its number. Removing an unknown handle gives 0.
        obstacles[nextObstacle] = {id, point};
        return nextObstacle++;
    }
    int32_t RemoveObstacle(int32_t handle) override { return obstacles.erase(handle) != 0 ? 1 : 0; }

    // The zones that hold every point, and the points asked for.
    std::vector<ObjectId> zones;
    // Mutable because the query that records into it is const.
    mutable std::vector<std::pair<ObjectId, Math::Vector3f>> zoneQueries;
    struct Sweep
    {
        Math::Vector3f from;
        Math::Vector3f to;
        uint32_t mask;
    };
    bool ground = true;
    float slope = 0.0f;
    bool clearSweeps = true;
    std::vector<Sweep> sweeps;
    bool withPhysics = true;
    PhysicsScene physics;
    // Null means that no free position can be found.
    std::unique_ptr<Math::Vector3f> freeSpot;
    std::vector<std::pair<Math::Vector3f, float>> searches;
    std::vector<ObjectId> added;
    // The objects the area lists, and its obstacle entries by handle.
    std::vector<ObjectId> listed;
    std::map<int32_t, std::pair<ObjectId, Math::Vector3f>> obstacles;
    int32_t nextObstacle = 0;
};

// A property of a creature's stats (health, 7, unless told otherwise), in place while it lives:
// for health, alive while `current` is above 0.
struct Health final : CreatureProperty
{
    explicit Health(CCCreature& creature_, float current_ = 30.0f, int32_t id_ = CCCreatureStats::HealthProperty)
        : creature(creature_), current(current_), id(id_)
    {
        // The list is indexed by property id and holds plain pointers. It grows until the index
        // fits, so id 7 needs at least 8 entries, and the gaps are null. An entry already there is
        // replaced, not deleted.
        auto& own = creature.GetStats()->GetProperties().GetOwnProperties();
        if (own.size() < static_cast<size_t>(id) + 1)
            own.resize(static_cast<size_t>(id) + 1, nullptr);
        own[static_cast<size_t>(id)] = this;
    }
    // Empties the entry through the creature, which therefore has to be alive still; otherwise the
    // stats would keep a pointer to a dead property.
    ~Health() override { creature.GetStats()->GetProperties().GetOwnProperties()[static_cast<size_t>(id)] = nullptr; }
    int32_t GetKind() const override { return CreaturePropertyKind::Depletable; }
    CreatureProperty* Clone(CreaturePropertySet*) const override { return nullptr; }
    uint32_t GetGffStructType() const override { return 0; }
    // Total and base are fixed at 40 and current starts at 30, so a creature begins wounded rather
    // than at full health. SetCurrent stores any value without holding it to that range.
    float GetTotal() const override { return 40.0f; }
    void SetBase(float) override {}
    float GetBase() const override { return 40.0f; }
    float GetModifier() const override { return 0.0f; }
    float GetCurrent() const override { return current; }
    void SetCurrent(float value) override { current = value; }

    CCCreature& creature;
    float current;
    int32_t id;
};

// The world is declared first and so is there before the services and goes after them. A test
// class that derives from this has all of them in place before its own members are built.
struct Fixture
{
    ObjectFakes::World world;
    GameServices game;
    CreatureGame creatures;
    AppSystems systems;
};

// A creature standing in the area at the point.
inline std::unique_ptr<CCCreature> MakeCreature(Area* area, const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
{
    // Null for the area gives a creature that has a position but stands in no area.
    auto creature = std::make_unique<CCCreature>(InvalidObjectId);
    creature->SetPosition(at, true);
    if (area)
        creature->SetAreaId(area->GetId());
    return creature;
}

// A death pose (type 7, duration type 6) whose integer 3 leaves the corpse to decay, put into the
// creature's list as a save brings it back, without the pose's apply step.
inline void GiveDecayingDeathPose(CCCreature& creature)
{
    auto pose = std::make_unique<CGameEffect>(7);
    pose->SetDurationType(EffectsManager::DurationProtected);
    pose->SetInt(CCCreature::DecayingCorpseInt, 1);
    // The list takes over the pose. Adding it directly is what leaves the apply step out.
    creature.GetEffectList()->Add(std::move(pose));
}

// Living creatures of a size standing in an area, each with its health property.
struct Crowd
{
    CCCreature* Make(Area& area, const Math::Vector3f& at, float radius, float headHeight)
    {
        // Held by pointer, so the creature handed out stays where it is when the crowd grows.
        owned.push_back(MakeCreature(&area, at));
        return Adopt(*owned.back(), radius, headHeight);
    }
    // Sizes a creature held elsewhere and gives it health; it must outlive the crowd.
    CCCreature* Adopt(CCCreature& creature, float radius, float headHeight)
    {
        // The height goes to the appearance and to the creature itself, so both give the same
        // value.
        creature.GetAppearance()->SetSize(radius, headHeight);
        creature.SetHeadHeight(headHeight);
        healths.push_back(std::make_unique<Health>(creature));
        return &creature;
    }
    // Declared in this order so that the health properties go before their creatures.
    std::vector<std::unique_ptr<CCCreature>> owned;
    std::vector<std::unique_ptr<Health>> healths;
};
}
