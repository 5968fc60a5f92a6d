// The layout's stored physics state: "<layout>.bin" holds a 32-bit byte count and that many bytes,
// which go to the area's physics scene when the layout starts; a count that runs past the file, a
// file too short for its count and a missing file hand over nothing. The layout's static geometry
// goes to the scene as it loads, and "<layout>.OPF" only when the scene still has none.

#include "base/objects/CGameObjectArray.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/PathGridFixture.h"
#include "tests/support/PhysicsStandIn.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/LayoutFixture.h"
#include "world/areas/CCArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CCAreaLayoutStateTestLocal
{
using LayoutTest::GffNode;

// Writes the count low byte first and appends the bytes untouched: StateFile(3, "abc") gives 03 00
// 00 00 61 62 63. The count is not compared with the length of the bytes, so a case can claim more
// or fewer than it stores.
std::string StateFile(uint32_t count, const std::string& bytes)
{
    std::string file;
    for (int shift = 0; shift < 32; shift += 8)
        file += static_cast<char>((count >> shift) & 0xFFu);
    return file + bytes;
}

TEST(AreaLayoutState, TheStoredStateReachesThePhysicsSceneOnlyWhenItsCountFits)
{
    struct Case
    {
        const char* name;
        bool hasFile;
        std::string file;
        // The bytes the scene must receive, cut at the count: a count of 2 before "abc" hands over
        // 'a' and 'b'.
        std::vector<uint8_t> handedOver;
        // The result expected of LoadLayoutState. A count of 0 still counts as loaded: the scene
        // then gets one state of no bytes, which differs from getting no state.
        bool loaded;
    } cases[] = {
        {"whole", true, StateFile(3, "abc"), {'a', 'b', 'c'}, true},
        {"extra bytes after the count", true, StateFile(2, "abc"), {'a', 'b'}, true},
        {"empty state", true, StateFile(0, ""), {}, true},
        {"count past the file", true, StateFile(10, "abc"), {}, false},
        {"count near the top of the range", true, StateFile(0xFFFFFFFFu, "abc"), {}, false},
        {"shorter than the count itself", true, std::string("\x01\x00", 2), {}, false},
        {"no file", false, "", {}, false},
    };
    for (const Case& c : cases)
    {
        // The inner block ends before Destroy, so the area is gone by the time the object array is
        // taken down. Each case starts with a fresh array.
        CGameObjectArray::Create();
        {
            QmTest::ScriptFolder folder;
            GffNode row;
            row.Add(3031, 1).Add(3033, std::u16string(u"ra")).Add(3140, Math::Vector3f(0, 0, 0)).Add(3141,
                                                                                                  Math::Vector3f(1, 1, 1));
            GffNode layout;
            layout.Add(3122, uint8_t(0)).Add(3016, std::vector<GffNode>{row});
            folder.Add("lay.arl", LayoutTest::GffBytes(layout));
            // The file of the name "ra" that the layout's row carries, with nothing in its root
            // struct.
            folder.Add("ra.rml", LayoutTest::GffBytes(GffNode{}));
            if (c.hasFile)
                folder.Add("lay.bin", c.file);
            Gff32Test::Builder file;
            file.String(0, "Layout", "lay");
            const std::vector<uint8_t> bytes = file.Write("ARE ");
            folder.Add("field.are", std::string(bytes.begin(), bytes.end()));
            CCArea area(u"field", InvalidObjectId);
            ASSERT_TRUE(area.Load()) << c.name;
            PhysicsStandIn::Scene physics;
            // The scene is connected after Load, so nothing has reached it yet and the states
            // counted below come from LoadLayoutState alone.
            area.SetPhysicsScene(&physics);
            EXPECT_EQ(area.LoadLayoutState(physics), c.loaded) << c.name;
            if (c.loaded)
            {
                ASSERT_EQ(physics.states.size(), 1u) << c.name;
                EXPECT_EQ(physics.states[0].first, c.handedOver) << c.name;
                // The second value of a state tells the two sources apart: 0 for the ".bin" state
                // here, 1 for the ".OPF" geometry in the next test.
                EXPECT_EQ(physics.states[0].second, 0u) << c.name;
            }
            else
                EXPECT_TRUE(physics.states.empty()) << c.name;
            // Starting the layout hands the state over the same way.
            physics.states.clear();
            // StartLayout gives no result to compare, so the number of states handed over stands
            // for it: one for a state that fits, none otherwise.
            area.StartLayout(Math::Vector3f{0.0f, 0.0f, 0.0f});
            EXPECT_EQ(physics.states.size(), c.loaded ? 1u : 0u) << c.name;
        }
        CGameObjectArray::Destroy();
    }
}

TEST(AreaLayoutState, StaticGeometryFromTheLayoutElseTheStoredOne)
{
    struct Case
    {
        const char* name;
        bool layoutHasGeometry;
        bool sceneTakesIt;
        // Counts the offers, not the successes: refused geometry still makes 1, and a layout
        // without geometry makes 0.
        int32_t geometryLoads;
        bool storedLoaded;
    } cases[] = {
        {"geometry taken", true, true, 1, false},
        {"geometry refused", true, false, 1, true},
        {"no geometry in the layout", false, false, 0, true},
    };
    for (const Case& c : cases)
    {
        CGameObjectArray::Create();
        {
            QmTest::ScriptFolder folder;
            if (c.layoutHasGeometry)
            {
                // A layout written from an open 4 by 4 path grid is the one that carries static
                // geometry; the other branch writes a layout with a single field and none.
                const std::vector<uint8_t> grid =
                    PathGridFixture::WriteLayout(PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 1.0f, 4, 4));
                folder.Add("lay.arl", std::string(grid.begin(), grid.end()));
            }
            else
            {
                GffNode layout;
                layout.Add(3122, uint8_t(0));
                folder.Add("lay.arl", LayoutTest::GffBytes(layout));
            }
            // Present in every case, so that only the scene's need decides whether it is used. It
            // has no leading count: its three bytes are expected whole.
            folder.Add("lay.OPF", "opf");
            Gff32Test::Builder file;
            file.String(0, "Layout", "lay");
            const std::vector<uint8_t> bytes = file.Write("ARE ");
            folder.Add("field.are", std::string(bytes.begin(), bytes.end()));
            PhysicsStandIn::Scene physics;
            physics.takesGeometry = c.sceneTakesIt;
            CCArea area(u"field", InvalidObjectId);
            // Unlike in the test above, the scene has to be set before Load, because the geometry
            // is handed over while the layout loads.
            area.SetPhysicsScene(&physics);
            ASSERT_TRUE(area.Load()) << c.name;
            EXPECT_EQ(physics.geometryLoads, c.geometryLoads) << c.name;
            // One stored state when the scene was left without geometry, none when it took the
            // layout's: the stored file is a fallback, not an addition.
            ASSERT_EQ(physics.states.size(), c.storedLoaded ? 1u : 0u) << c.name;
            if (c.storedLoaded)
            {
                EXPECT_EQ(physics.states[0].first, (std::vector<uint8_t>{'o', 'p', 'f'})) << c.name;
                EXPECT_EQ(physics.states[0].second, 1u) << c.name;
            }
        }
        CGameObjectArray::Destroy();
    }
}
}
