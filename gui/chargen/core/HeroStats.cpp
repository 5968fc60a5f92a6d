/*
 * Gathers one creature's stats, appearance, inventory and equipment into an XML text, and forms
 * the path that belongs to it. BuildHeroStatsXml sets the root's attributes, then lets the helpers
 * append one list element each. TinyXML's InsertEndChild stores a copy of the node it is given, so
 * an element must be complete before it is inserted into its parent. Absent rule tables lead to
 * zeros, empty text or empty lists; a creature without stats or appearance yields an empty string.
 * Nothing here writes to disk.
 */
#include "gui/chargen/core/HeroStats.h"

#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "client/module/CCModule.h"
#include "client/module/ModuleServices.h"
#include "client/story/StoryExport.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/M2DA.h"
#include "resources/rules/CRules.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemIterator.h"
#include "world/objects/CCCreature.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureComponents.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace GUI
{
namespace
{
// Table ids. The groups below reuse small numbers (1 is a table here and an ability type further
// down), so a constant fits only the calls of its own group.
constexpr int32_t kHeroStatsAbilityTable = 1;
constexpr int32_t kHeroStatsAttributeTable = 98;
constexpr int32_t kHeroStatsHeroicTable = 269;
constexpr int32_t kHeroStatsHeroicPartyTable = 270;
// Property ids, looked up in the creature's property set.
constexpr int32_t kHeroStatsHealth = 7;
constexpr int32_t kHeroStatsStamina = 8;
constexpr int32_t kHeroStatsExperience = 19;
// Ability types, as GetAbilityList takes them.
constexpr int32_t kHeroStatsTalents = 1;
constexpr int32_t kHeroStatsSpells = 2;
constexpr int32_t kHeroStatsSkills = 3;

std::string HeroStatsUtf8(const YDBase::YDString& text)
{
    return std::string(text.ToMultiByte().c_str());
}

// Toward zero; a value no 32-bit integer holds (a damaged property) is clamped, NaN reads 0.
int32_t HeroStatsTruncated(float value)
{
    // Only NaN differs from itself. It has to be caught before the cast, because converting NaN to
    // an integer is undefined.
    if (!(value == value))
        return 0;
    // The limits are compared as doubles because a float cannot hold INT32_MAX exactly: it would
    // round up to 2147483648 and the cast would overflow. So -3.7 gives -3 and 1e12 gives
    // 2147483647.
    const double truncated = std::trunc(static_cast<double>(value));
    return static_cast<int32_t>(std::clamp(truncated, double(INT32_MIN), double(INT32_MAX)));
}

// Takes 64 bits so that list positions and 32-bit values share one path, and passes text because
// TinyXML's integer overload takes a plain int.
void HeroStatsNumber(TiXmlElement& element, const char* name, int64_t value)
{
    element.SetAttribute(name, std::to_string(value).c_str());
}

void HeroStatsText(TiXmlElement& element, const char* name, const YDBase::YDString& text)
{
    element.SetAttribute(name, HeroStatsUtf8(text).c_str());
}

// Null when the rules or their manager do not exist; the callers handle that as a table without
// rows.
const C2DASource* HeroStatsTable(int32_t id)
{
    const CRules* rules = CRules::GetInstance();
    return rules && rules->GetManager() ? rules->GetManager()->GetTable(id) : nullptr;
}

YDBase::YDString HeroStatsAreaName()
{
    // Each link of the chain may be missing, for example when no module is loaded. The name is
    // then empty, and the caller still writes the attribute.
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = app ? app->GetModule() : nullptr;
    const Client::IModuleArea* area = module ? module->GetCurrentArea() : nullptr;
    const CCArea* object = area ? AreaDirectory::FindAreaObject(area->GetAreaId()) : nullptr;
    return object ? object->GetDisplayName() : YDBase::YDString();
}

// The "xp" of the first level row above the experience; past the last row, the last row's.
int32_t HeroStatsExperienceNeeded(int32_t experience)
{
    const CRules* rules = CRules::GetInstance();
    const C2DASource* table =
        rules && rules->GetManager() ? rules->GetManager()->GetTableByName(YDBase::YDString(u"exptable")) : nullptr;
    if (!table)
        return 0;
    static const uint32_t xpColumn = C2DASource::HashColumnName(u"xp");
    int32_t needed = 0;
    for (int32_t row = 0; row < table->GetRowCount(); ++row)
    {
        // Reset for each row, so a value from the row before cannot carry over.
        int32_t value = 0;
        table->GetIntAtRow(row, xpColumn, value);
        needed = value;
        // Strictly above, and dependent on rows in ascending order: with rows 0, 2000 and 4500, an
        // experience of 2000 gives 4500, and 5000 runs off the end and also gives 4500.
        if (value > experience)
            break;
    }
    return needed;
}

// Writes one entry per ability of the type, in the order of the creature's list. The list element
// is added even when it has no entries.
void HeroStatsAbilityList(TiXmlElement& root, const CCCreatureStats& stats, int32_t type, const char* listName,
                          const char* entryName)
{
    static const uint32_t idColumn = C2DASource::HashColumnName(u"id");
    const CRules* rules = CRules::GetInstance();
    TiXmlElement list(listName);
    const std::vector<int32_t>& abilities = stats.GetAbilityList(type);
    for (size_t i = 0; i < abilities.size(); ++i)
    {
        // The creature's value selects the table row; what is exported is that row's "id" cell, or
        // 0 without rules.
        int32_t id = 0;
        if (rules)
            rules->Get2DAInt(kHeroStatsAbilityTable, abilities[i], idColumn, id);
        TiXmlElement entry(entryName);
        HeroStatsNumber(entry, "Index", static_cast<int64_t>(i));
        HeroStatsNumber(entry, "ID", id);
        list.InsertEndChild(entry);
    }
    root.InsertEndChild(list);
}

// `byIndex` decides how `rowId` is read: as a position from 0 for callers that walk the table, or
// as the row's own id. Swapping the two would fetch another row's name wherever ids and positions
// differ.
YDBase::YDString HeroStatsStatCell(const C2DASource* table, int32_t rowId, bool byIndex)
{
    static const uint32_t statColumn = C2DASource::HashColumnName(u"stat");
    YDBase::YDString text;
    if (table)
        byIndex ? table->GetStringAtRow(rowId, statColumn, text) : table->GetString(rowId, statColumn, text);
    return text;
}

void HeroStatsHeroicList(TiXmlElement& root, const CreaturePropertySet& properties, int32_t tableId,
                         const char* listName)
{
    static const uint32_t idColumn = C2DASource::HashColumnName(u"id");
    TiXmlElement list(listName);
    const C2DASource* table = HeroStatsTable(tableId);
    // Starts at the second row, so row 0 is never exported. The null test sits in the loop
    // condition so that a missing table still leaves an empty list element.
    for (int32_t row = 1; table && row < table->GetRowCount(); ++row)
    {
        int32_t id = 0;
        table->GetIntAtRow(row, idColumn, id);
        TiXmlElement stat(StoryExport::ElementName(HeroStatsStatCell(table, row, true), "Stat").c_str());
        HeroStatsNumber(stat, "ID", id);
        // The "id" cell, not the row position, is the property id for all three values.
        HeroStatsNumber(stat, "Current", HeroStatsTruncated(properties.GetValue(id)));
        HeroStatsNumber(stat, "Base", HeroStatsTruncated(properties.GetPropertyBaseValue(id)));
        HeroStatsNumber(stat, "Total", HeroStatsTruncated(properties.GetPropertyValue(id)));
        list.InsertEndChild(stat);
    }
    root.InsertEndChild(list);
}

TiXmlElement HeroStatsSlot(const CCItem& item, int32_t slot, int32_t activeSet, const std::vector<ObjectId>& stored)
{
    TiXmlElement element("Slot");
    HeroStatsNumber(element, "Index", slot);
    // Only slots from MainHand to 2 carry a "Set" attribute; other slots omit it.
    if (slot >= Equipment::MainHand && slot <= 2)
    {
        // A stored weapon belongs to the set that is not active.
        const bool isStored = std::find(stored.begin(), stored.end(), item.GetId()) != stored.end();
        // With set 0 active, a stored weapon is written as set 1 and a held one as set 0; with set
        // 1 active, the stored one is written as set 0.
        HeroStatsNumber(element, "Set", isStored ? (activeSet == 0 ? 1 : 0) : activeSet);
    }
    HeroStatsText(element, "ResRef", item.GetTemplateName());
    // Left out for a single item, so a reader has to take a missing StackSize as one.
    if (item.GetStackSize() > 1)
        HeroStatsNumber(element, "StackSize", item.GetStackSize());

    std::vector<int32_t> ids;
    item.CollectPropertyIds(ids, true);
    if (!ids.empty())
    {
        TiXmlElement idList("ItemPropertyList");
        TiXmlElement powerList("ItemPropertyPowerList");
        // The two lists run in parallel: entries with the same "Index" belong together. In the
        // power list the "ID" attribute carries the summed power, not a property id.
        for (size_t i = 0; i < ids.size(); ++i)
        {
            TiXmlElement id("ItemProperty");
            HeroStatsNumber(id, "Index", static_cast<int64_t>(i));
            HeroStatsNumber(id, "ID", ids[i]);
            idList.InsertEndChild(id);
            TiXmlElement power("ItemPropertyPower");
            HeroStatsNumber(power, "Index", static_cast<int64_t>(i));
            HeroStatsNumber(power, "ID", item.SumPropertyPower(ids[i], true));
            powerList.InsertEndChild(power);
        }
        element.InsertEndChild(idList);
        element.InsertEndChild(powerList);
    }
    return element;
}

// A creature without equipment still gets the element, with ActiveSet 0 and no slots.
void HeroStatsEquipment(TiXmlElement& root, const CCCreature& creature)
{
    TiXmlElement list("EquippedItems");
    const Equipment* equipment = creature.GetEquipment();
    const int32_t activeSet = equipment ? equipment->GetActiveWeaponSet() : 0;
    HeroStatsNumber(list, "ActiveSet", activeSet);
    if (equipment)
    {
        // Collected once before the loop, since each slot is checked against the whole list.
        std::vector<ObjectId> stored;
        equipment->CollectItemIds(stored);
        for (ItemIterator it(*equipment); it.IsValid(); it.Next())
        {
            if (const CCItem* item = it.GetItem())
                list.InsertEndChild(HeroStatsSlot(*item, it.GetDescriptor().slot, activeSet, stored));
        }
    }
    root.InsertEndChild(list);
}
}

// An empty result means no document was built, so a caller must test for it before replacing an
// existing file.
std::string BuildHeroStatsXml(CCCreature& creature, const YDBase::YDString& heroFolder)
{
    const CCCreatureStats* stats = creature.GetStats();
    const CAppearance* appearance = creature.GetAppearance();
    if (!stats || !appearance)
        return std::string();
    const CreaturePropertySet& properties = stats->GetProperties();

    TiXmlDocument document("HeroStats.xml");
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement root("PlayerCharacter");
    HeroStatsText(root, "Name", creature.GetName().GetText());
    HeroStatsText(root, "Folder", heroFolder);
    // Names are only derived from the folder, as "Hero_portrait.png" and "Hero.jpg" for "Hero";
    // whether such files exist is not checked.
    HeroStatsText(root, "Portrait", heroFolder + u"_portrait.png");
    HeroStatsText(root, "Avatar", heroFolder + u".jpg");
    HeroStatsNumber(root, "Race", stats->GetRace());
    HeroStatsNumber(root, "Class", stats->GetProperty27Base());
    HeroStatsNumber(root, "Gender", appearance->GetGender());
    HeroStatsText(root, "Area", HeroStatsAreaName());
    HeroStatsNumber(root, "Origin", stats->GetProperty37Base());
    HeroStatsText(root, "SoundSet", creature.GetSoundSetName());
    Inventory* inventory = creature.GetInventory();
    HeroStatsNumber(root, "Money", inventory ? inventory->GetMoney().GetTotal() : 0);
    HeroStatsNumber(root, "CurrentHealth", HeroStatsTruncated(properties.GetValue(kHeroStatsHealth)));
    HeroStatsNumber(root, "MaxHealth", HeroStatsTruncated(properties.GetPropertyValue(kHeroStatsHealth)));
    HeroStatsNumber(root, "CurrentStamina", HeroStatsTruncated(properties.GetValue(kHeroStatsStamina)));
    HeroStatsNumber(root, "MaxStamina", HeroStatsTruncated(properties.GetPropertyValue(kHeroStatsStamina)));
    HeroStatsNumber(root, "Level", creature.GetLevel());
    // Truncated once and used for both attributes, so "XPNeeded" is looked up for exactly the
    // number shown as "XP".
    const int32_t experience = HeroStatsTruncated(properties.GetPropertyValue(kHeroStatsExperience));
    HeroStatsNumber(root, "XP", experience);
    HeroStatsNumber(root, "XPNeeded", HeroStatsExperienceNeeded(experience));
    root.SetAttribute("Platform", "PC");
    // The tint is optional: without portrait properties the attribute is absent rather than 0.
    if (const PortraitProperties* portrait = creature.GetPortraitProperties())
        HeroStatsNumber(root, "Tint", HeroStatsTruncated(portrait->GetTint()));

    HeroStatsAbilityList(root, *stats, kHeroStatsSpells, "SpellList", "Spell");
    HeroStatsAbilityList(root, *stats, kHeroStatsTalents, "TalentList", "Talent");
    HeroStatsAbilityList(root, *stats, kHeroStatsSkills, "SkillList", "Skill");

    TiXmlElement statList("StatList");
    const C2DASource* attributeTable = HeroStatsTable(kHeroStatsAttributeTable);
    // The ids 1 to 6 serve twice, as row ids in the attribute table and as property ids, so the
    // lookup goes by row id and not by position.
    for (int32_t id = 1; id <= 6; ++id)
    {
        TiXmlElement stat(StoryExport::ElementName(HeroStatsStatCell(attributeTable, id, false), "Stat").c_str());
        HeroStatsNumber(stat, "Base", HeroStatsTruncated(properties.GetPropertyBaseValue(id)));
        HeroStatsNumber(stat, "Modifier", HeroStatsTruncated(properties.GetPropertyModifier(id)));
        statList.InsertEndChild(stat);
    }
    root.InsertEndChild(statList);

    HeroStatsHeroicList(root, properties, kHeroStatsHeroicTable, "HeroicStatList");
    HeroStatsHeroicList(root, properties, kHeroStatsHeroicPartyTable, "HeroicPartyStatList");
    HeroStatsEquipment(root, creature);
    // Must stay after the last list: the document takes a copy of the root, and later additions to
    // `root` would not reach it.
    document.InsertEndChild(root);

    TiXmlPrinter printer;
    document.Accept(&printer);
    // The text belongs to the printer, and the return value copies it before the printer goes.
    return printer.Str();
}

YDBase::YDString HeroStatsPath(const YDBase::YDString& heroFolder)
{
    // The folder name appears twice, so "Hero" ends in "Hero\Hero.xml". No separator is added in
    // front, so the players folder must already end in one.
    return SaveGameGff::GetPlayersFolder() + heroFolder + u"\\" + heroFolder + u".xml";
}
}
