#pragma once
// Renderer::NodeLightSet: the lights the light manager chose for one renderable node, each in a
// slot that fades in and out over a quarter of a second, and what the node's material reads of
// them: a fixed block of 13 four-float constants, the ambient colour, the light-probe texture and
// the probe's three matrices.
//
// Light references are weak handles: a light that leaves its scene reads as gone, and its slot is
// dropped the next time the node's fades advance.
//
// Update thread, during visibility and submission.

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/textures/TextureManager.h"

#include <cstdint>
#include <vector>

namespace GraphicsStructures
{
class ObjectNodeLight;
}
namespace Graphics
{
class MaterialObjectInstance;
}

namespace Renderer
{
// The shared handle of one filed light. The light manager holds the counted reference while the
// light is filed and clears the light when it files it out, so weak holders never see a light that
// has left the scene.
class LightReference final : public Multithreading::SynchSafePointerList<LightReference>
{
public:
    explicit LightReference(GraphicsStructures::ObjectNodeLight* light) : m_light(light) {}
    GraphicsStructures::ObjectNodeLight* GetLight() const { return m_light; }
    void Forget() { m_light = nullptr; }

private:
    GraphicsStructures::ObjectNodeLight* m_light;
};

using LightPointer = Multithreading::TypedSynchSafePointer<LightReference>;

// The light behind a safe pointer; null once it left its scene or the handle is gone.
GraphicsStructures::ObjectNodeLight* LightOf(const LightPointer& pointer);

struct LightSlot
{
    enum State : uint8_t
    {
        kNone = 0,
        kFadingIn = 1,
        kOn = 2,
        kFadingOut = 3,
    };

    // A weak reference (the manager's lists hold the counted ones).
    LightPointer light;
    uint8_t state = kNone;
    float timer = 0.0f;
    uint8_t mark = 0;

    float GetFadeFactor() const;
};

class NodeLightSet
{
public:
    static constexpr uint32_t kSlotLists = 4;
    static constexpr uint32_t kConstantVectors = 13;
    static constexpr float kFadeSeconds = 0.25f;

    NodeLightSet();
    NodeLightSet(const NodeLightSet&) = delete;
    NodeLightSet& operator=(const NodeLightSet&) = delete;

    // The 208-byte block, rebuilt first when the renderer's frame number or the lights changed
    // since the last build.
    const Math::Vector4f* GetConstants(const Math::Vector4f& ambientBias);
    const TexManager::TexturePointer& GetProbeTexture(const Math::Vector4f& ambientBias);
    // The three matrices as one 192-byte block.
    const Math::Matrix4x4f* GetProbeMatrices(const Math::Vector4f& ambientBias);
    // Booleans 0 to 3 of the instance: a light in list 0, in list 1, a probe, a lit key light.
    void SetPermutationFlags(Graphics::MaterialObjectInstance& instance, bool asFloat) const;
    void SetKeyLight(const Math::Vector4f& direction, const Math::Vector4f& colour);
    void SetLimits(int32_t userValue);
    void Clear();

    std::vector<LightSlot>& GetSlots(uint32_t list) { return m_slots[list]; }
    const std::vector<LightSlot>& GetSlots(uint32_t list) const { return m_slots[list]; }
    uint32_t GetLimit(uint32_t list) const { return list < 2 ? m_limits[list] : 1; }

    // Assignment bookkeeping the light manager keeps here.
    float keyFactor = 1.0f;
    float keyTarget = 1.0f;
    float randomPhase = 0.0f;
    int32_t lightsChangedStamp = 0;
    int32_t instantStamp = 0;
    int32_t frameStamp = 0;
    // Set: the node is lit at its owner's light reference point instead of its own sphere.
    uint8_t positionFromOwner = 0;
    int32_t userValue = 0;

    // The slots or the key light changed: the constants are built again at the next read.
    void Invalidate() { m_constantsCurrent = false; }

private:
    void UpdateConstants(const Math::Vector4f& ambientBias);
    void UpdateProbe();

    std::vector<LightSlot> m_slots[kSlotLists];
    Math::Vector4f m_constants[kConstantVectors];
    uint32_t m_limits[2] = {2, 3};
    TexManager::TexturePointer m_probeTexture;
    const GraphicsStructures::ObjectNodeLight* m_probe = nullptr;
    Math::Matrix4x4f m_probeMatrices[3];
    Math::Vector4f m_lastAmbientBias{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_constantsCurrent = false;
    // The renderer's frame number at the last build; -1 before the first.
    int64_t m_constantsFrame = -1;
};

// Whether a probe that lights a node again keeps the texture and matrices it gave last time.
void SetKeepProbeData(bool keep);
}
