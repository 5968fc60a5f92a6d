#pragma once
// CCArea: an area of the running module. It is an object of the registry (type 4) under the id its
// list asks for (-1: a new one), loads when its area resource "<name>.are" exists, and keeps its
// resource name and tag: the file's "Tag" when the resource reads as an area file, else the
// resource name.
//
// Placed objects join and leave it through IPlacementArea: it keeps their ids in join order and
// the teams they belong to. Until the area has a walk mesh, rooms and a collision scene, it answers
// as an open flat area: the ground is at height 0 everywhere, there are no rooms and no scene,
// every spot is safe and nothing blocks a sweep. Free positions are searched on the area's path
// grid (open ground without one) and kept clear of its creatures.
//
// It owns the timed events and script events addressed to it (event 1 resumes a stored situation
// with the area as object; script events run its event script) and takes the main AI master's
// per-frame call while it holds the player.
//
// Update thread only.
//
// Its script events (CCAreaEvents.cpp): the event script, the switched-off event types, the
// listener lists and the event being handled.

#include "base/containers/IndexMarks.h"
#include "base/text/YDString.h"
#include "client/IGameArea.h"
#include "resources/gff32/CResARE.h"
#include "script/data/ScriptVarTable.h"
#include "client/module/ModuleServices.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "script/ai/AIWorld.h"
#include "script/data/ScriptEventList.h"
#include "world/actions/SEffectsHolder.h"
#include "world/areas/AreaIdList.h"
#include "world/areas/AreaObjectGrid.h"
#include "world/areas/CreatureKDTree.h"
#include "world/areas/IPlacementArea.h"
#include "world/core/CGameObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CCCreature;
class CCObject;
class CPhysicsTriggerReport;
class CCPlaceable;
class CCPlayer;
class GFF4Document;
class GFF4Struct;
class GFF4StructView;
class CCTrigger;
class CScriptEvent;
class CWalkHitInfo;
class PathAgent;
class IAreaLayout;
class IAreaMinimap;
class OnMinimapScaleChangedMessage;
class IRoomLayout;
namespace YD
{
class ChunkManager;
}
namespace Graphics
{
class ISceneInstance;
}
namespace Areas
{
class IFrameBufferEffects;
}

// Whether a creature instance of area data is created when the area loads: `importance` is the
// instance's ("Importance", or field 16263 of a save), `mode` and `flag` the two loading values the
// area loader passes. Importance other than 0 or 1 never passes; mode 1 with flag 0 takes both,
// mode 1 with flag 1 only importance 1; mode 0 with flag 0 only importance 0; nothing else passes.
bool CreatureImportanceFilter(int32_t importance, int32_t mode, int32_t flag);

class CCArea : public CGameObject,
                     public SmartData::SmartObject,
                     public CResARE,
                     public Client::IModuleArea,
                     public Client::IGameArea,
                     public IPlacementArea,
                     public AI::IAIEventOwner,
                     public SEffectsHolder
{
public:
    QM_DECLARE_RECEIVER_TYPE(CCArea)

public:
    CCArea(const YDBase::YDString& resourceName, ObjectId id);
    ~CCArea() override;
    // An area owns its layout, lists and scene: nothing copies one.
    CCArea* Clone() const override { return nullptr; }

    CCArea* AsArea() override { return this; }

    // --- SEffectsHolder: effects applied at a location of the area or on the area itself ---
    SEffectsHolder* AsEffectsHolder() override { return this; }
    EffectList* GetEffectList() final { return m_effects.get(); }
    ObjectId GetEffectsObjectId() override { return GetId(); }
    const void* GetEffectsTypeId() override;
    WorldTimeDelta* GetTimeDelta() override { return m_timeDelta.get(); }
    bool IsAreaHolder() const override { return true; }
    CCArea* GetEffectsArea(Math::Vector3f&, Math::Vector3f&) override { return this; }
    // An area's visuals stand where the effect puts them; -1 without a running module.
    int32_t CreateVisual(const VisualEffectRequest& request, int32_t existingId) override;

    // Moves the area's world time delta on and runs its effects' timed pass; 1. The module's area
    // list reaches it through Update, one area per call in list order.
    int32_t UpdateEffectsTime();
    // The party arrives (the loading mode's last step): the effects that stand suspended, those
    // read with the area's saved state and those taken off when the party last left, are applied
    // again without script events. An effect applied while they stood suspended is live already
    // and is not applied a second time.
    void RefreshEffectsAfterLoad();
    // The party leaves by a transition: the live effects are taken off without script events and
    // kept, suspended, for the next arrival.
    void SuspendEffectsForDeparture();
    // Reads the effects of the area's saved struct; they stand suspended until the arrival.
    void LoadSavedEffects(const GFF4Struct& saved);
    // The area the party leaves by a transition falls silent and suspends its effects.
    void LeaveByTransition();
    // The ids of the effects standing suspended, sorted.
    const std::vector<int32_t>& GetSuspendedEffectIds() const { return m_suspendedEffects; }
    // The reverb preset of the area file ("ReverbPreset"; empty: none).
    const YDBase::YDString& GetReverbPreset() const { return m_reverbPreset; }
    void SetReverbPreset(const YDBase::YDString& preset) { m_reverbPreset = preset; }
    // Back to the area's own reverb over the fade, in seconds: when the listener leaves a reverb
    // zone, and when the area goes away.
    void RestoreReverb(float fadeSeconds) const;

    // --- Client::IModuleArea ---
    bool Load() override;
    void Update() override { UpdateEffectsTime(); }
    ObjectId GetAreaId() const override { return GetId(); }
    YDBase::YDString GetTag() const override { return m_tag; }
    YDBase::YDString GetResourceName() const override { return m_resourceName; }

    bool IsLoaded() const { return m_loaded; }
    // The text of the area's localized name ("Name" of its area file); the tag when the file
    // gives none, so that a save always says where the hero stood.
    YDBase::YDString GetDisplayName() const;
    // The text of the area's localized "Name"; empty when it has none.
    const YDBase::YDString& GetLocalizedName() const { return m_displayName; }

    // --- Client::IGameArea ---
    void GetCreatureIds(YDBase::YDDynArray<ObjectId>& out) const override;
    // Rooms and their render resources come with the area layout; until then there is nothing to
    // rebuild.
    void InvalidateRoomRenderStates() override {}
    // The client's per-frame listener pass: UpdateAudioTriggers (CCAreaRooms.cpp).
    void UpdateAudioVolumes(const Math::Vector3f& listener) override;
    bool HasPendingRooms() const override;

    // The layout named by the area file's "Layout"; null for an area that names none.
    IAreaLayout* GetLayout() const;

    // --- IPlacementArea ---
    ObjectId GetAreaObjectId() const override { return GetId(); }
    bool IsBeingDestroyed() const override { return m_beingDestroyed; }
    // An id joins once; joining again keeps its place.
    void AddObject(ObjectId id, bool announce) override;
    void RemoveObject(ObjectId id) override;
    void AddToTeam(ObjectId id, int32_t team) override;
    void RemoveFromTeam(ObjectId id, int32_t team) override;
    // Only a creature's move changes the creatures' x order (CCAreaTriggers.cpp).
    void OnObjectMoved(ObjectId id, const Math::Vector3f& previous) override;
    bool GetGroundHeight(const Math::Vector3f& point, float& height, Math::Vector4f& normal) override;
    IAreaRoom* FindRoomAt(const Math::Vector3f&) override { return nullptr; }
    void* GetScene() override { return m_scene; }
    // Objects hand over rooms of their own kind, which an area's layout never gives out; the
    // layout's rooms come through SetCurrentRoom (IRoomLayout*).
    void SetCurrentRoom(IAreaRoom*) override {}
    bool IsPositionSafe(const Math::Vector3f&, float) override { return true; }
    int32_t FindFreePosition(const Math::Vector3f& wanted, float maxRadius, const PathAgent* agent, bool checkWay,
                             Math::Vector3f* out, bool snapWanted, bool checkCreatures, float startRadius) override;
    bool SweepTest(const Math::Vector3f& from, const Math::Vector3f& to, ObjectId ignored, uint32_t mask) override
    {
        return SweepTest(from, to, nullptr, ignored, mask);
    }
    int32_t AddObstacle(ObjectId id, const Math::Vector3f& point, float radius) override;
    int32_t RemoveObstacle(int32_t handle) override;
    void ListObjects(std::vector<ObjectId>& out) const override { out = m_objects.Ids(); }
    struct Obstacle
    {
        ObjectId id;
        Math::Vector3f point;
        float radius;
    };
    const std::map<int32_t, Obstacle>& GetObstacles() const { return m_obstacles; }

    // The ids of the objects standing in the area, in the order they joined.
    const std::vector<ObjectId>& GetObjectIds() const { return m_objects.Ids(); }
    // The members of a team, in the order they joined it; empty for a team nobody is in.
    const std::vector<ObjectId>& GetTeam(int32_t team) const;

    // --- object searches over the x-sorted object list (CCAreaSearch.cpp) ---
    struct NearestFilter
    {
        // Bit (type - 1) per object type; -1 every type.
        int32_t typeMask = -1;
        // Empty: any tag, and only active objects. Else the tag, ignoring the case of A to Z only;
        // then inactive objects are found too.
        YDBase::YDString tag;
        // -1: any group.
        int32_t group = -1;
        // Only creatures the faction table holds hostile to the origin creature.
        bool hostile = false;
        bool living = false;
        // Only creatures the origin creature perceives.
        bool perceived = false;
        // The origin itself comes first when it passes.
        bool includeSelf = false;
    };
    // The objects nearest the origin that pass the filter, nearest first, at most `count` (at
    // least 1). Empty when the origin is not in this area's list.
    void FindNearestObjects(CCObject& origin, const NearestFilter& filter, int32_t count,
                            std::vector<ObjectId>& out) const;
    // The objects of the types nearest the position, active or not, nearest first.
    void FindNearestObjectsToPosition(const Math::Vector3f& position, int32_t typeMask, int32_t count,
                                      std::vector<ObjectId>& out) const;
    // The world query's sphere gather for this area: the objects standing here whose shapes in
    // the area's physics scene (in the mask's groups) overlap the sphere, each once, in the
    // scene's order. Without a physics scene the placed objects whose position lies within the
    // sphere, in list order: what the scene's report would give for them.
    void GatherInSphere(const Math::Vector3f& centre, float radius, uint32_t mask, std::vector<ObjectId>& out) const;
    // Placed objects of every kind near a point.
    static constexpr uint32_t PlacedObjectShapes = 0x1u | 0x2u | 0x4u | 0x20000u;
    void ListObjectsInSphere(const Math::Vector3f& centre, float radius, std::vector<ObjectId>& out) const override
    {
        GatherInSphere(centre, radius, PlacedObjectShapes, out);
    }

    // --- free positions, creatures in the way and zones at a point (CCAreaSearch.cpp) ---
    // The search tests the wanted point, then squares of growing half-size (steps of half the path
    // grid's cell) around it; a tiny cell could make that endless, so it gives up after this many
    // candidates, enough for a radius of 20 on cells of 0.25.
    static constexpr int32_t MaxFreePositionCandidates = 321 * 321;
    // The static geometry a body must not stand in when a search checks the way.
    static constexpr uint32_t StaticGeometryMask = 0x2011124u;
    // How far along x a creature may stand from a segment and still be tested against it.
    static constexpr float CreatureSearchMargin = 6.0f;
    // Free for the agent: the path grid takes it, its body's box meets no static geometry and,
    // with `checkCreatures`, the box's diagonal passes clear of other creatures.
    bool IsPositionFree(const Math::Vector3f& point, const PathAgent* agent, bool checkCreatures);
    // True when the segment passes clear of every other living, enabled creature (the agent's
    // owner and the id it ignores never block). On a block the blocker goes to `blockerId`. With
    // `reportFirst` a creature standing at the segment's start lets it pass; with
    // `companionsPass` so does one whose body overlaps the body of the agent's target.
    bool IsSegmentClearOfCreatures(float x0, float y0, float x1, float y1, const PathAgent* agent, bool reportFirst,
                                   ObjectId* blockerId, bool companionsPass);
    // Free positions ahead of the origin along the direction and beside that line, nearest first;
    // else the plain search around the origin.
    int32_t FindFreePositionAlongDirection(const Math::Vector3f& origin, const Math::Vector3f& direction,
                                           float maxDistance, const PathAgent* agent, bool checkWay,
                                           Math::Vector3f* out);
    // A free position on growing circles around the origin that a straight walk reaches, angles
    // nearest the direction first from a random start offset.
    bool FindFreePositionInFan(const Math::Vector3f& origin, const Math::Vector3f& direction, float maxDistance,
                               const PathAgent* agent, Math::Vector3f* out);
    // The fan search's own generator state, so that a test or a replay can fix its offsets.
    void SeedFanSearch(uint32_t state) { m_fanRandomState = state; }
    // The creatures other than `self` whose body reaches into the sphere around it; with
    // `onlyFlagged` only those that take part in creature collisions (living, in the world).
    void GatherCreaturesInRoomSphere(CCCreature& self, float radius, bool onlyFlagged,
                                     std::vector<CCCreature*>& result);
    // Of those within self's radius + 1, the ones ahead on the way to `target` or touched by
    // self's swept body.
    void GatherCreaturesAhead(CCCreature& self, const Math::Vector3f& target, bool onlyFlagged,
                              std::vector<CCCreature*>& result);
    // Appends, in the zone list's order, the zones whose shape holds the point and that the result
    // lacks; true when anything was appended. Zones whose object is gone are skipped.
    bool GatherZonesContainingPoint(const Math::Vector3f& point, std::vector<ObjectId>& result) const override;
    // The zone list: triggers (but reverb and audio volumes) and areas of effect add themselves
    // when they join the area and leave it when they go.
    void AddZone(ObjectId id);
    void RemoveZone(ObjectId id);
    const std::vector<ObjectId>& GetZoneIds() const { return m_zones; }

    // --- path requests of walkers (CCAreaPaths.cpp) ---
    // The creature's plan to the destination, from `startOverride` when given: 1 found (the agent
    // follows it), 2, 3, 4 and 7 still being planned (ask again), 5 and 8 no path (8 also without
    // a creature), 6 the goal cannot be used. A request still being planned is kept on the agent
    // and carried on. The footprints of the creature and of the creature it walks to are lifted
    // while it plans and put back after.
    int32_t RequestCreaturePath(CCCreature* creature, const Math::Vector3f& destination,
                                const Math::Vector3f* startOverride);
    // The planner's work budget in seconds per request, doubled for creatures of AI level above 3;
    // a walker that started over more than three times in a row gets up to twice as much again.
    static constexpr float PathPlanBudgetSeconds = 0.003f;
    static float s_pathPlanFactor;

    // --- pools and object creation (CCAreaObjects.cpp) ---
    bool HasPool(const YDBase::YDString& templateName) const { return m_poolSlots.count(templateName) != 0; }
    // Keeps `count` (1 to 50) creatures of the template ready for CreateObject; refused outside
    // the loading mode and for a template that has a pool already.
    bool CreatePool(const YDBase::YDString& templateName, int32_t count);
    // The pool's slot count; 0 for an unpooled template.
    int32_t GetPoolSize(const YDBase::YDString& templateName) const;
    // Makes an object of the type from the template and places it here (SpawnObject); a pooled
    // template hands out its first waiting creature instead, null when all are out. The world's
    // object factory installs the maker; until then nothing is made.
    using ObjectMaker = std::function<CCObject*(int32_t type, const YDBase::YDString& templateName)>;
    static ObjectMaker InstallObjectMaker(ObjectMaker maker);
    CCObject* CreateObject(int32_t type, const YDBase::YDString& templateName, const Math::Vector3f& position);
    // --- triggers, areas of effect, reverb zones and audio volumes (CCAreaTriggers.cpp) ---
    // A new trigger of the kind: 1 area transition, 2 trap, 3 reverb, 4 audio volume, 5 music
    // volume, any other number a plain trigger.
    static std::unique_ptr<CCTrigger> CreateTrigger(int32_t kind);
    // The reverb preset at the point: the smallest reverb zone (x extent times y extent) that
    // holds it, else the area's own. A zone of 9999999 square units or more never wins.
    YDBase::YDString GetReverbPresetAt(const Math::Vector3f& point) const;
    // The ids of the creatures whose x lies in [minX, maxX], in x order.
    void ListCreaturesInXRange(float minX, float maxX, std::vector<ObjectId>& out);
    // The area's creatures as dense arrays, in the order they joined the area (the order the x
    // order keeps among equal x), each position kept current as the creature moves: the zones
    // judge every creature by its position without reaching the creature.
    struct CreatureSpots
    {
        std::vector<ObjectId> ids;
        std::vector<float> xs;
        std::vector<float> ys;
        std::vector<float> zs;
    };
    const CreatureSpots& GetCreatureSpots();
    // The creature's slot in the spots; -1 for an id that is no creature of the area.
    int32_t FindCreatureSlot(ObjectId id)
    {
        GetCreatureSpots();
        const auto found = m_creatureSlots.find(id);
        return found == m_creatureSlots.end() ? -1 : static_cast<int32_t>(found->second);
    }
    void AddAreaOfEffect(ObjectId id);
    void RemoveAreaOfEffect(ObjectId id);
    const std::vector<ObjectId>& GetAreaOfEffectIds() const { return m_areasOfEffect; }
    // Every trigger but reverb zones and audio volumes; they are zones as well.
    void AddTrigger(ObjectId id);
    void RemoveTrigger(ObjectId id);
    const std::vector<ObjectId>& GetTriggerIds() const { return m_triggers; }
    // Reverb zones and audio volumes of the area.
    void AddReverbTrigger(ObjectId id);
    void RemoveReverbTrigger(ObjectId id);
    const std::vector<ObjectId>& GetReverbTriggerIds() const { return m_reverbTriggers; }
    // The reverb zones the listener entered, the last entered last.
    void PushEnteredReverb(ObjectId id);
    void RemoveEnteredReverb(ObjectId id);
    const std::vector<ObjectId>& GetEnteredReverbs() const { return m_enteredReverbs; }
    void AddAudioVolume(ObjectId id);
    void RemoveAudioVolume(ObjectId id);
    const std::vector<ObjectId>& GetAudioVolumeIds() const { return m_audioVolumes; }
    // The audio volumes that held the listener at its last update.
    bool IsListenerInVolume(ObjectId id) const;
    void AddSoundObject(ObjectId id);
    void RemoveSoundObject(ObjectId id);
    const std::vector<ObjectId>& GetSoundObjectIds() const { return m_soundObjects; }

    // --- sounds and music volumes by tag (CCAreaSounds.cpp) ---
    // Every sound object of the area with the tag (compared exactly) is switched on or off; true
    // when any had the tag.
    bool ActivateSoundsByTag(const YDBase::YDString& tag, bool active);
    // Every music volume of the area with the tag (compared exactly) takes the state as its
    // enter state; true when any had the tag.
    bool SetMusicVolumeStateByTag(const YDBase::YDString& tag, int32_t state);
    // The enter state of the first music volume with the tag; -1 when the area has none.
    int32_t GetMusicVolumeStateByTag(const YDBase::YDString& tag) const;

    // --- placeables, door links and room states (CCAreaPlaceables.cpp) ---
    // The placeables standing in the area, in the order they joined; one entry per id.
    void AddPlaceable(ObjectId id);
    void RemovePlaceable(ObjectId id);
    const std::vector<ObjectId>& GetPlaceableIds() const { return m_placeables; }
    // Room visibility must be worked out again (a door between rooms changed state).
    void MarkRoomLinksChanged() { m_roomsDirty = true; }
    // The ids of the objects the area loaded from its file or save; an object that leaves is
    // forgotten, so that a later save does not list it twice.
    void AddLoadedObject(ObjectId id);
    void ForgetLoadedObject(ObjectId id);
    const std::vector<ObjectId>& GetLoadedObjectIds() const { return m_loadedObjects; }
    // A room's light level and visibility state (0 hidden, 1 shown, 2 fading); rooms the area has
    // no record of read as light 0 and state 1 until the layout gives them.
    struct RoomState
    {
        float lightLevel = 0.0f;
        int32_t state = 1;
    };
    void SetRoomState(int32_t room, const RoomState& state) { m_roomStates[room] = state; }
    // False (the output unchanged) for a room without a record.
    bool GetRoomState(int32_t room, RoomState& out) const;
    // The layout kind: 1 exterior, 2 interior, 0 without a layout.
    int32_t GetLayoutKind() const;
    // Whether an actor may stand at the point to use the door: open ground anywhere; on a grid the
    // point's cell must be walkable and reached from the actor's side.
    bool CheckDoorApproach(const Math::Vector3f& point, const Math::Vector3f& from) const;

    // --- collision scene, sight, sweeps, ground and walk tests (CCAreaQueries.cpp) ---
    // The physics scene the area's collision questions go to: the one handed to it, else its own
    // scene's, else that of the scene its layout is attached to; null when there is none (the area then answers as open
    // flat ground: nothing blocks, the ground lies at 0).
    Physics::IPhysicsScene* GetPhysicsScene() override;
    void SetPhysicsScene(Physics::IPhysicsScene* scene) { m_physicsScene = scene; }
    // Collision masks of the area's own tests.
    static constexpr uint32_t SightMask = 36;
    static constexpr uint32_t InteriorGroundMask = 0x2000000u;
    static constexpr uint32_t WalkObjectMask = 33624372u;
    static constexpr uint32_t WideWalkObjectMask = 33624356u;
    // Tag bits the tests read: an object's shape, a creature's own body, ground one must not
    // stand on.
    static constexpr uint32_t ObjectShapeTag = 0x4u;
    static constexpr uint32_t BodyTag = 0x10u;
    static constexpr uint32_t NotGroundTag = 0x1000000u;
    // A straight walk from start to end: true when the segment meets nothing of the sight mask.
    // Otherwise `first` and `last` (when given) receive the first and last hit points, `info` the
    // first hit. Without a physics scene the line is clear.
    bool TestWalkLine(const Math::Vector3f& start, const Math::Vector3f& end, Math::Vector3f* first,
                      Math::Vector3f* last, CWalkHitInfo* info);
    // The line a body walks, lifted by the step height, its end on the ground under `end` and at
    // most the path grid's step above the start: 1 clear, -1 blocked.
    int32_t TestWalkStep(const Math::Vector3f& start, const Math::Vector3f& end, float stepHeight, CWalkHitInfo* info);
    // TestWalkStep along the centre line and the two lanes `halfWidth` to each side: the first
    // result other than 1, else 1.
    int32_t TestWalkCorridor(const Math::Vector3f& start, const Math::Vector3f& end, float halfWidth,
                             float stepHeight, CWalkHitInfo* info);
    // The step height of the area's path grid; 1 without a grid.
    float GetPathGridScale() const;
    // The Part's form of the ground query: the height under the point (its own z when nothing is
    // found), with `found` and the normal.
    float GetGroundHeightAt(const Math::Vector3f& point, bool& found, Math::Vector3f& normal);
    // Whether the way between the points is clear; a block's point goes to `hitPoint`.
    bool SweepTest(const Math::Vector3f& from, const Math::Vector3f& to, Math::Vector3f* hitPoint, ObjectId ignored,
                   uint32_t mask);
    bool LineOfSight(const Math::Vector3f& from, const Math::Vector3f& to);
    bool LineOfSightBetween(const Math::Vector3f& from, const Math::Vector3f& to, ObjectId ignored, float fromHeight,
                            float toHeight, uint32_t mask);
    bool CreatureCanSeePoint(CCCreature& creature, const Math::Vector3f& point, ObjectId ignored);
    bool CreatureCanSeePlaceable(CCCreature& creature, CCObject& target, ObjectId ignored,
                                 const Math::Vector3f* overridePoint);
    // Whether the agent's body may move from -> to past objects (its owner's own body passes).
    bool SweepObject(const Math::Vector3f& from, const Math::Vector3f& to, const PathAgent* agent, bool wide);

    // --- creature KD tree, rooms, reverb at a point, stage points, the x order (CCAreaSpatial.cpp) ---
    // Rebuilt by the world pass before objects update (AIFrameStep), from the creatures that
    // have a room.
    void RebuildCreatureKDTree();
    // The living, active creatures within the sphere whose rooms the mask's room sees; callers
    // pass the mask of the room under the asker (GetRoomMask). The list is overwritten by the
    // next gather.
    const std::vector<CreatureKDTree::Entry>& GatherCreaturesInSphere(const RoomSightMask& mask,
                                                                      const Math::Vector3f& centre, float radius);
    // A creature leaving the area is skipped by gathers until the next rebuild.
    void RemoveCreatureFromKDTree(CCCreature* creature);
    const CreatureKDTree& GetCreatureKDTree() const { return m_creatureTree; }
    // The room's own index and the rooms it sees through the layout; empty for -1 and indices
    // past 127.
    RoomSightMask GetRoomMask(int32_t roomIndex) const;
    // The layout's rooms: under a point (null without layout), by table index, by id.
    IRoomLayout* FindLayoutRoomAt(const Math::Vector3f& point) const;
    int32_t GetRoomIndexAt(const Math::Vector3f& point) const;
    IRoomLayout* GetRoom(int32_t index) const;
    IRoomLayout* FindRoomById(int32_t id) const;
    int32_t GetRoomCount() const;
    bool IsExteriorLayout() const { return GetLayoutKind() == 1; }
    // The first index of the x-ordered list whose object's x is at least `x`; false when every
    // object lies below it or an id met on the way no longer resolves.
    bool FindSortedObjectIndex(size_t& index, float x) const;
    // Moves the object within the x order after its x changed from `previousX`.
    void ResortObject(const CCObject& object, float previousX);
    // The object's index in the x order (the list's size when it is not there).
    size_t FindInXOrder(ObjectId id, float previousX) const;
    const std::vector<ObjectId>& GetObjectIdsByX() const { return m_objectsByX.Ids(); }

    // --- object lists, team index, pools, markers, iteration and services (CCAreaObjects.cpp) ---
    // Files the object in the static or mobile list by its type and in the x order.
    void ClassifyObject(ObjectId id);
    void RemoveFromObjectLists(ObjectId id);
    const std::vector<ObjectId>& GetStaticObjectIds() const { return m_staticObjects.Ids(); }
    const std::vector<ObjectId>& GetMobileObjectIds() const { return m_mobileObjects.Ids(); }
    // Team id -> ids for one object type; made empty on first use.
    std::map<int32_t, AreaIdList>& GetTeamIndex(uint8_t objectType) { return m_teamsByType[objectType]; }
    // Pools hold at most this many creatures.
    static constexpr int32_t MaxPoolSlots = 50;
    // Where pooled creatures wait, far from anything a player reaches.
    static constexpr float PoolParkingCoordinate = 65505.0f;
    // How long SpawnObject waits for a template's resources still preloading before it loads
    // the template anyway, in milliseconds.
    static int32_t s_preloadWaitMilliseconds;
    // Whether the resources of a template name are still preloading; none installed: never.
    using PreloadQuery = std::function<bool(const YDBase::YDString& templateName)>;
    static PreloadQuery InstallPreloadQuery(PreloadQuery query);
    // The pool's slot list of a template (ids, -1 free); null for an unpooled template.
    const std::vector<ObjectId>* FindPool(const YDBase::YDString& templateName) const;
    void AddToPool(const YDBase::YDString& templateName, ObjectId id);
    // Makes every empty pool slot's creature, parks it, tags it "pool_<name><slot>" and
    // deactivates it; the loading mode runs it.
    void FillPools();
    // A creature or placeable made from its template and placed on the ground at the position;
    // null for another type or a template that does not load.
    CCObject* SpawnObject(int32_t type, const YDBase::YDString& templateName, const Math::Vector3f& position);
    // Markers: pooled visual effects that creatures hold; the effect's id.
    static constexpr int32_t MarkerEffectType = 30000;
    int32_t AcquireMarker(int32_t owner, const Math::Vector3f& position, const Math::Vector3f& facing);
    void ReleaseMarker(int32_t owner);
    struct Marker
    {
        int32_t effectId = -1;
        int32_t owner = -1;
        bool free = false;
    };
    const std::vector<Marker>& GetMarkers() const { return m_markers; }
    // One cursor over the x-ordered list: a nested iteration restarts the outer one.
    bool GetFirstObject(ObjectId& id);
    bool GetNextObject(ObjectId& id);
    void DestroyObjectById(ObjectId id);
    void RemoveMobileObject(ObjectId id);
    // The filter of the nearest-object searches.
    bool MatchesObjectFilter(CCObject& object, CCObject& origin, const NearestFilter& filter) const;

    // --- sound objects and music (CCAreaSounds.cpp) ---
    // Every sound object on or off; the music starts the area's theme or falls silent.
    void SetSoundsActive(bool active);

    // --- cutscene stage and the area's own events (CCAreaEvents.cpp) ---
    // Freezes and hides the rooms; the party is hidden, the others enabled as asked.
    void EnterCutsceneStage(bool enableOthers);
    void LeaveCutsceneStage();
    bool IsCutsceneStage() const { return m_cutsceneStage; }
    void RunOwnEventScript(CScriptEvent* event);
    // Kind 1 resumes the stored situation it carries for the area; other kinds run the area's
    // script with the event (nothing without one). The area takes the payload.
    void HandleEvent(int32_t kind, ObjectId caller, void* payload);
    static constexpr int32_t PartyEnteredEvent = 40;
    static constexpr int32_t PartyEnteredFromSaveEvent = 41;
    // The loading mode tells the player's area that the party is in it: event 41 after a load
    // from a save, else 40, created by the player's creature.
    void SignalPartyEntered(const CCPlayer* player, bool fromSave);
    ScriptEventList* FindEventListener(int32_t eventType);
    void UnregisterEventListener(ObjectId id, int32_t eventType) { RemoveEventListener(id, eventType); }

    // --- AI::IAIEventOwner ---
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) override;
    // The world pass's step for the player's area, before objects update: the creature tree is
    // built anew for the frame's gathers.
    void AIFrameStep() override { RebuildCreatureKDTree(); }
    void HandleForwardedEvent(CScriptEvent* event, CDataArrays* forwarded) override;

    // --- script events (CCAreaEvents.cpp) ---
    const YDBase::YDString& GetEventScript() const { return m_eventScript; }
    void SetEventScript(const YDBase::YDString& script) { m_eventScript = script; }
    bool IsEventSwitchedOff(int32_t eventType) const { return m_switchedOffEvents.count(eventType) != 0; }
    void SetEventEnabled(int32_t eventType, bool enabled);
    // The listeners of one event type, null when none was ever registered.
    const ScriptEventList* FindEventListeners(int32_t eventType) const;
    void AddEventListener(ObjectId listener, int32_t eventType);
    void RemoveEventListener(ObjectId listener, int32_t eventType);
    // Takes the event: runs the script with it as the area's current event, unless its type is
    // switched off, then deletes it.
    void RunEventScript(CScriptEvent* event, const YDBase::YDString& script);
    // The event a script of the area is running for, or null.
    CScriptEvent* GetCurrentEvent() const { return m_currentEvent; }
    // The event signalled to the object the area listens to, while the forward runs; else null.
    CDataArrays* GetForwardedEventData() const { return m_forwardedEvent; }

    // --- area resource, instance lists and the saved state (CCAreaLoad.cpp, CCAreaSave.cpp) ---
    struct Identity
    {
        int32_t id = 0;
        int32_t creatorId = 0;
        uint32_t version = 0;
    };
    struct Stage
    {
        Math::Vector3f position{0.0f, 0.0f, 0.0f};
        Math::Vector3f facing{0.0f, 1.0f, 0.0f};
        YDBase::YDString tag;
        YDBase::YDString fileName;
    };
    // The stage point of the tag nearest the point on the ground plane; an empty stage when the
    // area has none of that tag.
    const Stage& FindNearestStagePoint(const YDBase::YDString& tag, const Math::Vector3f& point) const;
    // Fields of the area's saved struct "ARE1".
    static constexpr uint32_t SavedPlaceablesField = 16010;
    static constexpr uint32_t SavedCreaturesField = 16011;
    static constexpr uint32_t SavedTriggersField = 16012;
    static constexpr uint32_t SavedAreasOfEffectField = 16013;
    static constexpr uint32_t SavedWaypointsField = 16015;
    static constexpr uint32_t SavedExploredField = 16016;
    static constexpr uint32_t SavedStoresField = 16017;
    static constexpr uint32_t SavedVisitedRoomsField = 16018;
    static constexpr uint32_t SavedSoundsField = 16019;
    static constexpr uint32_t SavedImportanceField = 16020;
    static constexpr uint32_t SavedTriggerKindField = 16112;
    static constexpr uint32_t SavedCreatureImportanceField = 16263;
    // The top-level table of the area file; 1 (the expansion list never fails to allocate here).
    int32_t ReadProperties(CResStruct top);
    // Variables, event settings and the seven instance lists; with a saved struct its lists replace
    // the file's.
    void LoadObjects(CResStruct top, const GFF4Struct* saved);
    // The player's creature goes to the loading entry when it names this area (the module's own
    // entry while no load names one): the entry's waypoint when the module finds it, else the
    // entry's point; a load from a save leaves the creature where the save put it. The camera
    // settles behind it either way.
    void PlacePlayerAtEntry();
    int32_t LoadWaypoints(CResStruct top, const GFF4Struct* saved);
    int32_t LoadPlaceables(CResStruct top, const GFF4Struct* saved);
    int32_t LoadTriggers(CResStruct top, const GFF4Struct* saved);
    int32_t LoadCreatures(CResStruct top, const GFF4Struct* saved);
    int32_t LoadSoundObjects(CResStruct top, const GFF4Struct* saved);
    int32_t LoadStores(CResStruct top, const GFF4Struct* saved);
    int32_t LoadAreaOfEffectObjects(CResStruct top, const GFF4Struct* saved);
    // Up to three reverb presets the area's sounds prepare for: its own, then the presets of its
    // reverb zones by weight (an audio volume weighs 0.15, another reverb zone 1).
    void SelectReverbPresets();
    const std::vector<YDBase::YDString>& GetReverbPresets() const { return m_reverbPresets; }
    // Places the placeables whose models are ready, and the creatures once every placeable is
    // placed; true while any remains pending.
    bool AddPendingObjects();
    // Without a loading mode to poll it, the area list's start places whatever is still pending.
    void StartObjects() override;
    // Runs each object's placement preparation, as a spawn does before it places an object.
    void NotifyObjectsOfAreaList() override;
    // The layout's stored physics state goes to the area's physics scene, then the layout's
    // streaming starts at the focus (the loading mode calls it once the area is loaded).
    void StartLayout(const Math::Vector3f& focus);
    // "<layout>.bin" handed to the scene's state loader; false when there is none, or its count
    // runs past the file (logged).
    bool LoadLayoutState(Physics::IPhysicsScene& physics);
    static constexpr uint32_t LayoutStatePriority = 3;
    // The area's saved struct: objects by list, importance level, explored bytes, visited rooms.
    void SaveState(GFF4Struct& entry) override;
    void Save();
    // The definition "ARE1" with its fields in save order; its index in the document.
    static int32_t DefineSaveStruct(GFF4Document& document);
    // The level creatures of the area were chosen for: 1 high detail, 0 low, -1 unknown.
    int32_t GetCreatureImportanceLevel() const { return m_importanceLevel; }
    // 1 when the client's "GraphicsDetailLevel" is 2 or more, else 0.
    static int32_t CurrentImportanceLevel();
    bool IsLoadedFromSave() const { return m_loadedFromSave; }
    const Identity& GetIdentity() const { return m_identity; }
    const std::vector<int32_t>& GetExpansionIds() const { return m_expansions; }
    const std::vector<Stage>& GetStages() const { return m_stages; }
    const YDBase::YDString& GetComments() const { return m_comments; }
    const YDBase::YDString& GetMusicPreset() const { return m_musicPreset; }
    const YDBase::YDString& GetLayoutName() const { return m_layoutName; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsNoRest() const { return m_noRest; }
    uint16_t GetLoadScreenId() const { return m_loadScreen; }
    int32_t GetNorth() const { return m_north; }
    const std::vector<ObjectId>& GetTrapIds() const { return m_trapIds; }
    size_t GetPendingObjectCount() const { return m_pendingPlaceables.size() + m_pendingCreatures.size(); }
    ScriptVarTable* GetScriptVariables() override { return &m_variables; }
    int32_t GetColourGradingRow() const { return m_colourGradingRow; }

    // --- load steps, unload and the player's presence with script events 8 and 9 ---
    static constexpr int32_t AreaEnteredEvent = 8;
    static constexpr int32_t AreaLeftEvent = 9;
    bool LoadLayout(CResStruct top);
    void LoadPathGrid();
    // The layout's static geometry (struct 3020) to the physics scene, else "<layout>.OPF" to its
    // state loader.
    void LoadStaticPhysics();
    // Room fades from the save's visited rooms (all hidden without a save).
    void ApplyLayoutPass(const GFF4Struct* saved);
    // Takes out what the area placed and registered; safe to call again (the destructor does).
    void Unload();
    void Detach() override { Unload(); }
    bool IsEventEnabled(int32_t eventType) const { return !IsEventSwitchedOff(eventType); }
    bool IsPlayerPresent() const { return m_playerPresent; }
    void OnPlayerPresence(bool entered);

    // --- room visibility through portals (CCAreaRooms.cpp) ---
    // A door between two rooms; rooms become dirty.
    void RegisterPortalPlaceable(ObjectId placeable, int32_t room1, int32_t room2);
    // Appends the registered placeables of the pair that still resolve to placeables.
    void GetPortalPlaceables(int32_t room1, int32_t room2, std::vector<ObjectId>& out) const;
    // The rooms seen from the occupied rooms fade in, visited ones stay half shown, the rest out.
    void UpdateRoomVisibility(const std::vector<int32_t>& occupied);
    bool IsRoomVisibleFrom(IRoomLayout* from, int32_t id);
    // Depth first from `room` towards `target` through open portals, each room once per search.
    bool SearchPortals(IRoomLayout* room, IRoomLayout* start, int32_t target);
    const std::vector<int32_t>& GetVisitedRooms() const { return m_visitedRooms; }
    bool AreRoomsDirty() const { return m_roomsDirty; }
    void SetVisibilityEnabled(bool on) { m_visibilityEnabled = on; }
    void FrameUpdate(float frameSeconds) override;

    // --- the interface's data, the minimap and the scene (CCAreaMinimap.cpp, CCAreaScene.cpp) ---
    // The area's published attributes: "ResRef", "Name", "Minimap", "North" and the minimap's
    // rectangle "MinimapBottom", "MinimapLeft", "MinimapTop", "MinimapRight", "MinimapWidth",
    // "MinimapHeight".
    static constexpr uint32_t MinimapMinField = 3138;
    static constexpr uint32_t MinimapMaxField = 3139;
    static constexpr uint32_t MinimapSizeField = 3137;
    const YDBase::YDString& GetMinimapTextureName() const { return m_minimapNameAttribute.Value(); }
    float GetMinimapBottom() const { return m_minimapBottom.Value(); }
    float GetMinimapLeft() const { return m_minimapLeft.Value(); }
    float GetMinimapTop() const { return m_minimapTop.Value(); }
    float GetMinimapRight() const { return m_minimapRight.Value(); }
    float GetMinimapWidth() const { return m_minimapWidth.Value(); }
    float GetMinimapHeight() const { return m_minimapHeight.Value(); }
    const YDBase::YDString& GetPublishedResRef() const { return m_resRefAttribute.Value(); }
    // The minimap from its description file ("<layout>_mmi.gff") or the layout's bounds, with what
    // the area and its linked areas explored.
    void SetUpMinimap(const GFF4Struct* saved);
    // The explored bytes of an area's saved struct (field 16016); empty when it has none.
    static std::vector<uint8_t> ReadMinimapExplored(const GFF4Struct& saved);
    // Null until the area loaded, and without the story side's minimap.
    IAreaMinimap* GetMinimap() const { return m_minimap.get(); }
    float GetMinimapScale() const { return m_minimapScale; }
    bool HandleMessage(const OnMinimapScaleChangedMessage& message);
    // 0 while the area holds no minimap texture.
    uint32_t GetHeldMinimapTexture() const { return m_minimapTexture; }
    // The area's scene becomes the one shown (or none), and its colour grading the current one.
    void SetActive(bool on);
    bool IsActive() const { return m_active; }
    // The interface reaches the area the party stands in through the token "Area"; the area
    // withdraws it when it dies while still named there.
    static constexpr const char16_t* CurrentAreaToken = u"Area";
    void PublishAsCurrentArea();

    // --- the area's scene, its colour grading and room effects (CCAreaScene.cpp) ---
    // How areas come by their scenes. Without an installed maker an area asks the application
    // frame (`YDWinApp::CreateSceneInstance`, sharing the main scene's camera); tools and tests
    // that run without a frame get areas without a scene.
    struct SceneMaker
    {
        std::function<Graphics::ISceneInstance*()> create;
        std::function<void(Graphics::ISceneInstance*)> destroy;
    };
    static SceneMaker InstallSceneMaker(SceneMaker maker);
    Graphics::ISceneInstance* GetSceneInstance() const { return m_scene; }
    // True when a scene was asked for and none came: the area cannot load.
    bool HasSceneFailed() const { return m_sceneFailed; }
    const CPhysicsTriggerReport* GetTriggerReport() const { return m_triggerReport.get(); }
    // The area's frame-buffer effects from the layout document (field 3023, else list 3026), the
    // "qm_hsvmatrix" node tuned from rules table 225 at the colour-grading row, and the grading
    // texture that row names.
    static constexpr int32_t ColourGradingTable = 225;
    static constexpr uint32_t GradingTextureColumn = 0xb3cba486u;
    static constexpr uint32_t BrightnessColumn = 0xc202dedau;
    static constexpr uint32_t ContrastColumn = 0x1fc17917u;
    static constexpr uint32_t HueColumn = 0x8206386eu;
    static constexpr uint32_t SaturationColumn = 0xb3856d57u;
    void ApplyColourGrading(const GFF4StructView& layoutRoot);
    // On: the area's effects become the current area effects and its grading texture the global
    // one (cleared when it names none). Off: no current area effects; the texture stays.
    void ActivateColourGrading(bool on);
    const YDBase::YDString& GetGradingTextureName() const { return m_gradingTexture; }
    const std::vector<std::shared_ptr<void>>& GetFrameBufferEffects() const { return m_frameBufferEffects; }
    // The room becomes the scene's current room and its effects (or the area's) the current ones.
    void SetCurrentRoom(IRoomLayout* room);
    void SelectRoomEffects(IRoomLayout* room);
    // Seconds a room's effects take to blend from the effects shown before.
    static constexpr float RoomEffectTransitionSeconds = 2.0f;
    // The module may keep areas from mounting (and unmounting) "<layout>.rim".
    static bool ModuleForbidsLayoutArchive();
    bool HasMountedLayoutArchive() const { return m_mountedArchive; }

    // --- audio triggers: which reverb zones and volumes hold the listener ---
    void UpdateAudioTriggers(const Math::Vector3f& listener);
    const std::vector<ObjectId>& GetTriggersHoldingListener() const { return m_listenerTriggers[0]; }

private:
    YDBase::YDString m_resourceName;
    YDBase::YDString m_tag;
    YDBase::YDString m_displayName;
    std::unique_ptr<YD::ChunkManager> m_layout;
    YDBase::YDString m_reverbPreset;
    bool m_loaded = false;
    bool m_beingDestroyed = false;
    AreaIdList m_objects;
    // The placed objects of m_objects by where they stand, for the gathers around a point.
    AreaObjectGrid m_objectGrid;
    // Whether the area hears of the object's moves (it names this area as its own), so that the
    // grid may file it by its position.
    bool IsObjectGridFiled(const CCObject& object) const;
    std::map<int32_t, AreaIdList> m_teams;
    YDBase::YDString m_eventScript;
    CScriptEvent* m_currentEvent = nullptr;
    CDataArrays* m_forwardedEvent = nullptr;
    std::set<int32_t> m_switchedOffEvents;
    std::vector<ScriptEventList> m_eventListeners;
    std::map<int32_t, Obstacle> m_obstacles;
    int32_t m_nextObstacle = 0;
    std::unique_ptr<EffectList> m_effects;
    std::vector<int32_t> m_suspendedEffects;
    std::unique_ptr<WorldTimeDelta> m_timeDelta;
    std::vector<ObjectId> m_zones;
    uint32_t m_fanRandomState = 1;
    std::vector<ObjectId> m_areasOfEffect;
    std::vector<ObjectId> m_triggers;
    std::vector<ObjectId> m_reverbTriggers;
    std::vector<ObjectId> m_enteredReverbs;
    std::vector<ObjectId> m_audioVolumes;
    std::vector<ObjectId> m_listenerVolumes;
    std::vector<ObjectId> m_soundObjects;
    std::vector<ObjectId> m_placeables;
    std::vector<ObjectId> m_loadedObjects;
    std::map<int32_t, RoomState> m_roomStates;

    // The area's creatures sorted by x, made again when one joins, leaves or moves.
    struct CreatureByX
    {
        float x;
        ObjectId id;
    };
    const std::vector<CreatureByX>& CreaturesByX();
    std::vector<CreatureByX> m_creaturesByX;
    bool m_creatureOrderStale = true;
    // Made again when a creature joins or leaves; a move writes its slot.
    CreatureSpots m_creatureSpots;
    std::unordered_map<ObjectId, uint32_t> m_creatureSlots;
    bool m_creatureSpotsStale = true;

    // --- collision scene, creature tree, object lists, pools, markers ---
    // The placed object behind a listed id; null for one that no longer resolves.
    static CCObject* ResolveListed(ObjectId id);
    // Makes, parks and tags the pool's creature of the slot; null when the template fails.
    CCCreature* FillPoolSlot(const YDBase::YDString& name, std::vector<ObjectId>& slots, size_t slot);
    Physics::IPhysicsScene* m_physicsScene = nullptr;
    CreatureKDTree m_creatureTree;
    std::vector<CreatureKDTree::Input> m_treeInputs;
    std::vector<RoomSightMask> m_treeRoomMasks;
    AreaIdList m_objectsByX;
    AreaIdList m_staticObjects;
    AreaIdList m_mobileObjects;
    std::map<uint8_t, std::map<int32_t, AreaIdList>> m_teamsByType;
    // Template name -> the pool's creature ids, -1 for a slot not filled yet.
    std::map<YDBase::YDString, std::vector<ObjectId>> m_poolSlots;
    std::vector<Marker> m_markers;
    size_t m_iterationCursor = 0;
    bool m_cutsceneStage = false;

    // --- area resource, instance lists, presence, rooms and audio triggers ---
    YDBase::YDString m_comments;
    Identity m_identity;
    YDBase::YDString m_layoutName;
    std::vector<int32_t> m_expansions;
    bool m_loadedFromSave = false;
    uint16_t m_loadScreen = 0;
    int32_t m_importanceLevel = -1;
    std::vector<ObjectId> m_pendingPlaceables;
    std::vector<ObjectId> m_pendingCreatures;
    ScriptVarTable m_variables;
    bool m_playerPresent = false;
    std::vector<ObjectId> m_trapIds;
    std::vector<ObjectId> m_listenerTriggers[2];
    bool m_visibilityEnabled = true;
    std::vector<YDBase::YDString> m_reverbPresets;
    YDBase::YDString m_musicPreset;
    bool m_active = false;
    std::vector<int32_t> m_visitedRooms;
    std::vector<int32_t> m_searchScratch;
    bool m_roomsDirty = true;
    std::vector<int32_t> m_partyRooms;
    std::vector<int32_t> m_newPartyRooms;
    // Keyed by PortalKey(lower room id, higher room id).
    std::unordered_map<uint64_t, std::vector<ObjectId>> m_portalPlaceables;
    uint32_t m_flags = 0;
    bool m_noRest = false;
    int32_t m_north = 0;
    std::vector<Stage> m_stages;
    int32_t m_colourGradingRow = 0;
    // The interface's view of the area and its minimap.
    SmartData::StringAttribute m_resRefAttribute;
    SmartData::StringAttribute m_nameAttribute;
    SmartData::StringAttribute m_minimapNameAttribute;
    SmartData::IntAttribute m_northAttribute{0};
    SmartData::FloatAttribute m_minimapBottom{0.0f};
    SmartData::FloatAttribute m_minimapLeft{0.0f};
    SmartData::FloatAttribute m_minimapTop{0.0f};
    SmartData::FloatAttribute m_minimapRight{0.0f};
    SmartData::FloatAttribute m_minimapWidth{0.0f};
    SmartData::FloatAttribute m_minimapHeight{0.0f};
    std::unique_ptr<IAreaMinimap> m_minimap;
    Graphics::ISceneInstance* m_scene = nullptr;
    bool m_sceneFailed = false;
    std::unique_ptr<CPhysicsTriggerReport> m_triggerReport;
    std::vector<std::shared_ptr<void>> m_frameBufferEffects;
    YDBase::YDString m_gradingTexture;
    bool m_mountedArchive = false;
    void CreateScene();
    void DestroyScene();
    void DestroyObjects();
    uint32_t m_minimapTexture = 0;
    // The module whose tag index holds the area's tag.
    ObjectId m_taggedModuleId = InvalidObjectId;
    float m_minimapScale = 0.0f;
    void DeclareAreaAttributes();
    void OnMinimapPresence(bool entered);
    bool m_unloaded = false;
    // The rooms of the attached layout: each id's slot (the first room of the layout with that
    // id) in m_roomSlots, and the rooms one portal search has entered.
    std::unordered_map<int32_t, uint32_t> m_roomSlotsById;
    // The same for ids that lie close together (as a layout's usually do): the slot of id
    // m_roomSlotIdBase + i at i, -1 for none; empty when the ids are spread too far.
    std::vector<int32_t> m_roomSlotsByOffset;
    int32_t m_roomSlotIdBase = 0;
    std::vector<IRoomLayout*> m_roomSlots;
    std::unordered_set<int32_t> m_searchEntered;
    std::vector<uint32_t> m_searchQueue;
    // A room's portals to rooms of the layout, by slot: where each leads and its registered doors
    // (null for none), and whether it is open, worked out once a visibility pass.
    struct RoomPortal
    {
        uint32_t slot = 0;
        bool open = false;
        const std::vector<ObjectId>* doors = nullptr;
    };
    // What a room's portals were read from: its portal list and the doors' version.
    struct RoomPortalsKept
    {
        const int32_t* list = nullptr;
        size_t size = 0;
        uint64_t doorsVersion = 0;
    };
    std::vector<std::vector<RoomPortal>> m_roomPortals;
    std::vector<RoomPortalsKept> m_roomPortalsKept;
    YDBase::IndexMarks m_roomPortalsRead;
    // Changes whenever a door is registered or the doors or rooms go: the kept portals are stale.
    uint64_t m_portalDoorsVersion = 1;
    const std::vector<RoomPortal>& RoomPortalsOf(uint32_t slot);
    static bool DoorsLetThrough(const std::vector<ObjectId>* doors);
    // The visibility pass marks rooms by slot: those the current portal walk entered, those the
    // pass shows, and (kept between passes, as m_visitedRooms) those ever seen.
    YDBase::IndexMarks m_roomsEntered;
    YDBase::IndexMarks m_roomsShown;
    // The rooms the current walk's start lists as visible (when its visibility is listed).
    YDBase::IndexMarks m_roomsSeenFromStart;
    std::vector<uint8_t> m_roomSlotVisited;
    IRoomLayout* FindLayoutRoom(int32_t id) const;
    // False when no room of the layout has the id. Asked for every portal a visibility walk
    // crosses, so the table by id is read here and only the hash map out of line.
    bool FindRoomSlot(int32_t id, uint32_t& slot) const
    {
        if (m_roomSlotsByOffset.empty())
            return FindRoomSlotById(id, slot);
        const int64_t at = int64_t(id) - m_roomSlotIdBase;
        if (at < 0 || at >= int64_t(m_roomSlotsByOffset.size()) || m_roomSlotsByOffset[size_t(at)] < 0)
            return false;
        slot = uint32_t(m_roomSlotsByOffset[size_t(at)]);
        return true;
    }
    bool FindRoomSlotById(int32_t id, uint32_t& slot) const;
    void NoteVisitedRoom(int32_t id);
    bool IsPortalOpen(int32_t room1, int32_t room2) const;
    // Every room a portal search from `start` (in slot `startSlot`) would find, whatever its
    // target, left in m_roomsEntered with the start itself.
    void CollectPortalReach(IRoomLayout* start, uint32_t startSlot);

    void QueuePresenceEvent(int32_t eventType, ObjectId creature);
    // The suspended effects leave the list without their remove handlers.
    void DropSuspendedEffects();
};
