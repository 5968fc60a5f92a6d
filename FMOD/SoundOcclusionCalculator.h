#pragma once
// SoundOcclusionCalculator: how much of a sound the world stands between it and the listener. A
// segment from the listener to the sound is cast through the current area's scene; every hit adds
// its share (a wall by its value, a material by its rules row, an object by its own value) until
// nothing is left to hear. Eight pairs of points are remembered for one frame, so sounds at the
// same place cast once; the director forgets them at the start of each frame.
//
// The second result (reverb occlusion) is always 0: the cast knows nothing of the reverb path.
//
// Update thread only.

#include "base/math/CollisionObject.h"
#include "base/math/Vector3f.h"

#include <memory>
#include <vector>

class WorldQuery;

class SoundOcclusionCalculator
{
public:
    static constexpr int32_t SlotCount = 8;
    // What the cast collects: objects, walls and materials.
    static constexpr uint32_t QueryFlags = 0x1024u;
    static constexpr uint32_t ObjectHit = 0x4u;
    static constexpr uint32_t WallHit = 0x1000u;
    static constexpr uint32_t MaterialHit = 0x20u;
    // Rules table 156 (surface materials) and its sound obstruction column.
    static constexpr int32_t MaterialTable = 156;
    static constexpr uint32_t ObstructionColumn = 0xAE2B65F5u;

    // Casts through the current area's scene (null), or through the one the query is given.
    explicit SoundOcclusionCalculator(std::unique_ptr<WorldQuery> query = nullptr);
    ~SoundOcclusionCalculator();
    SoundOcclusionCalculator(const SoundOcclusionCalculator&) = delete;
    SoundOcclusionCalculator& operator=(const SoundOcclusionCalculator&) = delete;

    // Empties the eight slots: results last one frame.
    void Invalidate();
    // Both outputs are 0 first. A pair seen this frame answers from its slot (and false); a new
    // pair casts and takes the first free slot (true). False without a scene to cast through.
    bool Compute(const Math::Vector3f& from, const Math::Vector3f& to, float& direct, float& reverb);
    // Casts made since construction, for tests and benchmarks.
    int32_t GetCastCount() const { return m_casts; }
    void SetQuery(std::unique_ptr<WorldQuery> query);

private:
    struct Slot
    {
        Math::Vector3f from{0.0f, 0.0f, 0.0f};
        Math::Vector3f to{0.0f, 0.0f, 0.0f};
        float value = -1.0f;
    };

    float m_first = 0.0f;
    std::vector<Math::CollisionOutputParameter> m_hits;
    Slot m_slots[SlotCount];
    std::unique_ptr<WorldQuery> m_query;
    int32_t m_casts = 0;
};
