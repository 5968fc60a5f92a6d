/*
 * Draws the ribbon a moving segment leaves behind, as a strip with two vertices for each stored
 * sample. The history lives in system memory, newest sample first, and UpdateTrail advances it by
 * the elapsed time and then copies it whole into a dynamic stream; a second stream with colour and
 * texture coordinates is filled once. SetTrailEnabled only sets flags, which the next update turns
 * into a restart, a growing trail or a fade. Drawing goes through Render, which updates by itself,
 * or through BeginPasses followed by RenderPass calls. Resources must exist before an update has
 * any effect.
 */
#include "graphics/scene/ObjectNodeWeapontrail.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/math/Vector3f.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GraphicsStructures
{
namespace
{
constexpr float kTrailHalfPi = 1.57079632679f;
constexpr uint32_t kTrailDynamicUsage = 3;
constexpr uint32_t kTrailStaticUsage = 2;
constexpr uint32_t kTrailPrimitiveStrip = 1;
// Each TrailSample supplies two of these positions, the base and then the tip.
constexpr uint32_t kTrailPositionStride = 16;
constexpr uint32_t kTrailStaticStride = 12;
constexpr uint32_t kTrailWriteLock = 1;

// Positions in stream 0; an opaque white colour and the texture coordinate along the trail in
// stream 1.
constexpr Graphics::VertexElement kTrailDeclaration[] = {
    {0, 0, 2, 0, 0, 0},
    {1, 0, 4, 10, 0, 0},
    {1, 4, 1, 5, 0, 0},
    {Graphics::kVertexElementEnd, 0, -1, -1, 0, 0},
};

// The field order must match the stream 1 entries of kTrailDeclaration: colour at byte 0, the
// coordinate pair at byte 4.
struct TrailStaticVertex
{
    uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(TrailStaticVertex) == kTrailStaticStride, "the static stream's stride");

Math::Vector3f TrailPoint(const float* point)
{
    return {point[0], point[1], point[2]};
}

// Writes three floats only, so anything stored after them in the sample keeps its value.
void SetTrailPoint(float* point, const Math::Vector3f& value)
{
    point[0] = value.x;
    point[1] = value.y;
    point[2] = value.z;
}

void SetTrailSample(ObjectNodeWeapontrail::TrailSample& sample, const Math::Vector3f& base, const Math::Vector3f& tip)
{
    SetTrailPoint(sample.base, base);
    SetTrailPoint(sample.tip, tip);
}
}

// Turns a duration into a history length, cut down to a whole number and capped at kMaxSamples. A
// strip needs two samples to span any area, so a product of 1.9 gives 0, meaning no trail, while
// 2.5 gives 2.
uint32_t ObjectNodeWeapontrail::SampleCountFor(float duration)
{
    const float samples = duration * kSamplesPerSecond;
    // Rejects NaN, infinity, zero and negative products. With the cap below, this keeps the cast
    // to an unsigned integer in range, which would otherwise be undefined.
    if (!std::isfinite(samples) || !(samples > 0.0f))
        return 0;
    if (samples >= static_cast<float>(kMaxSamples))
        return kMaxSamples;
    const auto count = static_cast<uint32_t>(samples);
    return count < 2 ? 0 : count;
}

// Without a blueprint the segment length is 0, so base and tip coincide and the trail has no
// width.
ObjectNodeWeapontrail::ObjectNodeWeapontrail(Object* owner, const ObjectNodeWeapontrailBlueprint* blueprint)
    : ObjectNode(owner, blueprint), m_segmentLength(blueprint ? blueprint->segmentLength : 0.0f)
{
}

ObjectNodeWeapontrail::~ObjectNodeWeapontrail()
{
    ReleaseResources();
}

// Prefers the calling thread's driver and falls back on the one that created the streams, which is
// why ReleaseResources clears m_streamDriver only after destroying them.
Graphics::GraphicsDriver* ObjectNodeWeapontrail::StreamDriver() const
{
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    return driver ? driver : m_streamDriver;
}

void ObjectNodeWeapontrail::ReleaseResources()
{
    // The batch reads both streams: it goes first.
    SetOwnBatch(nullptr, nullptr);
    if (Graphics::GraphicsDriver* driver = StreamDriver())
    {
        if (m_dynamicStream)
            driver->DestroyStream(m_dynamicStream);
        if (m_staticStream)
            driver->DestroyStream(m_staticStream);
    }
    m_dynamicStream = nullptr;
    m_staticStream = nullptr;
    m_streamDriver = nullptr;
    m_samples.clear();
    m_sampleCount = 0;
}

// Rebuilds everything for a new sample count. A null driver or a count outside 2 to kMaxSamples
// leaves the node with no history, so UpdateTrail returns at once.
void ObjectNodeWeapontrail::CreateResources(Graphics::GraphicsDriver* driver, uint32_t sampleCount)
{
    ReleaseResources();
    if (!driver || sampleCount < 2 || sampleCount > kMaxSamples)
        return;
    m_samples.assign(sampleCount, TrailSample{});
    m_sampleCount = sampleCount;
    m_streamDriver = driver;
    m_dynamicStream = driver->CreateVertexStream(nullptr, sampleCount * sizeof(TrailSample), kTrailDynamicUsage, 1,
                                                 false, false);
    std::vector<TrailStaticVertex> fixed(2 * static_cast<size_t>(sampleCount));
    const float last = static_cast<float>(sampleCount - 1);
    for (uint32_t i = 0; i < sampleCount; ++i)
    {
        // The coordinate belongs to the slot, not to the sample passing through it: with 5 samples
        // u is 0, 0.25, 0.5, 0.75 and 1 from newest to oldest. v is 0 at the base and 1 at the
        // tip.
        const float u = static_cast<float>(i) / last;
        fixed[2 * i] = {0xFFFFFFFFu, u, 0.0f};
        fixed[2 * i + 1] = {0xFFFFFFFFu, u, 1.0f};
    }
    m_staticStream = driver->CreateVertexStream(fixed.data(), static_cast<uint32_t>(fixed.size() * kTrailStaticStride),
                                                kTrailStaticUsage, 1, false, false);
    // If one stream failed there is no batch; the other stays owned by the node until
    // ReleaseResources.
    if (!m_dynamicStream || !m_staticStream)
        return;
    const Graphics::StreamEntry streams[3] = {{m_dynamicStream, 0, 0, kTrailPositionStride},
                                              {m_staticStream, 1, 0, kTrailStaticStride},
                                              {nullptr, 0, 0, 0}};
    // The batch starts with zero counts; UpdateTrail sets them once it has samples to show.
    SetOwnBatch(driver->CreateBatch(streams, 0, kTrailPrimitiveStrip, 0, kTrailDeclaration, 0), driver);
}

void ObjectNodeWeapontrail::TallyMemory(Graphics::DeviceMemoryCollector& collector)
{
    ObjectNode::TallyMemory(collector);
    if (m_dynamicStream)
        m_dynamicStream->ReportDeviceMemory(collector);
    if (m_staticStream)
        m_staticStream->ReportDeviceMemory(collector);
}

void ObjectNodeWeapontrail::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
    bytes += static_cast<uint32_t>(sizeof(ObjectNodeWeapontrail) - sizeof(ObjectNode));
}

Graphics::IBaseObject* ObjectNodeWeapontrail::GetOwnerObject()
{
    return m_owner;
}

Graphics::IRenderable* ObjectNodeWeapontrail::GetOwnerRenderable()
{
    return m_owner;
}

void ObjectNodeWeapontrail::Render(Renderer::RenderContext& context)
{
    if (!m_on && !m_fading)
        return;
    // Runs before the IsDrawn test, so the history keeps up with time even when nothing is drawn.
    UpdateTrail();
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!IsDrawn() || !instance)
        return;
    context.currentNode = this;
    instance->Render(GetBatch(), context, 1);
}

// Advances the trail once for the passes that follow. RenderPass doesn't update, because every
// update adds the full elapsed time and several passes would age the trail several times.
void ObjectNodeWeapontrail::BeginPasses()
{
    if (m_on || m_fading)
        UpdateTrail();
}

void ObjectNodeWeapontrail::RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass,
                                       uint32_t passIndex)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!IsDrawn() || !instance)
        return;
    context.currentNode = this;
    instance->RenderPass(GetBatch(), context, 1, pass, passIndex);
}

// Repeating the current state changes nothing, not even the arc mode. Switching on cancels a
// running fade and asks for a restart; switching off starts a fade from zero progress.
void ObjectNodeWeapontrail::SetTrailEnabled(bool on, bool arc)
{
    if (on == m_on)
        return;
    m_arcMode = arc;
    m_on = on;
    m_reset = on;
    m_fading = !on;
    if (!on)
        m_fadeProgress = 0.0f;
}

// Moves the history on by one step of time, in one of three ways: restart, fade or growth. Call it
// once per frame.
void ObjectNodeWeapontrail::UpdateTrail()
{
    const uint32_t n = m_sampleCount;
    if (n < 2 || m_samples.size() != n)
        return;
    const Math::Matrix4x4f& world = GetWorldMatrix();
    const Math::Vector3f B = Math::Vector3f::FromHomogeneous(Math::Matrix4x4f::Transform(world, {0.0f, 0.0f, 0.0f, 1.0f}));
    const Math::Vector3f T =
        Math::Vector3f::FromHomogeneous(Math::Matrix4x4f::Transform(world, {0.0f, 0.0f, m_segmentLength, 1.0f}));
    Math::Quaternion Q;
    float dt = 0.0f;
    // The trail follows the clock its object's animation follows, so a paused game's swords and
    // their trails stop together.
    if (m_owner)
    {
        m_owner->GetOrientation(Q);
        dt = ObjectServices::Get().GetElapsedTime(m_owner->GetTimerChannel()) *
             static_cast<float>(m_owner->GetAnimationSpeed());
    }
    else
    {
        dt = ObjectServices::Get().GetElapsedTime(0);
    }

    if (m_reset)
    {
        // Collapses the whole history onto the current segment, so no ribbon stretches from where
        // the trail was last shown.
        for (TrailSample& sample : m_samples)
            SetTrailSample(sample, B, T);
        m_reset = false;
    }
    else if (m_fading)
    {
        m_fadeProgress += dt;
        // Past 1 the blend would carry the samples beyond the current segment.
        const float p = std::min(m_fadeProgress, 1.0f);
        SetTrailSample(m_samples[0], B, T);
        // Goes from newest to oldest and blends in place, so each sample moves towards its already
        // moved neighbour. At p = 1 each one copies the one before it, and the whole trail ends on
        // the current segment.
        for (uint32_t i = 1; i < n; ++i)
        {
            const TrailSample& newer = m_samples[i - 1];
            TrailSample& sample = m_samples[i];
            SetTrailSample(sample, TrailPoint(sample.base) * (1.0f - p) + TrailPoint(newer.base) * p,
                           TrailPoint(sample.tip) * (1.0f - p) + TrailPoint(newer.tip) * p);
        }
        if (m_fadeProgress >= 1.0f)
        {
            m_fading = false;
            m_fadeProgress = 0.0f;
        }
    }
    else if (m_on)
    {
        const float steps = dt * kSamplesPerSecond;
        // A negative or non-finite step moves nothing; a step past the history refills it whole.
        const uint32_t shift = !(steps > 0.0f) ? 0u
                               : steps >= static_cast<float>(n) ? n
                                                                : static_cast<uint32_t>(steps);
        // Opens free slots at the front: with 10 samples and a shift of 3, slots 0 to 6 move to 3
        // to 9. The ranges overlap, hence memmove. Slot 0 isn't overwritten, so it still holds the
        // previous newest sample read below.
        if (shift > 0 && shift < n)
            std::memmove(m_samples.data() + shift, m_samples.data(), (n - shift) * sizeof(TrailSample));
        // Fills the slots between the previous segment and the current one, so a long frame leaves
        // evenly spaced samples instead of a gap. With a shift of 4, slots 3, 2 and 1 get t =
        // 0.25, 0.5 and 0.75, and slot 0 gets the current segment.
        if (shift > 1)
        {
            const Math::Vector3f Pb = TrailPoint(m_samples[0].base);
            const Math::Vector3f Pt = TrailPoint(m_samples[0].tip);
            const float step = 1.0f / static_cast<float>(shift);
            const Math::Vector3f M = (Pb + B) * 0.5f;
            const float r = (B - Pb).Length() * 0.5f;
            // Close to 1 when the old and new segments are parallel, 0 when they are
            // perpendicular; it scales the bulge so that a move without turning stays straight.
            const float c = std::fabs(Math::Dot(Math::Vector3f::Normalize(T - B), Math::Vector3f::Normalize(Pt - Pb)));
            float t = step;
            for (uint32_t j = shift - 1; j >= 1; --j, t += step)
            {
                Math::Vector3f base;
                Math::Vector3f tip;
                if (!m_arcMode)
                {
                    base = Pb + (B - Pb) * t;
                    tip = Pt + (T - Pt) * t;
                }
                else
                {
                    Math::Quaternion q;
                    Math::QuaternionInterpolate(q, m_previousOrientation, Q, t);
                    const Math::Vector3f U = Math::QuaternionRotate(q, Math::Vector3f(0.0f, 0.0f, 1.0f));
                    const Math::Vector3f L = Pb + (B - Pb) * t;
                    // The cosine is 0 at both ends of the path and 1 at its middle, so the curve
                    // meets the known samples. For r = 2 and perpendicular segments the middle is
                    // pushed out by 0.25 * 1 * 2 = 0.5. The test on r avoids dividing by zero when
                    // the base hasn't moved.
                    const float bulge =
                        r > 0.0f ? 0.25f * (1.0f - c) * r * std::cos(kTrailHalfPi * (L - M).Length() / r) : 0.0f;
                    base = L + U * bulge;
                    // Placing the tip from the turned axis keeps the segment's length through a
                    // swing; blending the tips in a straight line would shorten it.
                    tip = base + U * m_segmentLength;
                }
                SetTrailSample(m_samples[j], base, tip);
            }
        }
        SetTrailSample(m_samples[0], B, T);
    }
    // Stored in every mode and only after the loop has used the old value, so the next arc starts
    // from the orientation of this update.
    m_previousOrientation = Q;

    // A fade that has just finished uploads nothing.
    if (!m_on && !m_fading)
        return;
    Graphics::GraphicsDriver* driver = StreamDriver();
    if (!driver || !m_dynamicStream)
        return;
    const uint32_t bytes = n * static_cast<uint32_t>(sizeof(TrailSample));
    if (void* target = driver->LockStream(m_dynamicStream, 0, bytes, kTrailWriteLock))
    {
        std::memcpy(target, m_samples.data(), bytes);
        driver->UnlockStream(m_dynamicStream);
    }
    if (Graphics::Batch* batch = GetBatch())
    {
        // Two vertices per sample, base and tip alternating: 5 samples make a strip of 10.
        batch->SetElementCount(2 * n);
        batch->SetVertexCount(2 * n);
    }
}

// ---- Blueprint

std::unique_ptr<ObjectNode> ObjectNodeWeapontrailBlueprint::CreateNode(int32_t& counter, Object* object,
                                                                       Object* sourceObject,
                                                                       const ObjectBlueprint* objectBlueprint,
                                                                       Graphics::GraphicsDriver* driver) const
{
    // The caller owns the returned node; the object is given a plain pointer to it, and only after
    // its material, children and streams have been set up.
    auto node = std::make_unique<ObjectNodeWeapontrail>(object, this);
    InitNode(object, *node);
    if (!materialObject.IsEmpty())
        node->SetMaterialInstance(std::unique_ptr<Graphics::MaterialObjectInstance>(
            Graphics::MaterialObjectManager::GetInstance().CreateInstance(materialObject)));
    CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    node->CreateResources(driver, ObjectNodeWeapontrail::SampleCountFor(duration));
    if (object)
        object->AddRenderableNode(node.get());
    return node;
}

void ObjectNodeWeapontrailBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    systemBytes += static_cast<uint32_t>(sizeof(*this)) + NodeBlueprintStringBytes(materialObject);
    ObjectNodeBlueprint::GetMemoryFootprint(systemBytes, secondBytes);
}
}
