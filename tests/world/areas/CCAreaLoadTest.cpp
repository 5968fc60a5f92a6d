// The area's file and saved struct: properties, the instance lists with their struct types and
// trigger kinds, the creature importance filter, saved lists in place of the file's, the pending
// objects, the reverb presets and the save written back; and the player's presence posting script
// events 8 and 9.

#include "base/objects/CGameObjectArray.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/CScriptEvent.h"
#include "tests/support/CreaturePropertyFake.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"
#include "world/items/CCTrigger.h"
#include "world/items/CCWayPoint.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace CCAreaLoadTestLocal
{
// Copies the written file by its range, so zero bytes inside it survive; a copy that took it for a
// C string would stop at the first one.
std::string Bytes(const Gff32Test::Builder& builder, const char* type)
{
    const std::vector<uint8_t> bytes = builder.Write(type);
    return std::string(bytes.begin(), bytes.end());
}

// Builder::Word takes the raw 32 bits, so a float goes in by its bit pattern: F(1.0f) is
// 0x3F800000, where a plain conversion would store 1.
uint32_t F(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// A placed object's whole placement and name; without one of them its instance does not load.
void Place(Gff32Test::Builder& b, uint32_t element, float x, float y)
{
    b.Word(element, "XPosition", GFF32::TypeFLOAT, F(x));
    b.Word(element, "YPosition", GFF32::TypeFLOAT, F(y));
    b.Word(element, "ZPosition", GFF32::TypeFLOAT, F(0.0f));
    for (const char* axis : {"XOrientation", "YOrientation", "ZOrientation"})
        b.Word(element, axis, GFF32::TypeFLOAT, F(0.0f));
    // With the three axis parts at 0, a W of 1 is the identity rotation, so the object stands
    // unturned.
    b.Word(element, "WOrientation", GFF32::TypeFLOAT, F(1.0f));
    b.LocString(element, "LocName", 0xFFFFFFFFu, {});
}

// A trigger of a kind: a square of side 2 around the point, with the tag and a reverb preset.
uint32_t Trigger(Gff32Test::Builder& b, uint32_t structType, int32_t kind, const std::string& tag, float x,
                 const std::string& preset = "")
{
    // The struct type belongs to the list element and the kind to its "Type" field. They are
    // separate arguments so that a test can pair a valid kind with a wrong struct type.
    const uint32_t element = b.AddStruct(structType);
    b.String(element, "Tag", tag);
    b.Word(element, "Type", GFF32::TypeINT, static_cast<uint32_t>(kind));
    Place(b, element, x, 0.0f);
    // An empty preset leaves the field out altogether instead of storing an empty string.
    if (!preset.empty())
        b.String(element, "ReverbPreset", preset);
    std::vector<uint32_t> points;
    // The corners are offsets from the trigger's own position: placed at x = 10, the square covers
    // 9 to 11. Naming std::pair for the first corner lets the others be plain braces.
    for (const auto& [px, py] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
    {
        const uint32_t point = b.AddStruct(3);
        b.Word(point, "XPoint", GFF32::TypeFLOAT, F(px));
        b.Word(point, "YPoint", GFF32::TypeFLOAT, F(py));
        b.Word(point, "ZPoint", GFF32::TypeFLOAT, F(0.0f));
        points.push_back(point);
    }
    b.List(element, "Geometry", points);
    return element;
}

struct PlayerServices final : WorldObjectServices
{
    PlayerServices() { previous = Install(this); }
    ~PlayerServices() override { Install(previous); }
    // Read at the time of the call, so a test can name another player while these services stay
    // installed.
    ObjectId GetPlayerCreatureId() override { return player; }
    ObjectId player = InvalidObjectId;
    WorldObjectServices* previous = nullptr;
};

// Script events queued on the AI master: type and target.
struct EventRecorder final : CreatureServices
{
    EventRecorder() { previous = Install(this); }
    ~EventRecorder() override { Install(previous); }
    // Takes over the payload: it notes the type and target, then deletes the event, since no queue
    // is there to do it. A null payload is noted as type -1. The cast holds only while the callers
    // post script events.
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId, ObjectId target, int32_t, void* payload) override
    {
        auto* event = static_cast<CScriptEvent*>(payload);
        events.push_back({event ? event->GetEventType() : -1, target});
        delete event;
        return 1;
    }
    std::vector<std::pair<int32_t, ObjectId>> events;
    CreatureServices* previous = nullptr;
};

// Keeps one area in a folder of test files, with the object array created before each test and
// destroyed after it.
class AreaLoad : public ::testing::Test
{
protected:
    void SetUp() override { CGameObjectArray::Create(); }
    void TearDown() override
    {
        // The area has to go first, while the object array still exists.
        area.reset();
        CGameObjectArray::Destroy();
    }

    // Writes the file, then builds and loads the area. The new area is constructed before the
    // assignment destroys the old one, so tests that load in a loop reset the area themselves. The
    // reference is good until the area is reset or replaced. The check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    CCArea& LoadArea(const Gff32Test::Builder& file)
    {
        folder.Add("field.are", Bytes(file, "ARE "));
        area = std::make_unique<CCArea>(u"field", InvalidObjectId);
        EXPECT_TRUE(area->Load());
        return *area;
    }

    // Returns the area's objects of a class in the order of its id list; asking for CCObject also
    // gives the classes derived from it. An id that no longer resolves is passed over. The
    // pointers do not own the objects.
    template <typename T> std::vector<T*> ObjectsOf() const
    {
        std::vector<T*> found;
        for (const ObjectId id : area->GetObjectIds())
        {
            CGameObject* object = nullptr;
            // Lookup reports success with 0.
            if (ObjectRegistry::Lookup(id, object) == 0)
            {
                if (T* typed = dynamic_cast<T*>(object))
                    found.push_back(typed);
            }
        }
        return found;
    }

    QmTest::ScriptFolder folder;
    std::unique_ptr<CCArea> area;
};

TEST_F(AreaLoad, ReadsItsPropertiesAndFiltersItsTag)
{
    struct Case
    {
        std::string stored;
        std::u16string kept;
    };
    // The hyphen and the space are dropped, the underscore stays, and 70 letters are cut to 63.
    const Case cases[] = {
        {"Cave-Entrance 2", u"CaveEntrance2"},
        {"under_score", u"under_score"},
        {std::string(70, 'a'), std::u16string(63, u'a')},
    };
    // Letters of other scripts are letters whatever locales the machine has.
    EXPECT_EQ(YDBase::YDString(u"\u00c9t\u00e9-\u041b\u0435\u0441 \u68ee2").ToIdentifier(),
              YDBase::YDString(u"\u00c9t\u00e9\u041b\u0435\u0441\u68ee2"));
    for (const Case& c : cases)
    {
        Gff32Test::Builder b;
        b.String(0, "Tag", c.stored);
        b.Word(0, "ID", GFF32::TypeINT, 7);
        b.Word(0, "Creator_ID", GFF32::TypeINT, 8);
        b.Word(0, "Version", GFF32::TypeDWORD, 9);
        b.Word(0, "North", GFF32::TypeINT, 90);
        b.Word(0, "NoRest", GFF32::TypeBYTE, 1);
        b.Word(0, "LoadScreenID", GFF32::TypeWORD, 12);
        b.String(0, "MusicPreset", "calm");
        b.ResRef(0, "ScriptResRefID", "field_events");
        const uint32_t expansion = b.AddStruct(0);
        b.Word(expansion, "Expansion_ID", GFF32::TypeINT, 3);
        b.List(0, "Expansion_List", {expansion});
        // This stage sets one coordinate and a template; the other fields are left out of the
        // file.
        const uint32_t stage = b.AddStruct(0);
        b.Word(stage, "XPosition", GFF32::TypeFLOAT, F(5.0f));
        b.ResRef(stage, "TemplateResRef", "camp");
        b.List(0, "StageList", {stage});
        CCArea& loaded = LoadArea(b);
        EXPECT_EQ(loaded.GetTag(), YDBase::YDString(c.kept.c_str())) << c.stored;
        EXPECT_EQ(loaded.GetIdentity().id, 7);
        EXPECT_EQ(loaded.GetIdentity().creatorId, 8);
        EXPECT_EQ(loaded.GetIdentity().version, 9u);
        EXPECT_EQ(loaded.GetNorth(), 90);
        EXPECT_TRUE(loaded.IsNoRest());
        EXPECT_EQ(loaded.GetLoadScreenId(), 12);
        EXPECT_EQ(loaded.GetMusicPreset(), YDBase::YDString(u"calm"));
        EXPECT_EQ(loaded.GetEventScript(), YDBase::YDString(u"field_events"));
        EXPECT_EQ(loaded.GetExpansionIds(), std::vector<int32_t>{3});
        ASSERT_EQ(loaded.GetStages().size(), 1u);
        EXPECT_EQ(loaded.GetStages()[0].position.x, 5.0f);
        // The stage's file name is its template's name with ".stg" added: "camp" becomes
        // "camp.stg".
        EXPECT_EQ(loaded.GetStages()[0].fileName, YDBase::YDString(u"camp.stg"));
        // Ends this area before the next case builds another of the same name.
        area.reset();
    }
}

TEST_F(AreaLoad, TriggersTakeTheClassOfTheirTypeAndWrongStructTypesAreSkipped)
{
    Gff32Test::Builder b;
    std::vector<uint32_t> elements;
    // The position grows with the kind, from 10 to 70, so the triggers stand apart, and the tag
    // carries the kind so that the result can be matched to its source.
    for (const int32_t kind : {1, 2, 3, 4, 5, 7})
        elements.push_back(Trigger(b, 1, kind, "kind" + std::to_string(kind), 10.0f * static_cast<float>(kind)));
    // Kind 1 loads with struct type 1 above, so a missing "wrong_type" can be put down to its
    // struct type of 2.
    elements.push_back(Trigger(b, 2, 1, "wrong_type", 100.0f));
    b.List(0, "TriggerList", elements);
    LoadArea(b);
    std::vector<std::pair<std::string, int32_t>> kinds;
    for (CCTrigger* trigger : ObjectsOf<CCTrigger>())
        kinds.push_back({std::string(trigger->GetTag().ToNarrow().c_str()), trigger->GetTriggerKind()});
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"kind1", CCTrigger::AreaTransitionKind}, {"kind2", CCTrigger::TrapKind},
        {"kind3", CCTrigger::AudioReverbKind},   {"kind4", CCTrigger::AudioVolumeKind},
        {"kind5", CCTrigger::AudioMusicVolumeKind}, {"kind7", CCTrigger::PlainKind}};
    // Compares the order as well: the triggers keep the order of the file's list.
    EXPECT_EQ(kinds, expected);
    // The trap list holds just the trigger of kind 2, although the area holds all six.
    ASSERT_EQ(area->GetTrapIds().size(), 1u);
    EXPECT_EQ(CCTrigger::Find(area->GetTrapIds()[0])->GetTag(), YDBase::YDString(u"kind2"));
}

TEST_F(AreaLoad, ReverbPresetsAreTheAreasOwnThenTheHeaviestOfItsZones)
{
    // Three reverb zones of B weigh 3, ten audio volumes of C 1.5, one zone of D 1: A, B, C.
    Gff32Test::Builder b;
    b.String(0, "ReverbPreset", "A");
    std::vector<uint32_t> elements;
    // Each trigger moves on by 10, and with sides of 2 none of the squares overlap.
    float x = 0.0f;
    for (int i = 0; i < 3; ++i)
        elements.push_back(Trigger(b, 1, 3, "b", x += 10.0f, "B"));
    // Ten volumes for a weight of 1.5 make 0.15 each against 1 for a zone. So C beats the single
    // zone of D although one volume weighs far less than one zone.
    for (int i = 0; i < 10; ++i)
        elements.push_back(Trigger(b, 1, 4, "c", x += 10.0f, "C"));
    elements.push_back(Trigger(b, 1, 3, "d", x += 10.0f, "D"));
    // A zone with the area's own preset must not list A a second time.
    elements.push_back(Trigger(b, 1, 3, "own", x += 10.0f, "A"));
    b.List(0, "TriggerList", elements);
    LoadArea(b);
    const std::vector<YDBase::YDString> expected = {u"A", u"B", u"C"};
    // Three presets come back: A for the area, B with 3, C with 1.5. D, with 1, is left out.
    EXPECT_EQ(area->GetReverbPresets(), expected);
}

// An area's saved struct inside a document of its own.
struct SavedArea
{
    GFF4Document document;
    GFF4Struct entry;
    // The root struct has one field, number 1, which holds the area's struct. Its definition must
    // be added to the document first, because the root refers to it by the index that adding it
    // returns. The schema is applied once the root is set, and only then is the entry fetched.
    explicit SavedArea(bool full = true)
    {
        GFF4StructDefinition root(0);
        if (full)
            root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(CCArea::DefineSaveStruct(document)));
        else
        {
            // A saved struct that holds nothing but the area's id.
            GFF4StructDefinition bare(YDBase::FourCC("BARE"));
            // With no list fields defined, the lists are absent from this struct, which the area
            // treats differently from lists that are present but empty.
            bare.AddField(CGameObject::ObjectIdField, GFF4::Int32);
            root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(document.AddStructDefinition(bare)));
        }
        document.SetRootStructDefinition(root);
        document.ApplySchema();
        entry = document.GetRootStruct().GetStruct(1);
    }
};

// The field's file: two waypoints, a placeable between rooms 3 and 4, a trigger and two rats of
// importance 0 and 1 (and one without an importance).
Gff32Test::Builder FieldFile(bool extra)
{
    Gff32Test::Builder b;
    std::vector<uint32_t> waypoints;
    for (const char* tag : {"wp_old", "wp_new"})
    {
        // Without extra the file has "wp_old" alone; with it, "wp_new" comes too.
        if (!extra && std::string(tag) == "wp_new")
            continue;
        const uint32_t waypoint = b.AddStruct(5);
        b.String(waypoint, "Tag", tag);
        Place(b, waypoint, 1.0f, 1.0f);
        waypoints.push_back(waypoint);
    }
    // An element of struct type 6 with no fields, among waypoints of type 5. It must not turn up
    // among the loaded objects.
    waypoints.push_back(b.AddStruct(6));
    b.List(0, "WaypointList", waypoints);
    const uint32_t placeable = b.AddStruct(9);
    b.String(placeable, "Tag", "door");
    Place(b, placeable, 5.0f, 5.0f);
    b.Word(placeable, "RoomID1", GFF32::TypeINT, 3);
    b.Word(placeable, "RoomID2", GFF32::TypeINT, 4);
    b.List(0, "PlaceableList", {placeable});
    // The trigger's tag changes with extra, so a test can tell whether a trigger came from the
    // newer file or from the save.
    b.List(0, "TriggerList", {Trigger(b, 1, 7, extra ? "trigger_new" : "trigger_old", 20.0f)});
    std::vector<uint32_t> creatures;
    // The -1 is not stored: that creature gets the tag "rat-1" and no Importance field.
    for (const int32_t importance : {0, 1, -1})
    {
        const uint32_t creature = b.AddStruct(4);
        b.ResRef(creature, "TemplateResRef", "c_rat");
        b.String(creature, "Tag", "rat" + std::to_string(importance));
        Place(b, creature, 8.0f, 8.0f);
        if (importance >= 0)
            b.Word(creature, "Importance", GFF32::TypeINT, static_cast<uint32_t>(importance));
        creatures.push_back(creature);
    }
    b.List(0, "CreatureList", creatures);
    return b;
}

class AreaSaved : public AreaLoad
{
protected:
    // The base must run first to create the object array. The template's tag, "cave_rat", differs
    // from the tags in FieldFile, so finding "rat0" shows that the instance's tag wins over its
    // template's.
    void SetUp() override
    {
        AreaLoad::SetUp();
        Gff32Test::Builder rat;
        rat.String(0, "Tag", "cave_rat");
        folder.Add("c_rat.utc", Bytes(rat, "UTC "));
    }

    // Sorted, so two areas compare equal when they hold the same tags in whatever order they were
    // added. Duplicates stay and count.
    std::vector<std::string> Tags()
    {
        std::vector<std::string> tags;
        for (CCObject* object : ObjectsOf<CCObject>())
            tags.push_back(object->GetTag().ToNarrow().c_str());
        std::sort(tags.begin(), tags.end());
        return tags;
    }

    // Deletes every object the area holds and the area: what a saved struct brings back must not
    // meet the objects it was written from.
    void DropArea()
    {
        // The loop runs over a copy of the pointers, so it is not disturbed if the area's own list
        // shrinks as objects are deleted.
        for (CCObject* object : ObjectsOf<CCObject>())
            delete object;
        area.reset();
    }

    // A second area of the same name, its file as given, filled from the saved struct.
    void LoadFromSaved(const Gff32Test::Builder& file, const GFF4Struct& saved)
    {
        // Replaces the file that the earlier area was loaded from.
        folder.Add("field.are", Bytes(file, "ARE "));
        area = std::make_unique<CCArea>(u"field", InvalidObjectId);
        CResStruct top;
        area->GetTopLevelStruct(&top);
        // Calls LoadObjects directly instead of Load, passing both sources: the file's top struct
        // and the saved one. The area's choice between them, list by list, is what these tests
        // look at.
        area->LoadObjects(top, &saved);
        // Places what loading left pending, such as the placeables; without it the area would lack
        // them.
        area->StartObjects();
    }
};

TEST_F(AreaSaved, PendingObjectsArePlacedPlaceablesFirstAndOnlyCreaturesOfTheDetailLevel)
{
    LoadArea(FieldFile(false));
    // Low detail (no options): the rat of importance 0 only; the one without an importance never.
    EXPECT_EQ(area->GetPendingObjectCount(), 2u);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"trigger_old", "wp_old"}));
    // One call places both and answers false, with nothing left pending.
    EXPECT_FALSE(area->AddPendingObjects());
    EXPECT_EQ(area->GetPendingObjectCount(), 0u);
    std::vector<std::string> order;
    for (CCObject* object : ObjectsOf<CCObject>())
        order.push_back(object->GetTag().ToNarrow().c_str());
    // Waypoints and triggers were added during the load, so they come ahead of the pending
    // objects, and among those the placeable precedes the creature.
    EXPECT_EQ(order, (std::vector<std::string>{"wp_old", "trigger_old", "door", "rat0"}));
    const CCCreature* rat = ObjectsOf<CCCreature>().at(0);
    // The template sets no position, so 8 can come only from the creature's entry in the area's
    // file.
    EXPECT_EQ(rat->GetPositionValue().x, 8.0f) << "the instance's own placement";
}

TEST_F(AreaSaved, ASavedStructsListsReplaceTheFilesAndBringBackTheSameObjects)
{
    LoadArea(FieldFile(false));
    area->StartObjects();
    SavedArea saved;
    area->SaveState(saved.entry);
    // Taken before DropArea, as the tags are read from the living objects.
    const std::vector<std::string> before = Tags();
    DropArea();

    // The file gained a waypoint and changed its trigger since: the save's lists win.
    LoadFromSaved(FieldFile(true), saved.entry);
    // Had the file's lists been used, "wp_new" and "trigger_new" would show up here.
    EXPECT_EQ(Tags(), before);
    ASSERT_EQ(ObjectsOf<CCPlaceable>().size(), 1u);
    // The saved placeable stands at (5, 5), where the file has one with rooms 3 and 4, and takes
    // its rooms from there.
    EXPECT_EQ(ObjectsOf<CCPlaceable>()[0]->GetRoomId(0), 3) << "rooms of the file's placeable at the same spot";
    EXPECT_EQ(ObjectsOf<CCPlaceable>()[0]->GetRoomId(1), 4);

    // Saved again: the same lists.
    SavedArea again;
    // This save is written from objects that came from a save themselves, so anything lost on the
    // first way through would show up in the second comparison.
    area->SaveState(again.entry);
    DropArea();
    LoadFromSaved(FieldFile(false), again.entry);
    EXPECT_EQ(Tags(), before);
}

TEST_F(AreaSaved, EmptySavedListsCreateNothingAndTriggersNeverComeFromTheFileWithASave)
{
    LoadArea(FieldFile(false));
    area->StartObjects();
    // The placeable moved since the file was made: no file placeable stands there.
    ObjectsOf<CCPlaceable>().at(0)->SetPosition({6.0f, 5.0f, 0.0f}, true);
    // The triggers go before the save is written, so the saved trigger list exists but is empty.
    for (CCTrigger* trigger : ObjectsOf<CCTrigger>())
        delete trigger;
    SavedArea saved;
    area->SaveState(saved.entry);
    DropArea();
    LoadFromSaved(FieldFile(false), saved.entry);
    // An empty list is an answer in itself: "trigger_old" is still in the file and must not come
    // back.
    EXPECT_TRUE(ObjectsOf<CCTrigger>().empty()) << "an empty saved trigger list";
    ASSERT_EQ(ObjectsOf<CCPlaceable>().size(), 1u);
    EXPECT_EQ(ObjectsOf<CCPlaceable>()[0]->GetRoomId(0), -1);
    EXPECT_EQ(ObjectsOf<CCPlaceable>()[0]->GetRoomId(1), -1);
    DropArea();

    // A saved struct without lists: the file's lists, but never its triggers.
    SavedArea bare(false);
    LoadFromSaved(FieldFile(false), bare.entry);
    // Here the save has no trigger list at all, and still the file's trigger is not used, while
    // the waypoint and the placeable below are taken from the file.
    EXPECT_TRUE(ObjectsOf<CCTrigger>().empty());
    EXPECT_EQ(ObjectsOf<CCWayPoint>().size(), 1u);
    EXPECT_EQ(ObjectsOf<CCPlaceable>().size(), 1u);
}

TEST_F(AreaLoad, ThePlayersCreatureEnteringAndLeavingPostsEightAndNineUnlessSwitchedOff)
{
    PlayerServices players;
    EventRecorder recorder;
    for (const bool switchedOff : {false, true})
    {
        Gff32Test::Builder b;
        if (switchedOff)
        {
            // Despite the list's name, an entry that gives just the event's id switches that event
            // off. Leaving has no entry, so it stays on in both rounds.
            const uint32_t events = b.StructField(0, "EventScripts", 0);
            const uint32_t off = b.AddStruct(0);
            b.Word(off, "EventId", GFF32::TypeINT, CCArea::AreaEnteredEvent);
            b.List(events, "EnabledEvents", {off});
        }
        LoadArea(b);
        CCCreature hero(InvalidObjectId);
        CCCreature other(InvalidObjectId);
        // A creature without health counts as dead, and a dead one leaves unannounced.
        QmTest::PlaceProperty(hero.GetStats()->GetProperties(), 7, CreaturePropertyKind::Depletable, 40.0f, 25.0f);
        players.player = hero.GetId();
        recorder.events.clear();
        // Before the hero enters, another creature goes in and out, which must neither post events
        // nor mark the player as present.
        area->AddObject(other.GetId(), true);
        area->RemoveObject(other.GetId());
        EXPECT_TRUE(recorder.events.empty()) << "another creature is not announced";
        EXPECT_FALSE(area->IsPlayerPresent());
        area->AddObject(hero.GetId(), true);
        EXPECT_TRUE(area->IsPlayerPresent());
        // Adding a creature that is already inside takes it out first, so this one call posts 9
        // and then 8.
        area->AddObject(hero.GetId(), true);
        area->RemoveObject(hero.GetId());
        EXPECT_FALSE(area->IsPlayerPresent());
        const ObjectId id = area->GetId();
        // Traced through the calls: the first add posts 8, the second posts 9 and 8, the removal
        // posts 9. With entering switched off, the two 9s remain.
        const std::vector<std::pair<int32_t, ObjectId>> all = {{8, id}, {9, id}, {8, id}, {9, id}};
        const std::vector<std::pair<int32_t, ObjectId>> leaving = {{9, id}, {9, id}};
        EXPECT_EQ(recorder.events, switchedOff ? leaving : all);
        // The area goes before the creatures, which are destroyed at the end of the loop body.
        area.reset();
    }
}

TEST_F(AreaLoad, AListenerCrossingAnAudioVolumeIsHeardEnteringAndLeavingOnce)
{
    Gff32Test::Builder b;
    b.List(0, "TriggerList", {Trigger(b, 1, 4, "volume", 10.0f, "hall"), Trigger(b, 1, 3, "zone", 20.0f, "cave")});
    LoadArea(b);
    const ObjectId volume = area->GetAudioVolumeIds().at(0);
    struct Step
    {
        float x;
        std::vector<ObjectId> entered;
    };
    // The reverb triggers include the audio volume too, so the zone, second in the file, is at
    // index 1.
    const ObjectId zone = area->GetReverbTriggerIds().at(1);
    // The squares cover 9 to 11 and 19 to 21. Moving from 10 to 10.5 stays inside the volume and
    // must not enter it twice; going back to 0 empties the list; standing still at 20 keeps the
    // zone listed once.
    const Step steps[] = {{0.0f, {}}, {10.0f, {volume}}, {10.5f, {volume}}, {0.0f, {}}, {20.0f, {zone}}, {20.0f, {zone}}};
    for (const Step& step : steps)
    {
        area->UpdateAudioTriggers({step.x, 0.0f, 0.0f});
        EXPECT_EQ(area->GetEnteredReverbs(), step.entered) << "listener at " << step.x;
    }
}

TEST_F(AreaLoad, TheNearestStagePointOfATagIsFoundOnTheGroundPlane)
{
    Gff32Test::Builder b;
    struct Point
    {
        const char* tag;
        float x;
        float z;
    };
    std::vector<uint32_t> stages;
    // The first "a" stands 50 up, so a search that counted height would pass it over. The "b" lies
    // between two "a" stages to catch a search that ignores tags.
    for (const Point& p : {Point{"a", 0, 50}, Point{"a", 3, 0}, Point{"b", 1, 0}, Point{"a", -3, 0}})
    {
        const uint32_t stage = b.AddStruct(0);
        b.Word(stage, "XPosition", GFF32::TypeFLOAT, F(p.x));
        b.Word(stage, "ZPosition", GFF32::TypeFLOAT, F(p.z));
        b.String(stage, "Tag", p.tag);
        stages.push_back(stage);
    }
    b.List(0, "StageList", stages);
    CCArea& loaded = LoadArea(b);
    struct Case
    {
        const char16_t* tag;
        float x;
        float foundX;
        float foundZ;
    };
    // Heights do not count; "A" is not "a"; a tag with no stage gives the empty stage.
    for (const Case& c : {Case{u"a", 0.1f, 0, 50}, Case{u"a", 2, 3, 0}, Case{u"a", -2.5f, -3, 0}, Case{u"b", 9, 1, 0},
                          Case{u"A", 0, 0, 0}, Case{u"c", 0, 0, 0}})
    {
        const CCArea::Stage& stage = loaded.FindNearestStagePoint(c.tag, {c.x, 0, 0});
        EXPECT_EQ(stage.position.x, c.foundX) << c.x;
        // For "A" the height matters: x is 0 both for the raised "a" and for the empty stage, and
        // z, 50 or 0, tells them apart.
        EXPECT_EQ(stage.position.z, c.foundZ) << c.x;
    }
    // The empty stage can be recognised by its empty tag; its position alone would look like a
    // real stage at the origin.
    EXPECT_TRUE(loaded.FindNearestStagePoint(u"c", {0, 0, 0}).tag.IsEmpty());
    area.reset();
}
}
