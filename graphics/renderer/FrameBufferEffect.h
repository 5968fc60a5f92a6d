#pragma once
// Frame-buffer post effects. An effect (read from a ".ffx.xml" file, FBEffectBuilderXML2.h) owns
// named resources (render targets, floats, vectors, engine values, the back-buffer copy) and stages
// that frame events trigger; a stage holds filters, and a filter is a material instance with a list
// of instructions (FBInstructions.h) that bind targets, copy surfaces, move values into material
// parameters and draw the full-screen quad with one of the material's semantics.
//
// Effects live in effect lists (the library, the active area's list and the transient list, see
// FrameBufferGlobals.h). Effects may require other effects: activating one activates what it
// requires, and deactivating it releases the requirements that no other active effect needs.
//
// Bad effect data is not logged here: it yields fewer effects, resources that are not ready, or
// invalid filters. Effects, lists and resources belong to the thread that builds the frame.

#include "base/math/VectorUA4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/textures/TextureManager.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Graphics
{
class MaterialObjectInstance;
class MaterialSemantic;
class RenderTarget;
}

namespace Renderer
{
class FrameBufferInstruction;

// Frame events. Names are those of a stage's "event" attribute.
enum FBEffectEvent : int32_t
{
    FBEventStart = 0,
    FBEventStop = 1,
    FBEventBeginFrame = 2,
    FBEventEndFrame = 3,
    // No name: resets the effect time of engine-value resources.
    FBEventResetTime = 4,
    FBEventStaticGeomStart = 5,
    FBEventStaticGeomEnd = 6,
    FBEventMotionGeometryStart = 7,
    FBEventMotionGeometryEnd = 8,
    FBEventDistortionMaskEnd = 9,
    // Stages run by name (submission programs, material effect passes).
    FBEventUserDefined = 10,
    // Any other name: never fired.
    FBEventNever = 11,
};
// The event of a name, ignoring ASCII case; FBEventNever for anything else.
int32_t ParseFBEffectEvent(const YDBase::YDString& name);

enum FBResourceType : int32_t
{
    FBResourceRenderTarget = 0,
    FBResourceBackbuffer = 1,
    FBResourceTexture = 2,
    FBResourceFloat32 = 3,
    FBResourceVector4f = 4,
    FBResourceYdrin = 5,
};

// The engine values a "runtime" resource follows.
enum FBYdrinValue : int32_t
{
    FBYdrinBackbufferWidth = 0,
    FBYdrinBackbufferHeight = 1,
    FBYdrinEffectTime = 2,
    FBYdrinSceneFocalPlane = 3,
    FBYdrinNone = 4,
};

// Engine pixel and depth format codes of render targets.
enum FBFormat : int32_t
{
    FBFormatR8G8B8 = 2,
    FBFormatA8R8G8B8 = 3,
    FBFormatG16R16 = 9,
    FBFormatA16B16G16R16 = 11,
    FBFormatL8 = 12,
    FBFormatD32 = 27,
    FBFormatD24S8 = 28,
    FBFormatD24X8 = 29,
    FBFormatG16R16F = 32,
    FBFormatA16B16G16R16F = 33,
    FBFormatR32F = 34,
    FBFormatG32R32F = 35,
    FBFormatA32B32G32R32F = 36,
};
// The format of a "format" name, ignoring ASCII case; 32-bit ARGB for any other text.
int32_t ParseFBPixelFormat(const YDBase::YDString& name);

class FrameBufferResource
{
public:
    FrameBufferResource(int32_t type, const YDBase::YDString& name) : type(type), name(name) {}
    FrameBufferResource(const FrameBufferResource&) = delete;
    FrameBufferResource& operator=(const FrameBufferResource&) = delete;

    // One attribute of the resource's element, in document order.
    virtual void ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& value) = 0;
    // Called once when the element ends; true when the resource is ready.
    virtual bool Realize() = 0;
    virtual void OnEvent(int32_t /*event*/) {}
    virtual ~FrameBufferResource() = default;
    // Starts a blend from what the partner (the resource of the same place in the previous
    // effect set) shows now.
    virtual void BlendFrom(FrameBufferResource* /*other*/, float /*seconds*/) {}

    int32_t type;
    // 0 numeric, 1 slider, 2 default. Kept for editing tools with `exposed` and `animatable`.
    int32_t exposure = 2;
    YDBase::YDString name;
    bool ready = false;
    bool exposed = false;
    bool animatable = false;
};

// Null for a missing name or an unknown type.
FrameBufferResource* CreateFrameBufferResource(const YDBase::YDString& name, int32_t type);

struct FloatInterpolation
{
    float from = 0.0f;
    float to = 0.0f;
    float duration = 0.0f;
    float current = 0.0f;
    float elapsed = 0.0f;
    float fraction = 0.0f;
    bool active = false;

    void Start(float fromValue, float toValue, float seconds);
    void Advance(float seconds);
};

class FBFloat32Resource final : public FrameBufferResource
{
public:
    explicit FBFloat32Resource(const YDBase::YDString& name) : FrameBufferResource(FBResourceFloat32, name) {}
    void ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& value) override;
    bool Realize() override { return ready; }
    void OnEvent(int32_t event) override;
    void BlendFrom(FrameBufferResource* other, float seconds) override;

    // Stops any blend.
    void SetValue(float x);
    float GetCurrentValue() const { return blend.active ? blend.current : value; }

    float value = 0.0f;
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    FloatInterpolation blend;
};

class FBVector4fResource final : public FrameBufferResource
{
public:
    explicit FBVector4fResource(const YDBase::YDString& name) : FrameBufferResource(FBResourceVector4f, name) {}
    void ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& value) override;
    bool Realize() override { return ready; }

    // Aligned: material parameters read it as a four-float vector through its address.
    alignas(16) Math::VectorUA4f value;
};

class FBYdrinResource final : public FrameBufferResource
{
public:
    explicit FBYdrinResource(const YDBase::YDString& name) : FrameBufferResource(FBResourceYdrin, name) {}
    void ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& value) override;
    bool Realize() override { return ready; }
    void OnEvent(int32_t event) override;

    int32_t which = FBYdrinNone;
    float value = 0.0f;
    float range[2] = {0.0f, 0.0f};
    // While set the per-event update leaves the value as last written (screen fades drive it).
    bool hold = false;
};

class FBBackbufferResource final : public FrameBufferResource
{
public:
    explicit FBBackbufferResource(const YDBase::YDString& name)
        : FrameBufferResource(FBResourceBackbuffer, name)
    {
    }
    void ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& value) override;
    bool Realize() override;

    int32_t index = 1;
};

// A texture of the texture manager named like the resource. No element of the effect format
// makes one.
class FBTextureResource final : public FrameBufferResource
{
public:
    explicit FBTextureResource(const YDBase::YDString& name) : FrameBufferResource(FBResourceTexture, name) {}
    void ParseAttribute(const YDBase::YDString&, const YDBase::YDString&) override {}
    bool Realize() override;

    TexManager::TexturePointer texture;
};

class IFBGenericSurfaceResource : public FrameBufferResource
{
public:
    // Size and back-buffer snapshot from the driver's current back buffer.
    IFBGenericSurfaceResource(int32_t type, const YDBase::YDString& name);
    virtual void SetFormat(int32_t format) { this->format = format; }
    virtual void SetDepthFormat(int32_t /*format*/) {}

    uint32_t width = 0;
    uint32_t height = 0;
    // -1: absolute size; otherwise the share of the back buffer.
    float widthFactor = -1.0f;
    float heightFactor = -1.0f;
    int32_t format = FBFormatA8R8G8B8;
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    bool backBufferWindowed = true;
};

class FBRenderTargetResource final : public IFBGenericSurfaceResource
{
public:
    enum Flags : uint32_t
    {
        FormatGiven = 0x01,
        OwnDepth = 0x02,
        BackBufferDepth = 0x04,
        UsesSharedTexture = 0x08,
        Shared = 0x10,
        AutoClear = 0x80,
    };

    explicit FBRenderTargetResource(const YDBase::YDString& name);
    ~FBRenderTargetResource() override;
    void ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& value) override;
    // Creates the render texture; a size of 0 or above the device's largest texture is refused.
    bool Realize() override;
    void SetFormat(int32_t format) override;
    void SetDepthFormat(int32_t format) override;

    Graphics::RenderTarget* GetRenderTarget() const { return renderTarget; }

    uint32_t flags = 0;
    int32_t depthFormat = FBFormatD32;
    Graphics::RenderTarget* renderTarget = nullptr;
    TexManager::TexturePointer texture;
    float clearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t clearFlags = 1;
    // 1 when the render target was made over a shared texture and is this resource's to release.
    int32_t ownsRenderTarget = 0;

private:
    void ReleaseRenderTarget();
};

// A size expression of a target's "width" or "height": a number of pixels, or "backbuffer_width"
// / "backbuffer_height" optionally multiplied ("*n") or divided ("/n").
void ParseFBSizeExpression(const YDBase::YDString& text, uint32_t backBufferWidth, uint32_t backBufferHeight,
                           uint32_t& size, float& factor);

class FrameBufferFilter
{
public:
    // An empty material name makes a valid filter without material; otherwise the filter is valid
    // only when the material object manager made an instance, which the filter then owns.
    FrameBufferFilter(const YDBase::YDString& name, const YDBase::YDString& materialName);
    virtual ~FrameBufferFilter();
    FrameBufferFilter(const FrameBufferFilter&) = delete;
    FrameBufferFilter& operator=(const FrameBufferFilter&) = delete;

    // Appended only when valid; an invalid one is deleted.
    void AddInstruction(FrameBufferInstruction* instruction);
    void Execute();
    void NotifyViewportChanged();

    // Parameter storage of the material instance; null without a valid filter with a material.
    float* GetFloatParameter(const YDBase::YDString& name) const;
    Math::VectorUA4f* GetVector4fParameter(const YDBase::YDString& name) const;
    float* AddFloatParameter(const YDBase::YDString& name, float value);
    Math::VectorUA4f* AddVector4fParameter(const YDBase::YDString& name, const Math::VectorUA4f& value);
    const TexManager::TexturePointer* GetTextureParameter(const YDBase::YDString& name) const;
    const TexManager::TexturePointer* AddTextureParameter(const YDBase::YDString& name,
                                                          const TexManager::TexturePointer& texture);
    // The material's semantic of that name, or its preferred one for null.
    Graphics::MaterialSemantic* FindSemantic(const YDBase::YDString* name) const;

    bool valid = false;
    bool ownsMaterial = false;
    YDBase::YDString name;
    std::vector<FrameBufferInstruction*> instructions;
    Graphics::MaterialObjectInstance* material = nullptr;

private:
    bool HasMaterial() const { return valid && material; }
};

class FrameBufferStage
{
public:
    FrameBufferStage(const YDBase::YDString& name, int32_t event) : name(name), event(event) {}
    virtual ~FrameBufferStage();
    FrameBufferStage(const FrameBufferStage&) = delete;
    FrameBufferStage& operator=(const FrameBufferStage&) = delete;

    // Null or invalid filters are refused (and deleted); sets hasFilters.
    void AddFilter(FrameBufferFilter* filter);
    // Every filter when the event is the stage's.
    void Run(int32_t firedEvent);
    // Every filter, whatever the event.
    void Run();

    YDBase::YDString name;
    int32_t event;
    bool hasFilters = false;
    std::vector<FrameBufferFilter*> filters;
};

class FrameBufferEffect
{
public:
    enum RequirementUpdate : uint32_t
    {
        ActivateRequired = 1,
        ReleaseRequired = 2,
        UnlinkRequired = 4,
    };

    explicit FrameBufferEffect(const YDBase::YDString& id) : id(id) {}
    // Releases and unlinks its requirements and leaves the effects that require it. An effect must
    // be out of every list before it goes.
    virtual ~FrameBufferEffect();
    virtual void RunEvent(int32_t event);
    FrameBufferEffect(const FrameBufferEffect&) = delete;
    FrameBufferEffect& operator=(const FrameBufferEffect&) = delete;

    void AddStage(FrameBufferStage* stage);
    // False (the resource stays the caller's) when a resource of that name is there already.
    bool AddResource(FrameBufferResource* resource);
    FrameBufferResource* FindResource(const YDBase::YDString& name) const;
    FrameBufferStage* FindStage(const YDBase::YDString& name) const;
    uint32_t StageCount() const { return static_cast<uint32_t>(stages.size()); }
    FrameBufferStage* GetStage(uint32_t index) const { return index < stages.size() ? stages[index] : nullptr; }
    void UpdateResources(int32_t event);
    // Blends the resources from an effect of the same id (exact case), pair by pair in name order.
    void BlendResourcesFrom(FrameBufferEffect* other, float seconds);
    void NotifyViewportChanged();
    void UpdateRequirements(uint32_t flags);
    void ActivateRequirements();
    void ReleaseRequirements();
    void UnlinkFromRequirements();
    // This effect requires `required` (each side recorded once).
    void LinkRequirement(FrameBufferEffect* required);

    bool active = false;
    YDBase::YDString id;
    std::vector<FrameBufferStage*> stages;
    std::map<YDBase::YDString, FrameBufferResource*> resources;
    std::vector<FrameBufferEffect*> requiredBy;
    std::vector<FrameBufferEffect*> requiredEffects;
    int32_t layer = 0;
    int32_t minLod = 0;
    bool availability = false;
    // How many lists hold the effect (checked when it is deleted).
    int32_t listCount = 0;
};

// A new inactive effect.
FrameBufferEffect* CreateFrameBufferEffect(const YDBase::YDString& id);
// Switches the effect on or off: on runs "start" and activates its requirements, off runs "stop"
// and releases what no other active effect needs. No change runs nothing.
void SetFrameBufferNodeActive(FrameBufferEffect* effect, bool active);

class FrameBufferEffectList
{
public:
    FrameBufferEffectList() = default;
    explicit FrameBufferEffectList(size_t reserve) { effects.reserve(reserve); }
    // A list does not own its effects: owners delete them with DeleteAll first.
    ~FrameBufferEffectList();
    FrameBufferEffectList(const FrameBufferEffectList&) = delete;
    FrameBufferEffectList& operator=(const FrameBufferEffectList&) = delete;

    void RunEvent(int32_t event);
    // First effect whose id equals the name with A-Z folded.
    FrameBufferEffect* FindById(const YDBase::YDString& name) const;
    void BlendFrom(const FrameBufferEffectList* previous, float seconds);
    // Loads the file, switches each loaded effect as asked, appends and sorts; the count loaded.
    uint32_t LoadFile(const YDBase::YDString& name, bool active);
    void Add(FrameBufferEffect* effect, bool sort);
    // Takes the first occurrence out; false when it is not listed.
    bool Remove(FrameBufferEffect* effect);
    // Takes the effect at the index out and hands it over.
    FrameBufferEffect* TakeAt(size_t index);
    bool Contains(const FrameBufferEffect* effect) const;
    // By layer ascending, compared as unsigned numbers.
    void Sort();
    // Deletes every effect, last first.
    void DeleteAll();
    size_t Size() const { return effects.size(); }
    bool IsEmpty() const { return effects.empty(); }
    FrameBufferEffect* At(size_t index) const { return index < effects.size() ? effects[index] : nullptr; }

    std::vector<FrameBufferEffect*> effects;
    bool enabled = true;
};
}
