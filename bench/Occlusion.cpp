// One frame's visibility query of an occlusion scene of 5,000 nodes on a 50 x 100 grid in front
// of the camera (spheres of the nodes' own bounds, every fourth an occluder, a third of them out of
// view), the camera's null queue and nodes that draw nothing, beside the library's own query over
// the same number of objects with an idle commander, in the same run. No driver: no device work.
#include "bench/FigureReporter.h"
#include "base/app/services/IBaseObject.h"
#include "base/math/Sphere.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/renderer/YdrinUmbraCommander.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/renderer/YdrinUmbraServices.h"
#include "graphics/scene/IRenderableNode.h"
#include "platform/umbra/Umbra.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// The count makes 100 rows, since the grid functions fix 50 columns, so a larger count adds depth
// and not width. Row r lies 2 + 2r in front of the camera; above 10,000 nodes, further rows would
// start past the far plane of 400.
constexpr int kNodes = 5000;

// An owner that asks the scene to use its nodes' own spheres.
class SphereOwner final : public Graphics::IBaseObject
{
public:
    SphereOwner() { SetFlags(0x40); }
};

// A node that stays where it was built: one matrix answers for both transforms, and the bounding
// sphere is derived from its translation on request.
class BenchNode final : public Graphics::IRenderableNode
{
public:
    BenchNode(Graphics::IBaseObject* owner, float x, float z) : m_owner(owner)
    {
        m_world = Math::Matrix4x4f::FromTranslation(Math::Vector3f(x, 0.0f, z));
    }
    const Math::Matrix4x4f& GetWorldTransform() override { return m_world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return m_world; }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext& /*context*/) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return nullptr; }
    uint32_t GetNodeType() override { return 30; }
    Graphics::IBaseObject* GetOwnerObject() override { return m_owner; }
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override
    {
        // The translation is in column 3 of this matrix. The radius has to stay equal to the
        // library model's 0.75, or the two benchmarks query different scenes.
        sphere.Set(Math::Vector4f(m_world(0, 3), m_world(1, 3), m_world(2, 3), 1.0f), 0.75f);
        return true;
    }

private:
    Math::Matrix4x4f m_world;
    YDBase::YDString m_name;
    // Not owned; the rig passes its one owner to all the nodes.
    Graphics::IBaseObject* m_owner;
};

float GridX(int i)
{
    // Columns run from -100 (i = 0) to 96 (i = 49), and i = 50 starts again at -100.
    return static_cast<float>(i % 50) * 4.0f - 100.0f;
}

float GridZ(int i)
{
    // The integer division keeps 50 consecutive nodes in one row: 0 to 49 lie at -2, and node
    // 4999, in row 99, at -200.
    return -2.0f - static_cast<float>(i / 50) * 2.0f;
}

// Holds the same grid twice, as nodes in the scene and as bare library objects, so that the two
// queries differ in the code around the library and not in the load.
struct OcclusionBenchRig
{
    OcclusionBenchRig()
    {
        Umbra::Control::SetCommandLogging(false);
        Renderer::InitialiseOcclusion(true);
        scene = std::make_unique<Renderer::YdrinUmbraScene>(nullptr);
        for (int i = 0; i < kNodes; ++i)
        {
            auto node = std::make_unique<BenchNode>(&owner, GridX(i), GridZ(i));
            // Nodes 0, 4, 8 and so on keep their flags; the library loop below marks the same
            // indices as occluders. A change to one condition needs the other.
            if (i % 4 != 0)
                node->SetRenderFlags(node->GetRenderFlags() | Graphics::IRenderableNode::kFlagFadeOutObject);
            // The scene gets a raw pointer. Moving the unique_ptr into the list leaves the node at
            // its address, so the pointer stays valid.
            scene->AddRenderableNode(node.get());
            nodes.push_back(std::move(node));
        }
        camera.SetPerspective(1.2f, 1.0f, 0.5f, 400.0f);
        camera.SetTransform(Math::Vector3f(0.0f, 0.0f, 0.0f), Math::Quaternion());

        // The library alone: the same count of unit spheres on the same grid.
        cell = Umbra::Cell::create();
        sphere = Umbra::SphereModel::create(Umbra::Vector3{0.0f, 0.0f, 0.0f}, 0.75f);
        for (int i = 0; i < kNodes; ++i)
        {
            Umbra::Object* object = Umbra::Object::create(sphere);
            object->setCell(cell);
            Umbra::Matrix4x4 toCell;
            toCell.m[3][0] = GridX(i);
            // Here the translation is in row 3 and depth is positive, so z changes sign: the last
            // row's -200 becomes 200.
            toCell.m[3][2] = -GridZ(i);
            object->setObjectToCellMatrix(toCell);
            object->set(Umbra::Object::OCCLUDER, i % 4 == 0);
            objects.push_back(object);
        }
        libraryCamera = Umbra::Camera::create();
        libraryCamera->setCell(cell);
        // Half the window at the near plane, a slope of about 0.71: the view reaches about 1.4 to
        // each side at the first row and 143 at the last, wider than the grid.
        const float side = 0.5f / 1.4f;
        libraryCamera->setFrustum(Umbra::Frustum{-side, side, side, -side, 0.5f, 400.0f, Umbra::Frustum::PERSPECTIVE});
        libraryCamera->setParameters(1, 1, Umbra::Camera::OPTION_CONSERVATIVE | Umbra::Camera::OPTION_DEPTH_PASS, 1.0f,
                                     1.0f);
    }

    SphereOwner owner;
    std::vector<std::unique_ptr<BenchNode>> nodes;
    std::unique_ptr<Renderer::YdrinUmbraScene> scene;
    Renderer::PerspectiveCamera camera{u"Bench", false, Renderer::SubmissionQueue::kNull};
    Umbra::Cell* cell = nullptr;
    Umbra::SphereModel* sphere = nullptr;
    std::vector<Umbra::Object*> objects;
    Umbra::Camera* libraryCamera = nullptr;
    Renderer::IdleUmbraCommander idle;
};

OcclusionBenchRig& GetRig()
{
    // Built on the first call, ahead of the timed loops, then shared by both benchmarks. It is
    // never deleted, so no scene or library teardown runs at exit.
    static OcclusionBenchRig* rig = new OcclusionBenchRig();
    return *rig;
}

void BM_SceneResolveVisibility(benchmark::State& state)
{
    OcclusionBenchRig& rig = GetRig();
    for (auto _ : state)
    {
        rig.scene->ResolveVisibility(&rig.camera);
        benchmark::DoNotOptimize(rig.scene->GetCommander().GetVisibleNodes().data());
    }
    // Nothing moves between iterations, so the last query's count stands for them all.
    state.counters["visible"] = static_cast<double>(rig.scene->GetCommander().GetVisibleNodes().size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes);
}

void BM_LibraryResolveIdle(benchmark::State& state)
{
    OcclusionBenchRig& rig = GetRig();
    for (auto _ : state)
        rig.libraryCamera->resolveVisibility(&rig.idle, 1, 0.0f);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes);
}
}

BENCHMARK(BM_SceneResolveVisibility)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryResolveIdle)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The measured name comes first, its baseline second. Both strings must match the function
    // names that BENCHMARK registers.
    BenchSupport::PairReporter reporter({{"BM_SceneResolveVisibility", "BM_LibraryResolveIdle"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
