#pragma once
// Animation::ModelAnimation: the loaded form of an animation resource (a GFF V4.0 document) with
// its companion ".evt" event table, and Animation::ModelAnimationNode, one of its keyed tracks.
// The tracks are read in place: their keys point into the resource's bytes, which the animation
// keeps loaded for as long as it lives.
//
// The animation binds an object's animated channels to its tracks by name, and fires the events
// that a time step of a playing tree node passes over into the animation manager's queues, with
// the end (type 13) and marker (type 11) events it synthesises.

#include "animation/AnimationResourceData.h"
#include "animation/TrackSampling.h"
#include "base/text/YDString.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/MemoryFootprint.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Animation
{
// The root fields of an animation resource and the fields of its track structs.
namespace AnimationFields
{
constexpr uint32_t TrackName = 4000;
constexpr uint32_t KeyFormat = 4001;
constexpr uint32_t Keys = 4004;
constexpr uint32_t Tracks = 4005;
constexpr uint32_t Name = 4006;
constexpr uint32_t RootMotion = 4008;
constexpr uint32_t Length = 4009;
constexpr uint32_t Additive = 4011;
constexpr uint32_t Overlay = 4012;
constexpr uint32_t Retained = 4013;
constexpr uint32_t TranslationMaskOverride = 4040;
}

// Event types the time step makes itself.
constexpr int32_t MarkerEventType = 11;
constexpr int32_t EndEventType = 13;

class ModelAnimationNode final : public Graphics::IMemoryFootprint
{
public:
    ModelAnimationNode() = default;
    ModelAnimationNode(const ModelAnimationNode&) = delete;
    ModelAnimationNode& operator=(const ModelAnimationNode&) = delete;

    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) override;

    const YDBase::YDString& GetName() const { return m_name; }
    uint8_t GetKeyFormat() const { return m_keyFormat; }
    const TrackView& GetTrack() const { return m_view; }
    // The track as a binding of that kind samples it (0 float, 1 vector, 2 colour, 3 rotation);
    // null when the keys are too small to hold the kind's value.
    GraphicsStructures::ObjectAnimationTrack* GetTrackFor(int32_t kind);

private:
    friend class ModelAnimation;

    YDBase::YDString m_name;
    uint8_t m_keyFormat = 0;
    TrackView m_view;
    FloatTrack m_float{&m_view};
    VectorTrack m_vector{&m_view};
    ColourTrack m_colour{&m_view};
    RotationTrack m_rotation{&m_view};
};

// One event of the table as the time step fires it; its time lies within the animation.
struct ModelAnimationEvent
{
    double time = 0.0;
    int32_t type = 0;
    int32_t mask = 0;
    YDBase::YDString text;
};

class ModelAnimation final : public Multithreading::SynchSafePointerList<ModelAnimation>,
                             public Graphics::IMemoryFootprint
{
public:
    // The game counts animation times (root motion, markers) in whole milliseconds: a length below
    // one, or no finite length at all, is a damaged file, refused and played as length 0. A step
    // past every event of a tiny loop once per length would post them thousands of times a frame.
    static constexpr double ShortestLength = 0.001;
    // A step passes at most this many whole loops' events; what lies beyond is the same events
    // again, which the step skips (the cursor ends where the whole step would leave it).
    static constexpr double MostLoopsPerStep = 4.0;

    // Reads at once from the loaded resources; an empty event handle means no events.
    ModelAnimation(YDResMan::ResourceHandle animation, YDResMan::ResourceHandle events);
    // Over bytes the caller keeps alive for the animation's whole life.
    ModelAnimation(std::span<const uint8_t> animation, std::span<const uint8_t> events);
    ~ModelAnimation() override;

    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) override;

    // Reads the resources once; every later call only tests the flag.
    void EnsureRead();
    float GetLength();
    const YDBase::YDString& GetName() const { return m_name; }
    int32_t GetRetainedValue() const { return m_retained; }
    bool IsOverlay() const { return m_overlay != 0; }
    bool IsAdditive() const { return m_additive != 0; }
    bool OverridesTranslationMask() const { return m_maskOverride != 0; }

    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }
    ModelAnimationNode* GetNode(uint32_t index) { return index < m_nodes.size() ? m_nodes[index].get() : nullptr; }
    // The track of that name, compared code unit by code unit; null when there is none.
    ModelAnimationNode* FindNode(const char16_t* name);

    // One slot per channel: the track of the channel's name and kind with its cursor at 0, or an
    // empty slot when the animation has no such track or its keys cannot hold the kind's value.
    // A channel of a kind outside 0 to 3 is looked up by the empty name. False when no channel
    // found a track.
    bool BindChannels(const std::vector<GraphicsStructures::ParameterBinding>& channels,
                      GraphicsStructures::TrackSlot* out);

    uint32_t GetEventCount() const { return static_cast<uint32_t>(m_events.size()); }
    const ModelAnimationEvent* GetEvent(uint32_t index) const
    {
        return index < m_events.size() ? &m_events[index] : nullptr;
    }
    // The last event, scanning from the first, whose time is below `time`; -1 when `time` is not
    // above 0 or no event lies below it.
    int32_t FindEventCursor(double time) const;
    // Fires the events a step from `oldTime` to `newTime` (seconds, possibly past either end when
    // the step wrapped) passes over, from the one after `cursor` on, in the step's direction,
    // wrapping when looping. With `post` the events go to the animation manager. Without looping,
    // the marker (when `markerTime` is not negative) and the end are posted as they are passed,
    // whatever `post` says. Returns the last event passed over: the cursor for the next step.
    int32_t FireEvents(uint32_t ownerKey, const YDBase::YDString& nodeName, double step, double newTime,
                       double oldTime, double markerTime, int32_t cursor, bool looping, bool post);

private:
    // False when the file's length is refused (the animation then has no tracks and no events).
    bool ReadAnimation(std::span<const uint8_t> bytes);
    void ReadEvents(std::span<const uint8_t> bytes);
    void PostFired(int32_t type, double time, uint32_t ownerKey, const YDBase::YDString& nodeName,
                   const YDBase::YDString& text, int32_t mask) const;

    float m_length = 0.0f;
    YDBase::YDString m_name;
    int32_t m_retained = 1;
    uint8_t m_overlay = 0;
    uint8_t m_additive = 0;
    uint8_t m_read = 0;
    uint8_t m_maskOverride = 0;
    // The length the file gave when it was refused, for the log line that names the file.
    float m_refusedLength = 0.0f;
    bool m_lengthRefused = false;
    // The animation's or the events' bytes held parts that lie outside them (a cut or damaged
    // file): what lies inside is kept, and the file is named in the log.
    bool m_readShort = false;
    bool m_eventsReadShort = false;
    YDResMan::ResourceHandle m_animationData;
    YDResMan::ResourceHandle m_eventData;
    std::span<const uint8_t> m_animationBytes;
    std::span<const uint8_t> m_eventBytes;
    std::vector<ModelAnimationEvent> m_events;
    std::vector<std::unique_ptr<ModelAnimationNode>> m_nodes;
    // Node indices in name order, for binding by name.
    std::vector<uint32_t> m_byName;
};
}
