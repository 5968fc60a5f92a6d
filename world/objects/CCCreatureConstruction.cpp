// Construction in two phases, the class's set-up for messages and the interface, and destruction.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/IModelBuilder.h"

#include "messages/smartdata/MemberNames.h"
#include "client/CClientExoApp.h"
#include "messages/core/MessageHandler.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/PathfindingSystem.h"
#include "base/app/services/ISoundObjects.h"
#include "world/IPhysicsScene.h"
#include "world/objects/DirectMovementController.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/PortraitRenderer.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <new>

// Puts a creature together, publishes its attributes by name and takes it apart again. The
// constructor given an id runs CreateComponents, which makes the owned parts first, then
// publishes, then calls OnConstructed. The descriptor constructor makes none of those parts and
// publishes nothing. Publishing and the list of names both read one static table, so the two
// cannot drift apart, while the action progress is declared by the getter that makes it. Owned
// objects sit behind raw pointers in several attributes, so the destructor frees them by hand,
// after it has cut the links to targets and before the base part goes.
QM_DEFINE_RECEIVER_TYPE(CCCreature, CCObject)

CCCreature::CCCreature(ObjectId requestedId, int32_t, int32_t) : CCObject(GameObjectType::Creature, requestedId)
{
    CreateComponents();
    // The path agents plan through the game's path-finding service, once the game layer made it.
    m_movement.SetPathService(PathfindingSystem::GetExisting());
}

// Sets up just enough for an instance with no valid id: the model and locomotion copies. Stats,
// equipment and inventory are not made here. Clearing m_isCreature matters later too, because
// GetActionProgressRecord reads it to decide whether to declare the record it makes.
CCCreature::CCCreature(DescriptorTag) : CCObject(GameObjectType::Creature, InvalidObjectId)
{
    MirrorModelInto(&m_modelCopy);
    m_movement.CopyLocomotionInto(m_locomotion);
    m_isCreature.SetValue(false);
}

// When the allocation fails, the non-throwing new gives null without running the constructor, so
// the result is an empty pointer that the caller has to test for.
std::unique_ptr<CCCreature> CCCreature::CreateDescriptorInstance()
{
    return std::unique_ptr<CCCreature>(new (std::nothrow) CCCreature(DescriptorTag{}));
}

// Each registration passes the same name, HandleMessage; the message type in the template
// arguments settles which overload is meant. A new message therefore needs its own overload as
// well as its line here.
void CCCreature::RegisterMessageHandlers()
{
    // The order is the class's handler order; a handler not built yet is still registered here so
    // that the order never changes when it is.
    Messages::RegisterMemberHandler<CCCreature, AcquireItemMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, AcquireAllItemsMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, DropItemMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, EquipItemMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, UnequipItemMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, SwitchWeaponSetMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, SwitchWeaponSetNowMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, DisplayFloatyMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, SetQuickslotMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, SetSoundSetMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, PlaySoundSetEntryMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, HideAbilityHeaderMessage>(&CCCreature::HandleMessage);
    Messages::RegisterMemberHandler<CCCreature, ShowAbilityHeaderMessage>(&CCCreature::HandleMessage);
}

void CCCreature::CreateComponents()
{
    InitClass();
    // This hands out the address of one of the creature's own fields. The destructor has to end
    // with MirrorModelInto(nullptr) for that reason, since the fields are destroyed before the
    // base part is.
    MirrorModelInto(&m_modelCopy);
    m_movement.CopyLocomotionInto(m_locomotion);

    // The parts from here on are allocated without throwing: a failed allocation leaves the
    // pointer null and construction carries on. Code that uses a part has to test it first, as is
    // done below for the appearance and the combat state.
    m_directMovement.reset(new (std::nothrow) DirectMovementController(*this));
    m_appearance.reset(new (std::nothrow) CAppearance());
    if (m_appearance)
        m_appearance->MirrorTypeInto(&m_appearanceTypeCopy);

    m_userSelected.SetValue(false);
    m_canLevelUp.SetValue(false);
    m_pendingAppearance.reset();

    // The sound instances join the creature with its sound set.

    m_stats.SetValue(new (std::nothrow) CCCreatureStats(*this));

    // One property view per row of the property-view table; the stats fill them.
    for (int32_t row = 0; row < s_propertyViewCount; ++row)
    {
        // A view that cannot be allocated is left out rather than stored as null, so the array
        // holds no null entries but may end up shorter than s_propertyViewCount.
        if (auto* view = new (std::nothrow) CCreatureAttribute())
            m_attributes.MutableValue().Add(view);
    }

    m_equipment.SetValue(new (std::nothrow) Equipment(*this));
    m_inventory.SetValue(new (std::nothrow) Inventory(GetId(), BackpackRows, BackpackColumns));
    m_combatState.reset(new (std::nothrow) CombatState());

    m_stealthRadius = DefaultStealthRadius;
    if (m_combatState)
        m_combatState->Reset();

    // The character controller and the map state start where the creature stands.
    if (CClientExoApp::GetInstance())
    {
        // The present position is passed as the previous one, so the update runs with no distance
        // covered. During construction a virtual call stops at this class's version, so an
        // override in a derived class would not run here.
        OnPositionChanged(GetPositionValue(), false);
        OnOrientationChanged();
    }

    m_portraitProperties.SetValue(new (std::nothrow) PortraitProperties());
    m_abilityUpkeepCost.SetValue(0.0f);

    // Must follow the making of the equipment: the ActiveWeaponSet row finds nothing without it,
    // and PublishAttributes passes over a row that finds nothing. OnConstructed comes last so that
    // it meets a creature already published.
    PublishAttributes();
    OnConstructed();
}

// The table is built once, on first use, and shared by all creatures. A row therefore holds a
// function that finds the attribute in a given creature, not an address. Two names may lead to one
// attribute: CanLevelUp and PortraitLevelUp both give m_canLevelUp. Row order is also the order of
// publishing and of GetAttributeNames.
const std::vector<CCCreature::PublishedAttribute>& CCCreature::GetPublishedAttributeTable()
{
    using A = SmartData::IAttribute*;
    static const std::vector<PublishedAttribute> table = {
        {u"IsCreature", [](CCCreature& c) -> A { return &c.m_isCreature; }},
        {u"Description", [](CCCreature& c) -> A { return &c.m_description; }},
        {u"Rank", [](CCCreature& c) -> A { return &c.m_rank; }},
        {u"Portrait", [](CCCreature& c) -> A { return &c.m_portrait; }},
        {u"PortraitProperties", [](CCCreature& c) -> A { return &c.m_portraitProperties; }},
        {u"IsHostile", [](CCCreature& c) -> A { return &c.m_isHostile; }},
        {u"IsInParty", [](CCCreature& c) -> A { return &c.m_isInParty; }},
        {u"IsDead", [](CCCreature& c) -> A { return &c.m_isDead; }},
        {u"Attributes", [](CCCreature& c) -> A { return &c.m_attributes; }},
        {u"ClassRanks", [](CCCreature& c) -> A { return &c.m_classRanks; }},
        {u"HeroicStats", [](CCCreature& c) -> A { return &c.m_heroicStats; }},
        {u"HeroicPartyStats", [](CCCreature& c) -> A { return &c.m_heroicPartyStats; }},
        {u"FloatyType", [](CCCreature& c) -> A { return &c.m_floatyType; }},
        {u"CombatTarget", [](CCCreature& c) -> A { return &c.m_combatTarget; }},
        {u"EffectList", [](CCCreature& c) -> A { return &c.m_effectList; }},
        {u"Paralyzed", [](CCCreature& c) -> A { return &c.m_paralyzed; }},
        {u"Poisoned", [](CCCreature& c) -> A { return &c.m_poisoned; }},
        {u"CanChangeEquipment", [](CCCreature& c) -> A { return &c.m_canChangeEquipment; }},
        {u"IsSummonedCreature", [](CCCreature& c) -> A { return &c.m_isSummonedCreature; }},
        {u"SummonedCreatureID", [](CCCreature& c) -> A { return &c.m_summonedCreatureId; }},
        {u"Stats", [](CCCreature& c) -> A { return &c.m_stats; }},
        {u"Equipment", [](CCCreature& c) -> A { return &c.m_equipment; }},
        {u"ActiveWeaponSet",
         [](CCCreature& c) -> A {
             // This attribute lives inside the equipment object, so the row has to give null while
             // there is no equipment.
             return c.m_equipment.Value() ? &c.m_equipment.Value()->GetActiveWeaponSetAttribute() : nullptr;
         }},
        {u"ActionProgress",
         [](CCCreature& c) -> A { return c.m_actionProgress ? &c.m_actionProgress->GetAttribute() : nullptr; }},
        {u"Tactics", [](CCCreature& c) -> A { return &c.m_tactics; }},
        {u"UserSelected", [](CCCreature& c) -> A { return &c.m_userSelected; }},
        {u"CanLevelUp", [](CCCreature& c) -> A { return &c.m_canLevelUp; }},
        {u"PortraitLevelUp", [](CCCreature& c) -> A { return &c.m_canLevelUp; }},
        {u"InCombat", [](CCCreature& c) -> A { return &c.m_inCombat; }},
        {u"EquipmentLayout", [](CCCreature& c) -> A { return &c.m_equipmentLayout; }},
        {u"CanSwitchWeaponSets", [](CCCreature& c) -> A { return &c.m_canSwitchWeaponSets; }},
        {u"CurrentAction", [](CCCreature& c) -> A { return &c.m_currentAction; }},
        {u"CurrentActionIcon", [](CCCreature& c) -> A { return &c.m_currentActionIcon; }},
        {u"PendingAction", [](CCCreature& c) -> A { return &c.m_pendingAction; }},
        {u"PendingActionIcon", [](CCCreature& c) -> A { return &c.m_pendingActionIcon; }},
        {u"ShowAsAllyOnMap", [](CCCreature& c) -> A { return &c.m_showAsAllyOnMap; }},
        {u"MinimizedSkillHeaders", [](CCCreature& c) -> A { return &c.m_minimizedSkillHeaders; }},
        {u"MinimizedTalentHeaders", [](CCCreature& c) -> A { return &c.m_minimizedTalentHeaders; }},
        {u"AbilityUpkeepCost", [](CCCreature& c) -> A { return &c.m_abilityUpkeepCost; }},
    };
    return table;
}

// Lists the names of all rows, including those whose attribute a particular creature does not hold
// yet. The pointers lead to string literals, so they stay valid after the vector is gone.
std::vector<const char16_t*> CCCreature::GetAttributeNames()
{
    std::vector<const char16_t*> names;
    for (const PublishedAttribute& entry : GetPublishedAttributeTable())
        names.push_back(entry.name);
    return names;
}

void CCCreature::PublishAttributes()
{
    // An attribute the creature does not hold yet (the action progress before its first use) is
    // published when it is made.
    for (const PublishedAttribute& entry : GetPublishedAttributeTable())
    {
        if (SmartData::IAttribute* attribute = entry.find(*this))
            DeclareAttribute(entry.name, *attribute);
    }
}

// The first call makes the record and later calls return the same one, so it is declared at most
// once from here. make_unique throws when memory runs out, unlike the allocations in
// CreateComponents, so the returned reference always has an object behind it.
ActionProgress& CCCreature::GetActionProgressRecord()
{
    if (!m_actionProgress)
    {
        m_actionProgress = std::make_unique<ActionProgress>();
        if (m_isCreature.Value())
            DeclareAttribute(u"ActionProgress", m_actionProgress->GetAttribute());
    }
    return *m_actionProgress;
}

// True means that this call made the tactics. False covers two cases, tactics that were there
// already and a failed allocation, so a caller who must tell them apart has to look at m_tactics.
bool CCCreature::CreateTactics()
{
    if (m_tactics.Value())
        return false;
    m_tactics.SetValue(new (std::nothrow) PartyTactics(GetId()));
    return m_tactics.Value() != nullptr;
}

// Does no harm when there are no tactics, since deleting null does nothing. With the attribute
// back at null, CreateTactics can make new ones.
void CCCreature::ReleaseTactics()
{
    delete m_tactics.Value();
    m_tactics.SetValue(nullptr);
}

// One list for all creatures, made on first use. The destructor takes the creature's id out, so
// the list does not keep ids of freed creatures.
std::vector<ObjectId>& CCCreature::GetDecayingCorpses()
{
    static std::vector<ObjectId> corpses;
    return corpses;
}

// Frees the objects and then empties the array, which stays usable: GetHeroicViews fills it again
// straight away. It sends no notice itself, so a caller whose observers must know calls
// NotifyChanged.
template <class T>
void CCCreature::DeleteElements(SmartData::ObjectArrayAttribute<T>& array)
{
    for (T* element : array.Value())
        delete element;
    array.MutableValue().Clear();
}

// Returns the views for the party or for the single creature, rebuilt whenever their number
// differs from count. With 5 views and a count of 7, all 5 are deleted and 7 blank ones made;
// asking for 7 again returns those same 7 with their contents. View pointers kept from an earlier
// call are dead after a change of count.
YDBase::YDDynArray<CCreatureAttribute*>& CCCreature::GetHeroicViews(bool party, int32_t count)
{
    SmartData::ObjectArrayAttribute<CCreatureAttribute>& views = party ? m_heroicPartyStats : m_heroicStats;
    if (views.Value().Size() != count)
    {
        DeleteElements(views);
        for (int32_t i = 0; i < count; ++i)
        {
            if (auto* view = new (std::nothrow) CCreatureAttribute())
                views.MutableValue().Add(view);
        }
        // Sent once the new set is complete, so that observers told here do not find a half-filled
        // array.
        views.NotifyChanged();
    }
    return views.MutableValue();
}

CCCreature::~CCCreature()
{
    const ObjectId id = GetId();
    WorldObjectServices& objectServices = WorldObjectServices::Get();
    CreatureServices& services = CreatureServices::Get();

    // While the whole creature still stands: the creature aligning to this one lets go, and this
    // one lets go of its own target.
    m_objectLink.Release();
    m_objectLink.SetRate(0.0f);
    // No creature's combat target may point at this one once it is freed, nor this one's at any.
    ReleaseCombatTargetPointers();

    DeleteElements(m_attributes);
    DeleteElements(m_classRanks);
    DeleteElements(m_heroicStats);
    DeleteElements(m_heroicPartyStats);
    DeleteElements(m_effectList);

    delete m_portraitProperties.Value();
    m_portraitProperties.SetValue(nullptr);

    // The selection marker and the map marker.
    objectServices.SetMarkerText(id, YDBase::YDString());
    objectServices.StopAmbientDialogs(id);

    // Party, then area, then AI levels: each step may still look the creature up by its id.
    if (services.HasPlayerParty())
        services.RemoveFromParty(id);
    if (GetAreaId() != InvalidObjectId)
        RemoveFromArea();

    std::vector<ObjectId>& corpses = GetDecayingCorpses();
    // Drops every occurrence of the id: for id 4, the list 4, 9, 4 becomes 9. A list without the
    // id stays as it is.
    corpses.erase(std::remove(corpses.begin(), corpses.end(), id), corpses.end());

    if (m_lootContainerId != InvalidObjectId)
        services.DestroyTemporaryContainer(m_lootContainerId);

    m_appearance.reset();
    // Reset by hand, because the appearance that mirrored its type into this field has just been
    // freed.
    m_appearanceTypeCopy = NoAppearanceType;
    // A model load still out for this creature must not come back to it.
    if (IModelBuilder* builder = IModelBuilder::Get())
        builder->CancelRequests(GetId());
    m_pendingAppearance.reset();

    delete m_stats.Value();
    m_stats.SetValue(nullptr);

    services.RemoveFromAILevels(*this);

    delete m_equipment.Value();
    m_equipment.SetValue(nullptr);
    // A shared inventory is only let go, not deleted. The flag has to be read here before it is
    // cleared below.
    if (!m_sharedInventory)
        delete m_inventory.Value();
    m_inventory.SetValue(nullptr);
    m_sharedInventory = false;
    m_combatState.reset();
    ReleaseTactics();

    SetPlotGiverFlag(false);
    m_directMovement.reset();
    ReleaseModelResources();

    VisualEffectManager::GetInstance().RemoveEffectsOfObject(id, true);

    // The placed object leaves the per-frame update list when its own part is destroyed, after
    // every step here.
    if (m_actionProgress)
    {
        // The published member refers to an attribute inside the record, so it is withdrawn before
        // the record is freed.
        RemoveMember(SmartData::MemberIdOf(u"ActionProgress"));
        m_actionProgress.reset();
    }
    // The placed object lets go of its model after this creature's own fields are gone.
    MirrorModelInto(nullptr);
}
