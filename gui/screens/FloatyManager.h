#pragma once
// FloatyManager: owns every floaty over the world (gui/screens/Floaty.h). Floaties come from six
// locked pools, one per kind, and are numbered from 1 (ids are never reused; 0 is none). Once a
// frame, outside the loading mode, Flush lets every floaty update itself and sends what changed to
// the "FloatyLayer" movie as its batch arrays, in a fixed group order, and one call of
// "FloatyLayer.ProcessBatchUpdates".
//
// Of Client::IFloatyManager: CreateObjectFloaty is adding a floaty of a kind (-1 where none is
// made), CreateFloaty (text form) is adding a message floaty, ShowOffScreenDamageSignal signals
// the target's off-screen indicator; DestroyObjectFloaties destroys every floaty of an object;
// SetHidden is the hide-all switch and DisplayStatusMessage the status line.
//
// The movie may be unloaded and loaded again (the layer hidden and shown) while floaties live: the
// flush tells a movie it has not sent to before every live floaty's creation, show and data.
//
// Update thread only (the pools take their locks all the same).

#include "client/GameLayerServices.h"
#include "gui/screens/Floaty.h"

#include <map>
#include <memory>
#include <vector>

class FloatyPool;

class FloatyManager final : public Client::IFloatyManager
{
public:
    // The one manager of the process; update thread only.
    static FloatyManager& GetInstance();

    // A floaty holds at most this many messages at once; the next is refused.
    static constexpr int32_t MaxMessagesPerTarget = 6;
    // A placeable's floating text: one at a time.
    static constexpr uint32_t SingleMessageStyle = 4;

    // Through the world clock's step of this frame.
    void Flush() override;
    void Flush(float seconds);

    int32_t CreateObjectFloaty(ObjectId object, int32_t kind) override;
    int32_t CreateFloaty(ObjectId object, const YDBase::YDString& text, int32_t kind, uint32_t colour,
                         float value) override;
    void DestroyFloaty(int32_t id) override;
    void ShowOffScreenDamageSignal(ObjectId target) override { SignalOffscreenFloaty(target); }
    // While hidden the movie is sent no shows and every shown floaty is hidden; clearing it shows
    // them again. Takes effect at the next flush.
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    bool IsHidden() const { return m_hidden; }
    // Nothing while the "FloatyLayer" movie is not loaded.
    void DisplayStatusMessage(const YDBase::YDString& text, uint32_t colour) override;

    // The new floaty's id, or 0 for an invalid target, a kind with no pool or a pool that cannot
    // grow.
    uint32_t AddFloaty(ObjectId target, FloatyKind kind);
    // An object that leaves the world takes its floaties with it.
    void DestroyObjectFloaties(ObjectId object);
    // Replaces the target's icon; an empty name only removes it.
    void SetIconFloaty(ObjectId target, const YDBase::YDString& icon);
    void SignalOffscreenFloaty(ObjectId target);
    int32_t CountFloaties(ObjectId target, FloatyKind kind) const;
    size_t GetFloatyCount() const { return m_table.size(); }
    // Null for an id that names no live floaty.
    Floaty* FindFloaty(uint32_t id) const;

    // The floaty layer tells its stage size once its movie knows it; floaties are placed in its
    // units from then on.
    void SetStageSize(int32_t width, int32_t height) override
    {
        m_stageWidth = width;
        m_stageHeight = height;
    }
    int32_t GetStageWidth() const { return m_stageWidth; }
    int32_t GetStageHeight() const { return m_stageHeight; }

    // Full size up to 5 units from the camera, two thirds from 30 on; the alpha is always 1.
    static float ScaleForDepth(float depth);
    static float AlphaForDepth(float depth);

    // What the floaties read; tests put theirs (null: the program's).
    void SetWorld(FloatyWorld* world);
    // The pending change lists, for tests.
    const FloatyBatches& GetPendingBatches() const { return m_batches; }
    // Makes the next growth of that kind's pool fail (tests of a full heap).
    void FailNextGrowth(FloatyKind kind);
    // Records of the kind's pool that can be handed out before it must grow.
    size_t GetFreeRecords(FloatyKind kind) const;

    ~FloatyManager() override;

private:
    FloatyManager();

    FloatyPool* PoolOf(FloatyKind kind) const;
    void ReturnFloaty(Floaty* floaty);
    FloatyContext Context();
    // A movie that has not seen the floaties: what was pending for the old one is dropped.
    void ResendAll();
    // The hide-all switch applied to this frame's show and hide lists.
    void ApplyHidden();

    std::map<uint32_t, Floaty*> m_table;
    std::vector<std::unique_ptr<FloatyPool>> m_pools;
    std::unique_ptr<FloatyWorld> m_programWorld;
    FloatyWorld* m_world = nullptr;
    FloatyBatches m_batches;
    std::vector<int32_t> m_updateIds;
    std::vector<float> m_updatePositions;
    std::vector<int32_t> m_updateOffsets;
    uint32_t m_lastId = 0;
    // The serial of the movie the last batch went to, 0 (no movie's) before the first.
    uint64_t m_movieSerial = 0;
    bool m_hidden = false;
    // What the movie was last told of the switch.
    bool m_hiddenSent = false;
    int32_t m_stageWidth = 0;
    int32_t m_stageHeight = 0;
};
