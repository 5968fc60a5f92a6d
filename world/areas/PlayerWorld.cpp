/*
 * Carries out the local player's requests on its party, creatures and objects by forwarding them
 * to the world classes, mostly one call each. The parts that do more are creation and deletion,
 * the level snapshot and the save description. Creatures go through NewCreature, LoadCreature and
 * FinishCreatureLoad, and end in DeleteCreature; parties run from CreateParty to DeleteParty.
 * Nothing is stored between calls: the player's party is fetched from the client app when needed,
 * and areas are found by id.
 */
#include "world/areas/PlayerWorld.h"

#include <cmath>
#include <new>

#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/saves/SaveParticipants.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Struct.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureComponents.h"

#include "messages/smartdata/TokenManager.h"

int32_t PlayerWorld::DefinePlayerStructs(GFF4Document& document)
{
    return CCCreature::DefineSaveStructs(document);
}

int32_t PlayerWorld::DefinePartyStruct(GFF4Document& document)
{
    return CCParty::RegisterSaveStructs(document);
}

// Allocation does not throw, so a failure comes back as null and both set-up steps are skipped.
// The token manager registration runs before the plot manager is made.
CCParty* PlayerWorld::CreateParty(ObjectId ownerId, ObjectId partyId)
{
    CCParty* party = new (std::nothrow) CCParty(static_cast<int32_t>(ownerId), partyId);
    if (party)
        party->RegisterWithTokenManager();
    // A new game's party starts its story at once: the plot files fill the module's journal with
    // the quest groups and the codex. A loaded one merges its saved flags over these.
    if (party)
        party->EnsurePlotManager();
    return party;
}

void PlayerWorld::DeleteParty(CCParty* party)
{
    delete party;
}

// What is registered is the party's address, not a copy, under the root name Party.
void PlayerWorld::PublishParty(CCParty& party)
{
    SmartData::TokenManager::GetInstance().RegisterRoot(u"Party", &party);
}

// Assignment replaces whatever the caller's list held; nothing is appended to it.
void PlayerWorld::GetPartyMembers(const CCParty& party, std::vector<ObjectId>& out)
{
    out = party.GetMemberIds();
}

// Joining is expressed as a follower state: the creature is set to state 1 in the party's own
// records.
void PlayerWorld::AddPartyMember(CCParty& party, ObjectId creatureId)
{
    party.SetFollowerState(creatureId, 1);
}

ObjectId PlayerWorld::GetPartyFocusCreatureId(const CCParty& party)
{
    return party.GetFocusCreatureId();
}

bool PlayerWorld::LoadParty(CCParty& party, const GFF4Struct& data)
{
    return party.Load(data);
}

void PlayerWorld::SaveParty(CCParty& party, GFF4Struct& data)
{
    party.Save(data);
}

void PlayerWorld::LoadPartyPlotsAndInventory(CCParty& party, const GFF4Struct& data)
{
    party.LoadPlotsAndInventory(data);
}

// The arguments are applied only after construction, so the constructor runs without owner or
// character type. Null means the allocation failed; otherwise the creature still has no template
// data until LoadCreature is called.
CCCreature* PlayerWorld::NewCreature(ObjectId requestedId, ObjectId ownerId, uint8_t charType)
{
    auto* creature = new (std::nothrow) CCCreature(requestedId, 1, 1);
    if (!creature)
        return nullptr;
    creature->SetOwnerId(ownerId);
    creature->SetCharType(charType);
    return creature;
}

void PlayerWorld::DeleteCreature(CCCreature* creature, bool withOwnAreaEffects)
{
    if (!creature)
        return;
    if (withOwnAreaEffects)
    {
        // The ids are held by the creature, so its effects have to be destroyed before the
        // creature itself is. Once it is deleted there is no list left to find them by.
        for (const ObjectId id : creature->GetOwnAreaOfEffectIds())
        {
            CGameObject* object = nullptr;
            // A lookup result of 0 means the id was found. The type is checked as well, so an id
            // that now names some other kind of object, or nothing, is passed over and not
            // deleted.
            if (ObjectRegistry::Lookup(id, object) == 0 && object->GetObjectType() == GameObjectType::AreaOfEffect)
                delete object;
        }
    }
    delete creature;
}

bool PlayerWorld::LoadCreature(CCCreature& creature, const CResGFF& gff, CResStruct top, const GFF4Struct* saved,
                               uint32_t flag)
{
    return creature.LoadFromTemplate(gff, top, saved, flag);
}

// The template name is set before OnLoadFinished, so the name is already in place while that step
// runs. The party's selection is restored last, and is skipped when there is no app or no player
// party.
void PlayerWorld::FinishCreatureLoad(CCCreature& creature, const YDBase::YDString& templateName)
{
    creature.SetTemplateName(templateName);
    creature.OnLoadFinished();
    // The player's creature comes back after the followers a loaded party brought: the first of
    // those to rejoin took the control, which goes back to the creature the save had selected
    // before the player's creature is placed.
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (CCParty* party = app ? app->GetPlayerParty() : nullptr)
        party->RestoreSelectionAfterLoad();
}

void PlayerWorld::SaveCreature(CCCreature& creature, GFF4Struct& data)
{
    creature.SaveToGff(data);
}

ObjectId PlayerWorld::GetCreatureId(CCCreature& creature)
{
    return creature.GetId();
}

YDBase::YDString PlayerWorld::GetCreatureName(CCCreature& creature)
{
    return creature.GetName().GetText();
}

// The caller supplies no name here: the creature's present text is wrapped in a new TlkString and
// sent through SetName again.
void PlayerWorld::AnnounceCreatureName(CCCreature& creature)
{
    creature.SetName(TlkString(creature.GetName().GetText().c_str()));
}

int32_t PlayerWorld::GetCreatureLevel(CCCreature& creature)
{
    return creature.GetLevel();
}

// The limit is 1, not 0: a creature at health 1 is alive, one at 0 or below is dead.
bool PlayerWorld::IsCreatureDead(CCCreature& creature)
{
    return creature.GetCurrentHealth() < 1;
}

// The creature stores which events are switched off, so the answer is inverted: an event that was
// never switched off counts as raised.
bool PlayerWorld::CreatureRaisesEvent(CCCreature& creature, int32_t eventType)
{
    return !creature.IsEventSwitchedOff(eventType);
}

// The script and its changed mark are set together; setting only the first would leave the
// creature unmarked as having a script of its own.
void PlayerWorld::SetCreatureEventScript(CCCreature& creature, const YDBase::YDString& script)
{
    creature.SetEventScript(script);
    creature.SetEventScriptChanged(true);
}

// Stats, inventory and equipment are all checked before the first write, so a false result leaves
// the caller's record as it was. On success the lists are cleared and refilled, which lets one
// record be used again.
bool PlayerWorld::TakeLevelSnapshot(CCCreature& creature, Client::LevelSnapshot& out)
{
    const CCCreatureStats* stats = creature.GetStats();
    Inventory* inventory = creature.GetInventory();
    const Equipment* equipment = creature.GetEquipment();
    if (!stats || !inventory || !equipment)
        return false;
    // The record keeps the property set's floating-point values truncated toward zero.
    const CreaturePropertySet& properties = stats->GetProperties();
    // NaN and the infinities become 0, because converting them to an integer is undefined in C++.
    // For example 57.9 gives 57, -0.5 gives 0 and NaN gives 0.
    auto whole = [](float value) { return std::isfinite(value) ? static_cast<int32_t>(value) : 0; };
    constexpr int32_t ExperienceProperty = 19;

    out.level = creature.GetLevel();
    // The area is looked up by id and may not be found; the name is then an empty string and the
    // snapshot still succeeds.
    const CCArea* area = AreaDirectory::FindAreaObject(creature.GetAreaId());
    out.areaName = area ? area->GetLocalizedName() : YDBase::YDString();
    out.money = inventory->GetMoney().GetTotal();
    // Current and maximum come from the same property through different getters: GetValue gives
    // the current amount, GetPropertyValue the maximum. Swapping them would exchange the two
    // figures.
    out.currentHealth = whole(properties.GetValue(CCCreatureStats::HealthProperty));
    out.maxHealth = whole(properties.GetPropertyValue(CCCreatureStats::HealthProperty));
    out.currentStamina = whole(properties.GetValue(CCCreatureStats::ManaOrStaminaProperty));
    out.maxStamina = whole(properties.GetPropertyValue(CCCreatureStats::ManaOrStaminaProperty));
    out.experience = whole(properties.GetPropertyValue(ExperienceProperty));
    auto abilities = [stats](int32_t list, std::vector<uint32_t>& ids) {
        ids.clear();
        for (const int32_t id : stats->GetAbilityList(list))
            ids.push_back(static_cast<uint32_t>(id));
    };
    // The list numbers do not follow the order of the record's fields: talents are list 1, spells
    // list 2 and skills list 3.
    abilities(2, out.spells);
    abilities(1, out.talents);
    abilities(3, out.skills);
    // Attribute properties start at 1 while the array starts at 0: attributes[0] is read from
    // property 1 and attributes[5] from property 6.
    for (int32_t i = 0; i < 6; ++i)
    {
        out.attributes[i].base = whole(properties.GetPropertyBaseValue(i + 1));
        out.attributes[i].modifier = whole(properties.GetPropertyModifier(i + 1));
    }
    out.equipped.clear();
    // Empty slots add no entry, so a position in the equipped list is not a slot number. With
    // items only in slots 0 and 4 the list has two entries, and the second one carries slot 4.
    for (int32_t slot = 0; slot < Equipment::SlotCount; ++slot)
    {
        const CCItem* item = equipment->GetItemInSlot(slot);
        if (!item)
            continue;
        Client::LevelSnapshot::EquippedItem entry;
        entry.slot = static_cast<uint32_t>(slot);
        entry.templateName = item->GetTemplateName();
        entry.stackSize = item->GetStackSize();
        std::vector<int32_t> ids;
        // The ids are collected first, then each is paired with the item's summed power for that
        // id.
        item->CollectPropertyIds(ids, true);
        for (const int32_t id : ids)
            entry.properties.push_back({static_cast<uint32_t>(id), static_cast<uint32_t>(item->SumPropertyPower(id, true))});
        out.equipped.push_back(std::move(entry));
    }
    return true;
}

ObjectId PlayerWorld::GetObjectId(CCObject& object)
{
    return object.GetId();
}

ObjectId PlayerWorld::GetObjectAreaId(CCObject& object)
{
    return object.GetAreaId();
}

// The object's facing has four components; only x, y and z are handed out. There is no failing
// case, so the result is true on every call.
bool PlayerWorld::GetObjectPlacement(CCObject& object, Math::Vector3f& position, Math::Vector3f& facing)
{
    position = object.GetPositionValue();
    const Math::Vector4f& direction = object.GetFacing();
    facing = Math::Vector3f(direction.x, direction.y, direction.z);
    return true;
}

bool PlayerWorld::SetObjectPlacement(CCObject& object, const Math::Vector3f& position, const Math::Vector3f& facing)
{
    object.SetPosition(position, true);
    object.SetOrientation(facing);
    return true;
}

void PlayerWorld::NotifyPlayerObjectChanged(CCObject& object, bool isPlayerObject)
{
    object.OnPlayerObjectChanged(isPlayerObject);
}

// Neither argument is used: the party works out the camp state from its own knowledge. Without an
// app or a player party nothing happens.
void PlayerWorld::NotifyAreaOfPlayer(ObjectId, bool)
{
    // Areas learn of the player once the area objects exist; the party looks at once whether the
    // player's creature now stands in a camp.
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (CCParty* party = app ? app->GetPlayerParty() : nullptr)
        party->RefreshCampState();
}

// This reads the area's display name, while the level snapshot records its localized name. An
// unknown id gives an empty string.
YDBase::YDString PlayerWorld::GetAreaName(ObjectId areaId)
{
    const CCArea* area = AreaDirectory::FindAreaObject(areaId);
    return area ? area->GetDisplayName() : YDBase::YDString();
}

// Facts are filled as far as the creature allows, and the has flags tell a reader which groups
// were written. They are raised here but not lowered, so the caller should pass a fresh record. A
// creature without stats still gets its race and, with an appearance, its gender.
void PlayerWorld::DescribeCreature(CCCreature& creature, SaveMetadataFacts& facts)
{
    // The stats' class and background properties, read as their base values.
    constexpr int32_t kClassProperty = 27;
    constexpr int32_t kBackgroundProperty = 37;
    facts.race = creature.GetRacialType();
    if (const CAppearance* appearance = creature.GetAppearance())
    {
        facts.hasGenderRecord = true;
        facts.gender = appearance->GetGender();
    }
    const CCCreatureStats* stats = creature.GetStats();
    if (!stats)
        return;
    facts.hasStats = true;
    facts.heroClass = static_cast<int32_t>(stats->GetProperties().GetPropertyBaseValue(kClassProperty));
    facts.background = static_cast<int32_t>(stats->GetProperties().GetPropertyBaseValue(kBackgroundProperty));
    const AbilitySet& abilities = stats->GetAbilitySet();
    facts.hasAbilitySet = true;
    facts.moduleNames = abilities.AppendCurrentModuleName();
    facts.moduleOverrides = abilities.AppendCurrentModuleCode();
    // moduleName is an input: the caller must have set it before the call, since the code is
    // looked up from it. The two fields above come from the ability set instead.
    facts.moduleOverride = AbilitySet::GetModuleCode(facts.moduleName);
}
