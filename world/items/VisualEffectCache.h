#pragma once
// VisualEffectCache: the rows of the visual-effect table (8) that visual effects are bound to, kept
// decoded by row. An entry is pinned while a visual of its row loads on the loading thread.
//
// Update thread only; a pinned entry may be read (not changed) from the loading thread.

#include "base/hash/Crc32.h"
#include "base/text/YDString.h"
#include "resources/rules/TwoDimArrayCache.h"

#include <array>
#include <cstdint>

namespace VisualEffectColumn
{
inline constexpr uint32_t Light = Crc32Wide(u"light");
inline constexpr uint32_t Decal = Crc32Wide(u"decal");
inline constexpr uint32_t Distortion = Crc32Wide(u"distortion");
inline constexpr uint32_t AlwaysRender = Crc32Wide(u"alwaysrender");
inline constexpr uint32_t CrustEffect = Crc32Wide(u"crusteffect");
inline constexpr uint32_t FixedOrientation = Crc32Wide(u"fixedorientation");
inline constexpr uint32_t BlendTreeName = Crc32Wide(u"blendtreename");
inline constexpr uint32_t Tint = Crc32Wide(u"tint");
inline constexpr uint32_t SoundImpact = Crc32Wide(u"soundimpact");
inline constexpr uint32_t SoundImpactVolume = Crc32Wide(u"soundimpactvolume");
inline constexpr uint32_t SoundImpactPitch = Crc32Wide(u"soundimpactpitch");
inline constexpr uint32_t SoundDuration = Crc32Wide(u"soundduration");
inline constexpr uint32_t SoundDurationVolume = Crc32Wide(u"sounddurationvolume");
inline constexpr uint32_t SoundDurationPitch = Crc32Wide(u"sounddurationpitch");
inline constexpr uint32_t SoundCessation = Crc32Wide(u"soundcessation");
inline constexpr uint32_t SoundCessationVolume = Crc32Wide(u"soundcessationvolume");
inline constexpr uint32_t SoundCessationPitch = Crc32Wide(u"soundcessationpitch");
inline constexpr uint32_t ModelName1 = Crc32Wide(u"modelname1");
inline constexpr uint32_t ModelName2 = Crc32Wide(u"modelname2");
inline constexpr uint32_t ModelName3 = Crc32Wide(u"modelname3");
inline constexpr uint32_t Size1 = Crc32Wide(u"size1");
inline constexpr uint32_t Size2 = Crc32Wide(u"size2");
inline constexpr uint32_t Size3 = Crc32Wide(u"size3");
inline constexpr uint32_t Priority = Crc32Wide(u"priority");
inline constexpr uint32_t UpdateWhenPaused = Crc32Wide(u"updatewhenpaused");
inline constexpr uint32_t AttachToModel = Crc32Wide(u"attachtomodel");
inline constexpr uint32_t AnimationSet = Crc32Wide(u"animationset");
}

// A sound of a visual effect's phases.
struct VisualEffectSound
{
    YDBase::YDString name;
    float volume = 0.0f;
    float pitch = 0.0f;
};

class VisualEffectCache final : public TwoDimArrayCache
{
public:
    static constexpr int32_t Table = 8;
    static constexpr uint32_t Capacity = 50;

    struct VisualEffectEntry final : Entry
    {
        void Load() override;
        // The number of leading model names that are not empty.
        int32_t GetModelCount() const;

        bool hasExtra = false;
        bool modelFlag = false;
        bool crust = false;
        bool fixedOrientation = false;
        bool updatesWhilePaused = false;
        bool attachToOwnerModel = false;
        YDBase::YDString blendTree;
        YDBase::YDString tint;
        YDBase::YDString animationSet;
        VisualEffectSound impact;
        VisualEffectSound duration;
        VisualEffectSound cessation;
        std::array<YDBase::YDString, 3> models;
        std::array<float, 3> sizes{};
    };

    VisualEffectCache() : TwoDimArrayCache(Capacity) {}

    static VisualEffectCache& Get();

    VisualEffectEntry* GetEntry(int32_t row) { return static_cast<VisualEffectEntry*>(TwoDimArrayCache::Get(row)); }
    VisualEffectEntry* Pin(int32_t row) { return static_cast<VisualEffectEntry*>(Acquire(row)); }
    void Unpin(int32_t row) { Release(row); }
    // The row's "priority"; 0 when it has none.
    static int32_t GetPriority(int32_t row);

protected:
    std::unique_ptr<Entry> CreateEntry() override { return std::make_unique<VisualEffectEntry>(); }
};
