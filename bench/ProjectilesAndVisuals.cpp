// One frame of 500 guided projectiles in flight without collision tests, beside its fair baseline,
// the guided step with vectors: the same flight on plain data (position, velocity, target point and
// a pointer to the kind's row), speed clamped, steered at the target, moved, measured and faced
// along its way, the new position and facing handed to the projectile's model as the object does. One frame of 200 running visual effects. Each frame also stands beside a loop
// over the same objects' positions, the floor of any per-object step (not a fair baseline). The
// table after the run gives each frame's time and its ratios.

#include "FigureReporter.h"

#include "tests/world/items/ProjectileFakes.h"
#include "world/actions/VisualEffectManager.h"
#include "world/items/CCVisualEffect.h"
#include "world/items/CProjectile.h"
#include "world/items/CProjectileManager.h"
#include "world/items/ProjectileCache.h"
#include "world/items/VisualEffectCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Each count both fills its list in Flight and is reported as the items of one iteration, so a
// loop and its SetItemsProcessed must keep using the same constant for the time per item to hold.
constexpr int ProjectileCount = 500;
constexpr int VisualCount = 200;
constexpr int32_t BenchKind = 3;
// Has to stay below the row count of 10 that the Flight constructor gives the visual effect table.
constexpr int32_t BenchRow = 4;
// Short frames keep the projectiles far from their targets for the whole run.
constexpr float BenchFrameSeconds = 1e-6f;

// Takes the same shape for whatever model is asked for: the id is ignored, so arrow and glow both
// get a RecordingModel with these four lengths.
std::unique_ptr<IAnimatedModel> MakePhasedModel(int32_t)
{
    auto model = std::make_unique<ProjectileFakes::RecordingModel>();
    model->lengths = {{500, 1000}, {502, 1000}, {501, 1000}, {503, 1000}};
    return model;
}

// Answers each scene query with the address of its own member, so effects get a non-null scene
// without a world being built. The pointer holds as long as the manager itself.
struct AnyScene final : WorldVisualEffectManager
{
    void* FindScene(CCVisualEffect&, ObjectId) override { return &scene; }
    int scene = 0;
};

// The world shared by the benchmarks here. Members are built in the order of declaration and
// destroyed in reverse, so registry, rules and game exist before the two managers and outlive
// them.
struct Flight
{
    Flight()
    {
        // Comes before the loads and the creation loops, so models requested from there on are
        // made by MakePhasedModel.
        InstallAnimatedModelFactory(&MakePhasedModel);
        const int32_t table = ProjectileCache::Table;
        rules.strings[{table, BenchKind, ProjectileColumn::ModelName}] = u"arrow";
        // Start at 20, gain 5 a second, stay within 10 to 30. The 500 units to the target take at
        // least 500 / 30, about 16.7 seconds, which is over 16 million frames of 1e-6 seconds.
        rules.floats[{table, BenchKind, ProjectileColumn::InitialSpeed}] = 20.0f;
        rules.floats[{table, BenchKind, ProjectileColumn::MinSpeed}] = 10.0f;
        rules.floats[{table, BenchKind, ProjectileColumn::TopSpeed}] = 30.0f;
        rules.floats[{table, BenchKind, ProjectileColumn::Acceleration}] = 5.0f;
        ProjectileCache::Get().GetEntry(BenchKind)->Load();
        rules.strings[{VisualEffectCache::Table, BenchRow, VisualEffectColumn::ModelName1}] = u"glow";
        rules.rows[VisualEffectCache::Table] = 10;
        VisualEffectCache::Get().GetEntry(BenchRow)->Load();

        // Parallel lanes: projectile i starts at x = i and aims at the same x, 500 further along
        // y, so the way to the target is always (0, 1, 0).
        for (int i = 0; i < ProjectileCount; ++i)
        {
            CProjectile* projectile = projectiles.CreateProjectile();
            projectile->SetKind(BenchKind);
            projectile->SetStartPoint({static_cast<float>(i), 0.0f, 1.0f});
            projectile->SetTargetPoint({static_cast<float>(i), 500.0f, 1.0f});
            projectile->ReleaseFromLauncher();
            projectiles.LoadProjectile(projectile, nullptr);
            flying.push_back(projectile);
        }
        projectiles.Update(BenchFrameSeconds);  // the launch frame
        for (int i = 0; i < VisualCount; ++i)
        {
            VisualEffectRequest request;
            request.row = BenchRow;
            request.hasPosition = true;
            request.position = {static_cast<float>(i), 1.0f, 0.0f};
            request.kind = WorldVisualEffectManager::KindImmediate;
            // The manager keeps the effects; this list only borrows them. The position loop reads
            // these pointers after many updates, so the effects have to stay in the manager for
            // the whole run.
            running.push_back(visuals.FindEffect(visuals.CreateEffectFor(request, InvalidObjectId)));
        }
    }
    // The body of a destructor runs before the members go, so the factory is already uninstalled
    // when the managers are destroyed.
    ~Flight() { InstallAnimatedModelFactory(nullptr); }

    ProjectileFakes::ObjectTable registry;
    ObjectFakes::TableRules rules;
    ProjectileFakes::Game game;
    CProjectileManager projectiles;
    AnyScene visuals;
    std::vector<CProjectile*> flying;
    std::vector<CCVisualEffect*> running;
};

// Built on the first call, ahead of that benchmark's timed loop, and never reset: a later
// benchmark finds the projectiles where the earlier ones left them.
Flight& TheFlight()
{
    static Flight flight;
    return flight;
}

void BM_GuidedProjectilesFrame(benchmark::State& state)
{
    Flight& flight = TheFlight();
    for (auto _ : state)
        flight.projectiles.Update(BenchFrameSeconds);
    state.SetItemsProcessed(state.iterations() * ProjectileCount);
}
BENCHMARK(BM_GuidedProjectilesFrame);

void BM_ProjectilePositionLoop(benchmark::State& state)
{
    Flight& flight = TheFlight();
    for (auto _ : state)
    {
        // Summing gives the reads a use, and DoNotOptimize keeps the compiler from removing the
        // loop.
        Math::Vector3f sum;
        for (const CProjectile* projectile : flight.flying)
            sum += projectile->GetPositionValue();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ProjectileCount);
}
BENCHMARK(BM_ProjectilePositionLoop);

// A guided projectile in the plain form.
struct PlainProjectile
{
    Math::Vector3f position;
    Math::Vector3f velocity;
    Math::Vector3f target;
    Math::Vector3f facing;
    float distance = 0.0f;
    const ProjectileCache::ProjectileEntry* row = nullptr;
    // Borrowed from the live projectile, so the baseline pays for the same model calls.
    IAnimatedModel* model = nullptr;
};

void BM_GuidedStepWithVectorsBaseline(benchmark::State& state)
{
    Flight& flight = TheFlight();
    std::vector<PlainProjectile> plain;
    for (CProjectile* projectile : flight.flying)
        plain.push_back({projectile->GetPositionValue(), projectile->GetVelocity(), projectile->GetStoredTargetPoint(),
                         {0.0f, 1.0f, 0.0f}, 0.0f, ProjectileCache::Get().GetEntry(BenchKind),
                         projectile->GetAnimatedModel()});
    const float seconds = BenchFrameSeconds;
    for (auto _ : state)
    {
        for (PlainProjectile& p : plain)
        {
            const ProjectileCache::ProjectileEntry& row = *p.row;
            // With a velocity of length 20 this gives 20 + 0.000001 * 5 = 20.000005, inside 10 to
            // 30. The upper bound is applied last and wins if the two ever cross.
            const float speed = std::min(std::max(p.velocity.Length() + seconds * row.acceleration, row.minSpeed),
                                         row.topSpeed);
            const Math::Vector3f way = p.target - p.position;
            p.velocity = Math::Vector3f::Normalize(way) * speed;
            Math::Vector3f to = p.position + p.velocity * seconds;
            // A step longer than the way left would pass the target, so it ends on the target
            // instead. At speed 20 a step is 0.00002 units.
            if (Math::Vector3f::Distance(to, p.position) > way.Length())
                to = p.target;
            // Must precede the assignment to position, or the measured step would be zero.
            p.distance += Math::Vector3f::Distance(to, p.position);
            p.position = to;
            p.facing = Math::Vector3f::Normalize(p.velocity);
            p.model->SetPosition(p.position);
            p.model->SetFacing(Math::Vector4f(p.facing, 0.0f), false);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(plain.front().position);
    state.SetItemsProcessed(state.iterations() * ProjectileCount);
}
BENCHMARK(BM_GuidedStepWithVectorsBaseline);

void BM_RunningVisualsFrame(benchmark::State& state)
{
    Flight& flight = TheFlight();
    for (auto _ : state)
        flight.visuals.Update(1.0f / 60.0f, false);
    state.SetItemsProcessed(state.iterations() * VisualCount);
}
BENCHMARK(BM_RunningVisualsFrame);

void BM_VisualPositionLoop(benchmark::State& state)
{
    Flight& flight = TheFlight();
    for (auto _ : state)
    {
        Math::Vector3f sum;
        for (const CCVisualEffect* visual : flight.running)
            sum += visual->GetPositionValue();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * VisualCount);
}
BENCHMARK(BM_VisualPositionLoop);
}

int main(int argc, char** argv)
{
    // The names are plain strings matched to the benchmark functions above; the compiler does not
    // notice when one is renamed.
    BenchSupport::PairReporter reporter({{"BM_GuidedProjectilesFrame", "BM_GuidedStepWithVectorsBaseline"},
                                         {"BM_GuidedProjectilesFrame", "BM_ProjectilePositionLoop"},
                                         {"BM_RunningVisualsFrame", "BM_VisualPositionLoop"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
