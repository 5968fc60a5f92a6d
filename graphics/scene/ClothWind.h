#pragma once
// GraphicsStructures::ClothWind: the gusts that blow on one cloth. Calm phases and gusts of random
// length and strength alternate; a gust also turns the wind by a random offset. By default the
// wind follows its world: at every query interval it asks the current scene's wind world for the
// wind instance at the cloth and takes over that instance's cloth settings, direction and
// strength. Four smoothed channels (strength and the three direction components) turn the jumps
// between phases into gradual changes.
//
// A cloth node advances its wind in its per-step update. All cloth winds draw from one generator
// (ClothWindRandom), which nothing else uses.

#include "base/math/SharedRandom.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "graphics/scene/ClothWindSettings.h"
#include "graphics/scene/ObjectNodeCloth.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class IWindProxy;
class IWindWorld;
}

namespace GraphicsStructures
{
// The generator of every cloth wind; 0 when the program starts.
RandomGenerator& ClothWindRandom();

// A smoothed value whose speed (not acceleration) the limit caps.
struct ClothWindChannel
{
    static constexpr float kLongestStep = 0.05f;
    void Update(float seconds, float response, float limit);
    float target = 0.0f;
    float current = 0.0f;
    float lastChange = 0.0f;
    float lastStep = 0.0f;
};

class ClothWind final : public IClothWind
{
public:
    enum Channel : int32_t
    {
        StrengthChannel = 0,
        XChannel = 1,
        YChannel = 2,
        ZChannel = 3,
    };

    ClothWind();
    // Gives back the world's proxy.
    ~ClothWind() override;
    ClothWind(const ClothWind&) = delete;
    ClothWind& operator=(const ClothWind&) = delete;

    void Reset();
    // ---- IClothWind
    void Advance(float seconds, const Math::Vector4f& position) override;
    Math::Vector3f GetWindVector() const override;

    void QueryWorldWind(const Math::Vector3f& position);
    // Destroys the proxy through the current scene's wind world when that world made it; the
    // proxy is let go in any case.
    void ReleaseProxy();

    void SetBaseDirection(const Math::Vector4f& direction) { m_baseDirection = direction; }
    void SetResponse(float response, float limit);
    // Also the effective base strength, times the world's strength when scaled by it.
    void SetBaseStrength(float strength);
    void SetGustStrength(float minimum, float maximum);
    void SetGustDuration(float minimum, float maximum);
    void SetCalmDuration(float minimum, float maximum);
    void SetVariance(float scale, const Math::Vector4f& amplitudes);
    // All of the gust parameters at once; the effective base strength stays as it is.
    void SetGusts(const ClothWindSettings& settings);
    void SetQueryInterval(float seconds) { m_queryInterval = seconds; }
    void SetTakeWorldSettings(bool on) { m_takeWorldSettings = on; }
    void SetFollowWorldDirection(bool on) { m_followWorldDirection = on; }
    void SetScaleByWorldStrength(bool on) { m_scaleByWorldStrength = on; }

    float GetStrength() const { return m_channels[StrengthChannel].current; }
    // The smoothed direction (not normalised).
    Math::Vector3f GetDirection() const;
    const ClothWindChannel& GetChannel(Channel which) const { return m_channels[which]; }
    const Math::Vector4f& GetBaseDirection() const { return m_baseDirection; }
    float GetResponse() const { return m_response; }
    float GetResponseLimit() const { return m_limit; }
    float GetBaseStrength() const { return m_baseStrength; }
    float GetEffectiveBaseStrength() const { return m_effectiveBaseStrength; }
    float GetWorldStrength() const { return m_worldStrength; }
    float GetGustStrength() const { return m_gustStrength; }
    float GetGustStrengthMinimum() const { return m_gustStrengthMinimum; }
    float GetGustDurationMaximum() const { return m_gustDurationMaximum; }
    float GetVarianceScale() const { return m_varianceScale; }
    const Math::Vector4f& GetGustOffset() const { return m_gustOffset; }
    float GetPhaseCountdown() const { return m_phaseCountdown; }
    float GetQueryCountdown() const { return m_queryCountdown; }
    bool IsInGust() const { return m_inGust; }
    bool HoldsProxy() const { return m_proxy != nullptr; }

private:
    static float Random(float minimum, float maximum);
    void StartGust();
    void StartCalm();

    Math::Vector4f m_baseDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float m_response = 0.0f;
    float m_limit = 0.0f;
    float m_baseStrength = 0.0f;
    float m_gustStrengthMinimum = 0.0f;
    float m_gustStrengthMaximum = 0.0f;
    float m_gustDurationMinimum = 0.0f;
    float m_gustDurationMaximum = 0.0f;
    float m_calmDurationMinimum = 0.0f;
    float m_calmDurationMaximum = 0.0f;
    float m_varianceScale = 0.0f;
    Math::Vector4f m_varianceAmplitudes{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_takeWorldSettings = true;
    bool m_followWorldDirection = true;
    bool m_scaleByWorldStrength = true;
    float m_queryInterval = 1.0f;
    float m_worldStrength = 0.0f;
    float m_queryCountdown = 0.0f;
    float m_effectiveBaseStrength = 0.0f;
    float m_gustStrength = 0.0f;
    float m_phaseCountdown = 0.0f;
    bool m_inGust = false;
    Math::Vector4f m_gustOffset{0.0f, 0.0f, 0.0f, 0.0f};
    ClothWindChannel m_channels[4];
    Graphics::IWindProxy* m_proxy = nullptr;
    // The world that made the proxy, told apart from a later world at the same address by its
    // serial; a proxy of a world that is gone is only let go.
    Graphics::IWindWorld* m_proxyWorld = nullptr;
    uint64_t m_proxyWorldSerial = 0;
};

// The cloth node's wind: a ClothWind with the description's settings, reset.
std::unique_ptr<IClothWind> CreateClothWind(const ClothWindDescription& description);
}
