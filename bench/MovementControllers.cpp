// Movement controllers: 200 creatures' controllers each walking a path of 10 points, one
// MovementController::Update per creature per frame (33 ms frames, with the table speeds, the
// ramp, turning and the path step); a controller that reaches its path's end starts it again.
// Against the same number of id resolutions through the object registry in the same run.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/movement/MovementController.h"
#include "world/objects/CCCreature.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int32_t CreatureCount = 200;
constexpr int32_t PathPoints = 10;
constexpr int32_t FrameMs = 33;

struct Registry
{
    Registry() { CGameObjectArray::Create(); }
};

struct MovementWorld
{
    MovementWorld()
    {
        std::mt19937 random(75);
        std::uniform_real_distribution<float> coordinate(0.0f, 100.0f);
        for (int32_t i = 0; i < CreatureCount; ++i)
        {
            creatures.push_back(std::make_unique<CCCreature>(InvalidObjectId));
            std::vector<Math::Vector3f> path;
            for (int32_t k = 0; k < PathPoints; ++k)
                path.emplace_back(coordinate(random), coordinate(random), 0.0f);
            paths.push_back(path);
            frames.emplace_back();
        }
        for (int32_t i = 0; i < CreatureCount; ++i)
            Restart(i);
    }
    void Restart(int32_t i)
    {
        MovementController& controller = creatures[static_cast<size_t>(i)]->GetMovementController();
        PathAgent& agent = controller.GetAgent();
        agent.ClearPath();
        for (const Math::Vector3f& point : paths[static_cast<size_t>(i)])
            agent.AppendWaypoint(point);
        agent.SetWaypointIndex(0);
        agent.SetArrivalRadius(0.2f);
        controller.StartMoving(i % 2 == 0);
        const Math::Vector3f& start = paths[static_cast<size_t>(i)].front();
        MovementFrame& frame = frames[static_cast<size_t>(i)];
        frame.position = Math::Vector4f(start.x, start.y, start.z, 0.0f);
        frame.facing = Math::Vector3f(0.0f, 1.0f, 0.0f);
        frame.milliseconds = FrameMs;
        frame.area = &area;
    }

    Registry registry;
    CCArea area{YDBase::YDString(u"bench"), InvalidObjectId};
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<std::vector<Math::Vector3f>> paths;
    std::vector<MovementFrame> frames;
};

MovementWorld& World()
{
    static MovementWorld world;
    return world;
}

void BM_MovementUpdate(benchmark::State& state)
{
    MovementWorld& world = World();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < CreatureCount; ++i)
        {
            MovementController& controller = world.creatures[static_cast<size_t>(i)]->GetMovementController();
            controller.Update(world.frames[static_cast<size_t>(i)]);
            if (controller.GetLocomotionMode() != LocomotionWalk && controller.GetLocomotionMode() != LocomotionRun)
            {
                controller.Stop();
                world.Restart(i);
            }
        }
        benchmark::DoNotOptimize(world.frames.front().position);
    }
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_MovementUpdate)->Unit(benchmark::kMicrosecond);

void BM_IdResolution(benchmark::State& state)
{
    MovementWorld& world = World();
    for (auto _ : state)
    {
        for (const std::unique_ptr<CCCreature>& creature : world.creatures)
        {
            CGameObject* object = nullptr;
            ObjectRegistry::Lookup(creature->GetId(), object);
            benchmark::DoNotOptimize(object);
        }
    }
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_IdResolution)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_MovementUpdate", "BM_IdResolution"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
