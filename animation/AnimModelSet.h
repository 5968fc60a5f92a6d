#pragma once
// AnimModelSet: the renderable objects of one animated model. It turns part names into objects at
// four levels of detail, builds them at once or in the background, swaps a finished object in for
// the shown one, keeps objects of other levels built on request and parks objects of levels no
// longer shown with the level-of-detail recycler. ModelDeleteTask: renderable objects are deleted
// only on the update thread, so a delete asked for anywhere else travels to it as a task of kind 1.
//
// Update thread only (but DeleteObject, which any thread may call).

#include "base/app/services/IBaseObject.h"
#include "base/text/YDString.h"
#include "base/threads/Task.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class AnimBase;
class ModelLoadRequest;
namespace Graphics
{
class IBaseObject;
}

// The update thread's queue deletes one renderable object.
class ModelDeleteTask final : public Multithreading::Task
{
public:
    static constexpr int32_t Kind = 1;
    explicit ModelDeleteTask(Graphics::IBaseObject* object) : Task(Kind), m_object(object) {}
    ~ModelDeleteTask() override;
    // Deletes the object and the task itself.
    Multithreading::TaskResult Run(float budgetSeconds) override;

private:
    Graphics::IBaseObject* m_object;
};

class AnimModelSet
{
public:
    static constexpr int32_t LevelCount = 4;
    // What a finished background build is for (the bits of a request's purpose word).
    enum Purpose : int32_t
    {
        PurposeInitialLoad = 1,
        PurposeShow = 2,
        PurposeKeep = 4,
    };
    // Swap kinds: a fresh load, and a detail-level change.
    static constexpr int32_t SwapLoad = 0;
    static constexpr int32_t SwapLevel = 1;

    // Every level of one model is built with the same object name and values.
    struct ConstructionValues
    {
        YDBase::YDString objectName;
        int32_t first = 0;
        int32_t second = 0;
        int32_t third = 0;
        // Worn by every merged object built in the background, which then comes ready to show.
        GraphicsStructures::MorphReference morph;
    };

    // Whether a resource of that name (with extension) exists; the resource manager's answer by
    // default. Tools and tests that have no resource manager give theirs.
    using ResourceProbe = bool (*)(const YDBase::YDString& name);
    static void SetResourceProbe(ResourceProbe probe);

    // A weapon's set tells its owner of its swaps as a weapon's, not as the body's.
    explicit AnimModelSet(AnimBase& owner, bool weapon = false);
    ~AnimModelSet();
    AnimModelSet(const AnimModelSet&) = delete;
    AnimModelSet& operator=(const AnimModelSet&) = delete;

    Graphics::IBaseObject* GetShown() const { return m_shown; }
    int32_t GetShownLevel() const { return m_shownLevel; }
    void SetShownLevel(int32_t level) { m_shownLevel = level; }
    Graphics::IBaseObject* GetKept(int32_t level) const;
    Graphics::IBaseObject* GetRecycled(int32_t level) const;
    const std::vector<YDBase::YDString>& GetLevelNames(int32_t level) const { return m_names[Slot(level)]; }
    const std::vector<int32_t>& GetLevelVariants(int32_t level) const { return m_variants[Slot(level)]; }
    // The purpose word of the level's pending build; 0 when none is pending.
    int32_t GetPendingPurpose(int32_t level) const;
    bool HasPendingBuilds() const;

    // Loads one model, or several merged into one object, for the owner's detail level. A prebuilt
    // object is taken without building. False when the level resolves to no name.
    bool LoadSingle(const YDBase::YDString& name, const ConstructionValues& values, bool async);
    bool LoadParts(const std::vector<YDBase::YDString>& names, const ConstructionValues& values, bool async,
                   std::unique_ptr<Graphics::IBaseObject> prebuilt);
    // Shows the owner's detail level.
    void ShowLevel(bool async);
    // Takes the finished background builds.
    void PollBuilds();
    void DropCachedLevel(int32_t level);
    void SetLevelKept(int32_t level, bool keep, bool async);
    // The first pending build that would show its level no longer does.
    void CancelShowBuild();
    // The pending show-build of one level, as blocking the level asks.
    void CancelShowBuildOf(int32_t level);
    // Lets go of every object and request.
    void Free();

    // Resolves the part names of every level.
    void ResolveLevels(const std::vector<YDBase::YDString>& names);
    // A renderable object that is no longer wanted: a prepared one goes back to its registry, any
    // other is deleted on the update thread (queued there from any other thread). Null is ignored.
    static void DeleteObject(Graphics::IBaseObject* object);

private:
    static size_t Slot(int32_t level) { return static_cast<size_t>(level < 0 || level >= LevelCount ? 0 : level); }
    static bool IsLevel(int32_t level) { return level >= 0 && level < LevelCount; }
    // Whether the level would be built from the parts the shown object was built from.
    bool SameVariantsAsShown(int32_t level) const;
    void StartBuild(int32_t level, int32_t purpose);
    Graphics::IBaseObject* BuildNow(int32_t level);
    bool SwapIn(int32_t kind, int32_t level);
    void RetireShown(bool recycle);
    void ForgetRecycled(int32_t level);
    Graphics::IBaseObject* TakeRecycled(int32_t level);
    void DropRequest(int32_t level);

    AnimBase& m_owner;
    bool m_weapon = false;
    Graphics::IBaseObject* m_shown = nullptr;
    Graphics::IBaseObject* m_incoming = nullptr;
    std::map<int32_t, Graphics::IBaseObject*> m_kept;
    std::map<int32_t, Graphics::IBaseObject*> m_recycled;
    std::array<std::vector<YDBase::YDString>, LevelCount> m_names;
    std::array<std::vector<int32_t>, LevelCount> m_variants;
    int32_t m_shownLevel = -1;
    std::array<std::unique_ptr<ModelLoadRequest>, LevelCount> m_pending;
    ConstructionValues m_values;
};
