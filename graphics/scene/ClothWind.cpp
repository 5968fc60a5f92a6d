/*
 * Blows a changing wind on one cloth by switching between calm and gust phases and smoothing the
 * result. Each Advance runs down two timers, asks the scene's wind world for fresh values when the
 * first is due, switches phase when the second is, and then moves the four channels towards their
 * targets. Phases and queries set targets only; GetWindVector reads the smoothed current values.
 * The proxy held in the wind world is valid only for the world that made it, which is checked by
 * address and serial before each use. Gust draws come from one generator shared by all cloth
 * winds.
 */
#include "graphics/scene/ClothWind.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/scene/SceneInstance.h"
#include "graphics/scene/WindWorld.h"
#include "graphics/scene/SpeedTreeWorld.h"

#include <algorithm>
#include <cmath>

namespace GraphicsStructures
{
namespace
{
// The offsets of a gust: u x k - 1 spans [-1, 1].
constexpr float kClothWindOffsetScale = 2.0f / 32767.0f;

// The wind world of the scene the front end shows now; null without either.
Graphics::IWindWorld* ClothWindCurrentWorld()
{
    // Looked up afresh on each call because the current scene can change between queries. The cast
    // also gives null when the scene is of another type.
    auto* scene = dynamic_cast<Graphics::SceneInstance*>(Ydrin::GetGraphics().GetCurrentScene());
    return scene ? scene->GetWindWorld() : nullptr;
}

Math::Vector3f ClothWindXYZ(const Math::Vector4f& v)
{
    return Math::Vector3f(v.x, v.y, v.z);
}
}

// The generator is shared, so each draw by one wind shifts the numbers the others get; adding or
// reordering draws changes every later gust.
RandomGenerator& ClothWindRandom()
{
    static RandomGenerator generator;
    return generator;
}

// Moves current a fraction of the way to the target. With a gap of 10, a response of 2 and a step
// of 0.1 s held to 0.05 s, delta is 10 * 0.05 * 2 = 1. A response of up to 20 cannot overshoot,
// since the fraction then stays at 1 or below.
void ClothWindChannel::Update(float seconds, float response, float limit)
{
    const float d = std::min(seconds, kLongestStep);
    const float delta = (target - current) * d * response;
    // A limit of 0 means no limit; the history in lastChange and lastStep is left alone.
    if (limit == 0.0f)
    {
        current += delta;
        return;
    }
    // The cap applies only when the change grows from one step to the next. The first step after a
    // reset has a lastStep of 0 and goes through in full. The test of d also guards the division.
    if (std::fabs(lastChange) < std::fabs(delta) && d > 0.0f && lastStep > 0.0f)
    {
        // A delta of 1 over 0.05 s is a rate of 20; a limit of 4 cuts it to 4, so current moves by
        // 0.2. The limit must not be negative, as std::clamp needs its lower bound not to exceed
        // the upper.
        const float rate = std::clamp(delta / d, -limit, limit);
        lastChange = rate * d;
        lastStep = d;
        current += rate * d;
        return;
    }
    lastChange = delta;
    lastStep = d;
    current += delta;
}

ClothWind::ClothWind()
{
    Reset();
}

ClothWind::~ClothWind()
{
    ReleaseProxy();
}

// Clears the running state but keeps the settings and the proxy. Both countdowns start at 0, so
// the first Advance with a positive step queries the world, if any world option is on, and starts
// a gust.
void ClothWind::Reset()
{
    m_worldStrength = 0.0f;
    m_inGust = false;
    m_effectiveBaseStrength = m_baseStrength;
    m_gustStrength = 0.0f;
    m_phaseCountdown = 0.0f;
    m_gustOffset = Math::Vector4f(0.0f, 0.0f, 0.0f, m_gustOffset.w);
    m_queryCountdown = 0.0f;
    for (ClothWindChannel& channel : m_channels)
        channel = ClothWindChannel();
    // Target and current start equal, so the wind begins settled at its base instead of easing up
    // from 0.
    m_channels[StrengthChannel].target = m_channels[StrengthChannel].current = m_baseStrength;
    m_channels[XChannel].target = m_channels[XChannel].current = m_baseDirection.x;
    m_channels[YChannel].target = m_channels[YChannel].current = m_baseDirection.y;
    m_channels[ZChannel].target = m_channels[ZChannel].current = m_baseDirection.z;
}

void ClothWind::SetResponse(float response, float limit)
{
    m_response = response;
    m_limit = limit;
}

void ClothWind::SetBaseStrength(float strength)
{
    m_baseStrength = strength;
    // A base strength of 3 in a world of strength 0.5 gives 1.5. Until a query has read the
    // world's strength, that factor is 0.
    m_effectiveBaseStrength = m_scaleByWorldStrength ? strength * m_worldStrength : strength;
}

void ClothWind::SetGustStrength(float minimum, float maximum)
{
    m_gustStrengthMinimum = minimum;
    m_gustStrengthMaximum = maximum;
}

void ClothWind::SetGustDuration(float minimum, float maximum)
{
    m_gustDurationMinimum = minimum;
    m_gustDurationMaximum = maximum;
}

void ClothWind::SetCalmDuration(float minimum, float maximum)
{
    m_calmDurationMinimum = minimum;
    m_calmDurationMaximum = maximum;
}

void ClothWind::SetVariance(float scale, const Math::Vector4f& amplitudes)
{
    m_varianceScale = scale;
    m_varianceAmplitudes = amplitudes;
}

void ClothWind::SetGusts(const ClothWindSettings& settings)
{
    m_response = settings.response;
    m_limit = settings.responseLimit;
    m_baseStrength = settings.baseStrength;
    m_gustStrengthMinimum = settings.gustStrengthMinimum;
    m_gustStrengthMaximum = settings.gustStrengthMaximum;
    m_gustDurationMinimum = settings.gustDurationMinimum;
    m_gustDurationMaximum = settings.gustDurationMaximum;
    m_calmDurationMinimum = settings.calmDurationMinimum;
    m_calmDurationMaximum = settings.calmDurationMaximum;
    m_varianceScale = settings.varianceScale;
    m_varianceAmplitudes = Math::Vector4f(settings.varianceAmplitudes[0], settings.varianceAmplitudes[1],
                                          settings.varianceAmplitudes[2], m_varianceAmplitudes.w);
}

// Interpolates between the bounds: a Unit of 0.25 between 2 and 6 gives 3.
float ClothWind::Random(float minimum, float maximum)
{
    return minimum + (maximum - minimum) * ClothWindRandom().Unit();
}

void ClothWind::Advance(float seconds, const Math::Vector4f& position)
{
    m_phaseCountdown -= seconds;
    // The query comes before the phase change, so a gust or calm that starts in this step already
    // uses the world's new settings and direction.
    if (m_takeWorldSettings || m_followWorldDirection || m_scaleByWorldStrength)
    {
        m_queryCountdown -= seconds;
        if (m_queryCountdown < 0.0f)
        {
            QueryWorldWind(ClothWindXYZ(position));
            // The countdown restarts from the full interval, and at most one query is made per
            // call, however long the step.
            m_queryCountdown = m_queryInterval;
        }
    }
    if (m_phaseCountdown < 0.0f)
    {
        if (m_inGust)
            StartCalm();
        else
            StartGust();
    }
    // Set after the query and the phase change, since either can alter one of the two parts of the
    // sum.
    m_channels[StrengthChannel].target = m_gustStrength + m_effectiveBaseStrength;
    for (ClothWindChannel& channel : m_channels)
        channel.Update(seconds, m_response, m_limit);
}

// Only the targets go back to the base direction; the channels ease there over the next steps.
void ClothWind::StartCalm()
{
    m_gustStrength = 0.0f;
    m_channels[XChannel].target = m_baseDirection.x;
    m_channels[YChannel].target = m_baseDirection.y;
    m_channels[ZChannel].target = m_baseDirection.z;
    m_gustOffset = Math::Vector4f(0.0f, 0.0f, 0.0f, m_gustOffset.w);
    m_phaseCountdown = Random(m_calmDurationMinimum, m_calmDurationMaximum);
    m_inGust = false;
}

void ClothWind::StartGust()
{
    // The strength and duration are drawn before the three offset numbers, and the first of those
    // goes to z, the last to x.
    m_gustStrength = Random(m_gustStrengthMinimum, m_gustStrengthMaximum);
    m_phaseCountdown = Random(m_gustDurationMinimum, m_gustDurationMaximum);
    RandomGenerator& random = ClothWindRandom();
    const auto u1 = static_cast<float>(random.Raw());
    const auto u2 = static_cast<float>(random.Raw());
    const auto u3 = static_cast<float>(random.Raw());
    const Math::Vector3f offset((u3 * kClothWindOffsetScale - 1.0f) * m_varianceAmplitudes.x,
                                (u2 * kClothWindOffsetScale - 1.0f) * m_varianceAmplitudes.y,
                                (u1 * kClothWindOffsetScale - 1.0f) * m_varianceAmplitudes.z);
    // Normalizing first means the amplitudes decide only how the offset leans between the axes,
    // while m_varianceScale sets its length: (3, 0, 4) with a scale of 0.5 becomes (0.3, 0, 0.4).
    const Math::Vector3f gust = Math::Vector3f::Normalize(offset) * m_varianceScale;
    m_gustOffset = Math::Vector4f(gust.x, gust.y, gust.z, m_gustOffset.w);
    // Adding that offset to a base of (1, 0, 0) gives (1.3, 0, 0.4), which normalizes to about
    // (0.956, 0, 0.294).
    const Math::Vector3f direction = Math::Vector3f::Normalize(gust + ClothWindXYZ(m_baseDirection));
    m_channels[XChannel].target = direction.x;
    m_channels[YChannel].target = direction.y;
    m_channels[ZChannel].target = direction.z;
    m_inGust = true;
}

void ClothWind::QueryWorldWind(const Math::Vector3f& position)
{
    // Without a world the wind carries on with the values it has.
    Graphics::IWindWorld* world = ClothWindCurrentWorld();
    if (!world)
        return;
    // The proxy belongs to another world, so it is dropped without a destroy call and a new one is
    // made below.
    if (m_proxy && (world != m_proxyWorld || world->GetSerial() != m_proxyWorldSerial))
        m_proxy = nullptr;
    if (!m_proxy)
    {
        m_proxy = world->CreateProxy(position.x, position.y, position.z, 1.0f);
        m_proxyWorld = world;
        m_proxyWorldSerial = world->GetSerial();
        if (!m_proxy)
            return;
    }
    // A proxy kept from an earlier query still stands where the cloth was then, so it is moved
    // before its wind instance is asked for.
    m_proxy->SetPosition(position.x, position.y, position.z, 1.0f);
    Graphics::IWindInstance* instance = m_proxy->GetWindInstance();
    if (!instance)
        return;
    // Taken over first, because the settings replace the base strength that the last step of this
    // method scales.
    if (m_takeWorldSettings)
        if (const ClothWindSettings* settings = instance->GetClothWindSettings())
            SetGusts(*settings);
    if (m_followWorldDirection)
    {
        m_worldStrength = instance->GetStrength();
        float worldDirection[3];
        instance->GetDirection(worldDirection);
        // Adding the gust offset keeps a gust's turn when a query falls in the middle of it. In a
        // calm phase the offset is 0 and the world's direction is used as it is, normalized.
        const Math::Vector3f direction = Math::Vector3f::Normalize(
            ClothWindXYZ(m_gustOffset) + Math::Vector3f(worldDirection[0], worldDirection[1], worldDirection[2]));
        m_baseDirection = Math::Vector4f(direction.x, direction.y, direction.z, m_baseDirection.w);
        m_channels[XChannel].target = direction.x;
        m_channels[YChannel].target = direction.y;
        m_channels[ZChannel].target = direction.z;
    }
    if (m_scaleByWorldStrength)
        m_effectiveBaseStrength = m_worldStrength * m_baseStrength;
}

void ClothWind::ReleaseProxy()
{
    // m_proxyWorld is only compared, never followed, because the world it points to may be gone by
    // now.
    if (m_proxy)
        if (Graphics::IWindWorld* world = ClothWindCurrentWorld();
            world && world == m_proxyWorld && world->GetSerial() == m_proxyWorldSerial)
            world->DestroyProxy(m_proxy);
    m_proxy = nullptr;
    m_proxyWorld = nullptr;
}

// Strength and direction are smoothed apart and the direction is not normalized again, so a turn
// from (1, 0, 0) to (-1, 0, 0) passes through 0 and the wind dies down on the way.
Math::Vector3f ClothWind::GetWindVector() const
{
    const float s = m_channels[StrengthChannel].current;
    return Math::Vector3f(m_channels[XChannel].current * s, m_channels[YChannel].current * s,
                          m_channels[ZChannel].current * s);
}

Math::Vector3f ClothWind::GetDirection() const
{
    return Math::Vector3f(m_channels[XChannel].current, m_channels[YChannel].current, m_channels[ZChannel].current);
}

std::unique_ptr<IClothWind> CreateClothWind(const ClothWindDescription& description)
{
    auto wind = std::make_unique<ClothWind>();
    wind->SetBaseDirection(Math::Vector4f(description.baseDirection.x, description.baseDirection.y,
                                          description.baseDirection.z, 0.0f));
    // Must come before the Reset below, as must the base direction, because Reset copies both the
    // base strength and the direction into the channels.
    wind->SetGusts(description.gusts);
    wind->SetQueryInterval(description.worldQueryInterval);
    wind->SetFollowWorldDirection(description.followWorldDirection);
    wind->SetScaleByWorldStrength(description.scaleByWorldStrength);
    wind->SetTakeWorldSettings(description.takeWorldWindSettings);
    // Reset also makes the base strength the effective one.
    wind->Reset();
    return wind;
}
}
