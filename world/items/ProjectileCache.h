#pragma once
// ProjectileCache: the rows of the projectile table (4) that projectiles in flight read, kept
// decoded by projectile kind. An entry is pinned while a model load of its kind runs on the
// loading thread, so that it is not recycled under the loader.
//
// Update thread only; a pinned entry may be read (not changed) from the loading thread.

#include "base/hash/Crc32.h"
#include "base/text/YDString.h"
#include "resources/rules/TwoDimArrayCache.h"

#include <cstdint>

// Columns of the projectile table, by the hash of their lower-case names. The ones known only by
// their hash are named for their use.
namespace ProjectileColumn
{
inline constexpr uint32_t ModelName = Crc32Wide(u"modelname");
inline constexpr uint32_t Acceleration = Crc32Wide(u"acceleration");
inline constexpr uint32_t MinSpeed = Crc32Wide(u"minspeed");
inline constexpr uint32_t TopSpeed = Crc32Wide(u"topspeed");
inline constexpr uint32_t InitialSpeed = Crc32Wide(u"initialspeed");
inline constexpr uint32_t Mass = Crc32Wide(u"mass");
inline constexpr uint32_t LingerTime = 0x0796E13Bu;
inline constexpr uint32_t WorldCollision = 0x73E07C85u;
inline constexpr uint32_t PassThrough = 0x97CA5911u;
inline constexpr uint32_t Ballistic = 0xA2166177u;
inline constexpr uint32_t FadeOut = 0x7217A33Bu;
inline constexpr uint32_t HiddenUntilLaunch = 0x06484B80u;
inline constexpr uint32_t ImpactType = 0x35DB27AAu;
inline constexpr uint32_t FlightSound = 0xE9D96D07u;
}

class ProjectileCache final : public TwoDimArrayCache
{
public:
    static constexpr int32_t Table = 4;
    static constexpr uint32_t Capacity = 20;

    struct ProjectileEntry final : Entry
    {
        void Load() override;

        YDBase::YDString modelName;
        float acceleration = 0.0f;
        float minSpeed = 0.0f;
        float topSpeed = 0.0f;
        // Seconds stuck after an impact; above 0 the projectile sticks into its target.
        float lingerTime = 0.0f;
        bool worldCollision = false;
        bool passThrough = false;
        bool ballistic = false;
        bool fadeOut = false;
    };

    ProjectileCache() : TwoDimArrayCache(Capacity) {}

    // The process's cache.
    static ProjectileCache& Get();

    ProjectileEntry* GetEntry(int32_t kind) { return static_cast<ProjectileEntry*>(TwoDimArrayCache::Get(kind)); }
    // The entry with a use added: it stays while the use lasts.
    ProjectileEntry* Pin(int32_t kind) { return static_cast<ProjectileEntry*>(Acquire(kind)); }
    void Unpin(int32_t kind) { Release(kind); }

protected:
    std::unique_ptr<Entry> CreateEntry() override { return std::make_unique<ProjectileEntry>(); }
};
