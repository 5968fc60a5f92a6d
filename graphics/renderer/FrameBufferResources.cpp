/*
 * Turns the text attributes of frame-buffer effects into typed resources: floats, vectors, engine
 * values, textures and render targets. CreateFrameBufferResource picks the class, ParseAttribute
 * fills it from name and text pairs, and Realize obtains what a surface needs from the texture
 * manager or the driver. OnEvent then keeps floats and engine values moving from frame to frame.
 * Surfaces read the back buffer size in their constructor, because size expressions parsed
 * afterwards are relative to it. The ready flag tells whether a resource holds something usable.
 */
#include "graphics/renderer/FrameBufferEffect.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/Viewport.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/FrameBufferText.h"

#include <cmath>

namespace Renderer
{
namespace
{
// Serves two tests: a float range narrower than this does not clamp, and a blend between values
// closer than this is not started.
constexpr float kBlendEpsilon = 1e-6f;

bool IsTrue(const YDBase::YDString& value)
{
    return value.EqualsNoCase(u"true");
}

// The main target's size comes first; the driver's display size is asked for only when either side
// of it is zero. With neither source the size stays 0 by 0 and windowed stays true, so callers
// have to cope with zero.
void ReadBackBuffer(uint32_t& width, uint32_t& height, bool& windowed)
{
    width = 0;
    height = 0;
    windowed = true;
    GetMainTargetSize(width, height);
    if (width && height)
        return;
    if (Graphics::GraphicsDriver* driver = EffectDriver())
    {
        int32_t w = 0;
        int32_t h = 0;
        driver->GetDisplaySize(w, h, windowed);
        // A negative size would become a huge unsigned number, so it is turned into 0.
        width = w > 0 ? static_cast<uint32_t>(w) : 0;
        height = h > 0 ? static_cast<uint32_t>(h) : 0;
    }
}

// Makes the viewport cover the whole target over the full 0 to 1 depth range. The factors are
// those of ParseFBSizeExpression, so a side given in plain pixels carries -1 here.
void SetTargetViewport(Graphics::RenderTarget* target, float widthFactor, float heightFactor)
{
    if (!target)
        return;
    if (target->viewport)
        target->viewport->Set(0, 0, static_cast<uint32_t>(target->GetWidth()), static_cast<uint32_t>(target->GetHeight()),
                              0.0f, 1.0f);
    target->widthScale = widthFactor;
    target->heightScale = heightFactor;
}
}

// Case does not matter, and the static geometry events have two spellings each. An unknown name
// gives FBEventNever instead of an error.
int32_t ParseFBEffectEvent(const YDBase::YDString& name)
{
    struct Entry
    {
        const char16_t* name;
        int32_t event;
    };
    static constexpr Entry kEvents[] = {
        {u"start", FBEventStart},
        {u"stop", FBEventStop},
        {u"beginframe", FBEventBeginFrame},
        {u"endframe", FBEventEndFrame},
        {u"staticgeomstart", FBEventStaticGeomStart},
        {u"staticgeom_start", FBEventStaticGeomStart},
        {u"staticgeomend", FBEventStaticGeomEnd},
        {u"staticgeom_end", FBEventStaticGeomEnd},
        {u"motiongeometrystart", FBEventMotionGeometryStart},
        {u"motiongeometryend", FBEventMotionGeometryEnd},
        {u"distortionmaskend", FBEventDistortionMaskEnd},
        {u"userdefined", FBEventUserDefined},
    };
    for (const Entry& entry : kEvents)
        if (name.EqualsNoCase(entry.name))
            return entry.event;
    return FBEventNever;
}

// The fallback format also answers for its own name: a8r8g8b8 is not in the table and reaches the
// last return like any unknown word.
int32_t ParseFBPixelFormat(const YDBase::YDString& name)
{
    struct Entry
    {
        const char16_t* name;
        int32_t format;
    };
    static constexpr Entry kFormats[] = {
        {u"r8g8b8", FBFormatR8G8B8},         {u"g16r16", FBFormatG16R16},
        {u"a16b16g16r16", FBFormatA16B16G16R16}, {u"l8", FBFormatL8},
        {u"g16r16f", FBFormatG16R16F},       {u"a16b16g16r16f", FBFormatA16B16G16R16F},
        {u"r32f", FBFormatR32F},             {u"g32r32f", FBFormatG32R32F},
        {u"a32b32g32r32f", FBFormatA32B32G32R32F},
    };
    for (const Entry& entry : kFormats)
        if (name.EqualsNoCase(entry.name))
            return entry.format;
    return FBFormatA8R8G8B8;
}

// Gives a size in pixels and its factor to the back buffer. "512" gives 512 and -1, the mark of a
// fixed size. With a back buffer 1920 wide, "backbuffer_width / 4" gives 480 and 0.25, and
// "backbuffer_width * 2" gives 3840 and 2.
void ParseFBSizeExpression(const YDBase::YDString& text, uint32_t backBufferWidth, uint32_t backBufferHeight,
                           uint32_t& size, float& factor)
{
    // Both back buffer keywords are longer than 10 characters, so a text this short can only be a
    // plain number. Negative numbers and words become 0, which Realize refuses.
    if (text.size() <= 10)
    {
        const int32_t pixels = FBText::ToInt(text);
        size = pixels > 0 ? static_cast<uint32_t>(pixels) : 0;
        factor = -1.0f;
        return;
    }
    const YDBase::YDString head(text.c_str(), text.size() > 127 ? 127 : text.size());
    const std::vector<YDBase::YDString> tokens = FBText::Split(head, u" \t/+*-");
    uint32_t base = 0;
    factor = 0.0f;
    if (!tokens.empty() && tokens[0].EqualsNoCase(u"backbuffer_width"))
    {
        base = backBufferWidth;
        factor = 1.0f;
    }
    else if (!tokens.empty() && tokens[0].EqualsNoCase(u"backbuffer_height"))
    {
        base = backBufferHeight;
        factor = 1.0f;
    }
    // A long text that starts with neither keyword keeps base 0, and so ends with size 0.
    size = base;
    if (tokens.size() == 1 && tokens[0] == head)
        return;
    // The integer right after an operator: the first digits that follow it, blanks skipped.
    auto numberAfter = [&head](int position)
    {
        YDBase::YDString rest(head.c_str() + position + 1, static_cast<YDBase::YDString::size_type>(
                                                               head.size() - static_cast<size_t>(position) - 1));
        const std::vector<YDBase::YDString> words = FBText::Split(rest, u" \t/+*-");
        return words.empty() ? 0 : FBText::ToInt(words[0]);
    };
    // The signs are separators, so numberAfter never returns a negative number, and a fraction is
    // cut: "2.5" reads as 2.
    if (const int star = head.Find(u'*'); star >= 0)
    {
        const int32_t n = numberAfter(star);
        // The product is formed in 64 bits, where 32-bit factors cannot overflow, and is then
        // capped to the unsigned range instead of wrapping round to a small size that would look
        // valid.
        const int64_t product = static_cast<int64_t>(base) * n;
        size = product > 0 ? static_cast<uint32_t>(std::min<int64_t>(product, UINT32_MAX)) : 0;
        factor = static_cast<float>(n);
    }
    else if (const int slash = head.Find(u'/'); slash >= 0)
    {
        const int32_t n = numberAfter(slash);
        // Dividing by zero, or by a word that is no number, leaves the undivided base and its
        // factor.
        if (n != 0)
        {
            const double share = 1.0 / n;
            const double scaled = static_cast<double>(base) * share;
            // The cast drops the fraction: a quarter of 1366 is 341.5 and gives 341.
            size = scaled > 0.0 ? static_cast<uint32_t>(scaled) : 0;
            factor = static_cast<float>(share);
        }
    }
}

// Returns a new object that nothing here keeps, so the caller owns it. An empty name or an unknown
// type gives null.
FrameBufferResource* CreateFrameBufferResource(const YDBase::YDString& name, int32_t type)
{
    if (name.IsEmpty())
        return nullptr;
    switch (type)
    {
    case FBResourceRenderTarget:
        return new FBRenderTargetResource(name);
    case FBResourceBackbuffer:
        return new FBBackbufferResource(name);
    case FBResourceTexture:
        return new FBTextureResource(name);
    case FBResourceFloat32:
        return new FBFloat32Resource(name);
    case FBResourceVector4f:
        return new FBVector4fResource(name);
    case FBResourceYdrin:
        return new FBYdrinResource(name);
    default:
        return nullptr;
    }
}

// ---- Float

void FloatInterpolation::Start(float fromValue, float toValue, float seconds)
{
    from = fromValue;
    to = toValue;
    duration = seconds;
    elapsed = 0.0f;
    fraction = 0.0f;
    active = seconds > 0.0f;
    current = active ? fromValue : toValue;
}

// Going from 2 to 6 over 4 seconds, one second gives fraction 0.25 and current 3. The first test
// also keeps a zero duration out of the division below.
void FloatInterpolation::Advance(float seconds)
{
    if (duration <= 0.0f || elapsed >= duration)
        return;
    elapsed = std::min(elapsed + seconds, duration);
    fraction = elapsed / duration;
    // The end value is assigned, not computed, so rounding cannot leave the blend slightly off its
    // target.
    if (fraction >= 1.0f)
    {
        fraction = 1.0f;
        current = to;
        active = false;
        return;
    }
    current = from + fraction * (to - from);
}

void FBFloat32Resource::ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& text)
{
    if (attribute.EqualsNoCase(u"value"))
    {
        value = FBText::ToFloat(text);
        // The clamp uses the range known at this moment, so the range attribute has to come before
        // the value. One that comes later does not change a value already read.
        if (rangeMax - rangeMin > kBlendEpsilon)
            value = std::clamp(value, rangeMin, rangeMax);
        ready = true;
    }
    else if (attribute.EqualsNoCase(u"range"))
    {
        float range[2] = {0.0f, 0.0f};
        FBText::ReadFloats(text, range, 2);
        rangeMin = range[0];
        rangeMax = range[1];
    }
    else if (attribute.EqualsNoCase(u"expose"))
    {
        // Set first and taken back in the last branch, so an unknown word leaves the resource
        // unexposed.
        exposed = true;
        if (IsTrue(text))
            exposure = 2;
        else if (text.EqualsNoCase(u"numeric"))
            exposure = 0;
        else if (text.EqualsNoCase(u"slider"))
            exposure = 1;
        else
            exposed = false;
    }
    else if (attribute.EqualsNoCase(u"animatable"))
    {
        animatable = IsTrue(text);
    }
}

void FBFloat32Resource::OnEvent(int32_t event)
{
    if (event == FBEventBeginFrame && blend.active)
        blend.Advance(GetEffectFrameTime());
}

// Takes over from another float resource without a jump: the blend starts at what the other one
// shows and ends at this resource's own value. The type test is what makes the cast below valid.
void FBFloat32Resource::BlendFrom(FrameBufferResource* other, float seconds)
{
    if (!other || other->type != FBResourceFloat32)
        return;
    const float shown = static_cast<FBFloat32Resource*>(other)->GetCurrentValue();
    if (std::fabs(shown - value) > kBlendEpsilon)
        blend.Start(shown, value, seconds);
}

void FBFloat32Resource::SetValue(float x)
{
    value = x;
    // Stops a running blend, which OnEvent would otherwise go on advancing towards its old end.
    blend.active = false;
    ready = true;
}

// ---- Vector, engine value, back buffer, texture

void FBVector4fResource::ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& text)
{
    if (attribute.EqualsNoCase(u"value"))
    {
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const int read = FBText::ReadFloats(text, values, 4);
        value = Math::VectorUA4f(values[0], values[1], values[2], values[3]);
        // Missing components stay 0, but the vector counts as ready only with all four: "1 2 3"
        // gives 1, 2, 3, 0 and is not ready.
        ready = read == 4;
    }
    else if (attribute.EqualsNoCase(u"expose"))
    {
        exposed = IsTrue(text);
        if (exposed)
            exposure = 0;
    }
    else if (attribute.EqualsNoCase(u"animatable"))
    {
        animatable = IsTrue(text);
    }
}

void FBYdrinResource::ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& text)
{
    if (attribute.EqualsNoCase(u"value"))
    {
        // The position in this table is stored as the value's kind, and OnEvent switches on it, so
        // the order must match the FBYdrin constants.
        static constexpr const char16_t* kNames[] = {u"backbuffer_width", u"backbuffer_height", u"effect_time",
                                                     u"scene_focalplane"};
        which = FBYdrinNone;
        for (int32_t i = 0; i < 4; ++i)
            if (text.EqualsNoCase(kNames[i]))
                which = i;
        ready = which != FBYdrinNone;
    }
    else if (attribute.EqualsNoCase(u"expose"))
    {
        exposed = IsTrue(text);
        if (exposed)
            exposure = 0;
    }
    else if (attribute.EqualsNoCase(u"range"))
    {
        FBText::ReadFloats(text, range, 2);
    }
}

void FBYdrinResource::OnEvent(int32_t event)
{
    // While held, the value ignores every event, the time reset included.
    if (hold)
        return;
    if (event == FBEventResetTime)
    {
        if (which == FBYdrinEffectTime)
            value = 0.0f;
        return;
    }
    if (event != FBEventBeginFrame && event != FBEventStart)
        return;
    uint32_t width = 0;
    uint32_t height = 0;
    bool windowed = true;
    switch (which)
    {
    case FBYdrinBackbufferWidth:
    case FBYdrinBackbufferHeight:
        ReadBackBuffer(width, height, windowed);
        value = static_cast<float>(which == FBYdrinBackbufferWidth ? width : height);
        break;
    case FBYdrinEffectTime:
        // Effect time is a running sum of frame times that begins again at 0 on each start event.
        value = event == FBEventStart ? 0.0f : value + GetEffectFrameTime();
        break;
    case FBYdrinSceneFocalPlane:
        // A start event leaves the last focal plane in place; the next frame's beginning refreshes
        // it.
        if (event == FBEventBeginFrame)
            value = GetEffectSceneFocalPlane();
        break;
    default:
        break;
    }
}

void FBBackbufferResource::ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& text)
{
    if (attribute.EqualsNoCase(u"index"))
        index = FBText::ToInt(text);
}

// There is nothing to create for the back buffer, so this cannot fail.
bool FBBackbufferResource::Realize()
{
    ready = true;
    return true;
}

bool FBTextureResource::Realize()
{
    texture = TexManager::TextureManager::GetInstance()->GetTexture(name);
    ready = texture.Get() != nullptr;
    return ready;
}

// ---- Render targets

IFBGenericSurfaceResource::IFBGenericSurfaceResource(int32_t type, const YDBase::YDString& name)
    : FrameBufferResource(type, name)
{
    // The size is taken once, here. Width and height begin with it, so a target without size
    // attributes is as large as the back buffer.
    ReadBackBuffer(backBufferWidth, backBufferHeight, backBufferWindowed);
    width = backBufferWidth;
    height = backBufferHeight;
}

FBRenderTargetResource::FBRenderTargetResource(const YDBase::YDString& name)
    : IFBGenericSurfaceResource(FBResourceRenderTarget, name)
{
}

FBRenderTargetResource::~FBRenderTargetResource()
{
    // The auto-clear list holds a plain pointer to this object, so it must let go before the
    // object ends.
    if (flags & AutoClear)
        RemoveAutoClearTarget(this);
    // The slots must not keep a target that goes with this resource's texture.
    if (renderTarget)
        ForgetRenderTarget(renderTarget);
    ReleaseRenderTarget();
    texture = TexManager::TexturePointer();
}

void FBRenderTargetResource::SetFormat(int32_t value)
{
    format = value;
    flags |= FormatGiven;
}

void FBRenderTargetResource::SetDepthFormat(int32_t value)
{
    depthFormat = value;
}

void FBRenderTargetResource::ParseAttribute(const YDBase::YDString& attribute, const YDBase::YDString& text)
{
    if (attribute.EqualsNoCase(u"width"))
    {
        ParseFBSizeExpression(text, backBufferWidth, backBufferHeight, width, widthFactor);
    }
    else if (attribute.EqualsNoCase(u"height"))
    {
        ParseFBSizeExpression(text, backBufferWidth, backBufferHeight, height, heightFactor);
    }
    else if (attribute.EqualsNoCase(u"format"))
    {
        SetFormat(ParseFBPixelFormat(text));
    }
    else if (attribute.EqualsNoCase(u"depth"))
    {
        if (text.EqualsNoCase(u"d24x8"))
        {
            flags |= OwnDepth;
            SetDepthFormat(FBFormatD24X8);
        }
        else if (text.EqualsNoCase(u"backbuffer"))
        {
            flags |= BackBufferDepth;
            SetDepthFormat(FBFormatD24S8);
        }
        else
        {
            flags |= OwnDepth;
            SetDepthFormat(FBFormatD24S8);
        }
    }
    else if (attribute.EqualsNoCase(u"shared"))
    {
        if (IsTrue(text))
            flags |= Shared;
    }
    else if (attribute.EqualsNoCase(u"properties"))
    {
        const TexManager::TexturePointer* shared = FindNamedTexture(text);
        Graphics::TextureInternal* device = shared && shared->Get() ? (*shared)->GetDeviceTexture() : nullptr;
        if (!device)
            return;
        width = device->GetWidth() > 0 ? static_cast<uint32_t>(device->GetWidth()) : 0;
        height = device->GetHeight() > 0 ? static_cast<uint32_t>(device->GetHeight()) : 0;
        SetFormat(static_cast<int32_t>(device->GetEngineFormat()));
        ready = true;
    }
    else if (attribute.EqualsNoCase(u"autoclear"))
    {
        FBText::ReadFloats(text, clearColour, 4);
        flags |= AutoClear;
    }
}

void FBRenderTargetResource::ReleaseRenderTarget()
{
    if (renderTarget && ownsRenderTarget)
    {
        ForgetRenderTarget(renderTarget);
        if (Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetSubmissionDriver())
            driver->DestroyRenderTarget(renderTarget);
    }
    renderTarget = nullptr;
    ownsRenderTarget = 0;
}

bool FBRenderTargetResource::Realize()
{
    if (flags & UsesSharedTexture)
        return ready;
    Graphics::GraphicsDriver* driver = EffectDriver();
    const uint32_t depthKind = (flags & BackBufferDepth) ? 1u : (flags & OwnDepth) ? 2u : 0u;
    if (flags & Shared)
    {
        const TexManager::TexturePointer* shared = FindNamedTexture(name);
        Graphics::TextureInternal* device = shared && shared->Get() ? (*shared)->GetDeviceTexture() : nullptr;
        if (device && driver)
        {
            ReleaseRenderTarget();
            renderTarget = driver->CreateRenderTarget(device, depthKind, static_cast<uint32_t>(depthFormat));
            if (renderTarget)
            {
                texture = *shared;
                width = static_cast<uint32_t>(std::max(renderTarget->GetWidth(), 0));
                height = static_cast<uint32_t>(std::max(renderTarget->GetHeight(), 0));
                SetTargetViewport(renderTarget, widthFactor, heightFactor);
                flags |= UsesSharedTexture;
                ownsRenderTarget = 1;
                ready = true;
                return true;
            }
        }
    }
    if (!(flags & (FormatGiven | OwnDepth | BackBufferDepth)))
        return false;
    // Sizes come from effect data: a target of no pixels, or larger than the device can make, is
    // refused like a failed creation.
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    GetMaxTargetSize(maxWidth, maxHeight);
    if (width == 0 || height == 0 || width > maxWidth || height > maxHeight)
    {
        ready = false;
        return false;
    }
    ReleaseRenderTarget();
    texture = TexManager::TexturePointer();
    ready = false;
    // Without a device there is nothing to draw into (and no texture manager to make).
    if (!driver)
        return false;
    YDBase::YDString textureName = name + u"_FBE";
    textureName.AppendUnsigned(NextRenderTextureNumber());
    texture = TexManager::TextureManager::GetInstance()->CreateRenderTexture(
        textureName, width, height, 1, static_cast<uint32_t>(format), (flags & OwnDepth) != 0,
        (flags & BackBufferDepth) != 0, false);
    Graphics::TextureInternal* device = texture.Get() ? texture->GetDeviceTexture() : nullptr;
    if (device && device->GetRenderTarget())
    {
        renderTarget = device->GetRenderTarget();
        ready = true;
        SetTargetViewport(renderTarget, widthFactor, heightFactor);
    }
    if (flags & Shared)
        SetNamedTexture(name, texture);
    if (ready && (flags & AutoClear))
        AddAutoClearTarget(this);
    return ready;
}
}
