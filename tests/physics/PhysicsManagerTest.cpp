// The physics manager over the SDK layer: start-up calls in their order, a refused start, what
// answers after shutdown, cooking into memory streams, and the debug lines with their distance
// filter, limits and console warnings.

#include "physics/PhysicsManager.h"

#include "base/console/IConsole.h"
#include "base/math/SphereDirections.h"
#include "physics/MemoryStream.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace PhysicsManagerTestLocal
{
using Physics::PhysicsManager;

// Checks the manager by driving it through its public calls and then looking at three kinds of
// trace: the journal and allocation count kept by PhysxTestAccess, the bytes in memory streams,
// and the lines a recording console receives. The fixture resets the SDK layer's shared state
// around each test and hands the console to the manager before any start-up. Tests that need debug
// lines get them through one helper, which starts the manager, makes a scene and injects the
// lines. Teardown shuts the manager down and requires that no SDK allocation is left, so each
// fixture test also checks for leaks.
class RecordingConsole : public Console::IConsole
{
public:
    bool BindKey(char16_t, const YDBase::YDString&) override { return false; }
    bool UnbindKey(char16_t) override { return false; }
    const YDBase::YDString& OnChar(char16_t) override { return m_empty; }
    const YDBase::YDString& Execute(const YDBase::YDString&, bool) override { return m_empty; }
    const YDBase::YDString& ExecuteStream(std::wistream&, bool) override { return m_empty; }
    void StepHistory(bool) override {}
    const YDBase::YDDynArray<YDBase::YDString>& GetCompletions(const YDBase::YDString&) override { return m_none; }
    int32_t GetLineHeight() const override { return 0; }
    bool SetScreenHeight(int32_t) override { return true; }
    void SetHidden(bool) override {}
    int32_t AddTimedText(const YDBase::YDString&, int32_t, int32_t, float) override { return -1; }
    // Besides recording, this checks what the warnings have in common: they are placed from the
    // top and stay for ten seconds. A warning printed otherwise fails here, even in a test that
    // looks only at the text.
    int32_t PrintAtLine(const YDBase::YDString& text, int32_t line, bool fromBottom, float seconds) override
    {
        EXPECT_FALSE(fromBottom);
        EXPECT_EQ(seconds, 10.0f);
        lines.push_back({text, line});
        return 1;
    }
    void SetUserData(int32_t) override {}

    struct Line
    {
        YDBase::YDString text;
        int32_t line;
    };
    std::vector<Line> lines;

private:
    YDBase::YDString m_empty;
    YDBase::YDDynArray<YDBase::YDString> m_none;
};

// Eight corners of a unit cube, three floats each, ordered so that bit 0 of the corner's number is
// x, bit 1 is y and bit 2 is z: corner 5 is (1, 0, 1). The first four therefore lie in the plane z
// = 0, which the floor mesh relies on.
const float kCube[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};

// Describes the corners without any indices, which is enough for convex cooking. The descriptor
// only points at the static array, so it can be returned and copied freely. Twelve bytes per
// vertex is three packed floats.
Physics::MeshCookData Cube()
{
    Physics::MeshCookData mesh;
    mesh.vertexCount = 8;
    mesh.bytesPerVertex = 12;
    mesh.bytesPerIndex = 4;
    mesh.vertices = kCube;
    return mesh;
}

class PhysicsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        manager.SetConsole(&console);
    }
    // The order matters: Shutdown has to give back what the SDK holds before the allocations are
    // counted, and Reset comes last so it can't hide a leak. Some tests have already shut the
    // manager down or never started it, so Shutdown must accept both.
    void TearDown() override
    {
        manager.Shutdown();
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    // A scene of the manager's SDK holding the given lines, debug rendering on with `range`.
    NxScene* SceneWithLines(const std::vector<NxDebugLine>& lines, float range)
    {
        // May run several times in one test, because Initialize on a started manager returns true
        // and starts nothing anew. Each call then adds another scene to the same SDK.
        EXPECT_TRUE(manager.Initialize(0, 0));
        NxScene* scene = manager.GetSDK()->createScene();
        PhysxTestAccess::SetInjectedLines(*scene, lines.data(), static_cast<NxU32>(lines.size()));
        manager.EnableDebugRendering(range);
        return scene;
    }

    RecordingConsole console;
    PhysicsManager manager;
};

TEST_F(PhysicsManagerTest, StartsTheSdkOnceInTheOrderOfItsCalls)
{
    EXPECT_EQ(manager.GetSDK(), nullptr);
    ASSERT_TRUE(manager.Initialize(1, 1));
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_NE(manager.GetFoundation(), nullptr);
    EXPECT_TRUE(PhysxTestAccess::IsCookingOpen());
    // The last number in the debugger entry, 4294967295, is a 32-bit mask with all bits set.
    // Cooking is opened last, after the SDK has been made and its parameters set.
    const std::vector<std::string> expected = {"NxCreatePhysicsSDK",
                                               "setParameter 1 0.05",
                                               "setParameter 39 1",
                                               "setParameter 67 1",
                                               "remoteDebugger.connect localhost 5425 4294967295",
                                               "NxInitCooking"};
    EXPECT_EQ(PhysxTestAccess::Journal(), expected);
    EXPECT_EQ(PhysxTestAccess::RemoteDebuggerRequest().connects, 1);

    // A second start succeeds but leaves the journal as it was, so callers may ask for a start
    // without checking first.
    EXPECT_TRUE(manager.Initialize(1, 1));
    EXPECT_EQ(PhysxTestAccess::Journal(), expected);

    // Both values begin at 1 so that the zeros below prove they were written.
    uint32_t bytes = 1, extra = 1;
    manager.GetMemoryFootprint(bytes, extra);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(extra, 0u);
    EXPECT_EQ(Physics::GetRandomDirectionTable().GetCount(), 162);
}

TEST_F(PhysicsManagerTest, StartUpIsRefusedWhenThePlatformOrTheSdkFails)
{
    ::setenv("QM_PLATFORM_FAIL", "physics", 1);
    // The variable must still be set during this call and be removed before the next attempt, or
    // the cooking failure below would never be reached.
    EXPECT_FALSE(manager.Initialize(1, 1));
    ::unsetenv("QM_PLATFORM_FAIL");
    EXPECT_EQ(manager.GetSDK(), nullptr);
    EXPECT_FALSE(manager.IsInitialized());

    // Cooking is the last start-up step, so this failure arrives when an SDK already exists and
    // has to be undone.
    PhysxTestAccess::FailCreation("cooking");
    EXPECT_FALSE(manager.Initialize(0, 0));
    EXPECT_FALSE(manager.IsInitialized());
    // The SDK made before cooking failed is released again, so a later start begins afresh.
    EXPECT_EQ(manager.GetSDK(), nullptr);
    EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
    // Clears the injected failure as well; without it the final start would be refused again.
    PhysxTestAccess::Reset();
    EXPECT_TRUE(manager.Initialize(0, 0));
}

TEST_F(PhysicsManagerTest, AfterShutdownEverythingAnswersEmpty)
{
    // A manager that was never started can still be shut down, and it then counts as closed.
    PhysicsManager fresh;
    EXPECT_TRUE(fresh.Shutdown());
    EXPECT_TRUE(fresh.IsClosed());

    NxScene* scene = SceneWithLines(std::vector<NxDebugLine>(3), -1.0f);
    Physics::MemoryStream cooked;
    ASSERT_TRUE(manager.CookConvexMesh(Cube(), &cooked));
    EXPECT_EQ(manager.GetSceneCount(), 1u);
    EXPECT_EQ(manager.GetSceneIndex(scene), 0u);

    EXPECT_TRUE(manager.Shutdown());
    EXPECT_EQ(manager.GetSDK(), nullptr);
    EXPECT_EQ(manager.GetFoundation(), nullptr);
    EXPECT_FALSE(PhysxTestAccess::IsCookingOpen());
    EXPECT_EQ(manager.GetSceneCount(), 0u);
    // The old pointer is used here only as a value to look up. A scene that isn't found gives
    // kNoScene, not index 0, which would be a valid scene.
    EXPECT_EQ(manager.GetSceneIndex(scene), PhysicsManager::kNoScene);
    // The stream was filled by a successful cook before the shutdown, so the null comes from the
    // closed manager and not from missing data.
    EXPECT_EQ(manager.CreateConvexMeshFromStream(&cooked), nullptr);
    Physics::MemoryStream out;
    // Puts four bytes in first, so a size of zero afterwards shows that the refused cook emptied
    // the stream and didn't merely write nothing.
    out.StoreDword(5);
    EXPECT_FALSE(manager.CookConvexMesh(Cube(), &out));
    EXPECT_EQ(out.GetWriteStream().GetSize(), 0u);
    // Starts at 9 so that the zero must come from the call.
    uint32_t count = 9;
    const Math::Vector4f* points = nullptr;
    const uint32_t* colours = nullptr;
    manager.GetDebugLines(0, count, points, colours);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
}

TEST_F(PhysicsManagerTest, CooksIntoStreamsAndAFailedCookLeavesTheStreamEmpty)
{
    ASSERT_TRUE(manager.Initialize(0, 0));
    Physics::MemoryStream convex;
    ASSERT_TRUE(manager.CookConvexMesh(Cube(), &convex));
    NxConvexMesh* hull = manager.CreateConvexMeshFromStream(&convex);
    ASSERT_NE(hull, nullptr);
    NxConvexMeshDesc desc;
    hull->saveToDesc(desc);
    // Six square faces of two triangles each make 12. The hull has worked these out itself, since
    // only points were given.
    EXPECT_EQ(desc.numTriangles, 12u);
    manager.ReleaseConvexMesh(hull);

    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    Physics::TriangleCookData floor;
    // Assigns just the shared base part of the descriptor; the fields that differ for the floor
    // are set after it, as this copy would overwrite them.
    static_cast<Physics::MeshCookData&>(floor) = Cube();
    // Keeps the four corners at z = 0. The triangles 0, 1, 2 and 2, 1, 3 share the edge from 1 to
    // 2 and cover the unit square.
    floor.vertexCount = 4;
    floor.triangleCount = 2;
    // Must match the uint16_t index array; the copied descriptor says four bytes.
    floor.bytesPerIndex = 2;
    floor.indices = indices;
    // The descriptor's axis 3 is expected back from the SDK as NX_Z, so the two numberings are
    // translated during cooking or loading.
    floor.heightFieldAxis = 3;
    Physics::MemoryStream triangles;
    ASSERT_TRUE(manager.CookTriangleMesh(floor, &triangles));
    NxTriangleMesh* mesh = manager.CreateTriangleMeshFromStream(&triangles);
    ASSERT_NE(mesh, nullptr);
    NxTriangleMeshDesc back;
    mesh->saveToDesc(back);
    EXPECT_EQ(back.heightFieldVerticalAxis, NxU32(NX_Z));
    manager.ReleaseTriangleMesh(mesh);

    Physics::ClothCookData cloth;
    // Takes over the shared part of the floor, with its four vertices, and leaves out what only
    // triangle meshes have.
    static_cast<Physics::MeshCookData&>(cloth) = floor;
    Physics::MemoryStream clothBytes;
    ASSERT_TRUE(manager.CookClothMesh(cloth, &clothBytes));
    NxClothMesh* clothMesh = manager.CreateClothMeshFromStream(&clothBytes);
    ASSERT_NE(clothMesh, nullptr);
    manager.ReleaseClothMesh(clothMesh);

    // An index beyond the vertices: the stream that held an earlier mesh ends empty.
    const uint16_t beyond[] = {0, 1, 9};
    // One triangle with four vertices allows indices 0 to 3, so the 9 is out of range. The stream
    // reused here still belongs to the good floor mesh, which must not survive as if it were the
    // new result.
    floor.triangleCount = 1;
    floor.indices = beyond;
    EXPECT_FALSE(manager.CookTriangleMesh(floor, &triangles));
    EXPECT_EQ(triangles.GetWriteStream().GetSize(), 0u);
    EXPECT_EQ(manager.CreateTriangleMeshFromStream(&triangles), nullptr);
}

// Makes a line one unit long in x from the given point. The colour serves as an identity, so a
// test can tell which lines were kept.
NxDebugLine LineAt(float x, float y, float z, NxU32 colour)
{
    NxDebugLine line;
    line.p0 = NxVec3{x, y, z};
    line.p1 = NxVec3{x + 1, y, z};
    line.color = colour;
    return line;
}

TEST_F(PhysicsManagerTest, DebugLinesNearTheCentreArePackedInOrder)
{
    const std::vector<NxDebugLine> lines = {
        LineAt(10.5f, 20, 0, 1),    // inside
        LineAt(12, 20, 0, 2),       // exactly the range away in x: dropped
        LineAt(10, 21.99f, 0, 3),   // inside
        LineAt(10, 18, 0, 4),       // exactly the range away in y: dropped
        LineAt(9, 19, 1000, 5),     // z is not tested
        LineAt(30, 20, 0, 6),
    };
    NxScene* scene = SceneWithLines(lines, 2.0f);
    EXPECT_TRUE(manager.IsDebugViewOn());
    // With the centre at x 10, y 20 and a range of 2, the line at x 10.5 is 0.5 away and stays,
    // while the one at x 12 is exactly 2 away and goes: the comparison is strict.
    manager.SetFocusPosition(Math::Vector3f(10, 20, 5));
    uint32_t count = 0;
    const Math::Vector4f* points = nullptr;
    const uint32_t* colours = nullptr;
    manager.GetDebugLines(manager.GetSceneIndex(scene), count, points, colours);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(colours[0], 1u);
    EXPECT_EQ(colours[1], 3u);
    EXPECT_EQ(colours[2], 5u);
    // Points come in pairs, so line n has points 2n and 2n + 1. Point 5 is the end of the third
    // kept line, which started at x 9 and ends at x 10.
    EXPECT_EQ(points[5].x, 10.0f);
    EXPECT_EQ(points[5].z, 1000.0f);

    // A negative range switches the distance filter off, so all six lines return. Disabling the
    // view below also sets the range back to -1.
    manager.EnableDebugRendering(-1.0f);
    manager.GetDebugLines(0, count, points, colours);
    EXPECT_EQ(count, lines.size());
    EXPECT_TRUE(console.lines.empty());

    manager.DisableDebugRendering();
    EXPECT_FALSE(manager.IsDebugViewOn());
    EXPECT_EQ(manager.GetDebugRange(), -1.0f);
    manager.GetDebugLines(0, count, points, colours);
    EXPECT_EQ(count, 0u);
    // An index with no scene behind it gives a count of zero.
    manager.GetDebugLines(7, count, points, colours);
    EXPECT_EQ(count, 0u);
}

TEST_F(PhysicsManagerTest, TooManyDebugLinesWarnOnTheConsoleAndAreCut)
{
    const YDBase::YDString slow(u"Excessive amounts of physics trying to be rendered - game may become very slow.");
    const YDBase::YDString tool(u"The external physics visualization tool may be required.");
    const YDBase::YDString skipped(u"Some physics geometry is skipped.");
    struct Case
    {
        uint32_t lines;
        uint32_t given;
        size_t warnings;
    };
    // Each limit is tried at its value and one above. At 400000 nothing is said, 400001 brings two
    // warnings, 500000 is still given whole, and 500001 loses one line and adds the third warning.
    for (const Case& c : {Case{400000, 400000, 0}, Case{400001, 400001, 2}, Case{500000, 500000, 2},
                          Case{500001, 500000, 3}})
    {
        SCOPED_TRACE(c.lines);
        // The console is shared by all rounds, so earlier warnings would spoil the count.
        console.lines.clear();
        std::vector<NxDebugLine> lines(c.lines, LineAt(0, 0, 0, 9));
        lines.back().color = 10;
        NxScene* scene = SceneWithLines(lines, -1.0f);
        uint32_t count = 0;
        const Math::Vector4f* points = nullptr;
        const uint32_t* colours = nullptr;
        manager.GetDebugLines(manager.GetSceneIndex(scene), count, points, colours);
        EXPECT_EQ(count, c.given);
        // Only the last injected line has colour 10. Seeing 10 at the end means nothing was lost;
        // seeing 9 after a cut means the lines were taken from the front and the last one dropped.
        EXPECT_EQ(colours[c.given - 1], c.given == c.lines ? 10u : 9u);
        // Stops the test on a mismatch, because the checks below index into the recorded lines.
        ASSERT_EQ(console.lines.size(), c.warnings);
        if (c.warnings >= 2)
        {
            EXPECT_EQ(console.lines[0].text, slow);
            EXPECT_EQ(console.lines[0].line, 5);
            EXPECT_EQ(console.lines[1].text, tool);
            EXPECT_EQ(console.lines[1].line, 6);
        }
        if (c.warnings == 3)
        {
            EXPECT_EQ(console.lines[2].text, skipped);
            EXPECT_EQ(console.lines[2].line, 7);
        }
        // Released in each round so that scenes with hundreds of thousands of lines don't pile up.
        manager.GetSDK()->releaseScene(*scene);
    }
}

TEST_F(PhysicsManagerTest, TheLockIsRecursiveAndLockForStepTakesTheSceneFirst)
{
    // The same thread locks twice and so must unlock twice; the third Unlock is refused because
    // nothing is held. None of this needs Initialize.
    EXPECT_TRUE(manager.Lock(true));
    EXPECT_TRUE(manager.Lock(false));
    EXPECT_TRUE(manager.Unlock());
    EXPECT_TRUE(manager.Unlock());
    EXPECT_FALSE(manager.Unlock());

    Multithreading::Mutex sceneLock(true);
    // One call takes both locks, which is why each of the two unlocks below succeeds. The caller
    // has to release both.
    EXPECT_TRUE(manager.LockForStep(sceneLock, true));
    EXPECT_TRUE(sceneLock.Unlock());
    EXPECT_TRUE(manager.Unlock());
    EXPECT_NE(manager.GetTimer(), nullptr);
}

TEST(PhysicsErrorStream, ComposesReportsWithTheCodeNames)
{
    // The last entry is a value outside the named codes and checks the fallback name.
    const std::pair<NxErrorCode, const char*> names[] = {
        {NXE_INVALID_PARAMETER, "Invalid Parameter"}, {NXE_INVALID_OPERATION, "Invalid Operation"},
        {NXE_OUT_OF_MEMORY, "Out of Memory"},         {NXE_INTERNAL_ERROR, "Internal Error"},
        {NXE_ASSERTION, "Assertion"},                 {NXE_DB_INFO, "DB Info"},
        {NXE_DB_WARNING, "DB Warning"},               {NXE_DB_PRINT, "DB Print"},
        {NxErrorCode(99), "Unknown Error"},
    };
    for (const auto& [code, name] : names)
        EXPECT_STREQ(Physics::ErrorStream::GetErrorCodeName(code), name);
    EXPECT_EQ(Physics::ErrorStream::ComposeError(NXE_INVALID_OPERATION, "mesh in use", "Mesh.cpp", 12),
              "Mesh.cpp (12) :Invalid Operation: mesh in use");

    Physics::PhysicsAllocator& allocator = Physics::GetPhysicsAllocator();
    void* block = allocator.malloc(24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // Growing from 24 to 100000 bytes may move the block, so the 16-byte alignment is checked
    // again on the new address.
    block = allocator.realloc(block, 100000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    allocator.free(block);
}
}
