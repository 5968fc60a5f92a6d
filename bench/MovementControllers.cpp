// Movement controllers: 200 creatures' controllers each walking a path of 10 points, one
// MovementController::Update per creature per frame (33 ms frames, with the table speeds, the
// ramp, turning and the path step); a controller that reaches its path's end starts it again.
// Against the same path following on plain structs (speed ramp, limited turn, step, arrival), and
// against the floor of as many id resolutions through the object registry, in the same run.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/movement/MovementController.h"
#include "world/objects/CCCreature.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// The same walks the plain way: per creature a struct of position, facing, speed and waypoint;
// each frame the speed ramps toward the walk or run speed, the facing turns toward the next
// waypoint at a limited rate (an angle from atan2, a sine and cosine back), the creature steps
// along its facing, and a waypoint within the arrival radius hands on to the next; the path's end
// starts it again.
struct PlainMover
{
    Math::Vector3f position;
    Math::Vector3f facing;
    float speed = 0.0f;
    float topSpeed = 0.0f;
    size_t waypoint = 0;
};

[[gnu::noinline]] void StepPlainMovers(std::vector<PlainMover>& movers,
                                       const std::vector<std::vector<Math::Vector3f>>& paths)
{
    constexpr float seconds = static_cast<float>(FrameMs) / 1000.0f;
    constexpr float ramp = 8.0f;
    constexpr float turnRate = 6.0f;
    for (size_t i = 0; i < movers.size(); ++i)
    {
        PlainMover& m = movers[i];
        const std::vector<Math::Vector3f>& path = paths[i];
        m.speed = std::min(m.topSpeed, m.speed + ramp * seconds);
        const Math::Vector3f toward = path[m.waypoint] - m.position;
        const float wanted = std::atan2(toward.y, toward.x);
        const float facing = std::atan2(m.facing.y, m.facing.x);
        float turn = wanted - facing;
        if (turn > 3.14159265f)
            turn -= 6.28318531f;
        else if (turn < -3.14159265f)
            turn += 6.28318531f;
        const float limit = turnRate * seconds;
        const float heading = facing + std::clamp(turn, -limit, limit);
        m.facing = Math::Vector3f(std::cos(heading), std::sin(heading), 0.0f);
        const float distance = std::sqrt(toward.x * toward.x + toward.y * toward.y);
        m.position = m.position + m.facing * std::min(distance, m.speed * seconds);
        if (distance < 0.2f)
        {
            if (++m.waypoint == path.size())
            {
                m.waypoint = 0;
                m.position = path.front();
                m.speed = 0.0f;
            }
        }
    }
}

void BM_PlainPathFollowing(benchmark::State& state)
{
    MovementWorld& world = World();
    std::vector<PlainMover> movers(CreatureCount);
    for (int32_t i = 0; i < CreatureCount; ++i)
    {
        PlainMover& m = movers[static_cast<size_t>(i)];
        m.position = world.paths[static_cast<size_t>(i)].front();
        m.facing = Math::Vector3f(0.0f, 1.0f, 0.0f);
        m.topSpeed = i % 2 == 0 ? 4.0f : 1.6f;
    }
    for (auto _ : state)
    {
        StepPlainMovers(movers, world.paths);
        benchmark::DoNotOptimize(movers.data());
    }
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_PlainPathFollowing)->Unit(benchmark::kMicrosecond);

// Kept as the floor: one id resolution per creature, what any per-creature step starts with.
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
    BenchSupport::PairReporter reporter(
        {{"BM_MovementUpdate", "BM_PlainPathFollowing"}, {"BM_MovementUpdate", "BM_IdResolution"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
