#pragma once
// GraphicsStructures::ObjectNodeWeapontrail: the ribbon a swung weapon (or any moving part of a
// model) leaves behind. The node is a segment along its local +Z axis, from its origin (the base)
// to the tip. While on, it keeps a history of base and tip positions sampled 120 times a second,
// the newest first, so the ribbon covers the last `Duration` seconds; frames longer than a sample
// are filled in along straight lines or, for wielded weapons, along the arc of the object's
// rotation. Switched off, the history collapses onto the current segment before the trail goes.
// Each frame the history is copied into a dynamic stream and drawn as a triangle strip whose
// texture runs along the trail.
//
// Runs on the thread that draws the owning object's scene; stream locks go through that thread's
// driver. No lock of its own.

#include "base/math/Quaternion.h"
#include "graphics/scene/IWeaponTrailSwitch.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class VertexRenderStream;
}

namespace GraphicsStructures
{
class ObjectNodeWeapontrailBlueprint;

class ObjectNodeWeapontrail final : public ObjectNode,
                                    public Graphics::IRenderableNode,
                                    public Graphics::IWeaponTrailSwitch
{
public:
    static constexpr float kSamplesPerSecond = 120.0f;
    // Ten seconds of history: a longer duration from a model file is cut to it, so that a bad value
    // cannot ask for gigabytes.
    static constexpr uint32_t kMaxSamples = 1200;
    // One sample: base and tip, each a position of three floats and one the trail does not write.
    struct TrailSample
    {
        float base[4];
        float tip[4];
    };
    static_assert(sizeof(TrailSample) == 32, "the dynamic stream holds two 16-byte vertices per sample");

    // The samples a duration gives: none for a duration that is not finite or not above 0, none
    // below two (a strip of one sample has no texture run), at most kMaxSamples.
    static uint32_t SampleCountFor(float duration);

    ObjectNodeWeapontrail(Object* owner, const ObjectNodeWeapontrailBlueprint* blueprint);
    ~ObjectNodeWeapontrail() override;

    // The history and its streams and batch, through the driver given; a trail of fewer than two
    // samples makes none and draws nothing.
    void CreateResources(Graphics::GraphicsDriver* driver, uint32_t sampleCount);

    // ---- ObjectNode
    uint32_t GetKind() const override { return kKindWeaponTrail; }
    Graphics::IRenderableNode* AsRenderableNode() override { return this; }
    void TallyMemory(Graphics::DeviceMemoryCollector& collector) override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;

    // ---- Graphics::IRenderableNode
    const Math::Matrix4x4f& GetWorldTransform() override { return GetWorldMatrix(); }
    const Math::Matrix4x4f& GetObjectTransform() override { return GetWorldMatrix(); }
    const YDBase::YDString& GetName() override { return ObjectNode::GetName(); }
    // While on or collapsing: the update, then the strip through the material.
    void Render(Renderer::RenderContext& context) override;
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return GetMaterialInstance(); }
    uint32_t GetNodeType() override { return kKindWeaponTrail; }
    Graphics::IBaseObject* GetOwnerObject() override;
    Graphics::IRenderable* GetOwnerRenderable() override;
    bool SupportsMultiPass() override { return true; }
    // The update runs once before the passes; the passes only draw.
    void BeginPasses() override;
    void RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex) override;
    int32_t GetZoneId() override { return ObjectNode::GetZoneId(); }
    void GetPosition(float* position) override { GetWorldPosition3(position); }

    // ---- Graphics::IWeaponTrailSwitch
    bool IsTrailOn() const override { return m_on; }
    void SetTrailEnabled(bool on, bool arc) override;

    // One step of the history: the current segment, the fill-in or the collapse, then the copy
    // into the stream.
    void UpdateTrail();

    bool IsFading() const { return m_fading; }
    bool IsArcMode() const { return m_arcMode; }
    bool IsDrawn() const { return (m_on || m_fading) && GetBatch() != nullptr; }
    float GetFadeProgress() const { return m_fadeProgress; }
    uint32_t GetSampleCount() const { return m_sampleCount; }
    const std::vector<TrailSample>& GetSamples() const { return m_samples; }
    Graphics::VertexRenderStream* GetDynamicStream() const { return m_dynamicStream; }
    Graphics::VertexRenderStream* GetStaticStream() const { return m_staticStream; }

private:
    // The driver of the calling thread, else the one that made the streams.
    Graphics::GraphicsDriver* StreamDriver() const;
    void ReleaseResources();

    float m_segmentLength = 0.0f;
    std::vector<TrailSample> m_samples;
    Graphics::VertexRenderStream* m_dynamicStream = nullptr;
    Graphics::VertexRenderStream* m_staticStream = nullptr;
    Graphics::GraphicsDriver* m_streamDriver = nullptr;
    uint32_t m_sampleCount = 0;
    bool m_on = false;
    bool m_reset = false;
    bool m_fading = false;
    bool m_arcMode = false;
    Math::Quaternion m_previousOrientation;
    float m_fadeProgress = 0.0f;
};

class ObjectNodeWeapontrailBlueprint final : public ObjectNodeBlueprint
{
public:
    using ObjectNodeBlueprint::ObjectNodeBlueprint;

    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override { return static_cast<uint32_t>(sizeof(ObjectNodeWeapontrail)); }
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    bool UsesVariationTint() const override { return useVariationTint; }
    bool IsWeapontrail() const override { return true; }
    const ObjectNodeWeapontrailBlueprint* AsWeapontrailBlueprint() const override { return this; }

    float segmentLength = 0.0f;
    float duration = 0.0f;
    YDBase::YDString materialObject;
    bool useVariationTint = false;
};
}
