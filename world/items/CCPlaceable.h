#pragma once
// CCPlaceable: the placed object of type 10, the chests, doors, levers, trap devices and the body
// bags of dead creatures that stand in an area and can be used, opened, looted or broken. It holds
// items (an ItemRepository it owns), has health, a small state machine (open, closed, locked ...)
// read from its appearance's shared state table, and one walkmesh per state: the cells it blocks
// in its area's path grid while it stands there in that state.
//
// The class is spread over files by concern: CCPlaceable.cpp (life, health, containers and body
// bags, area membership, contacts), CCPlaceableLoad.cpp (template, area instance, save struct),
// CCPlaceableStates.cpp (states, action texts, turning, per-frame update, sounds) and
// CCPlaceableWalkmesh.cpp (walkmesh files, stamps, footprint, approach positions) and
// CCPlaceableModel.cpp (the model: loading, readiness, use points, height, door component).
//
// Update thread only.

#include "world/items/ItemPossessor.h"
#include "world/objects/CCObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class AcquireItemMessage;
class PathGrid;
class CCCreature;
class DisplayFloatyMessage;
class InventoryClosedMessage;
class GFF4Document;
class GFF4StructDefinition;
class ItemRepository;
class PlaceableStateTable;

// The interface walks a placeable's contents through its "Inventory" attribute: the items by
// index, found beside the repository's type for the attribute's indexed lookup.
int32_t SlotCount(ItemRepository* const& repository);
SmartData::SmartObject* SlotObject(ItemRepository* const& repository, int32_t slot);

class CCPlaceable : public CCObject, public ItemPossessor
{
    QM_DECLARE_RECEIVER_TYPE(CCPlaceable)

public:
    // `requestedId` -1 asks the registry for a new id.
    explicit CCPlaceable(ObjectId requestedId);
    ~CCPlaceable() override;

    // Rules tables the placeable reads.
    static constexpr int32_t AppearanceTable = 93;
    static constexpr int32_t CreatureAppearanceTable = 2;
    static constexpr int32_t ActionTable = 100;
    static constexpr int32_t SoundEventTable = 153;
    // Base type 1 is a door.
    static constexpr uint8_t DoorBaseType = 1;
    // The corpse model whose bag goes away once emptied.
    static constexpr const char16_t* CoinBagModel = u"plc_bagcoin03_0";
    static constexpr const char16_t* DefaultCorpseModel = u"PLC_BonePile_01_0";

    CCPlaceable* AsPlaceable() override { return this; }
    ItemPossessor* AsItemPossessor() override { return this; }
    void UpdateHostility() override {}
    // The per-frame step of the AI master: the update below, then effects and commands.
    void AITick() override;
    void UpdateAILevel() override { RefreshMapState(); }
    // A copy for the interface's previews: the placed-object values and every placeable member, but
    // a new id and an empty repository of its own (an item lies in one location only); the
    // walkmeshes, the use points and the state table are shared.
    CCObject* Clone() const override;

    // --- template, area instance and save (CCPlaceableLoad.cpp) ---
    static constexpr int32_t TemplateResourceType = 2044;
    // Opens "<name>.utp" and reads its top struct (load flags 9 with `fromSave`, else 1); a
    // non-empty tag then replaces the template's. False, the placeable unchanged, when the template
    // cannot be opened.
    bool LoadTemplate(const YDBase::YDString& name, bool fromSave, const YDBase::YDString& tag);
    // A new placeable made from the template and finished; null when the template cannot be opened.
    static std::unique_ptr<CCPlaceable> CreateFromTemplate(const YDBase::YDString& name, const YDBase::YDString& tag);
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    // The area's entry: an instance struct (with its template), or a save struct (with the
    // template it names); finishes the load on success.
    bool LoadFromArea(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* save, bool asyncModel,
                      const YDBase::YDString& tag);
    void FinishLoading(bool asyncModel);
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;
    void SaveToGff(GFF4Struct& data) override;
    // The "PLC1" struct definition; its index in the document.
    static int32_t DeclareSaveStruct(GFF4Document& document);
    static void DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document);

    // Save fields of "PLC1".
    static constexpr uint32_t CurrentHealthField = 16251;
    static constexpr uint32_t MaxHealthField = 16252;
    static constexpr uint32_t StateField = 16100;
    static constexpr uint32_t InteractiveField = 16102;
    static constexpr uint32_t BodyBagField = 16601;
    static constexpr uint32_t LootableField = 16602;
    static constexpr uint32_t RankField = 16253;
    static constexpr uint32_t PickLockField = 16258;
    static constexpr uint32_t TreasureCategoryField = 16254;
    static constexpr uint32_t InventoryField = 16223;
    static constexpr uint32_t CorpseAppearanceField = 16257;
    static constexpr uint32_t ObstacleField = 16259;
    static constexpr uint32_t TrapDetectionField = 16260;
    static constexpr uint32_t TrapDisarmField = 16261;

    // --- health and death ---
    int32_t GetCurrentHealth() override { return m_currentHealth; }
    int32_t GetMaxHealth() override { return m_maxHealth; }
    void SetMaxHealth(int32_t value) { m_maxHealth = value; }
    // At 0 or below an empty placeable stops being interactive, and an appearance removed on death
    // clears its walkmesh; the value is stored whatever it is.
    void ChangeHealth(int32_t value, int32_t notify) override;
    void SetHealthDirect(int32_t value) override { ChangeHealth(value, 0); }
    // The appearance's "removewhendead"; false without the table.
    bool IsRemovedWhenDead() const;
    // After the death animation: a removed-on-death placeable fades and goes 3000 ms later.
    bool HandleAnimEventType13(const AnimationEvent& event) override;

    // --- inventory, containers and body bags ---
    ItemRepository& GetRepository() { return *m_repository; }
    ObjectId GetPossessorId() const override { return GetId(); }
    ItemLocation* GetDefaultItemLocation() override;
    CCItem* FindItemByTag(const YDBase::YDString& tag) override;
    void OnItemAdded(CCItem& item) override;
    void OnItemRemoved(CCItem& item) override;
    // Run on every item removal and when the container screen closes: an empty container stops
    // being interactive, an emptied coin bag and a DieWhenEmpty container destroy themselves. The
    // item count, or for an empty container whether a loot marker was removed.
    int32_t CheckEmptyContainer();
    // Interactive, holding items, and its first action opens or loots it (3 or 11).
    bool IsLootable();
    bool IsBodyBag() const { return m_bodyBag; }
    // A body bag's own model is hidden at once; any other placeable's shown.
    void SetIsBodyBag(bool bodyBag);
    // The creature whose loot the placeable holds; -1 for none.
    ObjectId GetLootableObjectId() const { return m_lootableObjectId; }
    void SetLootableObjectId(ObjectId id) { m_lootableObjectId = id; }
    // The creature's death makes this bag its loot container: shown with the corpse model, in the
    // creature's facing, on the ground of its area.
    void TurnIntoBodyBag(CCCreature& creature);
    // The corpse appearance is taken once: from the creature given, else from the lootable
    // creature, else 0.
    void ResolveCorpseAppearance(CCCreature* creature);
    uint16_t GetCorpseAppearance() const { return m_corpseAppearance; }
    YDBase::YDString GetCorpseModel(CCCreature* creature);
    float GetCorpseSpace(CCCreature* creature);
    bool GetDieWhenEmpty() const { return m_dieWhenEmpty; }
    void SetDieWhenEmpty(bool value)
    {
        m_dieWhenEmpty = value;
        if (value)
            m_emptyCheck = true;
    }
    // The first trap item (a base item with a projectile) of the inventory is shot; false without one.
    bool FireTrapProjectile();
    void HandleAnimEventType9() override { FireTrapProjectile(); }
    // Game event 25 with an item id: the placeable takes the item.
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) override;

    // --- area, map state, reach ---
    void AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin) override;
    void RemoveFromArea() override;
    void OnPositionChanged(const Math::Vector3f& previous, bool flag) override;
    // -1 unless registered, active and shown; 1 when alive in the player's area; else 0.
    void RefreshMapState();
    // Within 1 unit of the actor, or the point no nearer than the actor, or at the actor.
    bool IsWithinReach(ObjectId actor, const Math::Vector3f& point) override;
    bool IsInteractive() override { return CCObject::IsInteractive() && m_roomState == 1; }
    bool IsUsable() { return CCObject::IsInteractive() && !m_inUse; }
    bool IsInUse() const { return m_inUse; }
    bool CanInteract() const { return m_roomState == 1; }
    void SetName(const TlkString& name) override;
    void SetEnabled(bool enabled) override;
    // Stamps the current state's walkmesh when activated, clears it when deactivated.
    void SetActive(bool active) override;
    // The near-camera rule of placed objects, within 50 of the camera.
    bool IsNearCamera() override;
    // Whether a member of the player's active party stands in this placeable's room or in a room
    // that it links; false without a party.
    bool IsInPartyRoom() const;
    // The two rooms a door between rooms links (-1: none).
    int32_t GetLinkedRoomId(int32_t which) const { return GetRoomId(which); }
    // Keeps one highlight floaty while the placeable may show it; destroys it otherwise.
    void UpdateHighlightFloaty(bool force);
    int32_t GetHighlightFloaty() const { return m_highlightFloaty; }
    float GetHeight() const { return m_height; }

    // --- message handlers, in their registration order ---
    // A floaty of kind 4 over the placeable with the message's text and values.
    bool HandleMessage(const DisplayFloatyMessage& message);
    // The container screen closed: an emptied container may go.
    bool HandleMessage(const InventoryClosedMessage& message);
    // The item moves into the placeable, or back where it came from when refused; false for an id
    // that names no item.
    bool HandleMessage(const AcquireItemMessage& message);

    // --- physics contacts (reported by CPhysicsTriggerReport) ---
    // A character's shape entered the trigger shape: the occupancy marks go and script event 16
    // is queued with the object and the contact point.
    void OnTriggerShapeEntered(ObjectId object, const Math::Vector3f& point);
    // The player's creature touched it: script event 77, at most once per update.
    void OnPlayerTouched(ObjectId object);
    // Set while the placeable lies physically placed on something; the end of a contact then makes
    // the other object look again at what it stands on.
    bool IsPhysicallyPlaced() const { return m_physicallyPlaced == 1 && m_placementOwner == 0; }
    void SetPhysicallyPlaced(bool placed) { m_physicallyPlaced = placed ? 1 : 0; }
    bool WasTouched() const { return m_touched; }

    // --- states and actions (CCPlaceableStates.cpp) ---
    uint16_t GetState() const { return m_state; }
    // Plays the transition (or with `force` the new state's pose), swaps the walkmesh and updates
    // the action texts. Nothing without a state table, or for the current state unless forced.
    void ChangeState(uint16_t state, bool force);
    void RefreshState() { ChangeState(m_state, true); }
    // Changes to the action's target state when `perform` is set.
    void DoStateAction(uint16_t action, bool perform, bool alternate);
    // The current state's action of the slot (0 or 1); action 4 reads 0 on a plot placeable.
    uint16_t GetStateAction(int32_t slot);
    void UpdateActionTexts(bool enabled);
    const YDBase::YDString& GetPrimaryActionText() const { return m_primaryAction.Value().GetText(); }
    const YDBase::YDString& GetSecondaryActionText() const { return m_secondaryAction.Value().GetText(); }
    const PlaceableStateTable* GetStateTable() const { return m_stateTable; }
    // Takes a reference on the table (null: none) and gives the old one back.
    void SetStateTable(PlaceableStateTable* table);
    bool IsStateBlockingVisibility();
    void ApplyDoorVisibility(bool force);
    // A door with string variable 12 naming a destination.
    bool HasDoorDestination();
    uint16_t GetCurrentAction() const { return m_currentAction; }
    void SetCurrentAction(uint16_t action) { m_currentAction = action; }
    // The outcome of an action that a script ran for the placeable.
    struct ActionResult
    {
        int32_t action = -1;
        bool success = false;
        bool flag = false;
    };
    virtual void ReportActionResult(int32_t action, bool success, bool flag);
    const ActionResult& GetLastActionResult() const { return m_lastActionResult; }
    // Turning toward a facing at TurnRate degrees per second; 0 snaps at once.
    void SetFacingDegrees(float degrees) override;
    void UpdateTurning(float seconds);
    bool IsTurning() const { return m_turning; }
    float GetTurnRate() const { return m_turnRate; }
    void SetTurnRate(float rate) { m_turnRate = rate; }
    // Per frame: animation events, room state and light, enabled flag, turning.
    void AIUpdate(float seconds);
    int32_t GetRoomState() const { return m_roomState; }
    void SetRoomState(int32_t state);
    float GetRoomLightLevel() const { return m_roomLightLevel; }
    bool HandleAnimationEvent(const AnimationEvent& event, bool skip) override;
    // The sound of table 153's event row, from the appearance's column it names.
    void PlaySoundEvent(int32_t soundEvent, const Math::Vector3f& position);
    void PlayOpenContainerSound();
    // The doors' transition flag: set when a door changes state, cleared by animation event 13.
    bool IsDoorTransition() const { return m_doorTransition; }

    // --- walkmesh, footprint and approach (CCPlaceableWalkmesh.cpp) ---
    // Reads "<model>_<appearance>.pwk" once: one grid per state.
    void LoadWalkmesh();
    // The file's grids, element i being the walkmesh of state i; a grid that does not hold its own
    // cell bytes is refused (logged) and leaves its state without one.
    static std::vector<std::shared_ptr<PathGrid>> ReadWalkmeshFile(const uint8_t* data, size_t size,
                                                                   const YDBase::YDString& name);
    void SetWalkmeshes(std::vector<std::shared_ptr<PathGrid>> grids) { m_walkmeshes = std::move(grids); }
    const PathGrid* GetWalkmesh(int32_t state) const;
    int32_t GetWalkmeshCount() const { return static_cast<int32_t>(m_walkmeshes.size()); }
    // Mode 0 stamps the state's walkmesh into the area's grid, mode 1 clears it.
    void StampWalkmesh(int32_t state, int32_t mode);
    void SetObstacleFlag(bool flag, bool force);
    bool GetObstacleFlag() const { return m_obstacle; }
    void ReapplyObstacle() { SetObstacleFlag(m_obstacle, true); }
    void MarkWalkmeshCells();
    void UnmarkWalkmeshCells();
    // Whether the point lies in the current state's walkmesh rectangle (whole cells).
    bool IsPointInFootprint(const Math::Vector3f& point) const;
    // Where an actor of the radius stands to use the placeable.
    bool GetApproachPosition(ObjectId actor, Math::Vector3f& out, float actorRadius, bool skipPathTest);
    bool GetApproachPosition(ObjectId approacher, Math::Vector3f& out, bool reserve) override
    {
        return GetApproachPosition(approacher, out, 0.0f, reserve);
    }
    struct ApproachPoints
    {
        // 0 no walkmesh crossing, 1 a point on the walkmesh's edge, -1 the actor may stay.
        int32_t code = 0;
        Math::Vector3f point;
        Math::Vector3f side1;
        Math::Vector3f side2;
        float reach = 0.0f;
    };
    ApproachPoints ComputeApproachPoints(const Math::Vector3f& actor, float actorRadius);
    // The x-y crossing of the segments a1-a2 and b1-b2 (both ends included); false when parallel
    // or apart.
    static bool SegmentIntersect2D(const Math::Vector3f& a1, const Math::Vector3f& a2, const Math::Vector3f& b1,
                                   const Math::Vector3f& b2, Math::Vector3f& out);
    // The use points of the model; the placeable's position when it has none.
    Math::Vector3f GetNearestUsePoint(const Math::Vector3f& position) const;
    void SetUsePoints(std::vector<Math::Vector3f> points);

    // --- the model (CCPlaceableModel.cpp) ---
    // The kind a placeable's model is loaded as.
    static constexpr int32_t ModelKind = 4;
    // Requests the named model; true when it already holds that name or the load was accepted,
    // the rest following in OnModelLoaded.
    bool LoadModel(const YDBase::YDString& name, bool async);
    // The model is ready: poses the current state, collects use points, sets the height.
    void OnModelLoaded(bool failed);
    void UnloadModel();
    // --- level of detail of the model ---
    // With deferred model loading the level is left to the level-of-detail pass: a model is
    // requested without one. Off unless the application turns it on.
    static void SetDeferredModelLoading(bool deferred);
    static bool IsDeferredModelLoading();
    bool IsModelLoaded() const { return m_modelLoaded; }
    // The model's use nodes as points (w of 0 read as 1).
    void CollectUsePoints();
    // The appearance's "height" when set, else the top of the model's bounds above the placeable.
    float ComputeHeight();
    void AttachModelToScene(void* scene) override;
    // A door's model hides what lies behind it only while its state blocks visibility.
    void SetModelOcclusion(bool blocking);
    int32_t GetDoorComponentMode() const { return m_doorComponentMode; }
    int32_t GetUsePointCount() const { return m_usePoints ? static_cast<int32_t>(m_usePoints->size()) : 0; }

    // --- template values ---
    uint8_t GetBaseType() const { return m_baseType; }
    void SetBaseType(uint8_t type) { m_baseType = type; }
    bool IsDoor() const { return m_baseType == DoorBaseType; }
    int32_t GetAppearance() const { return m_appearance; }
    void SetAppearance(int32_t appearance) { m_appearance = appearance; }
    bool GetAutoRemoveKey() const { return m_autoRemoveKey; }
    void SetAutoRemoveKey(bool value) { m_autoRemoveKey = value; }
    bool IsKeyRequired() const { return m_keyRequired; }
    void SetKeyRequired(bool value) { m_keyRequired = value; }
    const YDBase::YDString& GetKeyTag() const { return m_keyTag; }
    void SetKeyTag(const YDBase::YDString& tag) { m_keyTag = tag; }
    int32_t GetPickLock() const { return m_pickLock; }
    void SetPickLock(int32_t value) { m_pickLock = value; }
    int32_t GetTreasureRank() const { return m_treasureRank; }
    void SetTreasureRank(int32_t value) { m_treasureRank = value; }
    int32_t GetTreasureCategory() const { return m_treasureCategory; }
    void SetTreasureCategory(int32_t value) { m_treasureCategory = value; }
    // The trap's difficulties: to notice it ("TrapDetection") and to disarm it ("TrapDisarm").
    int32_t GetTrapDetection() const { return m_trapDetection; }
    void SetTrapDetection(int32_t value) { m_trapDetection = value; }
    int32_t GetTrapDisarm() const { return m_trapDisarm; }
    void SetTrapDisarm(int32_t value) { m_trapDisarm = value; }
    bool IsTrapped() const { return m_trapFlag; }
    // The pop-up text as the player reads it.
    const YDBase::YDString& GetPopupText() const { return m_popupText; }
    void SetPopupText(const YDBase::YDString& text) { m_popupText = text; }
    bool IsStatic() const { return m_static; }
    int32_t GetRoomId(int32_t which) const { return which == 0 ? m_roomId1 : m_roomId2; }
    // The area gives a saved placeable the rooms of its file's placeable at the same spot.
    void SetRoomIds(int32_t first, int32_t second)
    {
        m_roomId1 = first;
        m_roomId2 = second;
    }
    bool HasOwnRoom() const { return m_ownRoom; }
    // The material that weapons striking the placeable sound like: the appearance's "material".
    bool GetMaterial(int32_t& out) const;

    // --- trap ---
    bool IsTrapDetected() const { return m_trapDetected; }
    // A changed flag, or any with `force`, is stored and the trap is shown or hidden to match;
    // false when nothing was done.
    bool SetTrapDetected(bool detected, bool force);

protected:
    virtual void ShowTrap(bool /*shown*/) {}

private:
    struct CloneTag
    {
    };
    CCPlaceable(const CCPlaceable& source, CloneTag);
    void InitDefaults();
    void ReadAppearanceRow();
    // The walkmesh of the state is stamped only where this allows it.
    bool MayStampWalkmesh(int32_t state) const;
    void QueueScriptEvent(int32_t type, ObjectId object, const Math::Vector3f* point);
    YDBase::YDString AppearanceString(uint32_t column) const;

    using InventoryAttribute = SmartData::Attribute<ItemRepository*, SmartData::IndexedPointerMemberLookup,
                                                    SmartData::InternalStorage, SmartData::ObserverNotification>;

    // What the interface reads, published in this order: "IsPlaceable", "PlaceableName" (the
    // object's name), "PrimaryAction" and "SecondaryAction" (the current state's action texts),
    // "Inventory" (the repository below).
    SmartData::BoolAttribute m_isPlaceable{true};
    SmartData::TlkStringAttribute m_placeableName;
    SmartData::TlkStringAttribute m_primaryAction;
    SmartData::TlkStringAttribute m_secondaryAction;
    InventoryAttribute m_inventory{nullptr};
    bool m_trapDetected = false;
    uint16_t m_state = 0;
    uint16_t m_currentAction = 0;
    ActionResult m_lastActionResult;
    uint8_t m_baseType = 0;
    int32_t m_appearance = 0;
    bool m_autoRemoveKey = true;
    bool m_keyRequired = false;
    YDBase::YDString m_keyTag;
    int32_t m_pickLock = 10;
    int32_t m_treasureRank = 0;
    int32_t m_treasureCategory = 0;
    int32_t m_trapDetection = 0;
    int32_t m_trapDisarm = 0;
    bool m_trapFlag = false;
    bool m_trapDetectable = true;
    bool m_trapDisarmable = true;
    bool m_trapOneShot = true;
    uint8_t m_trapType = 255;
    ObjectId m_trapCreator = InvalidObjectId;
    YDBase::YDString m_popupText;
    YDBase::YDString m_artMode;
    bool m_bodyBag = false;
    ObjectId m_lootableObjectId = InvalidObjectId;
    uint16_t m_corpseAppearance = 0;
    bool m_corpseAppearanceResolved = false;
    bool m_obstacle = false;
    bool m_ownRoom = true;
    bool m_dieWhenEmpty = false;
    bool m_emptyCheck = true;
    bool m_static = false;
    bool m_unregistered = false;
    float m_turnRate = 0.0f;
    float m_occlusionFactor = 0.0f;
    float m_roomLightLevel = 0.0f;
    int32_t m_currentHealth = 0;
    int32_t m_maxHealth = 0;
    std::unique_ptr<ItemRepository> m_repository;
    PlaceableStateTable* m_stateTable = nullptr;
    // Shared with the placeable's clones.
    std::vector<std::shared_ptr<PathGrid>> m_walkmeshes;
    bool m_walkmeshRead = false;
    std::shared_ptr<std::vector<Math::Vector3f>> m_usePoints;
    int32_t m_roomId1 = -1;
    int32_t m_roomId2 = -1;
    bool m_doorTransition = false;
    int32_t m_highlightFloaty = 0;
    float m_height = 0.0f;
    bool m_inUse = false;
    bool m_touched = false;
    bool m_addedToArea = false;
    bool m_modelLoaded = false;
    int32_t m_doorComponentMode = -1;
    float m_targetFacing = 0.0f;
    bool m_turning = false;
    // While turning, the heading in degrees is the state and the facing is made from it; the
    // facing it made is kept to notice a facing set from elsewhere in the meantime.
    bool m_headingKnown = false;
    float m_heading = 0.0f;
    Math::Vector3f m_headingFacing{0.0f, 0.0f, 0.0f};
    int32_t m_roomState = 1;
    uint8_t m_physicallyPlaced = 0;
    uint32_t m_placementOwner = 0;
};
