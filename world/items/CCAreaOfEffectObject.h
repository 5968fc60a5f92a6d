#pragma once
// CCAreaOfEffectObject: the placed object of type 12, an invisible region of an area (a circle or a
// turned rectangle) that notices creatures entering and leaving it and runs its scripts for them:
// spell clouds, auras, the fields of traps. Most are made by the game effect that applies an area
// of effect and go when that effect is removed; some are placed in the area data. One may be
// linked to an object (usually a creature), whose area and position it follows.
//
// "Inside" is the creature's own overlap list: a zone entered by the creature's move or by the
// zone's move is listed once, so each enter and exit is signalled once. The linked creature stays
// listed in its own area of effect and never gets its enter or exit.
//
// Update thread only. The concerns live in CCAreaOfEffectObject.cpp (link, frame, events),
// CCAreaOfEffectOccupants.cpp (shape, occupants, path grid) and CCAreaOfEffectSave.cpp (data).

#include "world/objects/CCObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCArea;
class CCCreature;
class PathGrid;

class CCAreaOfEffectObject : public CCObject
{
public:
    static constexpr uint8_t CircleShape = 'S';
    static constexpr uint8_t RectangleShape = 'R';
    // Duration type 2 counts the duration down; any other lasts until the object is destroyed.
    static constexpr uint8_t TimedDuration = 2;
    // Rules table 96: one row per kind of area effect.
    static constexpr int32_t AreaEffectTable = 96;
    // Script events: the creation event at the first update, enter and exit.
    static constexpr int32_t CreationEventType = 74;
    static constexpr int32_t EnterEventType = 8;
    static constexpr int32_t ExitEventType = 9;

    // Save struct "AOE1".
    static constexpr uint32_t AreaEffectIdField = 16603;
    static constexpr uint32_t ShapeField = 16604;
    static constexpr uint32_t RadiusField = 16605;
    static constexpr uint32_t WidthField = 16606;
    static constexpr uint32_t LengthField = 16607;
    static constexpr uint32_t CreatorField = 16608;
    static constexpr uint32_t DurationField = 16609;
    static constexpr uint32_t DurationTypeField = 16610;
    static constexpr uint32_t AttachPendingField = 16611;
    static constexpr uint32_t AbilityField = 16750;
    static constexpr uint32_t SecondValueField = 16751;
    static constexpr uint32_t PathGridStampField = 16752;

    // `requestedId` -1 asks the registry for a new id. The object is in the world at once.
    explicit CCAreaOfEffectObject(ObjectId requestedId);
    ~CCAreaOfEffectObject() override;

    CCAreaOfEffectObject* AsAreaOfEffectObject() override { return this; }
    void UpdateHostility() override {}
    // The frame step: attaching, the creation event, the duration, then effects and commands.
    void AITick() override;
    void UpdateAILevel() override { UpdateBaseAILevel(); }

    // --- shape ---
    // 'S' radius := a; 'R' width := a, length := b and the radius bounds the rectangle. Any other
    // letter is kept and contains nothing.
    void SetShape(uint8_t shape, float a, float b);
    uint8_t GetShape() const { return m_shape; }
    float GetShapeRadius() const { return m_radius; }
    float GetWidth() const { return m_width; }
    float GetLength() const { return m_length; }
    // The rectangle's world corners, set when it joins an area; empty for other shapes.
    const std::vector<Math::Vector4f>& GetCorners() const { return m_corners; }
    // Within the radius (3D) and, for a rectangle, on the inner side of every edge in x-y.
    bool Contains(const Math::Vector3f& point) const;
    bool ContainsPoint(const Math::Vector3f& point) override { return Contains(point); }
    void OnListedByCreature(ObjectId creature) override;

    // --- identity and creation ---
    void SetCreatorId(ObjectId creator) { m_creator = creator; }
    ObjectId GetCreatorId() const { return m_creator; }
    // Leaves the old linked object's lists and joins the new one's.
    void SetLinkedObject(ObjectId id);
    ObjectId GetLinkedObject() const { return m_linkedObject; }
    // Reads the row of table 96: the shape, the tag and the display name.
    void SetAreaEffectId(int32_t row);
    int32_t GetAreaEffectId() const { return m_areaEffectId; }
    void SetAbility(int32_t ability) { m_ability = ability; }
    int32_t GetAbility() const { return m_ability; }
    void SetOwningEffectId(int32_t effectId) { m_owningEffectId = effectId; }
    int32_t GetOwningEffectId() const { return m_owningEffectId; }
    void SetTarget(ObjectId target) { m_target = target; }
    ObjectId GetTarget() const { return m_target; }
    void SetDuration(uint32_t milliseconds, uint8_t durationType)
    {
        m_duration = milliseconds;
        m_durationType = durationType;
    }
    uint32_t GetDuration() const { return m_duration; }
    uint8_t GetDurationType() const { return m_durationType; }
    int32_t GetSpellLevel() const { return m_spellLevel; }
    ObjectId GetLastEntered() const { return m_lastEntered; }
    ObjectId GetLastLeft() const { return m_lastLeft; }
    bool IsCreationEventPending() const { return m_creationEventPending; }
    bool IsAttachPending() const { return m_attachPending; }
    void SetPathGridStamp(bool stamp) { m_pathGridStamp = stamp; }
    bool GetPathGridStamp() const { return m_pathGridStamp; }
    // "(id)tag" once the row of table 96 gave the tag.
    const YDBase::YDString& GetDisplayName() const { return m_displayName; }
    // The path-grid cells stamped, each (row << 16) | column.
    const std::vector<uint32_t>& GetStampedCells() const { return m_stampedCells; }

    // The flags scripts read and write.
    int32_t GetAreaEffectFlags() const { return m_areaEffectFlags; }
    void SetAreaEffectFlags(int32_t flags) { m_areaEffectFlags = flags; }

    // --- area and occupants ---
    void AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin) override;
    void RemoveFromArea() override;
    void OnPositionChanged(const Math::Vector3f& previous, bool flag) override;
    // Judges the creatures in the x-range the shape swept; a moving circle also catches those it
    // passed over on the way (enter then exit). Without `newCentre` the shape is judged where it
    // stands (or at `oldCentre`).
    void UpdateOccupants(const Math::Vector3f* newCentre, const Math::Vector3f* oldCentre);
    // Every listed creature inside the shape leaves, with its exit at once.
    void ExitAll();
    // The ids of the area's creatures listed inside, in the area's creature order.
    void GetCreaturesInside(std::vector<ObjectId>& out);
    // The linked object moved: the zone follows it into that area and position.
    void FollowLinkedObject(ObjectId area, const Math::Vector3f& position);
    // Joins the linked object's lists and asks to enter its area at the next update.
    void AttachToLinkedObject();

    // --- frame and events ---
    // One update with the world milliseconds elapsed since the last one; false when the duration
    // ran out and the object was scheduled for destruction.
    bool Update(uint32_t elapsedMs);
    // Event 11 of an owned area of effect removes the owning effect, whose removal destroys it.
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) override;
    // Enter and exit go out with the creator and the ability in place of the caller's.
    void SignalEventWithObject(bool flag, ObjectId creator, ObjectId target, int32_t value, bool immediate) override;

    // --- data ---
    static int32_t DeclareGffStruct(GFF4Document& document);
    static void DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    void SaveToGff(GFF4Struct& data) override;
    // Labelled area data or a template (V3.2), a save struct (V4.0), or both; false with neither.
    bool LoadFromGff(const CResGFF* gff, const CResStruct* labelled, const GFF4Struct* saved);
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;

    // The area of effect with the id, or null.
    static CCAreaOfEffectObject* Find(ObjectId id);

private:
    // Every creature of the area, in x order.
    void ListAreaCreatures(std::vector<ObjectId>& out);
    // Reads table 96's label into the tag and the display name; false without the row.
    bool ApplyRowLabel();
    void PlaceCorners();
    void StampGrid(PathGrid& grid);
    void UnstampGrid();
    void Notify(CCCreature& creature, bool enter);
    // The linked object's area and position: the zone goes along.
    void EnterLinkedArea();

    float m_radius = 0.0f;
    float m_width = 0.0f;
    float m_length = 0.0f;
    uint8_t m_shape = 0;
    int32_t m_owningEffectId = -1;
    bool m_pathGridStamp = false;
    ObjectId m_creator = InvalidObjectId;
    ObjectId m_lastEntered = InvalidObjectId;
    ObjectId m_lastLeft = InvalidObjectId;
    uint32_t m_duration = 0;
    uint8_t m_durationType = 3;
    int32_t m_spellLevel = 0;
    bool m_attachPending = false;
    bool m_following = false;
    std::vector<Math::Vector4f> m_corners;
    int32_t m_areaEffectId = 0;
    int32_t m_ability = 0;
    int32_t m_secondValue = 0;
    bool m_creationEventPending = true;
    std::vector<uint32_t> m_stampedCells;
    ObjectId m_stampedArea = InvalidObjectId;
    ObjectId m_linkedObject = InvalidObjectId;
    ObjectId m_target = InvalidObjectId;
    int32_t m_areaEffectFlags = 0;
    YDBase::YDString m_displayName;
    // Every creature that lists this zone among its overlaps, and some that no longer do (dropped
    // once a judgement finds them unlisted): a judgement reaches no other creature but those its
    // shape holds or sweeps.
    std::vector<ObjectId> m_mayListUs;
    // The judgement's candidates, kept for the next judgement.
    struct Judged
    {
        float x;
        uint32_t slot;
        ObjectId id;
    };
    std::vector<Judged> m_judged;
};

// The area-of-effect maker of type-5 effects and the answers the creature services give about the
// effect areas a creature carries. The program registers them at start.
namespace AreaOfEffects
{
void RegisterEffectFactory();
void UnregisterEffectFactory();
}
