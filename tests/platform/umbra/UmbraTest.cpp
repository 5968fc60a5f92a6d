// The occlusion library stand-in: the order of a query's commands, frustum visibility against a
// brute-force reference, and reference counts and memory back to where they started.

#include "platform/umbra/Umbra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Umbra;

class CountingServices final : public LibraryDefs::Services
{
public:
    void ReportError(const char* message) override { errors.push_back(message); }
    void* AllocateMemory(size_t bytes) override
    {
        ++outstanding;
        return std::malloc(bytes);
    }
    void ReleaseMemory(void* block) override
    {
        if (block)
            --outstanding;
        std::free(block);
    }
    bool CreateOcclusionQuery(int32_t index) override
    {
        created.push_back(index);
        return true;
    }
    void ReleaseOcclusionQuery(int32_t index) override { released.push_back(index); }

    int64_t outstanding = 0;
    std::vector<std::string> errors;
    std::vector<int32_t> created;
    std::vector<int32_t> released;
};

// Writes each code with the user pointer of its instance (as an int) where there is one, and
// answers queries with a scripted pixel count.
class LoggingCommander final : public Commander
{
public:
    void command(Command code) override
    {
        std::string line = std::to_string(code);
        if (const Instance* instance = getInstance())
            line += ":" + std::to_string(reinterpret_cast<intptr_t>(instance->getUserPointer()));
        if (code == VIEW_PARAMETERS_CHANGED && getViewer())
        {
            Matrix4x4 toCell;
            getViewer()->getCameraToCellMatrix(toCell);
            line += toCell == expectedCameraToCell ? " view" : " wrong view";
        }
        if (code == OCCLUSION_QUERY_DRAW_TEST_DEPTH && getOcclusionQuery())
            line += " shape " + std::to_string(getOcclusionQuery()->getVertexCount()) + "/" +
                    std::to_string(getOcclusionQuery()->getTriangleCount()) +
                    (getOcclusionQuery()->getWaitForResult() ? " wait" : "");
        if (code == OCCLUSION_QUERY_GET_RESULT && getOcclusionQuery())
            getOcclusionQuery()->setResult(true, queryPixels);
        lines.push_back(line);
    }

    std::vector<std::string> lines;
    Matrix4x4 expectedCameraToCell;
    int32_t queryPixels = 100;
};

Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

class UmbraLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::Reset();
        ASSERT_TRUE(Umbra::Library::init(0, 1, &services));
        cell = Cell::create();
        sphere = SphereModel::create({0.0f, 0.0f, 0.0f}, 1.0f);
        camera = Camera::create();
        camera->setCell(cell);
        // Looking down +z from the origin, 90 degrees wide.
        camera->setFrustum(Frustum{-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 100.0f, Frustum::PERSPECTIVE});
    }
    void TearDown() override
    {
        Umbra::Library::exit();
        EXPECT_EQ(services.outstanding, 0);
        Control::Reset();
    }

    Object* Add(float z, intptr_t user, bool occluder = false)
    {
        Object* object = Object::create(sphere);
        object->setCell(cell);
        object->setObjectToCellMatrix(Translation(0.0f, 0.0f, z));
        object->setUserPointer(reinterpret_cast<void*>(user));
        object->set(Object::OCCLUDER, occluder);
        return object;
    }

    CountingServices services;
    Cell* cell = nullptr;
    SphereModel* sphere = nullptr;
    Camera* camera = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(UmbraLibrary, AQueryCallsTheCommanderInItsFixedOrder)
{
    Add(30.0f, 1, true);
    Add(10.0f, 2, true);
    Add(-50.0f, 3, true);         // behind the camera: neither drawn nor visible
    Object* off = Add(20.0f, 4);  // disabled
    off->set(Object::ENABLED, false);
    Add(10.0f, 5, true);  // as near as 2: after it, in creation order
    Object* unbounded = Add(-50.0f, 6);
    unbounded->set(Object::UNBOUNDED, true);

    LoggingCommander commander;
    camera->setParameters(640, 480, 0, 1.0f, 1.0f);
    camera->resolveVisibility(&commander, 1, 0.0f);
    EXPECT_EQ(commander.lines, (Lines{"0", "32 view", "48:1", "48:2", "48:5", "48:6"}));

    commander.lines.clear();
    camera->setParameters(640, 480, Camera::OPTION_CONSERVATIVE | Camera::OPTION_DEPTH_PASS, 1.0f, 1.0f);
    camera->resolveVisibility(&commander, 1, 0.0f);
    EXPECT_EQ(commander.lines, (Lines{"0", "32 view", "160", "144:2", "144:5", "144:1", "145", "161", "48:1", "48:2",
                                      "48:5", "48:6"}));
    EXPECT_EQ(Control::CommandLog().size(), 6u + 12u);

    // Marked objects get queries (indices in order, each made once); no pixels hides one.
    Object* queried = Add(40.0f, 7);
    Object* waited = Add(50.0f, 8);
    Control::MarkForQuery(queried, false);
    Control::MarkForQuery(waited, true);
    Control::SetOccluded(unbounded, true);
    commander.lines.clear();
    commander.queryPixels = 0;
    camera->setParameters(640, 480, 0, 1.0f, 1.0f);
    camera->resolveVisibility(&commander, 1, 0.0f);
    camera->resolveVisibility(&commander, 1, 0.0f);
    EXPECT_EQ(std::vector<std::string>(commander.lines.begin(), commander.lines.begin() + 13),
              (Lines{"0", "32 view", "128:7", "131:7 shape 8/12", "129:7", "130:7", "128:8", "131:8 shape 8/12 wait",
                     "129:8", "130:8", "48:1", "48:2", "48:5"}));
    EXPECT_EQ(services.created, (std::vector<int32_t>{0, 1}));
    Umbra::Library::exit();
    EXPECT_EQ(services.released, (std::vector<int32_t>{0, 1}));
}

TEST_F(UmbraLibrary, NothingResolvesWithoutACommanderOrACell)
{
    Add(10.0f, 1);
    camera->resolveVisibility(nullptr, 1, 0.0f);
    Camera* homeless = Camera::create();
    LoggingCommander commander;
    homeless->resolveVisibility(&commander, 1, 0.0f);
    EXPECT_TRUE(commander.lines.empty());
    EXPECT_EQ(services.errors.size(), 2u);
    // An unknown property is reported and changes nothing.
    Object* object = Add(5.0f, 2);
    object->set(static_cast<Object::Property>(3), true);
    EXPECT_FALSE(object->test(static_cast<Object::Property>(3)));
    EXPECT_EQ(services.errors.size(), 4u);
}

// A point sampled reference: a shape is visible when one of its sample points lies inside the
// frustum. The library may keep a few shapes that only come close, but never loses one.
bool InsideFrustum(const Vector3& p, const Frustum& f)
{
    if (p.z < f.zNear || p.z > f.zFar)
        return false;
    if (f.type == Frustum::ORTHOGRAPHIC)
        return p.x >= f.left && p.x <= f.right && p.y >= f.bottom && p.y <= f.top;
    const float s = p.z / f.zNear;
    return p.x >= f.left * s && p.x <= f.right * s && p.y >= f.bottom * s && p.y <= f.top * s;
}

Vector3 Apply(const Matrix4x4& m, const Vector3& p)
{
    return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

TEST_F(UmbraLibrary, FrustumVisibilityNeverLosesWhatTheBruteForceReferenceSees)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-30.0f, 30.0f), size(0.2f, 4.0f), angle(0.0f, 6.2831853f);
    const Frustum frusta[] = {Frustum{-1.0f, 1.0f, 0.5f, -0.5f, 1.0f, 40.0f, Frustum::PERSPECTIVE},
                              Frustum{-0.3f, 1.2f, 0.8f, -0.1f, 2.0f, 25.0f, Frustum::PERSPECTIVE},
                              Frustum{-10.0f, 5.0f, 8.0f, -4.0f, 0.5f, 20.0f, Frustum::ORTHOGRAPHIC}};
    // The camera stands at (1, 2, -3), turned a quarter round y: camera z is cell x.
    Matrix4x4 cameraToCell;
    cameraToCell.m[0][0] = 0.0f, cameraToCell.m[0][2] = -1.0f;
    cameraToCell.m[2][0] = 1.0f, cameraToCell.m[2][2] = 0.0f;
    cameraToCell.m[3][0] = 1.0f, cameraToCell.m[3][1] = 2.0f, cameraToCell.m[3][2] = -3.0f;
    const Matrix4x4 cellToCamera = Invert(cameraToCell);
    int seen = 0, culled = 0;
    for (const Frustum& frustum : frusta)
        for (int i = 0; i < 400; ++i)
        {
            const bool box = i % 2 == 1;
            const float a = angle(random), s = size(random);
            Matrix4x4 toCell;
            toCell.m[0][0] = std::cos(a) * s, toCell.m[0][2] = std::sin(a) * s;
            toCell.m[2][0] = -std::sin(a), toCell.m[2][2] = std::cos(a);
            toCell.m[3][0] = position(random) + 15.0f, toCell.m[3][1] = position(random), toCell.m[3][2] = position(random);
            Model* model = box ? static_cast<Model*>(OBBModel::create({-1.0f, -2.0f, -0.5f}, {1.0f, 0.5f, 1.5f}))
                               : static_cast<Model*>(SphereModel::create({0.5f, 0.0f, 0.0f}, 1.5f));
            bool reference = false;
            for (int u = 0; u <= 8 && !reference; ++u)
                for (int v = 0; v <= 8 && !reference; ++v)
                    for (int w = 0; w <= 8 && !reference; ++w)
                    {
                        Vector3 p{-1.0f + 2.0f * u / 8.0f, -2.0f + 2.5f * v / 8.0f, -0.5f + 2.0f * w / 8.0f};
                        if (!box)
                        {
                            p = Vector3{-1.0f + 3.0f * u / 8.0f, -1.5f + 3.0f * v / 8.0f, -1.5f + 3.0f * w / 8.0f};
                            const float dx = p.x - 0.5f;
                            if (dx * dx + p.y * p.y + p.z * p.z > 1.5f * 1.5f)
                                continue;
                        }
                        reference = InsideFrustum(Apply(cellToCamera, Apply(toCell, p)), frustum);
                    }
            const bool meets = MeetsFrustum(*model, toCell, cellToCamera, frustum);
            if (reference)
            {
                EXPECT_TRUE(meets) << "shape " << i;
            }
            seen += meets ? 1 : 0;
            culled += meets ? 0 : 1;
            model->release();
        }
    // The sample set is mixed enough to show both answers.
    EXPECT_GT(seen, 100);
    EXPECT_GT(culled, 100);

    // A shape well clear of one side is culled, whichever kind.
    Model* far = OBBModel::create({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    Matrix4x4 beside;
    beside.m[3][0] = 1.0f + 20.0f, beside.m[3][2] = -3.0f + 30.0f;  // camera x of -30 at depth 20
    EXPECT_FALSE(MeetsFrustum(*far, beside, cellToCamera, frusta[0]));
    far->release();
}

TEST_F(UmbraLibrary, ReferencesAndMemoryReturnToTheirStartAfterReleaseAndExit)
{
    const size_t start = Control::LiveCount();
    Object* object = Add(10.0f, 1);
    EXPECT_EQ(Control::ReferenceCountOf(cell), 3);    // the test, the camera, the object
    EXPECT_EQ(Control::ReferenceCountOf(sphere), 2);  // the test, the object
    // The object keeps its cell and model after the creator lets go of them.
    cell->release();
    sphere->release();
    EXPECT_EQ(Control::ReferenceCountOf(sphere), 1);
    LoggingCommander commander;
    camera->resolveVisibility(&commander, 1, 0.0f);
    EXPECT_EQ(commander.lines.back(), "48:1");
    object->release();
    EXPECT_EQ(Control::ReferenceCountOf(sphere), -1);
    EXPECT_EQ(Control::ReferenceCountOf(object), -1);
    // Releasing once more is reported, never a wrap.
    const size_t errors = services.errors.size();
    object->release();
    EXPECT_EQ(services.errors.size(), errors + 1);
    camera->release();
    EXPECT_EQ(Control::LiveCount(), start - 3);
    // Released records are kept a while, then their memory goes back: churn stays level.
    auto churn = [] {
        for (int i = 0; i < 1100; ++i)
            Cell::create()->release();
    };
    churn();
    const int64_t level = services.outstanding;
    churn();
    EXPECT_EQ(services.outstanding, level);

    // What is left alive at exit is freed.
    ASSERT_NE(Object::create(SphereModel::create({0.0f, 0.0f, 0.0f}, 2.0f)), nullptr);
    Umbra::Library::exit();
    EXPECT_EQ(services.outstanding, 0);
    EXPECT_EQ(Object::create(nullptr), nullptr);
    // A second library starts clean.
    EXPECT_TRUE(Umbra::Library::init(0, 1, &services));
    EXPECT_FALSE(Umbra::Library::init(0, 1, &services));
    EXPECT_EQ(Control::LiveCount(), 0u);
}
}
