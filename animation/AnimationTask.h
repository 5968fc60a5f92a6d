#pragma once
// Animation::AnimationTask: the per-frame animation work of one renderable object. Its pool task
// ("AnimationTask") is what the scene's animation sub-manager batches: it takes the object's step
// from the animation clock and runs the object's phases in their fixed order: tree weights (256),
// tree times and controllers (1), then, only when the pose is needed, evaluation into blend lists
// (0x10000), channel blending (16) and the copies out (4096), and last phase 0, which clears the
// object's record of phases run.
//
// Runs on a pool worker between the scene's start and finish of its animation tasks (or at once on
// the update thread through RunNow); it touches only its own object, its trees and what they share
// read-only, the clock and the locked event queues.

#include "base/threads/Task.h"
#include "graphics/scene/ObjectServices.h"

namespace Animation
{
class AnimationTask final : public GraphicsStructures::ObjectAnimationTask
{
public:
    // The object's phases, in the order a frame runs them.
    static constexpr uint32_t kPhaseWeights = 0x100;
    static constexpr uint32_t kPhaseTime = 0x1;
    static constexpr uint32_t kPhaseEvaluate = 0x10000;
    static constexpr uint32_t kPhaseBlend = 0x10;
    static constexpr uint32_t kPhaseCopyOut = 0x1000;
    // The object's flag that has it animate in unpaused time.
    static constexpr uint32_t kFlagUnpausedTime = 0x2000;

    explicit AnimationTask(GraphicsStructures::Object& object) : m_object(object), m_updateTask(*this) {}

    // One frame with the object's own step; 3 (success).
    Multithreading::TaskResult Run();
    // One frame at once with the given step.
    void RunNow(double timeStep) override;
    Multithreading::Task* GetUpdateTask() override { return &m_updateTask; }
    // The animation clock's step of this frame (game time, or unpaused time by the object's flag)
    // times the object's speed factor.
    double GetFrameStep() const;
    GraphicsStructures::Object& GetObject() const { return m_object; }

private:
    class UpdateTask final : public Multithreading::Task
    {
    public:
        explicit UpdateTask(AnimationTask& owner) : Task(Multithreading::TaskKindPool), m_owner(owner) {}
        Multithreading::TaskResult Run(float) override { return m_owner.Run(); }
        const char16_t* GetTaskName() const { return u"AnimationTask"; }

    private:
        AnimationTask& m_owner;
    };

    void RunPhases(double timeStep);

    GraphicsStructures::Object& m_object;
    UpdateTask m_updateTask;
};
}
