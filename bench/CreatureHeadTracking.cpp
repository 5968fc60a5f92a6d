// Head tracking for 200 creatures per frame: each creature's controller refreshes its combat slot,
// counts down its player re-roll, finds its neighbour ahead and turns the model's three look-at
// parts toward it. Its fair baseline is the same frame done the plain way on the same positions:
// each head held as plain data with a pointer to its target, the wanted rotation in closed form
// from the direction, and three parts each stepping toward what is left of it. The walk with one
// empty virtual call per creature stays as the floor of any per-creature step. The table after
// the run gives both ratios.

#include "EmptyVirtualCall.h"
#include "FigureReporter.h"

#include "animation/PartLookAtController.h"
#include "tests/world/objects/CreatureEventFixture.h"
#include "world/objects/HeadTrackingController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int CreatureCount = 200;
constexpr float FrameSeconds = 1.0f / 60.0f;

struct Scene
{
    Scene()
    {
        previousFactory = InstallPartLookAtFactory(&Animation::CreatePartLookAtController);
        const float rows[][2] = {{0, 1000}, {1, 3000}, {2, 40}, {3, 2}, {4, 6}, {5, 1}, {6, 3}, {9, 10}, {10, 20}};
        for (const auto& [row, value] : rows)
            tables.floats[{HeadTrackingController::TuningTable, static_cast<int32_t>(row),
                                                     Crc32Wide(u"value")}] = value;
        HeadTrackingController::LoadLimits();
        for (int i = 0; i < CreatureCount; ++i)
        {
            const Math::Vector3f at(static_cast<float>(i % 20) * 2.0f, static_cast<float>(i / 20) * 2.0f, 0.0f);
            creatures.push_back(CreatureWorld::MakeCreature(&area, at));
            healths.push_back(std::make_unique<CreatureWorld::Health>(*creatures.back()));
        }
        world.game.player = creatures.front()->GetId();
        for (int i = 0; i < CreatureCount; ++i)
        {
            // Everyone faces +y; the creature one row further on is ahead of it.
            CCCreature& creature = *creatures[i];
            creature.SetLookAtTarget(creatures[(i + 20) % CreatureCount]->GetId(), 1);
            creature.GetHeadTrackingController().Start();
        }
    }
    ~Scene()
    {
        healths.clear();
        creatures.clear();
        InstallPartLookAtFactory(previousFactory);
    }

    CreatureWorld::Fixture world;
    CreatureWorld::Tables tables;
    CreatureWorld::Area area;
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<std::unique_ptr<CreatureWorld::Health>> healths;
    PartLookAtFactory previousFactory = nullptr;
};

void BM_HeadTracking(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        for (auto& creature : scene.creatures)
            creature->UpdateHeadTracking(FrameSeconds);
    }
    benchmark::DoNotOptimize(scene.creatures.front()->GetHeadTrackingController().HasTarget());
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_HeadTracking);

// One creature's head in the plain form: its look-at point and orientation, its target's look-at
// point, and the rotation each of its three parts holds.
struct PlainHead
{
    Math::Vector3f position;
    Math::Quaternion orientation;
    const PlainHead* target = nullptr;
    float reach = 0.0f;
    Math::Quaternion wanted;
    std::array<Math::Quaternion, 3> parts{};
};

// The wanted rotation in closed form: the direction's heading and elevation in the head's frame
// taken as cosine and sine, the heading held to a quarter turn either way.
Math::Quaternion PlainWantedRotation(const Math::Vector3f& direction, const Math::Quaternion& orientation)
{
    const Math::Vector3f local = Math::QuaternionRotate(orientation.Conjugate(), direction);
    const float horizontal = std::sqrt(local.x * local.x + local.y * local.y);
    const float length = std::sqrt(horizontal * horizontal + local.z * local.z);
    const float cosYaw = local.y >= 0.0f ? local.y / horizontal : 0.0f;
    const float sinYaw = local.y >= 0.0f ? -local.x / horizontal : std::copysign(1.0f, -local.x);
    return Math::QuaternionFromHeadingPitch(cosYaw, sinYaw, horizontal / length, local.z / length);
}

void StepPlainHead(PlainHead& head, float seconds)
{
    const Math::Vector3f forward = Math::QuaternionRotate(head.orientation, {0.0f, 1.0f, 0.0f});
    const Math::Vector3f way = head.target->position - head.position;
    const bool taken = way.LengthSquared() < head.reach && Math::Dot(forward, way) > 0.0f;
    head.wanted = taken ? PlainWantedRotation(way, head.orientation) : Math::Quaternion();
    Math::Quaternion remaining = head.wanted;
    for (int part = 2; part >= 0; --part)
    {
        // Each part turns a share of what is left at its rate and hands the rest on.
        head.parts[part] = Math::QuaternionNlerp(head.parts[part], remaining, std::min(1.0f, 4.0f * seconds));
        remaining = Math::QuaternionMultiply(head.parts[part].Conjugate(), remaining);
    }
}

void BM_ClosedFormHeadTrackingBaseline(benchmark::State& state)
{
    Scene scene;
    std::vector<PlainHead> heads(CreatureCount);
    for (int i = 0; i < CreatureCount; ++i)
    {
        Math::Vector3f point;
        Math::Quaternion orientation;
        Math::Quaternion extra;
        HeadTrackingController::GetObjectLookAtPoint(*scene.creatures[i], point, orientation, extra);
        heads[i].position = point;
        heads[i].orientation = Math::QuaternionMultiply(orientation, extra);
        heads[i].reach = HeadTrackingController::GetSlotLimit(1);
    }
    for (int i = 0; i < CreatureCount; ++i)
        heads[i].target = &heads[(i + 20) % CreatureCount];
    for (auto _ : state)
    {
        for (PlainHead& head : heads)
            StepPlainHead(head, FrameSeconds);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(heads.front().parts[0]);
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_ClosedFormHeadTrackingBaseline);

// The floor of any per-creature step, not a fair baseline.
void BM_EmptyVirtualCall(benchmark::State& state)
{
    BenchSupport::RunEmptyVirtualCalls(state, CreatureCount);
}
BENCHMARK(BM_EmptyVirtualCall);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_HeadTracking", "BM_ClosedFormHeadTrackingBaseline"},
                                         {"BM_HeadTracking", "BM_EmptyVirtualCall"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
