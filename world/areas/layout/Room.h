#pragma once
// CRoom: an indoor room of an interior layout. Its description comes from its ".rml" when the
// layout is attached; its models live in the room archive "<layout>_<id>.rim" and are built while
// the stream focus is near: the archive loads in the background (a RoomLoadingTask follows on the
// update thread) or at once, one construction task per description builds on the worker threads,
// and the models built go into the scene. Rooms also fade their opacity between three classes so
// that the area can make them translucent or hide them.
//
// Update thread only; the construction tasks run on the worker threads and share only their batch.

#include "base/math/Fader.h"
#include "world/areas/layout/RoomLayout.h"

#include <memory>
#include <vector>

class RoomLoadingTask;

class CRoom final : public IRoomLayout
{
public:
    // The opacity fade's length, and its targets for fade classes 0 and 2 (other classes fade out).
    static constexpr float FadeSeconds = 0.7f;
    static constexpr float OpaqueTarget = 1.0f;
    static constexpr float SeenBeforeTarget = 0.7f;

    CRoom(IAreaLayout* layout, int32_t tableIndex, int32_t id);
    ~CRoom() override;

    bool IsLoaded() const override { return true; }
    // Reads the description once: position, orientation, bounds from the layout's row, main
    // light, model entries, the visible-rooms, second id and zone lists and the environment.
    // False for an empty name or a file that cannot be had.
    bool LoadDescription(const YDBase::YDString& file, IAreaLayout* layout) override;
    // Loads the room archive and builds the models: in the background (archive, then one task per
    // description), or at once. Nothing while the room is loading.
    void StartLoad(int32_t level, IAreaLayout* layout, bool async) override;
    // 1 keep, 3 unload, 4 load in the background, 5 load now, any other code only recorded.
    // Ignored while the archive loads and when it repeats the last request.
    void ApplyStreamRequest(int32_t code, IAreaLayout* layout) override;
    // Takes the room's models out of the scene and deletes them, drops its archive, its running
    // construction and its level-1 pools: the room ends unloaded, last request 3.
    void Unload(IAreaLayout* layout, bool keep) override;
    int32_t GetTableIndex() const override { return m_tableIndex; }
    const ModelDescription* GetDescriptions() const override { return m_descriptions.data(); }
    int32_t GetDescriptionCount() const override { return static_cast<int32_t>(m_descriptions.size()); }
    bool IsVisibleFrom(int32_t id) const override;
    bool IsVisibilityListed() const override { return true; }
    // Class 0 fades to opaque, 2 to 0.7, any other to 0, over 0.7 s; at once when instant or while
    // the loading mode runs.
    void SetFadeTarget(int32_t fadeClass, bool instant) override;
    // A loaded room's fade step; a hidden room is at opacity 0.
    void UpdateFade(float dt) override;
    // Installs the models once every construction task of the room is done (polled, no wait).
    void UpdateStreaming(float dt, IAreaLayout* layout) override;
    float GetOpacity() const override { return m_opacity; }
    void SetShown(bool shown) override;
    // Builds every described model once to count its memory under its name.
    void CountModelUse(ModelUseTable& table) override;
    void SetModelsTranslucent(bool on) override;

    // "<layout name>_<id>.rim".
    const YDBase::YDString& GetArchiveName() const { return m_archiveName; }
    float GetFadeCurrent() const { return m_fade.current; }
    bool IsShown() const { return m_shown; }
    bool IsConstructionPending() const { return m_constructionPending; }
    bool IsArchiveLoadPending() const { return m_archiveLoadPending; }
    // Waits until every construction task of the room is done (for tools and tests; the frame
    // never waits); true at once when none runs.
    bool WaitForConstruction(int timeoutMs) { return !m_batch || m_batch->Wait(timeoutMs); }

    // The archive is in: one construction task per description (loaded at once without any).
    void OnRoomArchiveLoaded();
    // Empties the model slots, settles the construction tasks and deletes them with what they
    // built: tasks still queued are withdrawn, only those a worker took are waited for.
    void CancelConstruction(IAreaLayout* layout);

private:
    friend class RoomLoadingTask;

    void PrepareModelSlots();
    // Puts the built models into the model list and the scene; loaded, or failed when descriptions
    // exist and none gave a model. Either way the room is no longer pending.
    void InstallModels(IAreaLayout* layout);
    void StartOpacityFade(int32_t fadeClass, bool instant);
    void SetOpacity(float opacity);
    // Lets go of the archive load's completion task: withdrawn when it waits in a queue, else left to
    // find no room when it runs.
    void DisownLoadingTask();

    int32_t m_tableIndex;
    YDBase::YDString m_archiveName;
    std::shared_ptr<GraphicsStructures::ConstructionBatch> m_batch;
    std::vector<std::unique_ptr<GraphicsStructures::ConstructionTask>> m_tasks;
    Math::Fader m_fade;
    std::vector<std::unique_ptr<Graphics::IBaseObject>> m_slots;
    std::vector<ModelDescription> m_descriptions;
    float m_opacity = 0.0f;
    float m_lastAppliedOpacity = -1.0f;
    bool m_shown = true;
    bool m_translucent = true;
    bool m_constructionPending = false;
    bool m_archiveLoadPending = false;
    RoomLoadingTask* m_loadingTask = nullptr;
};

// Runs on the update thread once the room archive has loaded. It names its room by the layout's
// generation and the room's table index, so a room that went meanwhile is never touched.
class RoomLoadingTask final : public Multithreading::Task
{
public:
    explicit RoomLoadingTask(const CRoom& room);
    Multithreading::TaskResult Run(float budgetSeconds) override;

private:
    uint64_t m_generation;
    int32_t m_tableIndex;
};

// Adds the models the descriptions name to the table, each built once and deleted again.
void CountDescribedModels(const ModelDescription* descriptions, int32_t count, ModelUseTable& table);
