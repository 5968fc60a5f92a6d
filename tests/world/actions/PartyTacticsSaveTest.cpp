// Tactics saved into their "PTT1" struct of a real GFF V4.0 document and read back into fresh
// tactics: which script preset stays active, and what the save's narrow fields cannot hold.
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/PartyTactics.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace PartyTacticsSaveTestLocal
{
// Names the one field of the root struct, which holds the owner struct. RoundTrip writes under it
// and reads back under it, so both sides have to agree on it.
constexpr uint32_t OwnerLabel = 1;

// Saves the tactics into an owner struct, serialises the document and loads it into `loaded`.
void RoundTrip(const PartyTactics& saved, PartyTactics& loaded)
{
    // The schema comes first: the tactics declare their fields in `owner`, the root refers to
    // `owner` by the index AddStructDefinition returns, and ApplySchema runs before any struct is
    // fetched to be filled. `loaded` is read from a second document built from the bytes alone, so
    // nothing can pass through `doc`. A failed ASSERT leaves only this function, and the caller's
    // expectations still run.
    GFF4Document doc;
    GFF4StructDefinition owner(YDBase::FourCC("OWN1"));
    PartyTactics::DeclareGffStructs(owner, doc);
    GFF4StructDefinition root;
    root.AddField(OwnerLabel, GFF4::StructFlag | static_cast<uint32_t>(doc.AddStructDefinition(owner)));
    ASSERT_GE(doc.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(doc.ApplySchema());
    GFF4Struct data = doc.GetRootStruct().GetStruct(OwnerLabel);
    saved.SaveToGff(data);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(doc.Serialize(bytes));
    GFF4Document reloaded;
    ASSERT_TRUE(reloaded.Load(bytes.data(), bytes.size()));
    loaded.LoadFromGff(reloaded.GetRootStruct().GetStruct(OwnerLabel));
}

TEST(PartyTacticsSave, OnlyAnUnchangedScriptPresetStaysActive)
{
    struct Case
    {
        const char* what;
        int32_t active;
        bool dirty;
        int32_t expectedActive;
        int32_t expectedType;
    };
    const Case cases[] = {
        {"a script preset", 9, false, 9, PartyTactics::PresetScript},
        {"a script preset changed since", 9, true, 0, PartyTactics::PresetScript},
        {"a custom slot", 0, false, 0, PartyTactics::PresetCustom},
        // Preset ids are saved in 8 bits.
        {"a preset id past 255", 300, false, 44, PartyTactics::PresetScript},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PartyTactics saved;
        saved.SetNumTactics(1);
        saved.AddPresetId(5);
        // The active id is the second one added, hence preset index 1 below. The custom case adds
        // 9 instead of 0, so its list also has two ids.
        saved.AddPresetId(c.active == 0 ? 9 : c.active);
        saved.ApplyPresetId(c.active);
        // Set after ApplyPresetId, so the flag that gets saved is the one the case asks for.
        saved.SetDirty(c.dirty);
        PartyTactics loaded;
        RoundTrip(saved, loaded);
        // 300 comes back as 300 - 256 = 44. A dirty script preset loses its active id but keeps
        // its type and index.
        EXPECT_EQ(loaded.GetActivePresetId(), c.expectedActive);
        EXPECT_EQ(loaded.GetPresetType(), c.expectedType);
        EXPECT_EQ(loaded.GetPresetIndex(), c.expectedType == PartyTactics::PresetScript ? 1 : 0);
        EXPECT_EQ(loaded.IsDirty(), c.dirty);
        EXPECT_EQ(loaded.GetPresetIds().size(), 2u);
        EXPECT_EQ(loaded.GetNumTactics(), 1);
    }
}

TEST(PartyTacticsSave, CustomSlotsKeepTheirRowsAndLength)
{
    PartyTactics saved;
    saved.SetNumTactics(2);
    // Row 1 of slot 2 is the last row of the last slot, with two rows and three slots, so a save
    // that stops early shows up here.
    saved.GetCustomPreset(2)[1]->SetCommand(4);
    PartyTactics loaded;
    RoundTrip(saved, loaded);
    ASSERT_EQ(loaded.GetNumCustomSlots(), 3);
    ASSERT_EQ(loaded.GetCustomPreset(2).Size(), 2);
    EXPECT_EQ(loaded.GetCustomPreset(2)[1]->GetCommand(), 4);
    EXPECT_EQ(loaded.GetNumTactics(), 2);
}
}
