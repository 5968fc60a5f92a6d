// The module object: what it reads from its module description or campaign file, the version
// test, the events it raises while loading, its listener lists, the tag index, the area groups
// and what its destruction leaves.

#include "client/module/CCModule.h"
#include "client/module/CSAreaList.h"
#include "tests/client/ModuleObjectSupport.h"
#include "world/core/ObjectRegistry.h"

#include <functional>
#include <set>

namespace ModuleObjectTestLocal
{
namespace
{
using namespace ModuleObjectTest;
using Gff32Test::Builder;
using YDBase::YDString;

std::vector<uint8_t> Description(const std::function<void(Builder&)>& fill)
{
    Builder b;
    fill(b);
    return b.Write("IFO ");
}

// The smallest description: an entry area list, an event script and the listed event ids.
std::vector<uint8_t> PlainDescription(const std::vector<int32_t>& listedEvents)
{
    return Description([&](Builder& b) {
        b.ResRef(0, "Mod_Entry_ArLst", "entry");
        b.ResRef(0, "Mod_Entry_Script", "mod_events");
        const uint32_t scripts = b.StructField(0, "EventScripts", 0);
        std::vector<uint32_t> elements;
        for (int32_t id : listedEvents)
        {
            // AddStruct makes a struct that belongs to nothing yet; only the List call below ties
            // it in.
            elements.push_back(b.AddStruct(0));
            b.Word(elements.back(), "EventId", GFF32::TypeINT, static_cast<uint32_t>(id));
        }
        b.List(scripts, "EnabledEvents", elements);
    });
}

std::string ToString(const YDString& text)
{
    return Narrow(text);
}

bool Ran(const std::string& call)
{
    // Compares whole entries, so the id and the numbers after a script's name must match as well.
    return std::find(Calls().begin(), Calls().end(), call) != Calls().end();
}

class ModuleObject : public ModuleWorld
{
protected:
    // FindCampaignFiles has to come before LoadModule, which uses what it found. The module is
    // returned even when a refusal is expected, so the caller can check that nothing was read.
    std::unique_ptr<CCModule> Load(const std::string& name, int32_t expected = CCModule::kLoaded)
    {
        auto module = std::make_unique<CCModule>(Fixtures::WideText(name));
        module->FindCampaignFiles(Fixtures::WideText(name));
        EXPECT_EQ(module->LoadModule(), expected) << name;
        return module;
    }

    // Keeps the order in which the events were queued, which the tests compare too.
    std::vector<int32_t> QueuedTypes() const
    {
        std::vector<int32_t> types;
        for (const QueuedEvent& event : queued)
            types.push_back(event.eventType);
        return types;
    }
};

TEST_F(ModuleObject, ReadsTheModuleDescriptionWithItsDefaults)
{
    Write("CAMPAIGN.ifo", Description([](Builder& b) {
              std::vector<uint8_t> id(40);
              // Byte i holds i + 1, so the checks for 1 at id[0] and 32 at id[31] show that no
              // byte is shifted; the file has eight more than those 32.
              for (size_t i = 0; i < id.size(); ++i)
                  id[i] = static_cast<uint8_t>(i + 1);
              b.Void(0, "Mod_ID", id);
              b.Word(0, "Mod_Creator_ID", GFF32::TypeINT, static_cast<uint32_t>(-5));
              b.Word(0, "Mod_Version", GFF32::TypeDWORD, 7);
              b.ResRef(0, "Mod_StartMovie", "Intro_Movie");
              // Blanks and signs are dropped first and the rest is cut to 63 characters: "My
              // tag-1!" leaves the six of "Mytag1", then 57 of the 70 x follow. Cutting first
              // would leave only 54.
              b.String(0, "Mod_Tag", "My tag-1!" + std::string(70, 'x'));
              b.ResRef(0, "Mod_Entry_ArLst", "Entry_List");
              b.ResRef(0, "Mod_Entry_Area", "start_area");
              b.Word(0, "Mod_Entry_X", GFF32::TypeFLOAT, FloatBits(1.5f));
              b.Word(0, "Mod_Entry_Z", GFF32::TypeFLOAT, FloatBits(-2.0f));
              // A facing without its second component is replaced as a whole.
              b.Word(0, "Mod_Entry_Dir_X", GFF32::TypeFLOAT, FloatBits(0.5f));
              b.ResRef(0, "Mod_Entry_Script", "mod_events");
              b.ResRef(0, "Mod_Entry_Client_Script", "mod_client");
              const uint32_t scripts = b.StructField(0, "EventScripts", 0);
              const uint32_t listener = b.AddStruct(0);
              b.Word(listener, "EventType", GFF32::TypeINT, 44);
              const uint32_t first = b.AddStruct(0);
              const uint32_t second = b.AddStruct(0);
              b.Word(first, "ObjectId", GFF32::TypeINT, 7);
              b.Word(second, "ObjectId", GFF32::TypeINT, 9);
              // The label must be spelled as the module reads it, or the two ids would not reach
              // the listener list.
              b.List(listener, "OjbectList", {first, second});
              b.List(scripts, "EventListeners", {listener});
          }));
    Mount();
    const auto module = Load("plain");

    EXPECT_FALSE(module->IsDescribedByCampaignFile());
    ASSERT_NE(module->GetIdentity(), nullptr);
    EXPECT_EQ(module->GetIdentity()->id[0], 1);
    EXPECT_EQ(module->GetIdentity()->id[31], 32);
    EXPECT_EQ(module->GetIdentity()->creatorId, -5);
    EXPECT_EQ(module->GetIdentity()->version, 7u);
    EXPECT_EQ(ToString(module->GetStartMovie()), "intro_movie");
    EXPECT_EQ(ToString(module->GetModuleTag()), "Mytag1" + std::string(57, 'x'));
    const CCModule::EntryPoint& entry = module->GetEntryPoint();
    EXPECT_EQ(ToString(entry.areaList), "entry_list");
    EXPECT_EQ(ToString(entry.area), "start_area");
    EXPECT_EQ(entry.position.x, 1.5f);
    EXPECT_EQ(entry.position.y, 0.0f);
    EXPECT_EQ(entry.position.z, -2.0f);
    EXPECT_EQ(entry.facing.x, 1.0f);
    EXPECT_EQ(entry.facing.y, 0.0f);
    // Nothing in the description sets this scale or the two names further down; these are the
    // module's own defaults.
    EXPECT_EQ(module->GetExperienceScale(), 10);
    ASSERT_EQ(module->GetListenerLists().size(), 1u);
    EXPECT_EQ(module->GetListenerLists()[0].eventType, 44);
    EXPECT_EQ(module->GetListenerLists()[0].objects, (std::vector<ObjectId>{7, 9}));
    EXPECT_EQ(ToString(module->GetCharacterStageName()), "char_stage");
    EXPECT_EQ(ToString(module->GetPartyPickerName()), "partypicker");
    EXPECT_FALSE(module->IsStarted());
    // The description form runs no client script while loading.
    EXPECT_FALSE(Ran("client script mod_client"));
}

TEST_F(ModuleObject, TheMinimumGameVersionIsComparedAsText)
{
    struct Case
    {
        const char* value; // null: no field
        int32_t result;
    };
    // 1.30 is the highest text that passes. "1.3" is its beginning and sorts before it, "1.30a" is
    // longer and sorts after it, and "10" is refused because its second character '0' sorts after
    // '.'. A missing or empty field passes; 34 is the refusal.
    const Case cases[] = {{nullptr, 0}, {"", 0},     {"1.30", 0}, {"1.3", 0},    {"1.29", 0}, {"1.2", 0},
                          {"1.31", 34}, {"1.4", 34}, {"2.0", 34}, {"1.30a", 34}, {"10", 34}};
    for (const Case& c : cases)
    {
        const std::string name = c.value ? std::string("v") + c.value : "vnone";
        // The cases share the test's folder, so the last case's files go before the next are
        // written.
        std::filesystem::remove_all(ModuleTest::Folders() / folder);
        Write("CAMPAIGN.ifo", Description([&](Builder& b) {
                  if (c.value)
                      b.String(0, "Mod_MinGameVer", c.value);
                  b.ResRef(0, "Mod_Entry_Area", "after_the_test");
              }));
        Mount();
        const auto module = Load(name, c.result);
        // A refused module reads nothing past the test.
        EXPECT_EQ(module->GetEntryPoint().area.IsEmpty(), c.result == 34) << name;
        // Removing the source makes the next Mount list the folder anew; otherwise the old listing
        // could answer for the new file.
        Manager().RemoveSource(sourceName);
        Manager().Update(0);
    }
}

TEST_F(ModuleObject, EventsNineteenAndTwentyAreQueuedUnlessListedAndSixtyThreeRunsAtOnce)
{
    struct Case
    {
        std::vector<int32_t> listed;
        std::vector<int32_t> queued;
    };
    // Listing an event keeps the module from queuing it. With none listed, 20 is queued ahead of
    // 19; with 19 listed only 20 remains. Listing 63 changes nothing: its script still runs during
    // the load.
    const Case cases[] = {{{}, {20, 19}}, {{19}, {20}}, {{20}, {19}}, {{19, 20, 63}, {}}};
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(ModuleTest::Folders() / folder);
        Write("CAMPAIGN.ifo", PlainDescription(c.listed));
        Mount();
        // Both records hold the previous case's entries, which would otherwise pass for this
        // one's.
        queued.clear();
        Calls().clear();
        const auto module = Load("events");
        EXPECT_EQ(QueuedTypes(), c.queued);
        for (const QueuedEvent& event : queued)
        {
            EXPECT_EQ(event.creator, module->GetId());
            EXPECT_EQ(event.target, module->GetId());
            EXPECT_EQ(event.aiEvent, 10);
        }
        // The numbers are the caller's id, the value 1 and the event type 63.
        EXPECT_TRUE(Ran("script mod_events " + std::to_string(static_cast<int32_t>(module->GetId())) + " 1 63"));
        for (int32_t id : {19, 20})
            EXPECT_EQ(module->RaisesEvent(id), std::count(c.listed.begin(), c.listed.end(), id) == 0);
        Manager().RemoveSource(sourceName);
        Manager().Update(0);
    }
}

TEST_F(ModuleObject, WithoutCampaignFileOrDescriptionTheLoadFailsWith17)
{
    // Nothing is written or mounted, so neither form can be found; the failed load raises no
    // events.
    Load("nothing", CCModule::kNoDescription);
    EXPECT_TRUE(queued.empty());
}

TEST_F(ModuleObject, TheCampaignFileDescribesTheModuleAndItsAreaGroups)
{
    Fixtures::CampaignFile file;
    file.entryAreaList = "list_a";
    file.entryArea = "a2";
    file.entryPosition[0] = 4.0f;
    file.eventScript = "camp_events";
    file.clientScript = "camp_client";
    file.hasTree = true;
    file.tree.name = "Camp Mod";
    // The first level holds area lists, the second their areas; FindAreaGroup below looks up the
    // areas and gives back the list around them.
    file.tree.children = {{"list_a", {}, {{"a1", {}, {}}, {"a2", {}, {}}}}, {"list_b", {}, {{"B1", {}, {}}}}};
    // The file name is the module's name in lower case without its blank.
    Write("campmod.cif", Fixtures::WriteCampaignFile(file));
    // A valid description next to the campaign file shows which one wins: the identity stays null
    // and the camp_events script runs.
    Write("CAMPAIGN.ifo", PlainDescription({}));
    Mount();
    const auto module = Load("Camp Mod");

    EXPECT_TRUE(module->IsDescribedByCampaignFile());
    EXPECT_EQ(module->GetIdentity(), nullptr);
    EXPECT_EQ(ToString(module->GetEntryPoint().areaList), "list_a");
    EXPECT_EQ(ToString(module->GetEntryPoint().area), "a2");
    EXPECT_EQ(module->GetEntryPoint().position.x, 4.0f);
    EXPECT_EQ(module->GetEntryPoint().facing.x, 1.0f);
    EXPECT_EQ(module->GetEntryPoint().facing.y, 0.0f);
    EXPECT_TRUE(Ran("client script camp_client"));
    EXPECT_TRUE(Ran("script camp_events " + std::to_string(static_cast<int32_t>(module->GetId())) + " 1 63"));

    EXPECT_EQ(ToString(module->FindAreaGroup(u"a1").GetStringByLabel(3293, YDString())), "list_a");
    // Area names are matched without regard to case: b1 finds B1. A list's own name is not an area
    // and finds nothing.
    EXPECT_EQ(ToString(module->FindAreaGroup(u"b1").GetStringByLabel(3293, YDString())), "list_b");
    EXPECT_TRUE(module->FindAreaGroup(u"list_a").IsEmpty());

    CCModule::EntryPoint target;
    target.area = u"B1";
    target.waypointTag = u"wp_gate";
    target.position = Math::Vector3f(1.0f, 2.0f, 3.0f);
    // B1 is in list_b, so the swap is granted though the module's entry list is list_a. It goes
    // out as a request for the loading mode; the unknown area afterwards adds no second request.
    EXPECT_TRUE(module->RequestAreaListSwap(target));
    target.area = u"nowhere";
    EXPECT_FALSE(module->RequestAreaListSwap(target));
    ASSERT_EQ(modeRequests.size(), 1u);
    EXPECT_EQ(modeRequests[0].mode, GameModeNumber::Loading);
    EXPECT_EQ(modeRequests[0].value, 1);
    EXPECT_EQ(modeRequests[0].kind, 7);
    EXPECT_EQ(modeRequests[0].names, (std::vector<std::string>{"", "B1", "wp_gate"}));
    ASSERT_EQ(modeRequests[0].values.size(), 6u);
    // Floats travel as their bits in integer values; index 1 is y, 2.0 here.
    EXPECT_EQ(static_cast<uint32_t>(modeRequests[0].values[1]), FloatBits(2.0f));
}

TEST_F(ModuleObject, CampaignCifStandsInAndAnEmptyCutOrGarbledCampaignFileIsRefused)
{
    Fixtures::CampaignFile file;
    file.entryArea = "from_file";
    file.entryAreaList = "list_a";
    file.clientScript = "camp_client";
    const std::vector<uint8_t> whole = Fixtures::WriteCampaignFile(file);
    std::vector<uint8_t> garbled = whole;
    std::vector<uint8_t> client;
    // The file keeps this text as two bytes per character, low byte first, so the search needs a
    // zero after each letter.
    for (char c : std::string("camp_client"))
        client.insert(client.end(), {static_cast<uint8_t>(c), 0});
    const auto at = std::search(garbled.begin(), garbled.end(), client.begin(), client.end());
    // Without a match the write below would go past the end of the data.
    ASSERT_NE(at, garbled.end());
    // at[4] and at[5] are the low and high byte of the third character: 0x006D becomes 0xD86D, and
    // the 0x0070 of the "p" behind it cannot complete a pair.
    at[5] = 0xD8; // a lone high surrogate in place of the "m"
    struct Case
    {
        const char* name;
        const char* fileName;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    // "Short Mod" looks for shortmod.cif; campaign.cif is the name that stands in when that is
    // absent. The folder has no CAMPAIGN.ifo, so a refused campaign file leaves the module without
    // any description.
    const Case cases[] = {
        {"generic name", "campaign.cif", whole, CCModule::kLoaded},
        {"header only", "shortmod.cif", std::vector<uint8_t>(whole.begin(), whole.begin() + 28), CCModule::kNoDescription},
        {"cut in half", "shortmod.cif", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2),
         CCModule::kNoDescription},
        {"empty", "shortmod.cif", {}, CCModule::kNoDescription},
        {"garbled script name", "shortmod.cif", garbled, CCModule::kNoDescription},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ModuleTest::Folders() / folder);
        Write(c.fileName, c.bytes);
        Mount();
        const auto module = Load("Short Mod", c.result);
        if (c.result == CCModule::kLoaded)
        {
            EXPECT_EQ(ToString(module->GetEntryPoint().area), "from_file");
            EXPECT_TRUE(Ran("client script camp_client"));
        }
        else
        {
            // Nothing of a refused file is taken: no entry point, no client script.
            EXPECT_TRUE(module->GetEntryPoint().areaList.IsEmpty());
            EXPECT_TRUE(module->GetClientScript().IsEmpty());
        }
        Calls().clear();
        Manager().RemoveSource(sourceName);
        Manager().Update(0);
    }
}

TEST_F(ModuleObject, ListenerListsStayOrderedByEventType)
{
    CCModule module(u"listeners");
    module.RegisterEventListener(5, 30);
    module.RegisterEventListener(6, 10);
    module.RegisterEventListener(7, 30);
    module.RegisterEventListener(8, 20);
    // Object 5 leaves the list of type 30, where 7 stays; the next call names a type without a
    // list and changes nothing.
    module.UnregisterEventListener(5, 30);
    module.UnregisterEventListener(6, 99);
    std::vector<std::pair<int32_t, std::vector<ObjectId>>> lists;
    for (const CCModule::ListenerList& list : module.GetListenerLists())
        lists.emplace_back(list.eventType, list.objects);
    EXPECT_EQ(lists, (std::vector<std::pair<int32_t, std::vector<ObjectId>>>{{10, {6}}, {20, {8}}, {30, {7}}}));
}

// A registered object of some type, for the typed tag lookups.
class Tagged final : public CGameObject
{
public:
    explicit Tagged(GameObjectType type) : CGameObject(type, InvalidObjectId)
    {
        // The id comes from the registry, which is handed the object itself, so the base starts
        // with InvalidObjectId.
        SetId(ObjectRegistry::Register(InvalidObjectId, this));
    }
};

// Tags added after a look-up, and many at once, still come ahead of the older ones of their tag.
TEST_F(ModuleObject, TagsAddedBetweenLookUpsKeepTheNewestFirst)
{
    CCModule module(u"tags");
    module.AddObjectTag(u"door", 100);
    EXPECT_EQ(module.GetObjectByTag(u"door", 0), 100u);
    module.AddObjectTag(u"door", 200);
    module.AddObjectTag(u"arch", 1);
    module.AddObjectTag(u"door", 300);
    // Two thousand ids: the odd ones are walls, the even ones floors. Newest first, wall 0 is
    // 2999, and of the 1000 floors, 2998 down to 1000, index 999 is the oldest.
    for (ObjectId id = 1000; id < 3000; ++id)
        module.AddObjectTag(id % 2 ? u"wall" : u"floor", id);
    EXPECT_EQ(module.GetObjectByTag(u"door", 0), 300u);
    EXPECT_EQ(module.GetObjectByTag(u"door", 1), 200u);
    EXPECT_EQ(module.GetObjectByTag(u"door", 2), 100u);
    EXPECT_EQ(module.GetObjectByTag(u"arch", 0), 1u);
    EXPECT_EQ(module.GetObjectByTag(u"wall", 0), 2999u);
    EXPECT_EQ(module.GetObjectByTag(u"floor", 999), 1000u);
    // With 300 gone and 400 added, the order is 400, 200, 100.
    EXPECT_EQ(module.RemoveObjectTag(u"door", 300), 1);
    module.AddObjectTag(u"door", 400);
    EXPECT_EQ(module.GetObjectByTag(u"door", 0), 400u);
    EXPECT_EQ(module.GetObjectByTag(u"door", 1), 200u);
}

TEST_F(ModuleObject, TheTagIndexFindsTheNewestFirstAndCutsTagsTo64Characters)
{
    CCModule module(u"tags");
    module.AddObjectTag(u"door", 100);
    module.AddObjectTag(u"door", 200);
    module.AddObjectTag(u"chest", 300);
    struct Lookup
    {
        const char16_t* tag;
        int32_t index;
        ObjectId id;
    };
    // An index past the last match or below 0 gives InvalidObjectId, and a tag has to match in
    // full: "doo" does not find "door".
    const Lookup lookups[] = {{u"door", 0, 200},  {u"door", 1, 100},  {u"door", 2, InvalidObjectId},
                              {u"door", -1, InvalidObjectId}, {u"doo", 0, InvalidObjectId}, {u"chest", 0, 300},
                              {u"zzz", 0, InvalidObjectId}};
    for (const Lookup& l : lookups)
        EXPECT_EQ(module.GetObjectByTag(l.tag, l.index), l.id) << ToString(l.tag) << " " << l.index;

    // Seventy characters, of which the first 64 count. The look-up with another ending is cut to
    // the same 64 and finds it; 63 characters are a different tag.
    const YDString longTag = Fixtures::WideText(std::string(64, 'k') + "tail70");
    module.AddObjectTag(longTag, 400);
    EXPECT_EQ(module.GetObjectByTag(Fixtures::WideText(std::string(64, 'k') + "other"), 0), 400u);
    EXPECT_EQ(module.GetObjectByTag(Fixtures::WideText(std::string(63, 'k')), 0), InvalidObjectId);

    // An id held under another tag is not removed.
    EXPECT_EQ(module.RemoveObjectTag(u"chest", 200), 0);
    EXPECT_EQ(module.GetObjectByTag(u"door", 0), 200u);
    EXPECT_EQ(module.RemoveObjectTag(u"door", 200), 1);
    EXPECT_EQ(module.GetObjectByTag(u"door", 0), 100u);
    EXPECT_EQ(module.RemoveObjectTag(longTag, 400), 1);
}

TEST_F(ModuleObject, TypedTagLookupsSkipOtherTypesAndMissingObjects)
{
    CCModule module(u"typed");
    Tagged waypoint(GameObjectType::Waypoint);
    Tagged placeable(GameObjectType::Placeable);
    Tagged secondWaypoint(GameObjectType::Waypoint);
    // Newest first the tag holds secondWaypoint, placeable, 0x12345 and waypoint. No object is
    // registered as 0x12345, so it is passed over. The index counts only objects of the asked
    // type: waypoint 1 is the oldest entry and waypoint 2 does not exist.
    module.AddObjectTag(u"gate", waypoint.GetId());
    module.AddObjectTag(u"gate", 0x12345u);
    module.AddObjectTag(u"gate", placeable.GetId());
    module.AddObjectTag(u"gate", secondWaypoint.GetId());
    EXPECT_EQ(module.GetWaypointByTag(u"gate"), secondWaypoint.GetId());
    EXPECT_EQ(module.GetObjectByTagAndType(u"gate", GameObjectType::Waypoint, 1), waypoint.GetId());
    EXPECT_EQ(module.GetObjectByTagAndType(u"gate", GameObjectType::Waypoint, 2), InvalidObjectId);
    EXPECT_EQ(module.GetObjectByTagAndType(u"gate", GameObjectType::Placeable, 0), placeable.GetId());
    EXPECT_EQ(module.GetWaypointByTag(u"none"), InvalidObjectId);
    // The objects live on the stack; their ids must leave the registry before they are destroyed.
    for (Tagged* object : {&waypoint, &placeable, &secondWaypoint})
        ObjectRegistry::UnregisterId(object->GetId());
}

TEST_F(ModuleObject, UnloadingTheModuleLeavesNoObjectBehind)
{
    Write("CAMPAIGN.ifo", PlainDescription({}));
    Write("entry.lst", [] {
        Builder b;
        const uint32_t first = b.AddStruct(0);
        const uint32_t second = b.AddStruct(0);
        b.ResRef(first, "Area_Name", "a");
        b.ResRef(second, "Area_Name", "b");
        b.List(0, "Area_List", {first, second});
        return b.Write("LST ");
    }());
    Mount();
    // UnloadModule destroys the module, so the test must not own it: a unique_ptr would free it a
    // second time.
    auto* module = new CCModule(u"leaving");
    // The app finds the module through this id, both in GetModule and when unloading.
    app->SetModuleId(module->GetId());
    module->FindCampaignFiles(u"leaving");
    ASSERT_EQ(module->LoadModule(), 0);
    module->CreateAreaList(module->GetEntryPoint().areaList);
    ASSERT_EQ(module->GetAreaList()->Load(), 1);
    // LoadAreas returns 0 while there is more to load, so it is called until it reports something
    // else.
    while (module->LoadAreas() == 0)
    {
    }
    EXPECT_EQ(Area::Live(), 2);
    // Its pointer is dropped, so only the unloading can remove it from the object array before the
    // count is checked.
    new Tagged(GameObjectType::Item); // left behind by nobody's area
    EXPECT_EQ(app->GetModule(), module);

    app->UnloadModule();
    EXPECT_EQ(app->GetModule(), nullptr);
    EXPECT_EQ(Area::Live(), 0);
    EXPECT_TRUE(Ran("detach a"));
    EXPECT_EQ(CGameObjectArray::Instance()->GetCount(), 0);
}
}
}
