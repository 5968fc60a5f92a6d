#pragma once
// Light nodes: point lights, light probes and ambient lights hanging in a renderable object's node
// tree. Each scene's light manager collects them, asks each one for its influence at a lit point
// and orders them by it; the fields the manager files and filters by (link value, id word,
// restriction, falloff mode, dirty byte) live in the ILight part.
//
// Update thread only: the light manager reads and writes these while it assigns lights.

#include "base/math/Vector4f.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class Texture;
}

namespace GraphicsStructures
{
// Which zones a light reaches. The id comes first so that the node base reads it like any other
// zone record; a list holding the single value -1 reaches every zone.
struct LightZoneRecord
{
    int32_t id = -1;
    std::vector<int32_t> zones;

    // Stores the list sorted, which the lookups rely on.
    void SetZones(std::vector<int32_t> list);
};

// The blueprint values a light is created from. The model reader fills them from the light
// structs; tests fill them directly. A model file's light identifier is the id word, its domain
// the link value the light manager files point lights by, its version the falloff mode and its
// variation-tint flag the tint-by-owner flag.
struct LightBlueprintValues
{
    // Which node the blueprint makes.
    enum Kind : uint8_t
    {
        kPoint = 1,
        kAmbient = 2,
        kProbe = 3,
    };
    // The light identifier a model file stores when it gives none.
    static constexpr int32_t kNoFileLightId = -2;

    uint8_t kind = kPoint;
    uint8_t flags = 0;
    uint32_t linkValue = 0;
    int32_t idWord = -1;
    uint8_t restriction = 0;
    uint8_t falloffMode = 0;
    uint8_t isStatic = 0;
    uint8_t canBeOccluded = 0;
    Math::Vector4f colour{0.0f, 0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    // Amplitude (a fraction of the intensity), mean period and period spread of the flicker; a
    // light flickers only with a positive amplitude and a positive period.
    float waveValues[3] = {0.0f, 1.0f, 0.0f};
    // The probe's three irradiance matrices (red, green, blue), row major.
    float probeMatrices[3][16] = {};
    // The probe's cube texture; an empty name leaves the probe without one.
    YDBase::YDString probeTexture;
};

class LightBlueprint final : public ObjectNodeBlueprint
{
public:
    // The texture a probe whose reflection map is missing or not a cube map shows instead.
    static constexpr const char16_t* kBadCubeMapName = u"bad_cubemap";
    static constexpr int32_t kIrradianceValueCount = 48;

    LightBlueprint(const YDBase::YDString& nodeName, const LightBlueprintValues& values);
    ~LightBlueprint() override;
    const LightBlueprintValues& GetValues() const { return m_values; }
    // For the model reader, before the blueprint is shared.
    LightBlueprintValues& EditValues() { return m_values; }

    // Makes the node of the blueprint's kind with its subtree, the flicker of a point light and
    // the light's entry in the object's light list.
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    // Only a point light takes the object's variation tint.
    bool UsesVariationTint() const override;
    bool IsPointLight() const override { return m_values.kind == LightBlueprintValues::kPoint; }
    bool IsAmbientLight() const override { return m_values.kind == LightBlueprintValues::kAmbient; }
    bool IsLightProbe() const override { return m_values.kind == LightBlueprintValues::kProbe; }

    // Reads the probe's 48 irradiance values from the text resource: false, the matrices kept,
    // when it cannot be had. Values the text lacks or cannot be read as numbers become 0.
    bool LoadIrradianceMatrices(const YDBase::YDString& resourceName);
    // Loads a text's irradiance values into the matrices; for the resource loader and tests.
    void ParseIrradianceText(const uint8_t* bytes, size_t size);
    // Holds the probe's reflection texture, "bad_cubemap" when the named one is not a cube map.
    void LoadReflectionMap(const YDBase::YDString& textureName);
    Graphics::Texture* GetReflectionTexture() const { return m_reflection.Get(); }

private:
    LightBlueprintValues m_values;
    Multithreading::TypedSynchSafePointer<Graphics::Texture> m_reflection;
};

class ObjectController;

// Makes the flicker of a point light: a controller that wanders `target` around `*base` with the
// blueprint's three wave values (amplitude, period, period spread). The animation side installs
// it; without one a light does not flicker.
using WaveControllerFactory = std::unique_ptr<ObjectController> (*)(float* target, const float* base, float amplitude,
                                                                    float period, float spread);
void SetWaveControllerFactory(WaveControllerFactory factory);

class ILight
{
public:
    enum LightKind : int32_t
    {
        kKindNone = 0,
        kKindPoint = 1,
        kKindAmbient = 2,
        kKindProbe = 3,
    };

    virtual ~ILight() = default;
    virtual void MarkDirty() { m_dirty = 1; }
    // The node's world translation over the world matrix's w.
    virtual void GetPosition(Math::Vector4f& out) const = 0;
    virtual const YDBase::YDString& GetLightName() const = 0;
    virtual int32_t GetLightKind() const { return kKindNone; }
    virtual uint32_t GetLinkValue() const { return m_linkValue; }

    float GetInfluence() const { return m_influence; }
    const LightZoneRecord* GetZoneRecordOfLight() const { return m_zoneRecord; }
    int32_t GetIdWord() const { return m_idWord; }
    uint8_t GetDirty() const { return m_dirty; }
    void ClearDirty() { m_dirty = 0; }
    uint8_t GetRestriction() const { return m_restriction; }
    uint8_t GetTintByOwner() const { return m_tintByOwner; }
    uint8_t GetFalloffMode() const { return m_falloffMode; }
    void SetLinkValue(uint32_t value) { m_linkValue = value; }
    void SetIdWord(int32_t value) { m_idWord = value; }
    void SetRestriction(uint8_t value) { m_restriction = value; }
    void SetTintByOwner(uint8_t value) { m_tintByOwner = value; }
    void SetFalloffMode(uint8_t value) { m_falloffMode = value; }

protected:
    float m_influence = 0.0f;
    const LightZoneRecord* m_zoneRecord = nullptr;
    uint32_t m_linkValue = 0;
    int32_t m_idWord = -1;
    uint8_t m_dirty = 0;
    uint8_t m_restriction = 0;
    uint8_t m_tintByOwner = 0;
    uint8_t m_falloffMode = 0;
};

class ObjectNodeLight : public ObjectNode, public ILight
{
public:
    // Animation property ids the lights answer.
    static constexpr uint32_t kPropertyColour = 24;
    static constexpr uint32_t kPropertyRadius = 25;

    ObjectNodeLight(Object* owner, const ObjectNodeBlueprint* blueprint) : ObjectNode(owner, blueprint) {}

    uint32_t GetKind() const override { return kKindLight; }
    void GetPosition(Math::Vector4f& out) const override;
    const YDBase::YDString& GetLightName() const override { return GetName(); }

    // The record (null: none) goes to this light and every node below it.
    void SetZone(const LightZoneRecord* record);
    bool IsInZone(int32_t zone) const;
    // Computes, stores and returns the influence at the point; extra widens the light's reach.
    virtual float ComputeInfluence(const Math::Vector4f& point, float extra, int32_t zoneA, int32_t zoneB) = 0;
    virtual void UpdateAverageIntensity() {}

    // The blueprint's values, or null when the node was made without a light blueprint.
    const LightBlueprintValues* GetBlueprintValues() const;
    uint8_t GetBlueprintFlag() const;
    // Sets what every light takes from its blueprint; the kinds add their own values.
    virtual void ApplyBlueprint();

protected:
    // Both zone tests of the influence: a, and b unless b is -1.
    bool ReachesZones(int32_t zoneA, int32_t zoneB) const;
    // The colour times the owner's tint when the light takes its owner's tint.
    Math::Vector4f TintedColour(const Math::Vector4f& colour) const;
    // Whether an animation binding of the owner drives the value at the address.
    bool IsAnimated(const void* target) const;
};

class ObjectNodePointLight final : public ObjectNodeLight
{
public:
    ObjectNodePointLight(Object* owner, const ObjectNodeBlueprint* blueprint) : ObjectNodeLight(owner, blueprint) {}

    int32_t GetLightKind() const override { return kKindPoint; }
    float ComputeInfluence(const Math::Vector4f& point, float extra, int32_t zoneA, int32_t zoneB) override;
    void UpdateAverageIntensity() override;
    void ApplyBlueprint() override;
    void* GetPropertyAddress(int32_t id, bool* isObjectProperty) override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;

    // An animated colour is kept as the animation left it.
    void SetColour(const Math::Vector4f& colour);
    // An animated radius gets the value as its binding's rest value.
    void SetRadius(float radius);
    void SetIntensity(float intensity) { m_intensity = intensity; }
    const Math::Vector4f& GetColour() const { return m_colour; }
    float GetRadius() const { return m_radius; }
    float GetIntensity() const { return m_intensity; }
    float GetAverageIntensity() const { return m_averageIntensity; }
    // The flicker factor the manager multiplies with the intensity; a wave controller drives it.
    float GetSecondFactor() const { return m_secondFactor; }
    float* GetSecondFactorTarget() { return &m_secondFactor; }
    void GetEffectiveColour(Math::Vector4f& out) const { out = TintedColour(m_colour); }
    bool CanBeOccluded() const { return m_canBeOccluded; }
    bool IsStatic() const { return m_isStatic; }

private:
    Math::Vector4f m_colour{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_canBeOccluded = false;
    bool m_isStatic = false;
    float m_radius = 0.0f;
    float m_intensity = 1.0f;
    float m_averageIntensity = 0.0f;
    float m_secondFactor = 1.0f;
};

class ObjectNodeAmbientLight final : public ObjectNodeLight
{
public:
    ObjectNodeAmbientLight(Object* owner, const ObjectNodeBlueprint* blueprint) : ObjectNodeLight(owner, blueprint) {}

    int32_t GetLightKind() const override { return kKindAmbient; }
    float ComputeInfluence(const Math::Vector4f& point, float extra, int32_t zoneA, int32_t zoneB) override;
    void ApplyBlueprint() override;
    void* GetPropertyAddress(int32_t id, bool* isObjectProperty) override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;

    void SetColour(const Math::Vector4f& colour);
    const Math::Vector4f& GetColour() const { return m_colour; }
    void GetEffectiveColour(Math::Vector4f& out) const { out = TintedColour(m_colour); }

private:
    Math::Vector4f m_colour{0.0f, 0.0f, 0.0f, 0.0f};
};

class ObjectNodeLightProbe final : public ObjectNodeLight
{
public:
    ObjectNodeLightProbe(Object* owner, const ObjectNodeBlueprint* blueprint) : ObjectNodeLight(owner, blueprint) {}

    int32_t GetLightKind() const override { return kKindProbe; }
    float ComputeInfluence(const Math::Vector4f& point, float extra, int32_t zoneA, int32_t zoneB) override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;

    // The blueprint's three matrices (48 floats), or null without a light blueprint.
    const float* GetProbeMatrices() const;
    // The blueprint's cube texture name; empty without one.
    const YDBase::YDString& GetProbeTextureName() const;
};
}
