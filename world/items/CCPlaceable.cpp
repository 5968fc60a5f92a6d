// The placeable's life: construction and destruction, health and death, containers and body bags,
// area membership, map state, reach and the physics contacts.

#include "world/items/CCPlaceable.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/StoryMessages.h"
#include "resources/rules/CRules.h"
#include "resources/rules/PlaceableStateTable.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/CCArea.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/areas/PathGrid.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/CProjectile.h"
#include "world/items/CProjectileManager.h"
#include "world/items/Inventory.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"
#include "world/items/PlaceableServices.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/Appearance.h"

#include <cmath>

namespace
{
// Event numbers this class queues for scripts: on first joining an area, on a trigger contact and
// on the player's touch. PlaceableAcquireItemGameEvent differs in that it is received, in
// HandleAIEvent.
constexpr int32_t PlaceableAddedEvent = 3;
constexpr int32_t PlaceableContactEvent = 16;
constexpr int32_t PlaceableTouchedEvent = 77;
constexpr int32_t PlaceableAcquireItemGameEvent = 25;
constexpr float PlaceableNearCameraDistance = 50.0f;
// The layout kind of an interior of rooms.
constexpr int32_t PlaceableInteriorLayout = 2;
constexpr float PlaceableRemovalFadeDelayMs = 3000.0f;
// A trap item's eleventh integer variable travels with the projectile it fires, as an
// ammunition's does with a creature's arrow.
constexpr uint32_t PlaceableTrapValueVariable = 10;

int32_t TrapItemExtraValue(CCItem& item)
{
    return item.GetVariables().GetIntAt(PlaceableTrapValueVariable);
}

// Gives null both for an id that is not registered and for an object that is not a creature, so
// callers must test the result.
CCCreature* ResolvePlaceableCreature(ObjectId id)
{
    CGameObject* object = ObjectRegistry::Find(id);
    return object ? object->AsCreature() : nullptr;
}
}

QM_DEFINE_RECEIVER_TYPE(CCPlaceable, CCObject)

CCPlaceable::CCPlaceable(ObjectId requestedId) : CCObject(GameObjectType::Placeable, requestedId)
{
    InitDefaults();
}

void CCPlaceable::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<CCPlaceable, DisplayFloatyMessage>(&CCPlaceable::HandleMessage);
    Messages::RegisterMemberHandler<CCPlaceable, InventoryClosedMessage>(&CCPlaceable::HandleMessage);
    Messages::RegisterMemberHandler<CCPlaceable, AcquireItemMessage>(&CCPlaceable::HandleMessage);
}

bool CCPlaceable::HandleMessage(const DisplayFloatyMessage& message)
{
    // The handle is not kept; m_highlightFloaty tracks only the highlight's floaty, which
    // UpdateHighlightFloaty makes with kind 1 instead of 4.
    PlaceableServices::Get().CreateFloaty(GetId(), 4, message.text, static_cast<int32_t>(message.kind), message.duration);
    return true;
}

// OnItemRemoved runs the empty check when something is taken out. A container that was opened
// already empty never gets there, so closing the screen checks again.
bool CCPlaceable::HandleMessage(const InventoryClosedMessage&)
{
    CheckEmptyContainer();
    return true;
}

// Returns false only when the id names no item. A refused transfer still counts as handled, once
// the item has been dealt with below.
bool CCPlaceable::HandleMessage(const AcquireItemMessage& message)
{
    CGameObject* object = ObjectRegistry::Find(static_cast<ObjectId>(message.item));
    CCItem* item = object ? object->AsItem() : nullptr;
    if (!item)
        return false;
    // The scope must open before AcquireItem, because the flags passed to it are read back through
    // ItemTransferFlags::Get. It also covers the return of a refused item.
    ScopedItemTransferFlags flags(ItemTransferFlags::PlayerDrop);
    // Remembered before the transfer, which may take the item out of its location; a refused item
    // is put back there.
    ItemLocation* previous = item->GetLocation();
    ItemTransferResult result = AcquireItem(*item, ItemTransferFlags::Get());
    if (!result.Succeeded())
    {
        for (std::unique_ptr<CCItem>& back : result.TakeItems())
        {
            // An item that lay in no location stays out of every one, as it was.
            if (!previous)
                back.release();
            else
                previous->AddItem(std::move(back));
        }
    }
    return true;
}

// Shared by both constructors, so a clone also gets a new, empty repository of its own. The
// m_inventory attribute only points at the repository that m_repository owns.
void CCPlaceable::InitDefaults()
{
    InitClass();
    DeclareAttribute(u"IsPlaceable", m_isPlaceable);
    DeclareAttribute(u"PlaceableName", m_placeableName);
    DeclareAttribute(u"PrimaryAction", m_primaryAction);
    DeclareAttribute(u"SecondaryAction", m_secondaryAction);
    DeclareAttribute(u"Inventory", m_inventory);
    m_unregistered = GetId() == InvalidObjectId;
    m_repository = std::make_unique<ItemRepository>(GetId());
    m_inventory.SetValue(m_repository.get());
}

// A missing repository reads as zero items, which is the state the destructor leaves behind.
int32_t SlotCount(ItemRepository* const& repository)
{
    return repository ? repository->GetItemCount() : 0;
}

// Null stands for a missing repository as well as for a slot in which no item is found.
SmartData::SmartObject* SlotObject(ItemRepository* const& repository, int32_t slot)
{
    CCItem* item = repository ? repository->FindItemByIndex(slot) : nullptr;
    return item ? static_cast<SmartData::SmartObject*>(item) : nullptr;
}

// Copies member by member, so a field added to the class must be added here to survive cloning.
// The items inside are not copied, nor is what belongs to the life of one object, such as
// m_addedToArea, m_touched and the highlight floaty.
CCPlaceable::CCPlaceable(const CCPlaceable& source, CloneTag) : CCObject(GameObjectType::Placeable, InvalidObjectId)
{
    InitDefaults();
    SetTag(source.GetTag());
    // The base name and m_placeableName are copied separately, so a source in which the two differ
    // gives a clone with the same difference. This class's own SetName would set both to one
    // value.
    CCObject::SetName(source.GetName());
    m_placeableName.SetValue(source.m_placeableName.Value());
    SetTemplateName(source.GetTemplateName());
    SetPosition(source.GetPositionValue(), true);
    const Math::Vector4f& facing = source.GetFacing();
    SetOrientation({facing.x, facing.y, facing.z});
    SetInteractive(const_cast<CCPlaceable&>(source).CCObject::IsInteractive());
    SetPlot(source.IsPlot());
    SetInteractRadius(source.GetInteractRadius());

    m_state = source.m_state;
    m_currentAction = source.m_currentAction;
    m_lastActionResult = source.m_lastActionResult;
    m_baseType = source.m_baseType;
    m_appearance = source.m_appearance;
    m_autoRemoveKey = source.m_autoRemoveKey;
    m_keyRequired = source.m_keyRequired;
    m_keyTag = source.m_keyTag;
    m_pickLock = source.m_pickLock;
    m_treasureRank = source.m_treasureRank;
    m_treasureCategory = source.m_treasureCategory;
    m_trapDetection = source.m_trapDetection;
    m_trapDisarm = source.m_trapDisarm;
    m_trapFlag = source.m_trapFlag;
    m_trapDetectable = source.m_trapDetectable;
    m_trapDisarmable = source.m_trapDisarmable;
    m_trapOneShot = source.m_trapOneShot;
    m_trapType = source.m_trapType;
    m_trapCreator = source.m_trapCreator;
    m_popupText = source.m_popupText;
    m_artMode = source.m_artMode;
    m_primaryAction.SetValue(source.m_primaryAction.Value());
    m_secondaryAction.SetValue(source.m_secondaryAction.Value());
    m_bodyBag = source.m_bodyBag;
    m_lootableObjectId = source.m_lootableObjectId;
    m_corpseAppearance = source.m_corpseAppearance;
    m_corpseAppearanceResolved = source.m_corpseAppearanceResolved;
    m_obstacle = source.m_obstacle;
    m_ownRoom = source.m_ownRoom;
    m_dieWhenEmpty = source.m_dieWhenEmpty;
    m_emptyCheck = source.m_emptyCheck;
    m_static = source.m_static;
    m_turnRate = source.m_turnRate;
    m_occlusionFactor = source.m_occlusionFactor;
    m_currentHealth = source.m_currentHealth;
    m_maxHealth = source.m_maxHealth;
    SetStateTable(source.m_stateTable);
    m_walkmeshes = source.m_walkmeshes;
    m_walkmeshRead = source.m_walkmeshRead;
    m_usePoints = source.m_usePoints;
    m_roomId1 = source.m_roomId1;
    m_roomId2 = source.m_roomId2;
    m_height = source.m_height;
    m_roomState = source.m_roomState;
}

// The clone is a plain new object, so whoever calls this takes ownership of it.
CCObject* CCPlaceable::Clone() const
{
    return new CCPlaceable(*this, CloneTag{});
}

// Undoes what the object has registered elsewhere before its own data goes. Calls made here cannot
// reach overrides in a derived class, whose part is already destroyed.
CCPlaceable::~CCPlaceable()
{
    SetTrackedFlag(false);
    PlaceableServices& services = PlaceableServices::Get();
    // The container screen must not stay open on an object that is going away, so it is closed if
    // it shows this one.
    if (GetId() != InvalidObjectId && services.GetShownContainer() == GetId())
        services.CloseContainerScreen();
    if (m_highlightFloaty != 0)
    {
        services.DestroyFloaty(m_highlightFloaty);
        m_highlightFloaty = 0;
    }
    RemoveTagFromModule();
    // The area and its grid still stand here: leaving clears the current state's cells before the
    // walkmeshes go, so a destroyed door or chest does not leave its cells blocked for good.
    if (GetAreaId() != InvalidObjectId)
        RemoveFromArea();
    m_walkmeshes.clear();
    m_usePoints.reset();
    SetStateTable(nullptr);
    // The attribute drops its pointer before the repository it points at is destroyed.
    m_inventory.SetValue(nullptr);
    m_repository.reset();
}

// The repository's dirty mark lasts until the end of the tick, so the effect and command step
// still sees it.
void CCPlaceable::AITick()
{
    RunEffectsAndCommandStep();
    if (m_repository && m_repository->IsDirty())
        m_repository->SetDirty(false);
}

// --- health and death ----------------------------------------------------------------------------

bool CCPlaceable::IsRemovedWhenDead() const
{
    // True needs both a value found in the appearance table and that value set; a missing row or
    // column means the dead object stays.
    bool removed = false;
    static const uint32_t column = Crc32Wide(u"removewhendead");
    return ItemRules::Get().GetBool(AppearanceTable, m_appearance, column, removed) && removed;
}

// The health is stored as given, so it can go below zero. At zero or less this only clears the
// way; the removal itself is scheduled by HandleAnimEventType13.
void CCPlaceable::ChangeHealth(int32_t value, int32_t)
{
    if (value <= 0)
    {
        // A destroyed container that still holds items stays interactive, so they can be taken
        // out.
        if (const ItemLocation* items = GetDefaultItemLocation(); !items || items->GetItemCount() == 0)
            SetInteractive(false);
        // Cleared while the health still says alive, which the stamp tests.
        if (IsRemovedWhenDead())
        {
            // The second argument 1 takes the state's cells off the grid and 0 puts them on, as
            // AddToArea and SetActive use it.
            StampWalkmesh(m_state, 1);
            SetModelOcclusion(false);
        }
    }
    m_currentHealth = value;
}

// Starts the removal of a dead object whose appearance asks for it: it fades out and is destroyed
// 3000 ms later. Health 0 and below both count as dead.
bool CCPlaceable::HandleAnimEventType13(const AnimationEvent& event)
{
    m_inUse = false;
    if (m_currentHealth < 1 && IsRemovedWhenDead())
    {
        SetFadeTargetSilently(false);
        ScheduleDestroy(PlaceableRemovalFadeDelayMs);
    }
    return CCObject::HandleAnimEventType13(event);
}

// --- inventory, containers and body bags ---------------------------------------------------------

ItemLocation* CCPlaceable::GetDefaultItemLocation()
{
    return m_repository.get();
}

CCItem* CCPlaceable::FindItemByTag(const YDBase::YDString& tag)
{
    ItemLocation* items = GetDefaultItemLocation();
    return items ? items->FindItemByTag(tag) : nullptr;
}

// The counterpart of CheckEmptyContainer: a container switched off for being empty can be used
// again as soon as an item goes in.
void CCPlaceable::OnItemAdded(CCItem& item)
{
    ItemPossessor::OnItemAdded(item);
    m_inventory.NotifyChanged();
    SetInteractive(true);
}

void CCPlaceable::OnItemRemoved(CCItem& item)
{
    ItemPossessor::OnItemRemoved(item);
    // An item the party stored here is the party's to restore no longer.
    PartyServices::Get().ForgetStoredItem(item.GetId());
    m_inventory.NotifyChanged();
    CheckEmptyContainer();
}

// Returns the item count, and acts only when it is 0. With three items it returns 3 and changes
// nothing. When empty it always drops the interaction effect, but switches off interaction and
// considers destruction only if m_emptyCheck is set.
int32_t CCPlaceable::CheckEmptyContainer()
{
    const ItemLocation* items = GetDefaultItemLocation();
    const int32_t count = items ? items->GetItemCount() : 0;
    if (m_emptyCheck && count == 0)
    {
        SetInteractive(false);
        if (m_lootableObjectId != InvalidObjectId)
        {
            CCCreature* creature = ResolvePlaceableCreature(m_lootableObjectId);
            // Worked out even when the creature no longer exists, since GetCorpseModel accepts
            // null and can use the appearance resolved earlier. A coin bag is therefore still
            // destroyed after its creature is gone.
            const bool coinBag = GetCorpseModel(creature).EqualsNoCase(CoinBagModel);
            if (creature)
                creature->ReleaseBodyBag(coinBag);
            if (coinBag)
                ScheduleDestroy(0.0f);
        }
        if (m_dieWhenEmpty)
            ScheduleDestroy(0.0f);
    }
    if (count != 0)
        return count;
    RemoveInteractionEffect();
    return 0;
}

// Three things must hold: the base object is interactive, there is at least one item, and the
// action for the current state is 3 or 11.
bool CCPlaceable::IsLootable()
{
    const ItemLocation* items = GetDefaultItemLocation();
    if (!CCObject::IsInteractive() || !items || items->GetItemCount() == 0)
        return false;
    const uint16_t action = GetStateAction(0);
    return action == 3 || action == 11;
}

// While the flag is set the object is held faded out; clearing it shows the object at once.
// TurnIntoBodyBag relies on this to reveal the bag in place of the corpse.
void CCPlaceable::SetIsBodyBag(bool bodyBag)
{
    if (bodyBag)
    {
        SetFadeTargetSilently(false);
        SetFadeValue(0.0f, false);
    }
    else
    {
        SetFadeTargetSilently(true);
        ShowAtOnce();
    }
    m_bodyBag = bodyBag;
}

void CCPlaceable::ResolveCorpseAppearance(CCCreature* creature)
{
    if (m_corpseAppearanceResolved)
        return;
    // Set before the lookup, so the appearance is resolved once only. If no creature or appearance
    // is found, the value already in m_corpseAppearance stays for good.
    m_corpseAppearanceResolved = true;
    if (!creature)
        creature = ResolvePlaceableCreature(m_lootableObjectId);
    const CAppearance* appearance = creature ? creature->GetAppearance() : nullptr;
    m_corpseAppearance = appearance ? static_cast<uint16_t>(appearance->GetAppearanceType()) : m_corpseAppearance;
}

// A failed lookup leaves the string empty, and an empty entry reads the same, so both end in
// DefaultCorpseModel.
YDBase::YDString CCPlaceable::GetCorpseModel(CCCreature* creature)
{
    ResolveCorpseAppearance(creature);
    static const uint32_t column = Crc32Wide(u"corpsemodel");
    YDBase::YDString model;
    ItemRules::Get().GetString(CreatureAppearanceTable, m_corpseAppearance, column, model);
    return model.IsEmpty() ? YDBase::YDString(DefaultCorpseModel) : model;
}

float CCPlaceable::GetCorpseSpace(CCCreature* creature)
{
    ResolveCorpseAppearance(creature);
    static const uint32_t column = Crc32Wide(u"perspace");
    // Stays 0 if the table gives no value for this appearance.
    float space = 0.0f;
    ItemRules::Get().GetFloat(CreatureAppearanceTable, m_corpseAppearance, column, space);
    return space;
}

// Works once per waiting bag: SetIsBodyBag(false) clears the flag tested at the top, so a second
// call returns at once.
void CCPlaceable::TurnIntoBodyBag(CCCreature& creature)
{
    if (!m_bodyBag)
        return;
    // Checked before any model is loaded, because an empty bag may schedule its own destruction
    // here, and then there is nothing to show.
    CheckEmptyContainer();
    if (IsDestroyScheduled())
        return;
    ResolveCorpseAppearance(&creature);
    SetIsBodyBag(false);
    LoadModel(GetCorpseModel(&creature), false);
    if (IPlacementArea* creatureArea = creature.GetArea())
        AttachModelToScene(creatureArea->GetScene());
    const Math::Vector4f& facing = creature.GetFacing();
    SetOrientation({facing.x, facing.y, facing.z});
    Math::Vector3f position = GetPositionValue();
    if (IPlacementArea* area = GetArea())
    {
        // The height changes only if the area finds ground at this point; otherwise the bag keeps
        // its present z.
        float height = position.z;
        Math::Vector4f normal;
        if (area->GetGroundHeight(position, height, normal))
            position.z = height;
    }
    SetPosition(position, false);
}

// Fires for the first item whose base item names a projectile, and leaves that item in the
// repository. With projectile values 0, 12 and 7 in order, the first item is skipped, kind 12 is
// fired and the third is not looked at.
bool CCPlaceable::FireTrapProjectile()
{
    if (!m_repository)
        return false;
    static const uint32_t projectileColumn = Crc32Wide(u"projectile");
    for (CCItem* item : m_repository->GetItems())
    {
        int32_t projectile = 0;
        if (!item || !ItemRules::Get().GetInt(ItemRules::BaseItemTable, item->GetBaseItem(), projectileColumn, projectile) ||
            projectile == 0)
            continue;
        CProjectileManager* manager = CProjectileManager::GetInstance();
        CProjectile* shot = manager ? manager->CreateProjectile() : nullptr;
        // Without a manager or a new projectile no other item could fire either, so the search
        // ends here.
        if (!shot)
            return false;
        shot->SetCreator(GetId());
        shot->SetLauncher(GetId());
        shot->SetBaseItem(item->GetBaseItem());
        // The projectile column names the row of the projectile table: the projectile's kind.
        shot->SetKind(projectile);
        shot->SetExtraValue(TrapItemExtraValue(*item));
        GetPendingProjectiles().push_back(shot->GetId());
        manager->LoadProjectile(shot, GetArea());
        return true;
    }
    return false;
}

void CCPlaceable::HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms)
{
    if (eventId == PlaceableAcquireItemGameEvent)
    {
        // The payload is the item's id carried in the pointer's own bits, not an address, and must
        // not be dereferenced.
        const auto id = static_cast<ObjectId>(reinterpret_cast<uintptr_t>(payload));
        CGameObject* object = ObjectRegistry::Find(id);
        if (CCItem* item = object ? object->AsItem() : nullptr)
            AcquireItem(*item, 0);
        return;
    }
    CCObject::HandleAIEvent(eventId, caller, payload, day, ms);
}

// --- area, map state, reach ------------------------------------------------------------------------

void CCPlaceable::QueueScriptEvent(int32_t type, ObjectId object, const Math::Vector3f* point)
{
    // The placeable is both creator and target, so its own script gets the event. The object and
    // point are left out when the caller passes InvalidObjectId or null.
    auto* event = new CScriptEvent();
    event->SetEventType(type);
    event->SetCreator(GetId());
    event->SetTarget(GetId());
    if (object != InvalidObjectId)
        event->SetObjectId(0, object);
    if (point)
        event->SetVector(0, *point);
    SignalEventLater(event);
}

void CCPlaceable::AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin)
{
    CCArea* gameArea = nullptr;
    if (area)
    {
        // The event belongs to the first join only, as RemoveFromArea does not reset
        // m_addedToArea. The mark is set even if the event is disabled at that time, so enabling
        // it later does not bring it back.
        if (!m_addedToArea && IsEventEnabled(PlaceableAddedEvent))
            QueueScriptEvent(PlaceableAddedEvent, InvalidObjectId, nullptr);
        m_addedToArea = true;
        // Null for an area that is not a CCArea; such an area gets the base handling but no
        // placeable or portal registration.
        gameArea = dynamic_cast<CCArea*>(area);
    }
    CCObject::AddToArea(area, position, rejoin);
    if (gameArea)
    {
        gameArea->AddPlaceable(GetId());
        // One state with its flag set is enough, whether or not it is the current one. A placeable
        // that can block and has rooms 3 and 5 is registered as a portal between them; with 3 and
        // 3 it is not.
        bool blocking = false;
        for (int32_t state = 0; m_stateTable && state < m_stateTable->GetStateCount(); ++state)
            blocking = blocking || m_stateTable->GetFlag(state);
        if (blocking && m_roomId1 != m_roomId2)
        {
            gameArea->RegisterPortalPlaceable(GetId(), m_roomId1, m_roomId2);
            m_ownRoom = false;
            if (IAnimatedModel* model = CCObject::GetAnimatedModel(); model && m_modelLoaded)
            {
                model->SetModelFlag(IAnimatedModel::BetweenRoomsFlag);
                model->SetRoomIds(m_roomId1, m_roomId2);
            }
        }
    }
    // The stamp follows the base call, which puts the object into the area. With effects inactive
    // the cells stay free.
    if (area && IsEffectsActive())
        StampWalkmesh(m_state, 0);
    // Last, so that it sees the new area and the m_ownRoom value set above.
    UpdateRoom();
}

// The cells must be cleared before the base call, because after it the object no longer belongs to
// the area. Outside any area only the base call runs.
void CCPlaceable::RemoveFromArea()
{
    if (GetAreaId() != InvalidObjectId)
    {
        CCArea* gameArea = GetAreaObject();
        if (gameArea)
            gameArea->ForgetLoadedObject(GetId());
        StampWalkmesh(m_state, 1);
        if (gameArea)
            gameArea->RemovePlaceable(GetId());
    }
    CCObject::RemoveFromArea();
}

void CCPlaceable::OnPositionChanged(const Math::Vector3f& previous, bool flag)
{
    CCObject::OnPositionChanged(previous, flag);
    UpdateRoom();
}

void CCPlaceable::RefreshMapState()
{
    // Level -1 is for an object outside any area, with inactive effects, or whose id does not lead
    // back to it in the registry. Level 0 is for one in an area, and 1 for a living one that
    // shares its area with the player.
    int32_t level = -1;
    if (ObjectRegistry::Find(GetId()) == this && GetAreaId() != InvalidObjectId && IsEffectsActive())
    {
        level = 0;
        WorldObjectServices& services = WorldObjectServices::Get();
        CCCreature* player = ResolvePlaceableCreature(services.GetPlayerCreatureId());
        if (!IsDead() && player && player->GetAreaId() == GetAreaId())
            level = 1;
    }
    WorldObjectServices::Get().SetAILevel(*this, level);
}

// Within 1 unit the actor always reaches. Beyond that, the point must be no nearer to the
// placeable than the actor is. With the placeable at 0 and the actor at 5, a point at 6 passes and
// a point at 3 fails.
bool CCPlaceable::IsWithinReach(ObjectId actorId, const Math::Vector3f& point)
{
    CGameObject* object = ObjectRegistry::Find(actorId);
    CCObject* actor = object ? object->AsCCObject() : nullptr;
    if (!actor)
        return false;
    const Math::Vector3f& here = GetPositionValue();
    const Math::Vector3f& there = actor->GetPositionValue();
    const float actorDistance = (there - here).Length();
    if (actorDistance <= 1.0f)
        return true;
    if ((point - here).Length() >= actorDistance)
        return true;
    // Lets through a point that is the actor's own position but came out slightly nearer in the
    // comparison above through rounding.
    return (point - there).Length() <= 0.000001f;
}

void CCPlaceable::SetName(const TlkString& name)
{
    CCObject::SetName(name);
    // Keeps the attribute in step with the base name.
    m_placeableName.SetValue(name);
}

void CCPlaceable::SetEnabled(bool enabled)
{
    CCObject::SetEnabled(enabled);
    // Runs after the base call so that the highlight is refreshed against the new state.
    RefreshHighlight();
}

void CCPlaceable::SetActive(bool active)
{
    // Read before the base call overwrites it. Only a real change inside an area touches the grid,
    // so setting the same value twice does not stamp the cells twice.
    const bool wasActive = IsActive();
    CCObject::SetActive(active);
    if (active == wasActive || GetAreaId() == InvalidObjectId)
        return;
    StampWalkmesh(m_state, active ? 0 : 1);
}

bool CCPlaceable::IsNearCamera()
{
    if (!CCObject::IsNearCamera())
        return false;
    Math::Vector3f camera;
    if (!WorldObjectServices::Get().GetCameraPosition(camera))
        return false;
    // A distance of exactly 50 still counts as near.
    if ((camera - GetPositionValue()).Length() > PlaceableNearCameraDistance)
        return false;
    // Indoors only what stands in a room of the party (or a door onto one) counts as near.
    const CCArea* area = GetAreaObject();
    return !area || area->GetLayoutKind() != PlaceableInteriorLayout || IsInPartyRoom();
}

bool CCPlaceable::IsInPartyRoom() const
{
    return PartyServices::Get().IsPlaceableNearParty(const_cast<CCPlaceable&>(*this));
}

void CCPlaceable::UpdateHighlightFloaty(bool force)
{
    PlaceableServices& services = PlaceableServices::Get();
    // Force replaces only the highlight request; the other conditions must still hold, so a door
    // or an object far from the camera gets no floaty even then.
    const bool wanted = (force || IsHighlightRequested()) && IsTargetable() && IsNearCamera() &&
                        CCObject::IsInteractive() && !IsDoor() && IsEffectsActive();
    if (wanted)
    {
        // Handle 0 means there is no floaty. This test lets the method be called repeatedly
        // without making a second one.
        if (m_highlightFloaty == 0)
            m_highlightFloaty = services.CreateFloaty(GetId(), 1, YDBase::YDString(), 0, 0.0f);
        return;
    }
    if (m_highlightFloaty != 0)
        services.DestroyFloaty(m_highlightFloaty);
    m_highlightFloaty = 0;
}

// --- physics contacts ------------------------------------------------------------------------------

void CCPlaceable::OnTriggerShapeEntered(ObjectId object, const Math::Vector3f& point)
{
    // The cells are freed on any contact, whether or not a script later handles the event.
    UnmarkWalkmeshCells();
    QueueScriptEvent(PlaceableContactEvent, object, &point);
}

// Reports the player's touch once in the object's life. m_touched is set only after both tests
// pass, so a touch refused by CanTouchPlaceables can still count later.
void CCPlaceable::OnPlayerTouched(ObjectId object)
{
    if (m_touched || object == InvalidObjectId || object != WorldObjectServices::Get().GetPlayerCreatureId())
        return;
    if (!PlaceableServices::Get().CanTouchPlaceables(object))
        return;
    m_touched = true;
    QueueScriptEvent(PlaceableTouchedEvent, object, nullptr);
}

// --- trap ----------------------------------------------------------------------------------------------

bool CCPlaceable::SetTrapDetected(bool detected, bool force)
{
    // Force shows the trap state again even if it has not changed. The return value tells whether
    // anything was applied.
    if (detected == m_trapDetected && !force)
        return false;
    m_trapDetected = detected;
    ShowTrap(detected);
    return true;
}

// The material comes from the appearance row, not from the object itself. Callers must check the
// result before using out.
bool CCPlaceable::GetMaterial(int32_t& out) const
{
    static const uint32_t column = Crc32Wide(u"material");
    return ItemRules::Get().GetInt(AppearanceTable, m_appearance, column, out);
}
