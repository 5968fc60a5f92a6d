// The tactics seeds of the fuzz target fuzz/TacticsAndWorldMap.cpp, written into
// $QM_TACTICSWORLDMAP_SEEDS: saved tactics with rows, presets and a custom slot, whole and cut. The
// first byte chooses the reader (even tactics, odd map); the map seeds are written beside the
// world-map tests (tests/story/worldmap/WorldMapSeedsTest.cpp).
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/PartyTactics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace TacticsAndWorldMapSeedsTestLocal
{
TEST(TacticsAndWorldMapSeeds, WriteTheFuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("QM_TACTICSWORLDMAP_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_TACTICSWORLDMAP_SEEDS not set";
    const auto write = [&](const char* name, uint8_t reader, const std::vector<uint8_t>& bytes, size_t keep) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.put(static_cast<char>(reader));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(std::min(keep, bytes.size())));
    };
    {
        GFF4Document doc;
        GFF4StructDefinition root(YDBase::FourCC("OWN1"));
        PartyTactics::DeclareGffStructs(root, doc);
        ASSERT_GE(doc.SetRootStructDefinition(root), 0);
        ASSERT_TRUE(doc.ApplySchema());
        PartyTactics tactics;
        tactics.SetNumTactics(2);
        tactics.GetEntry(0)->Assign(true, 2, 100, 7, 200);
        tactics.GetEntry(0)->SetItemTag(YDBase::YDString(u"potion"));
        tactics.GetCustomPreset(1)[1]->SetCommand(4);
        tactics.AddPresetId(5);
        tactics.AddPresetId(9);
        tactics.ApplyPresetId(9);
        GFF4Struct owner = doc.GetRootStruct();
        tactics.SaveToGff(owner);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(doc.Serialize(bytes));
        write("tactics.gff", 0, bytes, bytes.size());
        write("tactics-cut.gff", 2, bytes, bytes.size() * 2 / 3);
    }
}
}
