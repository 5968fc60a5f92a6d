#pragma once
// The paperdoll's queued commands and the head composition task. A command is finished when its
// busy flag is clear after Execute; the queue runs only its head, one Execute per frame.

#include "base/threads/Event.h"
#include "base/threads/Task.h"
#include "base/threads/TaskStatus.h"
#include "gui/chargen/core/GUIPaperdoll.h"

#include <memory>

namespace GUI
{
// Composes a head on the worker pool from its own copy of the description, onto the workers'
// merged head, under the next "Head_Morph<n>" name. Its result, event and state record outlive the
// task object, so the paperdoll may delete the task as soon as the record reads 3 while the worker
// is still returning from Run.
class ComposeMorphTask : public Multithreading::Task
{
public:
    struct Outcome
    {
        Multithreading::TaskStatus status;
        Multithreading::Event done{false, true};
        HeadMorphPointer morph;
    };

    // Without a merged head the task composes nothing.
    ComposeMorphTask() : ComposeMorphTask(nullptr) {}
    explicit ComposeMorphTask(std::shared_ptr<MergedHeadObject> head)
        : Task(Multithreading::TaskKindPool), m_outcome(std::make_shared<Outcome>()), m_head(std::move(head))
    {
    }
    Multithreading::TaskResult Run(float budgetSeconds) override;

    const std::shared_ptr<Outcome>& GetOutcome() const { return m_outcome; }
    // Baked into on the update thread before the task is queued, read only by Run afterwards.
    HeadMorphDescription& GetDescription() { return m_description; }

protected:
    // On the worker: touches only the description, the merged head and the manager.
    virtual HeadMorphPointer Compose();

private:
    std::shared_ptr<Outcome> m_outcome;
    std::shared_ptr<MergedHeadObject> m_head;
    HeadMorphDescription m_description;
};

class GUIPaperdoll::Command
{
public:
    virtual ~Command() = default;
    virtual void Execute() = 0;
    virtual void Finish() {}
    bool IsBusy() const { return m_busy; }

protected:
    bool m_busy = false;
};

class GUIPaperdoll::CommandCreateMorph final : public Command
{
public:
    CommandCreateMorph(GUIPaperdoll& paperdoll, int32_t generation, CCCreature* source)
        : m_generation(generation), m_source(source), m_paperdoll(paperdoll)
    {
    }
    // A task not yet started is taken back; one that runs is waited for.
    ~CommandCreateMorph() override;
    void Execute() override;
    // Takes back a task not yet started, else waits for it and runs Execute.
    void Finish() override;
    CCCreature* GetSource() const { return m_source; }
    int32_t GetGeneration() const { return m_generation; }
    ComposeMorphTask* GetTask() const { return m_task.get(); }

private:
    bool TaskReported() const;
    // Takes back a task that has not started; whether it did.
    bool Withdraw();
    void WaitForTask();

    int32_t m_generation;
    std::unique_ptr<ComposeMorphTask> m_task;
    std::shared_ptr<ComposeMorphTask::Outcome> m_outcome;
    CCCreature* m_source;
    GUIPaperdoll& m_paperdoll;
};

class GUIPaperdoll::CommandCreateCreature final : public Command
{
public:
    CommandCreateCreature(GUIPaperdoll& paperdoll, int32_t generation, CCCreature& source, bool resetMorph,
                          bool freshPose);
    ~CommandCreateCreature() override;
    void Execute() override;
    // Waits (within the load limit) for the model, then runs Execute.
    void Finish() override;
    CCCreature* GetSource() const { return m_source; }
    int32_t GetGeneration() const { return m_generation; }
    IPaperdollCreature* GetNewCreature() const { return m_creature.get(); }

private:
    void Complete();
    void DropCreature();

    int32_t m_generation;
    std::unique_ptr<PaperdollAppearanceCopy> m_appearance;
    std::unique_ptr<IPaperdollCreature> m_creature;
    CCCreature* m_source;
    GUIPaperdoll& m_paperdoll;
    bool m_resetMorph;
    bool m_freshPose;
};

class GUIPaperdoll::CommandApplyMorph final : public Command
{
public:
    CommandApplyMorph(GUIPaperdoll& paperdoll, int32_t id) : m_id(id), m_paperdoll(paperdoll) {}
    void Execute() override;
    int32_t GetId() const { return m_id; }

private:
    int32_t m_id;
    GUIPaperdoll& m_paperdoll;
};
}
