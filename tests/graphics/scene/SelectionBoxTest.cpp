// The drag rectangle over the recording driver: its corners in device coordinates, what it writes
// and draws each frame, and what it leaves alone while hidden or without a render size.

#include "graphics/scene/SelectionBox.h"

#include "base/app/services/IGameRenderOperation.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using GraphicsStructures::SelectionBox;

namespace
{
// Front end whose driver and render size are plain fields, so a test can take the device away or
// minimise the window between two calls. Registered operations go into a set, which shows whether
// a box added itself when made and removed itself when destroyed.
class SizedFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return driver; }
    int32_t GetRenderWidth() const override { return width; }
    int32_t GetRenderHeight() const override { return height; }
    void AddGameRenderOperation(IGameRenderOperation* operation) override { operations.insert(operation); }
    void RemoveGameRenderOperation(IGameRenderOperation* operation) override { operations.erase(operation); }

    Graphics::GraphicsDriver* driver = nullptr;
    int32_t width = 1280;
    int32_t height = 720;
    std::set<IGameRenderOperation*> operations;
};

class SelectionBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver has to be in place before a test makes a box, because the box's constructor
        // already tries to create its vertex stream and batch. The last test clears it again to
        // get the other case.
        frontEnd.driver = &driver;
        for (const Fixtures::MaterialSetFile& file :
             SceneTest::SetWithObjects({Fixtures::MaterialObjectFile{"ScreenSpace", "Static.mat", {}}}))
            folder.Add(file.name, file.bytes);
        driver.inMemoryResources = true;
    }
    void TearDown() override { MaterialTest::EndMaterialManagers(); }

    // The fifth vertex repeats the first, so that the line strip closes back at the top left
    // corner. The order runs left top, right top, right bottom, left bottom.
    static void ExpectCorners(const SelectionBox& box, float left, float top, float right, float bottom)
    {
        const SelectionBox::Vertex* v = box.GetVertices();
        const float expected[5][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
            EXPECT_EQ(v[i].z, 1.0f);
            EXPECT_EQ(v[i].w, 1.0f);
        }
    }

    QmTest::RecordingGraphicsDriver driver;
    SizedFrontEnd frontEnd;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics{&Ydrin::AppServices::graphics, &frontEnd};
    QmTest::ScriptFolder folder;
};
}

TEST_F(SelectionBoxes, CornersBecomeDeviceCoordinatesOfTheRenderSize)
{
    SelectionBox box(255, 204, 0, 255);
    // 204 is 0xCC and lands in the second lowest byte, 0 in the lowest, and the two 255s fill the
    // upper two.
    EXPECT_EQ(box.GetColour(), 0xFFFFCC00u);
    struct Case
    {
        const char* what;
        int32_t x0, y0, x1, y1;
        float left, top, right, bottom;
    };
    // x becomes 2 * x / width - 1 and y becomes 1 - 2 * y / height, as device y points up. For the
    // quarter, 2 * 320 / 1280 - 1 = -0.5 and 1 - 2 * 180 / 720 = 0.5. Corners are not sorted: the
    // box dragged up and left keeps its left at 1 and its right at -1.
    for (const Case& c : {Case{"the whole screen", 0, 0, 1280, 720, -1, 1, 1, -1},
                          Case{"a point at the centre", 640, 360, 640, 360, 0, 0, 0, 0},
                          Case{"dragged up and left", 1280, 720, 0, 0, 1, -1, -1, 1},
                          Case{"a quarter", 320, 180, 960, 540, -0.5f, 0.5f, 0.5f, -0.5f}})
    {
        SCOPED_TRACE(c.what);
        box.SetCorners(c.x0, c.y0, c.x1, c.y1);
        ExpectCorners(box, c.left, c.top, c.right, c.bottom);
    }
    // Show takes a position and a size.
    box.Show(320, 180, 640, 360);
    EXPECT_TRUE(box.IsVisible());
    // The far corner is 320 + 640 = 960 and 180 + 360 = 540, the same rectangle as the quarter
    // above.
    ExpectCorners(box, -0.5f, 0.5f, 0.5f, -0.5f);

    // Minimised or headless: the corners stay where they were.
    for (const auto& [w, h] : {std::pair{0, 720}, std::pair{1280, 0}, std::pair{-5, -5}})
    {
        // One side at zero or below is enough to leave the vertices alone, since the conversion
        // divides by both sizes. The corners asked for here would give -1 and 1, so a change would
        // show.
        frontEnd.width = w;
        frontEnd.height = h;
        box.SetCorners(0, 0, 1280, 720);
        ExpectCorners(box, -0.5f, 0.5f, 0.5f, -0.5f);
    }
}

TEST_F(SelectionBoxes, AShownBoxWritesItsFiveVerticesAndDrawsAHiddenOneNeither)
{
    driver.ClearLog();
    auto box = std::make_unique<SelectionBox>(255, 204, 0, 255);
    EXPECT_EQ(frontEnd.operations.count(box.get()), 1u);
    ASSERT_TRUE(box->HasDeviceResources());
    // 100 bytes for five vertices makes 20 bytes a vertex; the batch then has four lines over
    // those five vertices.
    EXPECT_EQ(driver.Log("CreateVertexStream"), std::vector<std::string>{"CreateVertexStream(100)"});
    EXPECT_EQ(driver.Log("CreateBatch"), std::vector<std::string>{"CreateBatch(4, 5)"}) << "a line strip of 5";
    EXPECT_FALSE(box->CreateDeviceResources()) << "made once";

    driver.ClearLog();
    box->Render();
    // A hidden box stays registered and pending, otherwise a later Show would have no frame to
    // appear in.
    EXPECT_TRUE(box->IsPending()) << "run again next frame";
    EXPECT_TRUE(driver.Log("LockStream").empty());
    EXPECT_TRUE(driver.Log("DrawBatch").empty());

    box->Show(0, 0, 1280, 720);
    box->Render();
    EXPECT_EQ(driver.Log("LockStream"), std::vector<std::string>{"LockStream(V, 0, 0, 1)"});
    EXPECT_EQ(driver.OpenLockCount(), 0);
    EXPECT_FALSE(driver.Log("DrawBatch").empty());
    // The log still holds the lock of the shown frame, which would hide whether the hidden frame
    // takes one.
    driver.ClearLog();
    box->Hide();
    box->Render();
    EXPECT_TRUE(driver.Log("LockStream").empty());

    // Destroying the box has to take it out of the front end's set as well as free its batch and
    // stream, or the front end would go on holding a dead pointer.
    box.reset();
    EXPECT_TRUE(frontEnd.operations.empty());
    EXPECT_EQ(driver.Log("DestroyBatch").size(), 1u);
    EXPECT_EQ(driver.Log("DestroyStream").size(), 1u);
}

TEST_F(SelectionBoxes, ABoxMadeBeforeTheDeviceMakesItsResourcesAtItsFirstFrame)
{
    frontEnd.driver = nullptr;
    SelectionBox box(255, 204, 0, 255);
    SelectionBox never(255, 204, 0, 255);
    EXPECT_FALSE(box.HasDeviceResources());
    never.Show(0, 0, 10, 10);
    // This first frame without a driver uses up the one attempt to create resources. The other box
    // has its first frame after the driver arrives, so the two differ only in when they were first
    // rendered.
    never.Render();
    frontEnd.driver = &driver;
    box.Show(0, 0, 10, 10);
    box.Render();
    EXPECT_TRUE(box.HasDeviceResources());
    EXPECT_FALSE(driver.Log("DrawBatch").empty());
    never.Render();
    EXPECT_FALSE(never.HasDeviceResources()) << "one try only, at its first frame";
}
