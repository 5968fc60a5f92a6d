#pragma once
// YDResMan::RIMSource: a module archive. The same layout as an ERF archive, but read whole: one
// task reads the data region (from the first entry's offset to the end of the file) in a single
// read on the file thread, then hands itself to kind 7 so that pointing every entry into the
// block, and running the type handlers on them, does not hold up the file thread. Entries never
// read on their own: a requested entry stays Loading until the block arrives.
//
// A ".gpu.rim" archive holds a module's graphics data: its block comes from the GPU pool, its
// textures are made as the entries are assigned and the block is then freed. When X.rim has
// loaded and X.gpu.rim is registered, the completion task passes on to X.gpu.rim and runs once
// that has loaded too.
//
// The load holds a reference to the source from its start until its last queued step has run, so
// the source outlives every task that may still touch it, however early it is unloaded.

#include "resources/archives/ErfSource.h"
#include "base/threads/Task.h"

#include <atomic>

namespace Multithreading
{
class TaskStatus;
}

namespace YDResMan
{
class RIMSource : public ErfSource
{
public:
    enum LoadState : int32_t
    {
        LoadNotRead = 0,
        LoadDataRead = 1,
        LoadDone = 2,
        LoadFailed = 3,
    };

    // Unopened, but counted as loaded so that the manager keeps it until its load has run.
    RIMSource(const YDBase::YDString& name, uint32_t priority, uint8_t creationFlag);
    ~RIMSource() override;

    // The data comes with the archive: true while the load may still deliver it.
    bool StartRead(Resource* entry, uint32_t priority, Multithreading::Task* followUp, bool synchronous) override;
    void Disable() override;
    int32_t GetKind() const override { return SourceKindRIM; }
    // Runs the load's next step here (an entry polled where no streaming thread runs the load).
    void PumpLoad() override;

    // Opens the file and reads the header and table (with the names kept for the assignment).
    bool OpenArchive(uint32_t& entryCount);
    // Pools for the data block (-1: a plain allocation).
    void SetPools(int32_t mainPool, int32_t gpuPool);
    // Queues the load; the completion task is queued (with its record) once the load and the
    // GPU companion's have finished. Under the source's lock.
    void StartLoadTask(Multithreading::Task* completion, Multithreading::TaskStatus* completionStatus);

    int32_t GetLoadState() const { return m_loadState.load(std::memory_order_acquire); }
    bool IsGpuArchive() const { return m_gpu; }
    // The status record of the load's own steps (3 done, 5 failed).
    Multithreading::TaskStatus* GetLoadStatus() const { return m_status; }

    // Reads the data region again and refreshes every texture from it (GPU archives only).
    bool ReloadGpuTextures();

    // Drops the reference of whoever loaded the archive, once: unloading an archive twice, or
    // unloading one whose load failed, must not take the reference its running load holds.
    // The caller holds the manager's source lock; the source may be gone once this returns.
    bool ReleaseOwnerReference();

    // X.rim gives X.gpu.rim; the folder part is dropped; empty when the name has no dot.
    static YDBase::YDString GetGpuCompanionName(const YDBase::YDString& fileName);
    // Whether the file name's second-to-last extension is ".gpu" (any case).
    static bool IsGpuArchiveName(const YDBase::YDString& fileName);

    // Where GPU archives' textures are refreshed from new bytes: the texture manager's
    // load-from-memory (texture object, bytes, size). Null until the graphics side installs it.
    using TextureReloadFunction = void (*)(void* texture, const uint8_t* bytes, uint32_t size);
    static void SetTextureReloadFunction(TextureReloadFunction function);

private:
    // One queued step of the load: the first runs as kind 3 (the read), the second as kind 7.
    class StepTask : public Multithreading::Task
    {
    public:
        StepTask(RIMSource& source, int32_t kind) : Multithreading::Task(kind), m_source(source) {}
        Multithreading::TaskResult Run(float) override { return m_source.RunStep(GetKind() == Multithreading::TaskKindFileIO); }

    private:
        RIMSource& m_source;
    };

    Multithreading::TaskResult RunStep(bool readStep);
    // A failed load takes itself out of the manager, once, whoever notices first.
    void RemoveAfterFailure();
    // Under the source's lock.
    void ReadDataRegion();
    bool AssignEntries();
    void FailWaitingEntries();
    void FreeBlock();
    // Drops the load's reference; the source may be gone once this returns.
    void EndLoadReference();

    StepTask m_readStep;
    StepTask m_finishStep;
    Multithreading::TaskStatus* m_status = nullptr;
    Multithreading::Task* m_completion = nullptr;
    Multithreading::TaskStatus* m_completionStatus = nullptr;
    YDBase::YDDynArray<YDBase::YDString> m_names;
    uint8_t* m_block = nullptr;
    uint64_t m_dataStart = 0;
    uint64_t m_dataSize = 0;
    std::atomic<int32_t> m_loadState{LoadNotRead};
    int32_t m_mainPool = -1;
    int32_t m_gpuPool = -1;
    int32_t m_taskPool = -1;
    bool m_running = false; // under the status record's lock
    bool m_gpu = false;
    bool m_loadStarted = false;
    // Under the manager's source lock.
    bool m_ownerReleased = false;

    friend class ResourceManager;
};
}
