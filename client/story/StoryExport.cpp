/*
 * Records the player's story in the save's GFF4 data and turns it into an XML file for upload.
 * DefineStoryStructs declares the record's layout in a document; AddStoryEvent and
 * AddLevelSnapshot then append to its two lists, and their game variants do so on the story of the
 * running game. WriteStoryXml has BuildStoryXml read both lists back, writes the text to the slot
 * folder and queues the upload. The field labels below bind writing and reading together, and both
 * kinds of entry take their date from the replaceable calendar clock.
 */
#include "client/story/StoryExport.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/HttpRequest.h"
#include "base/app/services/ISystems.h"
#include "base/files/FileAccess.h"
#include "base/log/Log.h"
#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/CClientOptions.h"
#include "client/IPlayerWorld.h"
#include "client/ModuleResourceManager.h"
#include "client/SaveGameGff.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"

#include <tinyxml.h>

#include <ctime>
#include <vector>

namespace
{
// Story record.
constexpr uint32_t EventListField = 16970;
constexpr uint32_t SnapshotListField = 16975;
// Story event and the head of a level snapshot.
constexpr uint32_t IdField = 16971;
constexpr uint32_t TimePlayedField = 16972;
constexpr uint32_t CalendarTimeField = 16973;
constexpr uint32_t ScreenshotField = 16974;
// Level snapshot.
constexpr uint32_t AreaField = 16976;
// The labels from here to ExperienceField must stay consecutive and all be Int32, because
// DefineStoryStructs declares them in one loop over the range.
constexpr uint32_t LevelField = 16977;
constexpr uint32_t MoneyField = 16978;
constexpr uint32_t CurrentHealthField = 16979;
constexpr uint32_t MaxHealthField = 16980;
constexpr uint32_t CurrentStaminaField = 16981;
constexpr uint32_t MaxStaminaField = 16982;
constexpr uint32_t ExperienceField = 16983;
constexpr uint32_t SpellListField = 16984;
constexpr uint32_t TalentListField = 16985;
constexpr uint32_t SkillListField = 16986;
constexpr uint32_t AttributeListField = 16987;
constexpr uint32_t EquipmentListField = 16990;
// Attribute.
constexpr uint32_t BaseField = 16988;
constexpr uint32_t ModifierField = 16989;
// Equipped item and its properties.
constexpr uint32_t SlotField = 16991;
constexpr uint32_t ResRefField = 16992;
constexpr uint32_t StackSizeField = 16993;
constexpr uint32_t PropertyIdField = 16994;
constexpr uint32_t PropertyPowerField = 16995;
constexpr uint32_t PropertyListField = 16996;

// Added to the level to form a snapshot's id, which keeps it apart from story events as long as
// their numbers stay below this base.
constexpr uint32_t LevelIdBase = 100000;
// The table in which StatElementName looks up the names of attributes; the export asks for rows 1
// to 6.
constexpr int32_t PropertyTable = 98;
// The story document's resource type: its extension names the stored file's.
constexpr int32_t UploadResourceType = 2101;

// std::time reports failure as -1, which would become a huge unsigned value; it is stored as 0
// instead.
uint64_t SystemCalendarClock()
{
    const std::time_t now = std::time(nullptr);
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

// Never null, since SetCalendarClock replaces null with the system clock; callers therefore call
// it without a test.
StoryExport::CalendarClock g_calendarClock = &SystemCalendarClock;

// The definition index shares the value with the flags, so it must not be negative: -1 would set
// every bit and destroy the type.
uint32_t ListOfStructs(int32_t index)
{
    return GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index);
}

// The creature that has the party's focus, or null without an application, party or player world.
// The lookup itself may also find none, so callers test the result.
CCCreature* PlayerCreature()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IPlayerWorld* world = Client::GetPlayerWorld();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (!party || !world)
        return nullptr;
    // No test of app is needed here, because a party can only have come from one.
    return app->GetCreatureByObjectId(world->GetPartyFocusCreatureId(*party));
}

// Gives 0 when no player exists, so an entry can still be written.
uint32_t TimePlayed()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->GetPlayer() ? app->GetPlayer()->GetTimePlayed() : 0;
}

// --- lists of 32-bit values: the list block holds the count and then the values ---

void WriteValueList(const GFF4Struct& owner, uint32_t label, const std::vector<uint32_t>& values)
{
    // The field must be declared as exactly a list of UInt32, since the values are written
    // straight into its block at four bytes each. An empty vector leaves the list untouched.
    const GFF4FieldEntry* entry = owner.FindField(label);
    if (!entry || entry->typeAndFlags != (GFF4::ListFlag | GFF4::UInt32) || values.empty())
        return;
    // The list is found at the struct's offset in the block plus the field's offset within the
    // struct.
    GFF4List list(owner.GetBlock(), owner.GetOffset() + entry->offset, GFF4::UInt32);
    if (!list.Resize(static_cast<uint32_t>(values.size())))
        return;
    // Taken after the resize, so that the block written to is the one with room for the values.
    GFF4Block* block = list.GetListBlock();
    // The count fills the first four bytes, so value i lies at 4 + 4 * i: the third value, i = 2,
    // starts at byte 12.
    for (size_t i = 0; i < values.size(); ++i)
        block->WriteDWord(4 + 4 * static_cast<uint64_t>(i), values[i]);
}

// The counterpart of WriteValueList with the same layout. A missing field or another type gives an
// empty vector, which AddIdList treats like a list without entries.
std::vector<uint32_t> ReadValueList(const GFF4Struct& owner, uint32_t label)
{
    std::vector<uint32_t> values;
    const GFF4FieldEntry* entry = owner.FindField(label);
    if (!entry || entry->typeAndFlags != (GFF4::ListFlag | GFF4::UInt32))
        return values;
    GFF4List list(owner.GetBlock(), owner.GetOffset() + entry->offset, GFF4::UInt32);
    const GFF4Block* block = list.GetListBlock();
    const uint32_t count = list.GetCount();
    // The block is tested in the loop condition, so a list without one yields no values whatever
    // its count says.
    for (uint32_t i = 0; block && i < count; ++i)
        values.push_back(block->ReadDWord(4 + 4 * static_cast<uint64_t>(i), 0));
    return values;
}

// --- XML ---

std::string Utf8(const YDBase::YDString& text)
{
    return std::string(text.ToMultiByte().c_str());
}

// The 64-bit parameter takes both int32_t and uint32_t values without changing their sign: an
// unsigned 4000000000 is printed as such and not as a negative number.
void SetNumber(TiXmlElement& element, const char* name, int64_t value)
{
    element.SetAttribute(name, std::to_string(value).c_str());
}

// The element name of an attribute: the property table's "stat" text.
std::string StatElementName(int32_t propertyId)
{
    YDBase::YDString text;
    // The column name is hashed once, on the first call, and reused for later attributes.
    static const uint32_t statColumn = C2DASource::HashColumnName(u"stat");
    CRules* rules = CRules::GetInstance();
    // Without rules the text stays empty, and ElementName then answers with the fallback.
    if (rules)
        rules->Get2DAString(PropertyTable, propertyId, statColumn, text);
    return StoryExport::ElementName(text, "Stat");
}

void AddIdList(TiXmlElement& parent, const GFF4Struct& snapshot, uint32_t label, const char* listName,
               const char* entryName)
{
    // A snapshot without such ids gets no list element at all, rather than an empty one.
    const std::vector<uint32_t> ids = ReadValueList(snapshot, label);
    if (ids.empty())
        return;
    TiXmlElement list(listName);
    for (const uint32_t id : ids)
    {
        TiXmlElement entry(entryName);
        SetNumber(entry, "ID", id);
        list.InsertEndChild(entry);
    }
    // TinyXML inserts a copy, so an element must be complete before it goes into its parent;
    // anything added to list afterwards would be lost. The functions below build from the inside
    // out for the same reason.
    parent.InsertEndChild(list);
}

// Works for events and snapshots alike, because both structs declare the id and the two times
// under the same labels. As a 32-bit signed number, a calendar time of 2147483648 is printed as
// -2147483648.
void AddEventHead(TiXmlElement& element, const GFF4Struct& record)
{
    SetNumber(element, "ID", record.GetUInt32Field(IdField, 0));
    SetNumber(element, "t", record.GetUInt32Field(TimePlayedField, 0));
    // The calendar time was always printed as a 32-bit signed number.
    SetNumber(element, "utc",
              static_cast<int32_t>(static_cast<uint32_t>(record.GetUInt64Field(CalendarTimeField, 0))));
}

// One snapshot as an event element with a LevelData child. The exportLevel is the creature's level
// at the time of export, not the snapshot's: taken at level 3 and exported at level 9, it has ID
// 100003, L 9 and Level 3.
TiXmlElement SnapshotElement(const GFF4Struct& snapshot, int32_t exportLevel)
{
    TiXmlElement element("e");
    AddEventHead(element, snapshot);
    SetNumber(element, "L", exportLevel);

    TiXmlElement data("LevelData");
    data.SetAttribute("Area", Utf8(snapshot.ReadStringField(AreaField, YDBase::YDString())).c_str());
    SetNumber(data, "Money", snapshot.GetInt32Field(MoneyField, 0));
    SetNumber(data, "CurrentHealth", snapshot.GetInt32Field(CurrentHealthField, 0));
    SetNumber(data, "MaxHealth", snapshot.GetInt32Field(MaxHealthField, 0));
    SetNumber(data, "CurrentStamina", snapshot.GetInt32Field(CurrentStaminaField, 0));
    SetNumber(data, "MaxStamina", snapshot.GetInt32Field(MaxStaminaField, 0));
    SetNumber(data, "Level", snapshot.GetInt32Field(LevelField, 0));
    SetNumber(data, "XP", snapshot.GetInt32Field(ExperienceField, 0));

    AddIdList(data, snapshot, SpellListField, "SpellList", "Sp");
    AddIdList(data, snapshot, TalentListField, "TalentList", "Tal");
    AddIdList(data, snapshot, SkillListField, "SkillList", "Sk");

    const GFF4List attributes = snapshot.GetList(AttributeListField);
    if (attributes.GetCount() > 0)
    {
        TiXmlElement list("StatList");
        // At most six attributes are exported; further ones in the list are ignored.
        for (uint32_t i = 0; i < attributes.GetCount() && i < 6; ++i)
        {
            const GFF4Struct attribute = attributes.GetStructElement(i);
            // The position in the list decides the name: entry 0 takes its element name from
            // property 1, entry 5 from property 6. The stored attribute holds no id of its own.
            TiXmlElement stat(StatElementName(static_cast<int32_t>(i) + 1).c_str());
            SetNumber(stat, "Base", attribute.GetInt32Field(BaseField, 0));
            SetNumber(stat, "Modifier", attribute.GetInt32Field(ModifierField, 0));
            list.InsertEndChild(stat);
        }
        data.InsertEndChild(list);
    }

    const GFF4List items = snapshot.GetList(EquipmentListField);
    if (items.GetCount() > 0)
    {
        TiXmlElement list("EquippedItems");
        for (uint32_t i = 0; i < items.GetCount(); ++i)
        {
            const GFF4Struct item = items.GetStructElement(i);
            TiXmlElement slot("Slot");
            SetNumber(slot, "Index", item.GetUInt32Field(SlotField, 0));
            slot.SetAttribute("ResRef", Utf8(item.ReadStringField(ResRefField, YDBase::YDString())).c_str());
            SetNumber(slot, "StackSize", item.GetInt32Field(StackSizeField, 0));
            const GFF4List properties = item.GetList(PropertyListField);
            if (properties.GetCount() > 0)
            {
                // Ids and powers go into two parallel lists, and a reader joins them by the equal
                // Index. In the power list the attribute called ID holds the power.
                TiXmlElement ids("ItemPropertyList");
                TiXmlElement powers("ItemPropertyPowerList");
                for (uint32_t n = 0; n < properties.GetCount(); ++n)
                {
                    const GFF4Struct property = properties.GetStructElement(n);
                    TiXmlElement id("ItemProperty");
                    SetNumber(id, "Index", n);
                    SetNumber(id, "ID", property.GetUInt32Field(PropertyIdField, 0));
                    ids.InsertEndChild(id);
                    TiXmlElement power("ItemPropertyPower");
                    SetNumber(power, "Index", n);
                    SetNumber(power, "ID", property.GetUInt32Field(PropertyPowerField, 0));
                    powers.InsertEndChild(power);
                }
                // Inserted only now that the loop has filled both lists, as the slot receives
                // copies.
                slot.InsertEndChild(ids);
                slot.InsertEndChild(powers);
            }
            list.InsertEndChild(slot);
        }
        data.InsertEndChild(list);
    }

    element.InsertEndChild(data);
    return element;
}
}

// Gives the text back unchanged when it can serve as an XML element name, and the fallback
// otherwise; nothing is repaired. "Strength" passes, while "2nd" fails on its first character and
// "Max HP" on the space. The fallback must not be null and is not checked itself.
std::string StoryExport::ElementName(const YDBase::YDString& text, const char* fallback)
{
    // Bytes from 0x80 up are accepted without decoding, since in UTF-8 they belong to characters
    // outside ASCII. The cast matters where char is signed and such bytes are negative.
    const auto isNameStart = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
    };
    const auto isNameChar = [&](char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    std::string name = Utf8(text);
    // The empty test comes first, so name[0] is only looked at when there is a character.
    bool valid = !name.empty() && isNameStart(name[0]);
    for (const char c : name)
        valid = valid && isNameChar(c);
    return valid ? name : std::string(fallback);
}

// The clock is shared by all stories and applies to entries added from now on; null brings the
// system clock back.
void StoryExport::SetCalendarClock(CalendarClock clock)
{
    g_calendarClock = clock ? clock : &SystemCalendarClock;
}

// Declares the structs from the inside out, because a list field carries the index of its
// element's definition. Returns the index of the story struct, or -1 as soon as a struct it
// depends on was refused.
int32_t StoryExport::DefineStoryStructs(GFF4Document& document)
{
    GFF4StructDefinition event(YDBase::FourCC("SSFE"));
    event.AddField(IdField, GFF4::UInt32);
    event.AddField(TimePlayedField, GFF4::UInt32);
    event.AddField(CalendarTimeField, GFF4::UInt64);
    event.AddField(ScreenshotField, GFF4::String);
    const int32_t eventIndex = document.AddStructDefinition(event);

    GFF4StructDefinition attribute(YDBase::FourCC("SSFA"));
    attribute.AddField(BaseField, GFF4::Int32);
    attribute.AddField(ModifierField, GFF4::Int32);
    const int32_t attributeIndex = document.AddStructDefinition(attribute);

    GFF4StructDefinition property(YDBase::FourCC("SSFI"));
    property.AddField(PropertyIdField, GFF4::UInt32);
    property.AddField(PropertyPowerField, GFF4::UInt32);
    const int32_t propertyIndex = document.AddStructDefinition(property);
    // Tested before any of these indexes goes into ListOfStructs, which cannot take a negative
    // one.
    if (eventIndex < 0 || attributeIndex < 0 || propertyIndex < 0)
        return -1;

    GFF4StructDefinition item(YDBase::FourCC("SEQP"));
    item.AddField(SlotField, GFF4::UInt32);
    item.AddField(ResRefField, GFF4::String);
    item.AddField(StackSizeField, GFF4::Int32);
    item.AddField(PropertyListField, ListOfStructs(propertyIndex));
    const int32_t itemIndex = document.AddStructDefinition(item);
    if (itemIndex < 0)
        return -1;

    GFF4StructDefinition snapshot(YDBase::FourCC("SSFL"));
    snapshot.AddField(IdField, GFF4::UInt32);
    snapshot.AddField(TimePlayedField, GFF4::UInt32);
    snapshot.AddField(CalendarTimeField, GFF4::UInt64);
    snapshot.AddField(AreaField, GFF4::String);
    // Covers the labels 16977 to 16983, seven numbers from the level to the experience.
    for (uint32_t label = LevelField; label <= ExperienceField; ++label)
        snapshot.AddField(label, GFF4::Int32);
    snapshot.AddField(SpellListField, GFF4::ListFlag | GFF4::UInt32);
    snapshot.AddField(TalentListField, GFF4::ListFlag | GFF4::UInt32);
    snapshot.AddField(SkillListField, GFF4::ListFlag | GFF4::UInt32);
    snapshot.AddField(AttributeListField, ListOfStructs(attributeIndex));
    snapshot.AddField(EquipmentListField, ListOfStructs(itemIndex));
    const int32_t snapshotIndex = document.AddStructDefinition(snapshot);
    if (snapshotIndex < 0)
        return -1;

    GFF4StructDefinition story(StoryStructType);
    story.AddField(EventListField, ListOfStructs(eventIndex));
    story.AddField(SnapshotListField, ListOfStructs(snapshotIndex));
    return document.AddStructDefinition(story);
}

// Appends one event with the current play time and date. Numbers of 0 or below are ignored, but
// repeats are not detected: adding the same number twice records two events.
void StoryExport::AddStoryEvent(GFF4Struct& story, int32_t number, const YDBase::YDString& screenshotPath)
{
    if (number <= 0 || story.IsEmpty())
        return;
    GFF4List events = story.GetList(EventListField);
    if (events.IsEmpty())
        return;
    GFF4Struct event = events.Append();
    if (event.IsEmpty())
        return;
    event.SetUInt32Field(IdField, static_cast<uint32_t>(number));
    event.SetUInt32Field(TimePlayedField, TimePlayed());
    event.SetUInt64Field(CalendarTimeField, g_calendarClock());
    // The path may be empty, as it is for events added through AddStoryEventToGame; the XML then
    // leaves out the "ss" attribute.
    event.SetStringField(ScreenshotField, screenshotPath);
}

namespace
{
// Without an application or save storage this is an empty struct, on which AddStoryEvent and
// AddLevelSnapshot return without doing anything.
GFF4Struct StoryOfTheGameInPlay()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const SaveGameGff* storage = app ? app->GetSaveGameGff() : nullptr;
    return storage ? storage->GetStoryStruct() : GFF4Struct();
}
}

void StoryExport::AddStoryEventToGame(int32_t number)
{
    GFF4Struct story = StoryOfTheGameInPlay();
    AddStoryEvent(story, number, YDBase::YDString());
}

void StoryExport::AddLevelSnapshotToGame()
{
    GFF4Struct story = StoryOfTheGameInPlay();
    AddLevelSnapshot(story);
}

// Records the player's creature once per level. The checks and the gathering of data come before
// the append, so a refused snapshot leaves the list as it was.
void StoryExport::AddLevelSnapshot(GFF4Struct& story)
{
    if (story.IsEmpty())
        return;
    GFF4List snapshots = story.GetList(SnapshotListField);
    Client::IPlayerWorld* world = Client::GetPlayerWorld();
    CCCreature* creature = PlayerCreature();
    // GetInstance is dereferenced without a test because a creature is only found through an
    // application; the order of these conditions matters.
    if (snapshots.IsEmpty() || !world || !creature || !CClientExoApp::GetInstance()->GetPlayer())
        return;

    const int32_t level = world->GetCreatureLevel(*creature);
    // The first snapshot of a level stays: a second call at level 5 finds the stored 5 and
    // returns, even if health, money or equipment have changed since.
    for (uint32_t i = 0; i < snapshots.GetCount(); ++i)
    {
        if (snapshots.GetStructElement(i).GetInt32Field(LevelField, 0) == level)
            return;
    }

    // Everything is gathered before the element is appended, so that a creature without its
    // stats, inventory or equipment leaves no empty snapshot behind.
    Client::LevelSnapshot data;
    if (!world->TakeLevelSnapshot(*creature, data))
        return;
    GFF4Struct snapshot = snapshots.Append();
    if (snapshot.IsEmpty())
        return;

    // Level 12 gets the id 100012.
    snapshot.SetUInt32Field(IdField, static_cast<uint32_t>(level) + LevelIdBase);
    snapshot.SetUInt32Field(TimePlayedField, TimePlayed());
    snapshot.SetUInt64Field(CalendarTimeField, g_calendarClock());
    snapshot.SetStringField(AreaField, data.areaName);
    snapshot.SetInt32Field(LevelField, level);
    snapshot.SetInt32Field(MoneyField, data.money);
    snapshot.SetInt32Field(CurrentHealthField, data.currentHealth);
    snapshot.SetInt32Field(MaxHealthField, data.maxHealth);
    snapshot.SetInt32Field(CurrentStaminaField, data.currentStamina);
    snapshot.SetInt32Field(MaxStaminaField, data.maxStamina);
    snapshot.SetInt32Field(ExperienceField, data.experience);
    // A list without ids is simply left as the new element has it, and the export then omits it.
    WriteValueList(snapshot, SpellListField, data.spells);
    WriteValueList(snapshot, TalentListField, data.talents);
    WriteValueList(snapshot, SkillListField, data.skills);

    // The order of the attributes must be kept, since SnapshotElement derives each name from the
    // position alone.
    GFF4List attributes = snapshot.GetList(AttributeListField);
    for (const Client::LevelSnapshot::Attribute& value : data.attributes)
    {
        GFF4Struct attribute = attributes.Append();
        attribute.SetInt32Field(BaseField, value.base);
        attribute.SetInt32Field(ModifierField, value.modifier);
    }
    GFF4List items = snapshot.GetList(EquipmentListField);
    for (const Client::LevelSnapshot::EquippedItem& equipped : data.equipped)
    {
        GFF4Struct item = items.Append();
        item.SetUInt32Field(SlotField, equipped.slot);
        item.SetStringField(ResRefField, equipped.templateName);
        item.SetInt32Field(StackSizeField, equipped.stackSize);
        // The property list belongs to the item just appended, so it is fetched anew for each
        // item.
        GFF4List properties = item.GetList(PropertyListField);
        for (const Client::LevelSnapshot::ItemProperty& value : equipped.properties)
        {
            GFF4Struct property = properties.Append();
            property.SetUInt32Field(PropertyIdField, value.id);
            property.SetUInt32Field(PropertyPowerField, value.power);
        }
    }
}

// An empty story gives an empty string. A story can also be exported without a running game: its
// events and snapshots are still written, the name and module are left out and the export level is
// 0.
std::string StoryExport::BuildStoryXml(const GFF4Struct& story)
{
    if (story.IsEmpty())
        return std::string();
    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IPlayerWorld* world = Client::GetPlayerWorld();
    CCCreature* creature = PlayerCreature();
    // Includes the test of app, so the uses of app behind withModule need none of their own.
    const bool withModule = app && app->GetPlayerParty() && app->GetModule();

    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement root("Story");
    root.SetAttribute("Version", "1.1");
    if (withModule && creature && world)
        root.SetAttribute("Name", Utf8(world->GetCreatureName(*creature)).c_str());
    if (withModule && app->GetModuleResourceManager())
        root.SetAttribute("Module", Utf8(app->GetModuleResourceManager()->GetMountedCampaignName()).c_str());

    TiXmlElement list("EventList");
    const GFF4List events = story.GetList(EventListField);
    // Events come first and snapshots after them, in one list and under the same element name "e".
    // They keep their stored order and are not merged by time.
    for (uint32_t i = 0; i < events.GetCount(); ++i)
    {
        const GFF4Struct event = events.GetStructElement(i);
        TiXmlElement element("e");
        AddEventHead(element, event);
        const YDBase::YDString path = event.ReadStringField(ScreenshotField, YDBase::YDString());
        if (!path.empty())
            element.SetAttribute("ss", Utf8(path).c_str());
        list.InsertEndChild(element);
    }
    // Read once and given to each snapshot, so all of them carry the same L.
    const int32_t exportLevel = creature && world ? world->GetCreatureLevel(*creature) : 0;
    const GFF4List snapshots = story.GetList(SnapshotListField);
    for (uint32_t i = 0; i < snapshots.GetCount(); ++i)
        list.InsertEndChild(SnapshotElement(snapshots.GetStructElement(i), exportLevel));
    // The list goes into the root, and the root into the document, only when complete, since each
    // insertion copies.
    root.InsertEndChild(list);
    document.InsertEndChild(root);

    TiXmlPrinter printer;
    document.Accept(&printer);
    // The text belongs to the printer, so it is copied into the returned string before the printer
    // is destroyed.
    return printer.Str();
}

// Returns true once the file is written and its upload queued; how the upload ends is not reported
// here. False means that the option is off, the story is empty or the file could not be written.
bool StoryExport::WriteStoryXml(const GFF4Struct& story, const YDBase::YDString& slotFolder,
                                const YDBase::YDString& heroFolderName)
{
    // Switching the option off stops the local file as well as the upload. When no live options
    // exist, the export goes ahead.
    if (const CClientOptions* options = GetLiveClientOptions(); options && !options->GetBool(u"AutoUploadProfile"))
        return false;
    if (story.IsEmpty())
        return false;

    // A hero folder called "Ann" gives the file "Ann_Story.xml" in the slot folder.
    const YDBase::YDString fileName = heroFolderName + u"_Story.xml";
    const YDBase::YDString path = slotFolder + u"\\" + fileName;
    const std::string text = BuildStoryXml(story);
    // The write comes before the request, which names the file and its folder but is given none of
    // the text; after a failed write nothing is queued.
    if (!YDFileAccess::WriteFileSafely(path, text.data(), text.size()))
    {
        QM_LOG(Error, u"Story: \"%ls\" could not be written", path.c_str());
        return false;
    }

    HttpRequest request;
    request.fileName = fileName;
    request.folder = slotFolder;
    request.description = YDBase::YDString(u"Story So Far");
    request.resourceType = UploadResourceType;
    request.kind = 1;
    // A failed story upload is no news to the player, who did not ask for it.
    request.quiet = true;
    // The request is moved into the queue, so it must be completely filled in before this call and
    // not used after it.
    Ydrin::GetOnline().QueueLockerUpload(std::move(request));
    return true;
}
