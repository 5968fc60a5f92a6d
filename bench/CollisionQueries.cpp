// The physics scene's collision queries over 2,000 static primitives (boxes, spheres and capsules
// on a 100 x 100 field) and a 20,000-triangle ground mesh under them: 10,000 random closest
// segments, all-hits segments, sphere overlaps and capsule sweeps per iteration, each beside (a) a
// brute force over every shape through the shapes' own tests and (b) the SDK layer's query
// called directly with the same mask, without the scene's lock and filter push and pop, in the
// same run.
#include "bench/FigureReporter.h"
#include "bench/PhysicsBenchScene.h"
#include "base/time/ITimer.h"
#include "physics/MemoryStream.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Each benchmark hands QueryBenchRun one lambda that asks a single query and returns a hit count.
// The runner has QueryBenchStart build a scene of its own with the ground, the primitives and the
// stored rays, feeds every ray to the lambda under the timer, then has QueryBenchStop take the
// scene down. The random engine starts from the same seed in each setup, so the benchmarks of one
// program run meet the same shapes and rays. The physics manager is shared by them all and is shut
// down in main after the last one.
constexpr int kPrimitives = 2000;
constexpr int kQueries = 10000;
constexpr int kGridCells = 100;  // 100 x 100 x 2 triangles
constexpr uint32_t kMask = 0x20;
using QueryBenchV3 = Math::Vector3f;

// A segment between two points. The closest-hit queries use both ends, the all-hits and sweep
// queries take only the direction from the second point, and the sphere overlaps use the first
// point alone.
struct QueryBenchRay
{
    QueryBenchV3 from;
    QueryBenchV3 to;
};

// The world is the only member here that frees itself. The ground mesh needs the explicit release
// in QueryBenchStop, and the scene and shape pointers are borrowed. A null ground marks a setup
// that failed.
struct QueryBenchSetup
{
    std::unique_ptr<Physics::PhysicsWorld> world;
    Physics::PhysicsScene* scene = nullptr;
    NxTriangleMesh* ground = nullptr;
    std::vector<float> points;
    std::vector<uint32_t> triangles;
    std::vector<NxShape*> shapes;
    std::vector<QueryBenchRay> rays;
};

// Builds a grid of 101 x 101 vertices, cooks it into a memory stream and makes the mesh from that
// same stream. If cooking fails, the ground stays null and the caller reports it.
void QueryBenchMesh(QueryBenchSetup& setup, Physics::PhysicsManager& manager)
{
    for (int y = 0; y <= kGridCells; ++y)
        for (int x = 0; x <= kGridCells; ++x)
        {
            setup.points.push_back(float(x) - 50.0f);
            setup.points.push_back(float(y) - 50.0f);
            // Heights run from 0 to 0.8 in steps of 0.2, so the ground is bumpy and not one flat
            // plane: x = 1, y = 0 gives 7 % 5 = 2 and a height of 0.4.
            setup.points.push_back(0.2f * float((x * 7 + y * 3) % 5));
        }
    for (int y = 0; y < kGridCells; ++y)
        for (int x = 0; x < kGridCells; ++x)
        {
            // A row holds 101 vertices, one more than its cells, so the vertex above a is a + 101.
            // Cell (0, 0) gives a = 0, b = 1, c = 101 and the triangles 0, 1, 102 and 0, 102, 101,
            // both counter-clockwise seen from above.
            const uint32_t a = uint32_t(y * (kGridCells + 1) + x);
            const uint32_t b = a + 1;
            const uint32_t c = a + uint32_t(kGridCells + 1);
            setup.triangles.insert(setup.triangles.end(), {a, b, c + 1, a, c + 1, c});
        }
    Physics::TriangleCookData data;
    data.vertexCount = uint32_t(setup.points.size() / 3);
    data.triangleCount = uint32_t(setup.triangles.size() / 3);
    // The strides must match the vectors: three floats to a vertex, one uint32_t to an index.
    data.bytesPerVertex = 12;
    data.bytesPerIndex = 4;
    data.vertices = setup.points.data();
    data.indices = setup.triangles.data();
    Physics::MemoryStream stream;
    if (manager.CookTriangleMesh(data, &stream))
        setup.ground = manager.CreateTriangleMeshFromStream(&stream);
}

// Every early return leaves the ground null, which is the one thing the caller has to test.
QueryBenchSetup QueryBenchStart(benchmark::State& state)
{
    QueryBenchSetup setup;
    setup.scene = StartPhysicsBenchScene(state, setup.world);
    if (!setup.scene)
        return setup;
    Physics::PhysicsManager& manager = Physics::GetPhysicsManager();
    NxScene& sdk = *setup.scene->GetSdkScene();
    QueryBenchMesh(setup, manager);
    if (!setup.ground)
    {
        state.SkipWithError("the ground mesh was not made");
        return setup;
    }
    std::mt19937 random(178);
    // Places stop 2 units short of the field's edge. The longest reach from a centre is a
    // capsule's 0.8 + 0.8 = 1.6, so each primitive stays above the mesh.
    std::uniform_real_distribution<float> place(-48.0f, 48.0f);
    std::uniform_real_distribution<float> size(0.2f, 0.8f);
    NxActorDesc desc;
    NxTriangleMeshShapeDesc ground;
    ground.meshData = setup.ground;
    ground.group = 5;
    ground.groupsMask.bits0 = kMask;
    desc.shapes[desc.shapeCount++] = &ground;
    sdk.createActor(desc);
    for (int i = 0; i < kPrimitives; ++i)
    {
        // All three descriptions are filled whichever one is used, so each primitive draws the
        // same count of random numbers.
        NxBoxShapeDesc box;
        box.dimensions = NxVec3{size(random), size(random), size(random)};
        NxSphereShapeDesc sphere;
        sphere.radius = size(random);
        NxCapsuleShapeDesc capsule;
        capsule.radius = size(random);
        capsule.height = 2.0f * size(random);
        NxShapeDesc* shape = i % 3 == 0 ? static_cast<NxShapeDesc*>(&box)
                                        : i % 3 == 1 ? static_cast<NxShapeDesc*>(&sphere) : &capsule;
        shape->group = 5;
        // Half of the primitives carry the queried bit and the others must be filtered out. Kind
        // goes by i % 3 and mask by i % 2, so every kind comes in both: box 0 matches and box 3
        // does not.
        shape->groupsMask.bits0 = i % 2 == 0 ? kMask : 0x4;
        NxActorDesc primitive;
        primitive.globalPose.t = NxVec3{place(random), place(random), 1.5f};
        primitive.shapes[primitive.shapeCount++] = shape;
        sdk.createActor(primitive);
    }
    // The list is read back from the SDK's actors, so the brute force loops also meet the ground
    // mesh.
    for (NxU32 i = 0; i < sdk.getNbActors(); ++i)
    {
        NxActor* actor = sdk.getActors()[i];
        for (NxU32 s = 0; s < actor->getNbShapes(); ++s)
            setup.shapes.push_back(actor->getShapes()[s]);
    }
    // Starts lie at heights from 0.5 to 4 and ends from -1.5 to 2, so many segments run down
    // through the ground.
    std::uniform_real_distribution<float> height(0.5f, 4.0f);
    for (int i = 0; i < kQueries; ++i)
        setup.rays.push_back({QueryBenchV3(place(random), place(random), height(random)),
                              QueryBenchV3(place(random), place(random), height(random) - 2.0f)});
    return setup;
}

void QueryBenchStop(QueryBenchSetup& setup)
{
    // The world goes first, because its ground shape still refers to the mesh, and a mesh may only
    // be released when no shape uses it.
    setup.world.reset();
    if (setup.ground)
        Physics::GetPhysicsManager().GetSDK()->releaseTriangleMesh(*setup.ground);
}

// Turns a segment into a start, a unit direction and a length. From (0, 0, 4) to (3, 0, 0) gives
// length 5 and direction (0.6, 0, -0.8). The two ends must differ, since the length is a divisor.
NxRay QueryBenchSdkRay(const QueryBenchRay& ray, float& length)
{
    const QueryBenchV3 d = ray.to - ray.from;
    length = d.Length();
    NxRay sdk;
    sdk.orig = NxVec3{ray.from.x, ray.from.y, ray.from.z};
    sdk.dir = NxVec3{d.x / length, d.y / length, d.z / length};
    return sdk;
}

NxGroupsMask QueryBenchMask()
{
    NxGroupsMask mask;
    mask.bits0 = kMask;
    return mask;
}

// The layer's queries answer under the scene's group-mask filter; the direct calls install the
// same filter once, outside the timing.
void QueryBenchInstallFilter(QueryBenchSetup& setup)
{
    NxScene& sdk = *setup.scene->GetSdkScene();
    sdk.setFilterBool(true);
    sdk.setFilterConstant0(QueryBenchMask());
    sdk.setFilterConstant1(QueryBenchMask());
}

// Sets the scene up, runs `ask` on every query ray per iteration and tears the scene down; `direct`
// installs the scene's mask filter once for the layer's own calls.
template <class Ask>
void QueryBenchRun(benchmark::State& state, bool direct, Ask ask)
{
    QueryBenchSetup setup = QueryBenchStart(state);
    if (!setup.ground)
        return;
    if (direct)
        QueryBenchInstallFilter(setup);
    NxScene& sdk = *setup.scene->GetSdkScene();
    int64_t found = 0;
    // Timing begins when this loop starts and ends with it, so the setup, the filter and the
    // teardown are not counted.
    for (auto _ : state)
        for (const QueryBenchRay& ray : setup.rays)
            found += ask(setup, sdk, ray);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    QueryBenchStop(setup);
}

struct QueryBenchCount final : NxUserRaycastReport
{
    bool onHit(const NxRaycastHit&) override
    {
        // Returning true asks the SDK to go on to the next hit; false would end the query at the
        // first.
        ++count;
        return true;
    }
    int count = 0;
};

// Kept at namespace scope so that the lambdas can pass its address without capturing it.
const NxGroupsMask kQueryBenchMask = QueryBenchMask();

void BM_RaycastClosest(benchmark::State& state)
{
    QueryBenchRun(state, false, [](QueryBenchSetup& setup, NxScene&, const QueryBenchRay& ray) {
        Math::CollisionOutputParameter hit;
        return setup.scene->RaycastClosest(hit, ray.from, ray.to, kMask, false) ? 1 : 0;
    });
}

void BM_RaycastClosestLayer(benchmark::State& state)
{
    QueryBenchRun(state, true, [](QueryBenchSetup&, NxScene& sdk, const QueryBenchRay& ray) {
        float length = 0;
        const NxRay sdkRay = QueryBenchSdkRay(ray, length);
        NxRaycastHit hit;
        // The segment's length is the distance limit, so hits beyond its second point do not
        // count. All group bits are set, which leaves the selection to the mask.
        return sdk.raycastClosestShape(sdkRay, NX_ALL_SHAPES, hit, 0xFFFFFFFFu, length, 0xFFFFFFFFu, &kQueryBenchMask)
                   ? 1
                   : 0;
    });
}

// Every shape of the mask tested on its own, the nearest kept.
void BM_RaycastClosestBruteForce(benchmark::State& state)
{
    QueryBenchRun(state, false, [](QueryBenchSetup& setup, NxScene&, const QueryBenchRay& ray) {
        float length = 0;
        const NxRay sdkRay = QueryBenchSdkRay(ray, length);
        float best = length;
        int found = 0;
        for (NxShape* shape : setup.shapes)
        {
            NxRaycastHit hit;
            // The limit shrinks with each hit: after one at 12 on a segment of 20, later shapes
            // are tested only up to 12, so the last hit kept is the nearest. The final false asks
            // each shape for its closest hit, which matters on the mesh, where a ray can cross
            // several triangles.
            if ((shape->getGroupsMask().bits0 & kMask) && shape->raycast(sdkRay, best, 0xFFFFFFFFu, hit, false))
            {
                best = hit.distance;
                found = 1;
            }
        }
        return found;
    });
}

void BM_RaycastAll(benchmark::State& state)
{
    std::vector<Math::CollisionOutputParameter> hits;
    QueryBenchRun(state, false, [&hits](QueryBenchSetup& setup, NxScene&, const QueryBenchRay& ray) {
        // Cleared for each ray so that the size counts one query; the vector lives outside the
        // lambda to keep its capacity.
        hits.clear();
        setup.scene->RaycastAllRay(hits, ray.from, QueryBenchV3::Normalize(ray.to - ray.from), kMask, 0);
        return int(hits.size());
    });
}

void BM_RaycastAllLayer(benchmark::State& state)
{
    QueryBenchRun(state, true, [](QueryBenchSetup&, NxScene& sdk, const QueryBenchRay& ray) {
        float length = 0;
        const NxRay sdkRay = QueryBenchSdkRay(ray, length);
        QueryBenchCount report;
        // The limit is the largest float, not the length, so the ray runs on past the segment's
        // end.
        sdk.raycastAllShapes(sdkRay, report, NX_ALL_SHAPES, 0xFFFFFFFFu, NX_MAX_F32, 0xFFFFFFFFu, &kQueryBenchMask);
        return report.count;
    });
}

void BM_OverlapSphere(benchmark::State& state)
{
    std::vector<Math::CollisionOutputParameter> hits;
    QueryBenchRun(state, false, [&hits](QueryBenchSetup& setup, NxScene&, const QueryBenchRay& ray) {
        hits.clear();
        setup.scene->OverlapSphere(hits, ray.from, 1.0f, kMask, nullptr);
        return int(hits.size());
    });
}

void BM_OverlapSphereLayer(benchmark::State& state)
{
    std::vector<NxShape*> found(64);
    QueryBenchRun(state, true, [&found](QueryBenchSetup&, NxScene& sdk, const QueryBenchRay& ray) {
        NxSphere sphere;
        sphere.center = NxVec3{ray.from.x, ray.from.y, ray.from.z};
        sphere.radius = 1.0f;
        // The last argument asks for a test against the shapes themselves, not just their bounds.
        // The results go into a fixed buffer of 64.
        return int(sdk.overlapSphereShapes(sphere, NX_ALL_SHAPES, NxU32(found.size()), found.data(), nullptr,
                                           0xFFFFFFFFu, &kQueryBenchMask, true));
    });
}

// Every shape's world bounds against the sphere.
void BM_OverlapSphereBruteForce(benchmark::State& state)
{
    QueryBenchRun(state, false, [](QueryBenchSetup& setup, NxScene&, const QueryBenchRay& ray) {
        int count = 0;
        for (NxShape* shape : setup.shapes)
        {
            if (!(shape->getGroupsMask().bits0 & kMask))
                continue;
            NxBounds3 bounds;
            shape->getWorldBounds(bounds);
            // The distance to the box along one axis, 0 inside its range: bounds 2 to 4 and a
            // centre at 1.5 give 0.5. The squared sum is compared with the squared radius of 1.
            // Bounds are looser than shapes, so this count can exceed the exact query's.
            const float dx = std::max({bounds.min.x - ray.from.x, 0.0f, ray.from.x - bounds.max.x});
            const float dy = std::max({bounds.min.y - ray.from.y, 0.0f, ray.from.y - bounds.max.y});
            const float dz = std::max({bounds.min.z - ray.from.z, 0.0f, ray.from.z - bounds.max.z});
            count += dx * dx + dy * dy + dz * dz <= 1.0f ? 1 : 0;
        }
        return count;
    });
}

void BM_SweepCapsule(benchmark::State& state)
{
    std::vector<Math::CollisionOutputParameter> hits;
    QueryBenchRun(state, false, [&hits](QueryBenchSetup& setup, NxScene&, const QueryBenchRay& ray) {
        hits.clear();
        // Every sweep covers 5 units, however long the segment is.
        const QueryBenchV3 to = ray.from + QueryBenchV3::Normalize(ray.to - ray.from) * 5.0f;
        setup.scene->SweepCapsule(hits, ray.from, to, 0.4f, kMask, nullptr);
        return int(hits.size());
    });
}

void BM_SweepCapsuleLayer(benchmark::State& state)
{
    std::vector<NxSweepQueryHit> found(64);
    QueryBenchRun(state, true, [&found](QueryBenchSetup&, NxScene& sdk, const QueryBenchRay& ray) {
        const QueryBenchV3 motion = QueryBenchV3::Normalize(ray.to - ray.from) * 5.0f;
        NxCapsule capsule;
        capsule.p0 = NxVec3{ray.from.x, ray.from.y, ray.from.z};
        // The ends lie only 0.1 apart, so with its radius of 0.4 the capsule is nearly a sphere.
        // The motion carries both direction and distance: (0.6, 0, -0.8) becomes (3, 0, -4).
        capsule.p1 = NxVec3{ray.from.x, ray.from.y, ray.from.z + 0.1f};
        capsule.radius = 0.4f;
        return int(sdk.linearCapsuleSweep(capsule, NxVec3{motion.x, motion.y, motion.z},
                                          NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr,
                                          NxU32(found.size()), found.data(), nullptr, 0xFFFFFFFFu, &kQueryBenchMask));
    });
}
}

BENCHMARK(BM_RaycastClosest)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RaycastClosestLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
// One iteration is already about ten million shape tests, 10,000 rays against some 1,000 matching
// shapes.
BENCHMARK(BM_RaycastClosestBruteForce)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RaycastAllLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OverlapSphereLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OverlapSphereBruteForce)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SweepCapsule)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SweepCapsuleLayer)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // The names are plain strings and must follow the registered functions when one is renamed.
    BenchSupport::PairReporter reporter({{"BM_RaycastClosest", "BM_RaycastClosestLayer"},
                                         {"BM_RaycastClosest", "BM_RaycastClosestBruteForce"},
                                         {"BM_RaycastAll", "BM_RaycastAllLayer"},
                                         {"BM_OverlapSphere", "BM_OverlapSphereLayer"},
                                         {"BM_OverlapSphere", "BM_OverlapSphereBruteForce"},
                                         {"BM_SweepCapsule", "BM_SweepCapsuleLayer"}});
    const int result = BenchSupport::RunWithTable(argc, argv, reporter);
    // Comes after all runs, since each setup and teardown goes through the manager.
    Physics::GetPhysicsManager().Shutdown();
    return result;
}
