// The per-node light slots and the constants, ambient colour and probe data built from them.

#include "graphics/renderer/NodeLightSet.h"

#include "base/math/CrtRandom.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/ObjectNodeLight.h"

#include <algorithm>
#include <atomic>

namespace Renderer
{
namespace
{
// While this is false, every rebuild of a node's constants reads a lit probe's texture and
// matrices again, even when the probe is the same one.
std::atomic<bool> g_keepProbeData{false};

const YDBase::YDString& DefaultProbeTexture()
{
    static const YDBase::YDString kName(u"default_blackcubemap");
    return kName;
}

// Vectors of the first and second of each list-1 light's pair, and of list 0's positions and
// colours.
constexpr uint32_t kListOneVectors[3] = {0, 5, 7};
// With the list-1 pairs above, these indices fill the 13 vectors without overlap: 0-1, 5-6 and 7-8
// for list 1, 2-3 for the key light, 4 for ambient, 9-10 and 11-12 for list 0.
constexpr uint32_t kKeyDirection = 2;
constexpr uint32_t kKeyColour = 3;
constexpr uint32_t kAmbient = 4;
constexpr uint32_t kListZeroPositions = 9;
constexpr uint32_t kListZeroColours = 11;

const Math::Vector4f kZero(0.0f, 0.0f, 0.0f, 0.0f);

// The point light's position with its radius, and its colour scaled by intensity, flicker and fade.
bool PointLightVectors(const LightSlot& slot, Math::Vector4f& position, Math::Vector4f& colour)
{
    // The cast of a null pointer is null, so a light that is gone and one of another type both
    // return false, with the outputs untouched.
    const auto* light = dynamic_cast<const GraphicsStructures::ObjectNodePointLight*>(LightOf(slot.light));
    if (!light)
        return false;
    light->GetPosition(position);
    position.w = light->GetRadius();
    Math::Vector4f effective;
    light->GetEffectiveColour(effective);
    // The fade scales only x, y and z; w is the light's own colour w, unscaled.
    const float scale = light->GetIntensity() * light->GetSecondFactor() * slot.GetFadeFactor();
    colour = Math::Vector4f(effective.x * scale, effective.y * scale, effective.z * scale, light->GetColour().w);
    return true;
}
}

GraphicsStructures::ObjectNodeLight* LightOf(const LightPointer& pointer)
{
    // Null has two sources: the handle itself is gone, or the handle lives on but its light was
    // cleared by Forget.
    const LightReference* reference = pointer.Get();
    return reference ? reference->GetLight() : nullptr;
}

void SetKeepProbeData(bool keep)
{
    g_keepProbeData.store(keep);
}

float LightSlot::GetFadeFactor() const
{
    // The ramp stops at 1 however long the timer runs. At 0.1 s it is 0.4, so a slot fading in
    // gives 0.4 and one fading out 0.6.
    const float ramp = std::min(timer / NodeLightSet::kFadeSeconds, 1.0f);
    switch (state)
    {
    case kFadingIn:
        return ramp;
    case kOn:
        return 1.0f;
    case kFadingOut:
        return 1.0f - ramp;
    default:
        return 0.0f;
    }
}

NodeLightSet::NodeLightSet()
{
    randomPhase = static_cast<float>(YDBase::CrtRandom::Next()) / 32767.0f * 0.01f;
    for (Math::Vector4f& vector : m_constants)
        vector = kZero;
    for (Math::Matrix4x4f& matrix : m_probeMatrices)
        matrix = Math::Matrix4x4f::Identity();
}

const Math::Vector4f* NodeLightSet::GetConstants(const Math::Vector4f& ambientBias)
{
    // The pointer returned is to the member block itself, so a later rebuild changes what the
    // caller sees through it.
    UpdateConstants(ambientBias);
    return m_constants;
}

const TexManager::TexturePointer& NodeLightSet::GetProbeTexture(const Math::Vector4f& ambientBias)
{
    // The three getters share one cache, keyed on the last bias. Passing them different biases
    // within a frame rebuilds everything at each switch.
    UpdateConstants(ambientBias);
    return m_probeTexture;
}

const Math::Matrix4x4f* NodeLightSet::GetProbeMatrices(const Math::Vector4f& ambientBias)
{
    UpdateConstants(ambientBias);
    return m_probeMatrices;
}

void NodeLightSet::SetPermutationFlags(Graphics::MaterialObjectInstance& instance, bool asFloat) const
{
    instance.SetShaderControlBoolean(0, asFloat, !m_slots[0].empty());
    instance.SetShaderControlBoolean(1, asFloat, !m_slots[1].empty());
    instance.SetShaderControlBoolean(2, asFloat, !m_slots[2].empty());
    // A w above zero marks the key light as lit. SetKeyLight writes it straight into the block, so
    // no rebuild is needed before this read.
    instance.SetShaderControlBoolean(3, asFloat, m_constants[kKeyColour].w > 0.0f);
}

void NodeLightSet::SetKeyLight(const Math::Vector4f& direction, const Math::Vector4f& colour)
{
    // UpdateConstants never writes these two vectors, so the key light survives each rebuild until
    // it is set again or SetLimits zeroes it.
    m_constants[kKeyDirection] = direction;
    m_constants[kKeyColour] = colour;
}

void NodeLightSet::SetLimits(int32_t value)
{
    userValue = value;
    m_limits[0] = 2;
    m_limits[1] = 3;
    // This wipes the key light too, so SetKeyLight has to come after SetLimits.
    for (Math::Vector4f& vector : m_constants)
        vector = kZero;
    m_constantsCurrent = false;
}

void NodeLightSet::Clear()
{
    for (std::vector<LightSlot>& slots : m_slots)
        slots.clear();
    m_probeTexture.Reset();
    // Forgetting the probe matters when probe data is kept: the same probe would otherwise match
    // in UpdateProbe and return early with the texture just reset.
    m_probe = nullptr;
    for (Math::Matrix4x4f& matrix : m_probeMatrices)
        matrix = Math::Matrix4x4f::Identity();
    m_constantsCurrent = false;
}

void NodeLightSet::UpdateConstants(const Math::Vector4f& ambientBias)
{
    // Once per frame: the chosen lights move, flicker and fade between assignments too.
    const int64_t frame = GetRendererFrameNumber();
    // The bias is compared exactly, and any change rebuilds even within the same frame.
    if (m_constantsCurrent && frame == m_constantsFrame && ambientBias.x == m_lastAmbientBias.x &&
        ambientBias.y == m_lastAmbientBias.y && ambientBias.z == m_lastAmbientBias.z &&
        ambientBias.w == m_lastAmbientBias.w)
        return;
    m_lastAmbientBias = ambientBias;
    m_constantsCurrent = true;
    m_constantsFrame = frame;

    Math::Vector4f ambient = ambientBias;
    for (const LightSlot& slot : m_slots[3])
    {
        const auto* light = dynamic_cast<const GraphicsStructures::ObjectNodeAmbientLight*>(LightOf(slot.light));
        if (!light)
            continue;
        Math::Vector4f colour;
        light->GetEffectiveColour(colour);
        ambient = Math::Vector4f(ambient.x + colour.x, ambient.y + colour.y, ambient.z + colour.z, 0.0f);
    }
    // The bias's own w never reaches the shader constants; it only takes part in the comparison
    // above.
    ambient.w = 1.0f;
    m_constants[kAmbient] = ambient;

    // Entries without a slot are written as zero, which clears a light left there by an earlier
    // build. Slots beyond the limit are ignored.
    for (uint32_t j = 0; j < m_limits[0] && j < 2; ++j)
    {
        Math::Vector4f position = kZero;
        Math::Vector4f colour = kZero;
        if (j < m_slots[0].size() && !PointLightVectors(m_slots[0][j], position, colour))
            position = colour = kZero;
        m_constants[kListZeroPositions + j] = position;
        m_constants[kListZeroColours + j] = colour;
    }
    for (uint32_t j = 0; j < m_limits[1] && j < 3; ++j)
    {
        Math::Vector4f position = kZero;
        Math::Vector4f colour = kZero;
        if (j < m_slots[1].size() && !PointLightVectors(m_slots[1][j], position, colour))
            position = colour = kZero;
        // Position and colour are adjacent here: light 1 takes vectors 5 and 6, whereas light 1 of
        // list 0 takes 10 and 12.
        m_constants[kListOneVectors[j]] = position;
        m_constants[kListOneVectors[j] + 1] = colour;
    }
    UpdateProbe();
}

void NodeLightSet::UpdateProbe()
{
    // Only the first slot of list 2 counts.
    const GraphicsStructures::ObjectNodeLight* light = m_slots[2].empty() ? nullptr : LightOf(m_slots[2][0].light);
    const auto* probe = dynamic_cast<const GraphicsStructures::ObjectNodeLightProbe*>(light);
    if (probe)
    {
        if (probe == m_probe && g_keepProbeData.load())
            return;
        // This raw pointer is only tested and compared, never dereferenced, so it does not need
        // the probe to stay alive.
        m_probe = probe;
        m_probeTexture.Reset();
        if (!probe->GetProbeTextureName().empty() && TexManager::TextureManager::Exists())
            m_probeTexture = TexManager::TextureManager::GetInstance()->GetTexture(probe->GetProbeTextureName());
        if (const float* matrices = probe->GetProbeMatrices())
        {
            // The source must hold 48 floats in a row; matrix 1, for example, takes floats 16 to
            // 31.
            for (uint32_t i = 0; i < 3; ++i)
                std::copy(matrices + 16 * i, matrices + 16 * (i + 1), m_probeMatrices[i].m);
        }
        return;
    }
    // Without a probe the material still samples a cube map: the black default.
    if (m_probe || !m_probeTexture.Get())
    {
        // This runs when a probe has just gone or no texture is held yet. Once the default is
        // held, later rebuilds skip the lookup; without a texture manager it is tried again at the
        // next rebuild.
        m_probe = nullptr;
        m_probeTexture.Reset();
        if (TexManager::TextureManager::Exists())
            m_probeTexture = TexManager::TextureManager::GetInstance()->GetTexture(DefaultProbeTexture());
        for (Math::Matrix4x4f& matrix : m_probeMatrices)
            matrix = Math::Matrix4x4f::Identity();
    }
}
}
