// Waypoints and the list of shown map notes: what a template's note labels give, the list's
// membership by the player's area, and the note's text through a save struct with and without its
// localized field.
#include "base/hash/Crc32.h"
#include "base/objects/CGameObjectArray.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/areas/CCArea.h"
#include "world/items/CCWayPoint.h"
#include "world/objects/WorldObjectServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace WayPointTestLocal
{
namespace
{
struct PlayerIn final : WorldObjectServices
{
    // Install returns the services that were in place; the destructor puts them back, so the next
    // test does not see this player.
    PlayerIn() { previous = Install(this); }
    ~PlayerIn() override { Install(previous); }
    ObjectId GetPlayerCreatureId() override { return player; }
    WorldObjectServices* previous = nullptr;
    ObjectId player = InvalidObjectId;
};

// The player: a waypoint standing where the player is, for its area id.
struct Marker final : CCObject
{
    // The tests use no more of it than its id and its area id, so the overrides have nothing to
    // do.
    Marker() : CCObject(GameObjectType::Waypoint, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
};

struct WayPoints : testing::Test
{
    // Declared before the areas and the player, so the object array is there when they are built
    // and outlives them.
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    ObjectFakes::TableRules rules;
    PlayerIn game;
    CCArea here{YDBase::YDString(u"here"), InvalidObjectId};
    CCArea elsewhere{YDBase::YDString(u"elsewhere"), InvalidObjectId};
    Marker player;

    WayPoints()
    {
        // Row 2 matches the MapNoteType that Note writes, and the column is keyed by the hash of
        // its name. Without this entry the icon expected below could not be found.
        rules.strings[{CCWayPoint::MapNoteTypeTable, 2, Crc32Wide(u"icon")}] = u"ico_shop";
        // The player starts in here, so a note in elsewhere is at first out of the player's area.
        player.SetAreaId(here.GetId());
        game.player = player.GetId();
    }

    // Builds a template, lets fill add labels to its top struct and loads a waypoint from it. The
    // null third argument chooses the template path; a load from a save passes the struct there
    // and nulls for the first two.
    template <class Fill>
    std::unique_ptr<CCWayPoint> Read(Fill fill)
    {
        Gff32Test::Builder builder;
        builder.String(0, "Tag", "wp_note");
        fill(builder);
        const std::vector<uint8_t> bytes = builder.Write("UTW ");
        CResGFF gff(bytes.data(), bytes.size(), "UTW ");
        CResStruct top;
        EXPECT_TRUE(gff.GetTopLevelStruct(&top));
        auto waypoint = std::make_unique<CCWayPoint>(InvalidObjectId);
        EXPECT_TRUE(waypoint->LoadInstance(&gff, &top, nullptr));
        return waypoint;
    }
    static void Note(Gff32Test::Builder& gff, bool withText)
    {
        gff.Word(0, "HasMapNote", GFF32::TypeBYTE, 1);
        gff.Word(0, "MapNoteEnabled", GFF32::TypeBYTE, 1);
        gff.Word(0, "MapNoteType", GFF32::TypeINT, 2);
        if (withText)
            gff.LocString(0, "MapNote", 0xFFFFFFFFu, {{0, "Smithy"}});
    }
    // Counts the entries instead of stopping at the first, so a waypoint listed twice gives 2 and
    // fails a test that expects 1.
    static int32_t Listed(const CCWayPoint& waypoint)
    {
        const auto& notes = MapNoteList::Get().GetNotes().Value();
        int32_t count = 0;
        for (int32_t i = 0; i < notes.Size(); ++i)
            count += notes[i] == &waypoint ? 1 : 0;
        return count;
    }
};

TEST_F(WayPoints, ANoteNeedsItsFlagAndItsText)
{
    // Has every note label but HasMapNote. Without that flag the others are passed over, so the
    // type stays 0 although the template says 2.
    auto plain = Read([](Gff32Test::Builder& gff) {
        gff.Word(0, "MapNoteEnabled", GFF32::TypeBYTE, 1);
        gff.Word(0, "MapNoteType", GFF32::TypeINT, 2);
        gff.LocString(0, "MapNote", 0xFFFFFFFFu, {{0, "Smithy"}});
    });
    EXPECT_FALSE(plain->HasMapNote());
    EXPECT_EQ(plain->GetMapNoteType(), 0);
    // The opposite case: the flag is set but there is no text, and that too leaves the waypoint
    // without a note or an icon.
    auto textless = Read([](Gff32Test::Builder& gff) { Note(gff, false); });
    EXPECT_FALSE(textless->HasMapNote());
    EXPECT_TRUE(textless->GetIcon().IsEmpty());
    auto noted = Read([](Gff32Test::Builder& gff) { Note(gff, true); });
    EXPECT_TRUE(noted->HasMapNote());
    EXPECT_TRUE(noted->IsMapNoteEnabled());
    EXPECT_EQ(noted->GetIcon(), YDBase::YDString(u"ico_shop"));
    EXPECT_EQ(noted->GetMapNote().GetText(), YDBase::YDString(u"Smithy"));
    EXPECT_EQ(noted->GetCurrentHealth(), 1);
}

TEST_F(WayPoints, TheListHoldsTheShownNotesOfThePlayersAreaOnce)
{
    auto noted = Read([](Gff32Test::Builder& gff) { Note(gff, true); });
    noted->SetAreaId(elsewhere.GetId());
    noted->SetMapNoteEnabled(true);
    EXPECT_EQ(Listed(*noted), 0) << "not in the player's area";
    // Moving the player does not go through the waypoint, so the list is brought up to date by
    // hand. Two updates follow on purpose: the count must still be 1.
    player.SetAreaId(elsewhere.GetId());
    noted->Refresh();
    noted->UpdateMapNoteList();
    EXPECT_EQ(Listed(*noted), 1);
    noted->SetMapNoteEnabled(false);
    EXPECT_EQ(Listed(*noted), 0);
    noted->SetMapNoteEnabled(true);
    // The address is kept only to be compared after the delete and is never followed. The note is
    // listed again just before, so the destructor has an entry to remove.
    const CCWayPoint* gone = noted.get();
    noted.reset();
    const auto& notes = MapNoteList::Get().GetNotes().Value();
    for (int32_t i = 0; i < notes.Size(); ++i)
        EXPECT_NE(notes[i], gone);
}

TEST_F(WayPoints, TheNoteTextSurvivesAStructWithoutItsLocalizedField)
{
    for (const bool localized : {true, false})
    {
        GFF4Document document;
        GFF4StructDefinition root;
        CCWayPoint::DeclareSaveFields(root, document);
        if (!localized)
        {
            // The field has to go before the root is handed to the document and the schema
            // applied, since the struct is laid out from that definition.
            std::erase_if(root.GetFields(),
                          [](const GFF4FieldEntry& field) { return field.label == CCWayPoint::MapNoteField; });
        }
        ASSERT_GE(document.SetRootStructDefinition(root), 0);
        ASSERT_TRUE(document.ApplySchema());
        GFF4Struct data = document.GetRootStruct();
        auto saved = Read([](Gff32Test::Builder& gff) { Note(gff, true); });
        saved->SaveToGff(data);
        // The plain text field is the fallback: it stays empty when the localized field exists and
        // holds "Smithy" when it does not.
        EXPECT_EQ(data.ReadStringField(CCWayPoint::MapNoteTextField, {}).IsEmpty(), localized);

        CCWayPoint loaded(InvalidObjectId);
        ASSERT_TRUE(loaded.LoadInstance(nullptr, nullptr, &data));
        EXPECT_TRUE(loaded.HasMapNote());
        EXPECT_EQ(loaded.GetMapNoteType(), 2);
        // The loaded waypoint never saw the template, so its icon has to follow from what the save
        // holds.
        EXPECT_EQ(loaded.GetIcon(), YDBase::YDString(u"ico_shop"));
        EXPECT_EQ(loaded.GetMapNote().GetText(), YDBase::YDString(u"Smithy")) << localized;
    }
}
}
}
