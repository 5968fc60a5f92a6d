/*
 * Turns one line of filter text at a time into an instruction object, and holds what those objects
 * do when a filter runs. ParseFrameBufferInstruction picks a parser by the first word; the parser
 * resolves names against the effect's resources, builds an instruction and hands it to the filter
 * only if its constructor marked it valid. Execute later works from the pointers stored at parse
 * time, so the filter, its parameters and the resources must outlive the instruction. Instructions
 * talk to the graphics driver and tolerate its absence by doing nothing. The parse state links
 * lines: a bind leaves its target there and the next successful run takes it, so line order
 * matters.
 */
#include "graphics/renderer/FBInstructions.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/files/PathCategories.h"
#include "base/core/CoreServices.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/ImageSave.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/Viewport.h"
#include "graphics/renderer/EffectViewport.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/FrameBufferText.h"

#include <vector>

namespace Renderer
{
namespace
{
// Slots 0 to 4 exist; FBIBindTarget::Execute checks against this before it binds.
constexpr uint32_t kSlotCount = 5;

// Returns null when there is no driver. The bind instructions then behave as if no viewport of
// their own had been requested, because they test the pointer and not the mode.
Graphics::IViewport* MakeViewport()
{
    Graphics::GraphicsDriver* driver = EffectDriver();
    return driver ? driver->CreateViewport() : nullptr;
}

// Accepts null, since bind instructions in original mode never create a viewport.
void DestroyViewport(Graphics::IViewport* viewport)
{
    if (!viewport)
        return;
    if (Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetSubmissionDriver())
        driver->DestroyViewport(viewport);
}

// Rounds toward zero and maps zero, negative values and NaN to 0, because the comparison fails for
// all of them. A negative double converted straight to an unsigned integer would be undefined. For
// example 159.9 gives 159 and -3.0 gives 0.
uint32_t Truncate(double value)
{
    return value > 0.0 ? static_cast<uint32_t>(value) : 0u;
}

// A target bound "recalculate" or "stored" covers the share of it that the main viewport covers
// of the main target.
void ComputeTargetViewport(Graphics::IViewport* viewport, Graphics::RenderTarget* target)
{
    if (!viewport || !target)
        return;
    const EffectViewport& main = GetEffectViewport();
    uint32_t mainWidth = 0;
    uint32_t mainHeight = 0;
    GetMainTargetSize(mainWidth, mainHeight);
    const double width = static_cast<uint32_t>(target->GetWidth());
    const double height = static_cast<uint32_t>(target->GetHeight());
    // The offset scales with the target: with a main target 1280 wide, main.x at 320 and this
    // target 640 wide, x is 640 * (320 / 1280) = 160. A main target of zero size yields offset 0
    // instead of a division by zero.
    const uint32_t x = mainWidth ? Truncate(width * (static_cast<double>(main.x) / mainWidth)) : 0;
    const uint32_t y = mainHeight ? Truncate(height * (static_cast<double>(main.y) / mainHeight)) : 0;
    // The depth range comes from the target's own viewport if it has one, otherwise it is the full
    // 0 to 1.
    const float minZ = target->viewport ? target->viewport->GetMinZ() : 0.0f;
    const float maxZ = target->viewport ? target->viewport->GetMaxZ() : 1.0f;
    // Width and height use the scale directly: a 640 wide target with scaleX 0.5 gets a 320 wide
    // viewport.
    viewport->Set(x, y, Truncate(width * main.scaleX), Truncate(height * main.scaleY), minZ, maxZ);
}

void ComputeBackBufferViewport(Graphics::IViewport* viewport)
{
    if (!viewport)
        return;
    const EffectViewport& main = GetEffectViewport();
    uint32_t mainWidth = 0;
    uint32_t mainHeight = 0;
    GetMainTargetSize(mainWidth, mainHeight);
    Graphics::RenderTarget* target = GetMainRenderTarget();
    const float minZ = target && target->viewport ? target->viewport->GetMinZ() : 0.0f;
    const float maxZ = target && target->viewport ? target->viewport->GetMaxZ() : 1.0f;
    // Unlike the target version, the offset is taken over unscaled, because the viewport applies
    // to the main target itself. Only the extent is derived: 1280 wide with scaleX 0.5 gives 640.
    viewport->Set(main.x, main.y, Truncate(static_cast<double>(mainWidth) * main.scaleX),
                  Truncate(static_cast<double>(mainHeight) * main.scaleY), minZ, maxZ);
}

// Resolves both kinds of resource that can stand for a render target: a target is returned as it
// is, a backbuffer resource is exchanged for the preallocated target at its index. Other types and
// null give null, so callers can pass a FindResource result unchecked. The type test must precede
// each cast, since the casts themselves verify nothing.
FBRenderTargetResource* AsTarget(FrameBufferResource* resource)
{
    if (!resource)
        return nullptr;
    if (resource->type == FBResourceRenderTarget)
        return static_cast<FBRenderTargetResource*>(resource);
    if (resource->type == FBResourceBackbuffer)
        return GetPreallocatedTarget(static_cast<FBBackbufferResource*>(resource)->index);
    return nullptr;
}

bool IsReadyTarget(const FBRenderTargetResource* target)
{
    return target && target->ready;
}
}

// ---- Assignments

FBIAssignFloat32::FBIAssignFloat32(FrameBufferFilter* filter, const YDBase::YDString& parameterName, float value)
    : FrameBufferInstruction(FBIAssignFloat32Type), value(value)
{
    // Returning early leaves the instruction invalid, and Append then deletes it. The other
    // constructors here report failure the same way.
    if (!filter)
        return;
    // An existing parameter is reused, so several lines may assign the same name and the last one
    // executed wins. The pointer is kept for Execute, so the parameter must stay at that address
    // while the instruction lives.
    parameter = filter->GetFloatParameter(parameterName);
    if (!parameter)
        parameter = filter->AddFloatParameter(parameterName, value);
    valid = parameter != nullptr;
}

void FBIAssignFloat32::Execute()
{
    if (valid)
        *parameter = value;
}

FBIAssignFloat32FromResource::FBIAssignFloat32FromResource(FBFloat32Resource* resource, FrameBufferFilter* filter,
                                                           const YDBase::YDString& parameterName)
    : FrameBufferInstruction(FBIAssignFloat32FromResourceType), resource(resource)
{
    if (!filter || !resource)
        return;
    parameter = filter->GetFloatParameter(parameterName);
    if (!parameter)
        parameter = filter->AddFloatParameter(parameterName, resource->GetCurrentValue());
    valid = parameter != nullptr;
}

void FBIAssignFloat32FromResource::Execute()
{
    if (valid)
        *parameter = resource->GetCurrentValue();
}

FBIAssignYdrinParameter::FBIAssignYdrinParameter(FBYdrinResource* resource, FrameBufferFilter* filter,
                                                 const YDBase::YDString& parameterName)
    : FrameBufferInstruction(FBIAssignYdrinParameterType), resource(resource)
{
    if (!filter || !resource)
        return;
    parameter = filter->GetFloatParameter(parameterName);
    // A new parameter is created only for a ready resource. If the filter already has a parameter
    // of this name, the instruction is valid whether the resource is ready or not. The 0 is a
    // placeholder that Execute overwrites.
    if (!parameter && resource->ready)
        parameter = filter->AddFloatParameter(parameterName, 0.0f);
    valid = parameter != nullptr;
}

void FBIAssignYdrinParameter::Execute()
{
    if (valid)
        *parameter = resource->value;
}

FBIAssignFloat32ToResource::FBIAssignFloat32ToResource(FBFloat32Resource* resource, float value)
    : FrameBufferInstruction(FBIAssignFloat32ToResourceType), resource(resource), value(value)
{
    // The type is checked again although the pointer is already typed, because it comes from a
    // cast of a general resource.
    valid = resource && resource->type == FBResourceFloat32;
}

void FBIAssignFloat32ToResource::Execute()
{
    if (valid)
        resource->SetValue(value);
}

FBIAssignVector4fFromResource::FBIAssignVector4fFromResource(FBVector4fResource* resource, FrameBufferFilter* filter,
                                                             const YDBase::YDString& parameterName)
    : FrameBufferInstruction(FBIAssignVector4fFromResourceType), resource(resource)
{
    if (!filter || !resource)
        return;
    parameter = filter->GetVector4fParameter(parameterName);
    if (!parameter)
        parameter = filter->AddVector4fParameter(parameterName, resource->value);
    valid = parameter != nullptr;
}

void FBIAssignVector4fFromResource::Execute()
{
    if (valid)
        *parameter = resource->value;
}

// ---- Copies

FBICopyTargetToTarget::FBICopyTargetToTarget(FBRenderTargetResource* source, FBRenderTargetResource* destination,
                                             int32_t filterCode)
    : FrameBufferInstruction(FBICopyTargetToTargetType), source(source), destination(destination),
      filterCode(filterCode)
{
    // Readiness is tested once, at parse time. Both targets must therefore be created before the
    // line that copies between them is parsed.
    valid = IsReadyTarget(source) && IsReadyTarget(destination);
}

void FBICopyTargetToTarget::Execute()
{
    if (!valid)
        return;
    // The render target pointers are read from the resources at each run and not stored in the
    // instruction. The two null arguments pass no rectangles.
    if (Graphics::GraphicsDriver* driver = EffectDriver())
        driver->StretchRenderTarget(source->renderTarget, destination->renderTarget, nullptr, nullptr,
                                    static_cast<uint32_t>(filterCode));
}

FBICopyBackbufferToTarget::FBICopyBackbufferToTarget(FBRenderTargetResource* destination)
    : FrameBufferInstruction(FBICopyBackbufferToTargetType), destination(destination)
{
    valid = IsReadyTarget(destination);
}

void FBICopyBackbufferToTarget::Execute()
{
    if (!valid)
        return;
    if (Graphics::GraphicsDriver* driver = EffectDriver())
        driver->CopyBackBuffer(destination->renderTarget, 0);
}

// ---- Binds

FBIBindBackBuffer::FBIBindBackBuffer(int32_t mode)
    : FrameBufferInstruction(FBIBindBackBufferType), recalculate(mode == FBViewportRecalculate)
{
    if (mode == FBViewportRecalculate || mode == FBViewportStored)
    {
        // Only these two modes own a viewport. In original mode the pointer stays null, and
        // Execute relies on that to tell the cases apart.
        viewport = MakeViewport();
        Recompute();
    }
    valid = true;
}

FBIBindBackBuffer::~FBIBindBackBuffer()
{
    DestroyViewport(viewport);
}

void FBIBindBackBuffer::Recompute()
{
    // Needs no null check here, because ComputeBackBufferViewport returns at once without a
    // viewport.
    ComputeBackBufferViewport(viewport);
}

void FBIBindBackBuffer::Execute()
{
    // The flag is true exactly when this instruction has no viewport of its own to set afterwards.
    // Binding comes first, so that the viewport set below is the one in force for the draws that
    // follow.
    BindMainRenderTarget(viewport == nullptr);
    if (recalculate)
        Recompute();
    if (viewport)
        if (Graphics::GraphicsDriver* driver = EffectDriver())
            driver->SetViewport(viewport);
}

// Stored viewports are refreshed here and then reused by each Execute, while recalculated ones are
// also computed anew at each Execute.
void FBIBindBackBuffer::OnViewportChanged()
{
    Recompute();
}

FBIBindTarget::FBIBindTarget(FBRenderTargetResource* target, int32_t slot, int32_t mode)
    : FrameBufferInstruction(FBIBindTargetType), slot(slot), target(target),
      recalculate(mode == FBViewportRecalculate)
{
    // A null target gets no viewport, since there is no size to derive one from.
    if (target && (mode == FBViewportRecalculate || mode == FBViewportStored))
    {
        viewport = MakeViewport();
        Recompute();
    }
    // A null target is valid on purpose: it means that the slot is to be emptied. A target that
    // exists must be ready.
    valid = !target || target->ready;
}

FBIBindTarget::~FBIBindTarget()
{
    DestroyViewport(viewport);
}

void FBIBindTarget::Recompute()
{
    if (target)
        ComputeTargetViewport(viewport, target->renderTarget);
}

void FBIBindTarget::Execute()
{
    // Slots come from effect data: one outside the table binds nothing.
    if (!valid || slot < 0 || static_cast<uint32_t>(slot) >= kSlotCount)
        return;
    if (!target)
    {
        // Clears the slot and leaves the current viewport alone.
        BindRenderTargetSlot(nullptr, static_cast<uint32_t>(slot));
        return;
    }
    BindRenderTargetSlot(target->renderTarget, static_cast<uint32_t>(slot));
    if (recalculate)
        Recompute();
    // The instruction's own viewport takes precedence, then the one that belongs to the render
    // target. If neither exists, the driver's current viewport stays as it was.
    Graphics::IViewport* shown = viewport ? viewport : (target->renderTarget ? target->renderTarget->viewport : nullptr);
    if (shown)
        if (Graphics::GraphicsDriver* driver = EffectDriver())
            driver->SetViewport(shown);
}

void FBIBindTarget::OnViewportChanged()
{
    if (viewport)
        Recompute();
}

// ---- Drawing and dumps

FBIRunSemantic::FBIRunSemantic(FrameBufferFilter* filter, Graphics::MaterialSemantic* semantic,
                               FBRenderTargetResource* resolveTarget)
    : FrameBufferInstruction(FBIRunSemanticType), semantic(semantic), filter(filter), resolveTarget(resolveTarget)
{
    // The resolve target may be null and does not affect validity.
    valid = filter && semantic;
}

void FBIRunSemantic::Execute()
{
    if (valid)
        RunFilterSemantic(filter, semantic);
    // The device's end-of-drawing step of a render target does nothing, so a resolve target
    // needs no call of its own.
}

// Reduces a name from effect data to its last component, so that a dump cannot choose its
// directory: "a/b:shot.dds" becomes "shot.dds". A name that the path check rejects gives an empty
// string, which the caller must treat as failure.
YDBase::YDString BareDumpFileName(const YDBase::YDString& name)
{
    const int cut = name.FindLastOf(u"\\/:");
    // With no separator, FindLastOf gives a negative index and the whole name is kept.
    YDBase::YDString bare = cut >= 0 ? YDBase::YDString(name.c_str() + cut + 1) : name;
    if (!YDFileAccess::IsSafePathComponent(bare))
        return YDBase::YDString();
    return bare;
}

FBIDumpRenderTarget::FBIDumpRenderTarget(FBRenderTargetResource* target, const YDBase::YDString& name)
    : FrameBufferInstruction(FBIDumpRenderTargetType), target(target)
{
    const YDBase::YDString bare = BareDumpFileName(name);
    if (!target || bare.IsEmpty())
        return;
    // The category prefix is added after the name was reduced; the other way round, its colon
    // would be cut off together with the prefix.
    fileName = YDBase::YDString(u"LOGS:") + bare;
    valid = true;
}

void FBIDumpRenderTarget::Execute()
{
    // Validity covers only the target resource and the name, so the render target itself is
    // checked at each run.
    if (!valid || !target->renderTarget)
        return;
    Graphics::GraphicsDriver* driver = EffectDriver();
    if (!driver)
        return;
    const PathCategories* categories = YDBase::GetPathCategories();
    // The prefix is expanded at run time; without path categories the unexpanded name is passed
    // on.
    const YDBase::YDString path = categories ? categories->ExpandPath(fileName) : fileName;
    // The image type is DDS whatever extension the line gave.
    const uint32_t words[6] = {Graphics::ImageTypeDds, 0, 0, 0, 0, 0};
    driver->SaveRenderTargetImage(target->renderTarget, path, words);
}

// ---- Parsers

YDBase::YDString StripInstructionComment(const YDBase::YDString& line)
{
    YDBase::YDString text = line;
    const int hash = text.Find(u'#');
    if (hash >= 0)
        text.SetLength(static_cast<YDBase::YDString::size_type>(hash));
    const int last = text.FindLastNotOf(u" \t\r\n");
    text.SetLength(last < 0 ? 0 : static_cast<YDBase::YDString::size_type>(last + 1));
    return text;
}

// Ties a texture parameter to the target while parsing; no instruction is added and nothing
// happens per run. The filter needs its material, and the target must be ready and have a texture.
bool BindTextureParameterToTarget(FrameBufferFilter* filter, const YDBase::YDString& parameterName,
                                  FBRenderTargetResource* target)
{
    if (!filter || !filter->material || !IsReadyTarget(target) || !target->texture.Get())
        return false;
    // Unlike float and vector parameters, a texture parameter can be bound once only: a second
    // line for the same name fails.
    if (filter->GetTextureParameter(parameterName))
        return false;
    return filter->AddTextureParameter(parameterName, target->texture) != nullptr;
}

namespace
{
// Builds an instruction and passes it to the filter if it is valid; otherwise deletes it here,
// which also releases a viewport it may have created. The filter must not be null. The result
// becomes the parser's own result.
template <class Instruction, class... Args>
bool Append(FrameBufferFilter* filter, Args&&... args)
{
    auto* instruction = new Instruction(std::forward<Args>(args)...);
    if (!instruction->valid)
    {
        delete instruction;
        return false;
    }
    filter->AddInstruction(instruction);
    return true;
}
}

// Returns true if the line took effect. Keywords ignore case and are tested first, so a parameter
// named "copy", "bind", "run" or "dump" cannot be assigned; any other first word is the left side
// of an assignment.
bool ParseFrameBufferInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line,
                                 FBParseState& state)
{
    if (!effect || !filter)
        return false;
    const std::vector<YDBase::YDString> tokens = FBText::Split(line, u" \t");
    if (tokens.empty())
        return false;
    const YDBase::YDString& keyword = tokens[0];
    if (keyword.EqualsNoCase(u"copy"))
        return ParseCopyInstruction(effect, filter, line);
    if (keyword.EqualsNoCase(u"bind"))
        return ParseBindInstruction(effect, filter, line, state);
    if (keyword.EqualsNoCase(u"run"))
        return ParseRunInstruction(effect, filter, line, state);
    if (keyword.EqualsNoCase(u"dump"))
        return ParseDumpInstruction(effect, filter, line);
    return ParseAssignInstruction(effect, filter, line);
}

bool ParseAssignInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line)
{
    const std::vector<YDBase::YDString> tokens = FBText::Split(line, u" \t");
    if (tokens.empty() || !effect || !filter)
        return false;
    const YDBase::YDString& left = tokens[0];
    // The "=" must stand alone between blanks, and may be absent or repeated. "blur = 2" and "blur
    // 2" both yield the right side "2", while "blur=2" is a single token and fails for want of a
    // right side.
    size_t next = 1;
    while (next < tokens.size() && tokens[next] == u"=")
        ++next;
    if (next >= tokens.size())
        return false;
    const YDBase::YDString& right = tokens[next];

    // Resources are looked up before parameters, so a left name that matches a resource never
    // reaches a filter parameter of the same name. Such a line accepts only a number and only a
    // float resource.
    if (FrameBufferResource* target = effect->FindResource(left))
    {
        if (!FBText::StartsWithDigit(right) || target->type != FBResourceFloat32)
            return false;
        return Append<FBIAssignFloat32ToResource>(filter, static_cast<FBFloat32Resource*>(target),
                                                  FBText::ToFloat(right));
    }
    // The right side is tried as a resource name before it is read as a number or a size.
    if (FrameBufferResource* source = effect->FindResource(right))
    {
        switch (source->type)
        {
        case FBResourceRenderTarget:
        case FBResourceBackbuffer:
            return BindTextureParameterToTarget(filter, left, AsTarget(source));
        case FBResourceFloat32:
            return Append<FBIAssignFloat32FromResource>(filter, static_cast<FBFloat32Resource*>(source), filter, left);
        case FBResourceVector4f:
            return Append<FBIAssignVector4fFromResource>(filter, static_cast<FBVector4fResource*>(source), filter,
                                                         left);
        case FBResourceYdrin:
            return Append<FBIAssignYdrinParameter>(filter, static_cast<FBYdrinResource*>(source), filter, left);
        default:
            return false;
        }
    }
    // Must come before the search for a dot, or "0.5" would be split into a resource "0" and a
    // member "5".
    if (FBText::StartsWithDigit(right))
        return Append<FBIAssignFloat32>(filter, filter, left, FBText::ToFloat(right));
    // "<target>.width" or "<target>.height": the size now, as a constant.
    const int dot = right.Find(u'.');
    if (dot < 0)
        return false;
    const YDBase::YDString resourceName(right.c_str(), static_cast<YDBase::YDString::size_type>(dot));
    const YDBase::YDString member(right.c_str() + dot + 1);
    const bool width = member.EqualsNoCase(u"width");
    if (!width && !member.EqualsNoCase(u"height"))
        return false;
    FBRenderTargetResource* target = AsTarget(effect->FindResource(resourceName));
    if (!target)
        return false;
    return Append<FBIAssignFloat32>(filter, filter, left, static_cast<float>(width ? target->width : target->height));
}

bool ParseCopyInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line)
{
    const std::vector<YDBase::YDString> tokens = FBText::Split(line, u" \t");
    if (tokens.size() < 2 || !effect || !filter)
        return false;
    const YDBase::YDString& sourceName = tokens[1];
    // "copy scene to blur filter linear" skips "to", takes "blur" as the destination and then
    // reads the filter pair, giving code 7. Without a filter pair, or with an unknown filter name,
    // the code stays 5.
    size_t next = 2;
    while (next < tokens.size() && tokens[next].EqualsNoCase(u"to"))
        ++next;
    if (next >= tokens.size())
        return false;
    FrameBufferResource* destinationResource = effect->FindResource(tokens[next]);
    ++next;
    int32_t filterCode = 5;
    if (next + 1 < tokens.size() && tokens[next].EqualsNoCase(u"filter"))
    {
        if (tokens[next + 1].EqualsNoCase(u"point"))
            filterCode = 6;
        else if (tokens[next + 1].EqualsNoCase(u"linear"))
            filterCode = 7;
    }
    // The word is tested before any lookup, so a resource named "backbuffer" cannot be the source.
    // This form has no filter code, and its destination may also be a backbuffer resource,
    // resolved by AsTarget.
    if (sourceName.EqualsNoCase(u"backbuffer"))
    {
        FBRenderTargetResource* destination = AsTarget(destinationResource);
        return destination && Append<FBICopyBackbufferToTarget>(filter, destination);
    }
    FrameBufferResource* sourceResource = effect->FindResource(sourceName);
    // Between targets, both ends must be real render target resources; a backbuffer resource is
    // refused on either side.
    if (!sourceResource || sourceResource->type != FBResourceRenderTarget || !destinationResource ||
        destinationResource->type != FBResourceRenderTarget)
        return false;
    return Append<FBICopyTargetToTarget>(filter, static_cast<FBRenderTargetResource*>(sourceResource),
                                         static_cast<FBRenderTargetResource*>(destinationResource), filterCode);
}

bool ParseBindInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line,
                          FBParseState& state)
{
    const std::vector<YDBase::YDString> tokens = FBText::Split(line, u" \t");
    if (!effect || !filter)
        return false;
    int32_t slot = 0;
    int32_t mode = FBViewportOriginal;
    FrameBufferResource* remembered = nullptr;
    bool backBuffer = false;
    bool bindNull = false;
    // Reads the tokens as a small state machine. "bind scene at 1 viewport stored" goes from 0 to
    // 1 at the target, to 2 at "at", to 3 once slot 1 is read, to 7 at "viewport" and to 8 after
    // the mode, which ends the loop. Tokens that a state does not recognise are skipped without an
    // error.
    int machine = 0;
    for (size_t i = 1; i < tokens.size() && machine != 8; ++i)
    {
        const YDBase::YDString& token = tokens[i];
        switch (machine)
        {
        case 0:
            // A resource name takes precedence over the keywords below.
            if (FrameBufferResource* resource = effect->FindResource(token))
            {
                if (resource->type == FBResourceRenderTarget)
                {
                    remembered = resource;
                    machine = 1;
                }
                else if (resource->type == FBResourceBackbuffer)
                {
                    remembered = resource;
                    // A backbuffer resource brings its own slot, its index, and moves on to state
                    // 3, so a later "at" has no effect.
                    slot = static_cast<FBBackbufferResource*>(resource)->index;
                    machine = 3;
                }
                else
                {
                    return false;
                }
            }
            else if (token.EqualsNoCase(u"at"))
                machine = 2;
            else if (token.EqualsNoCase(u"viewport"))
                machine = 6;
            else if (token.EqualsNoCase(u"backbuffer"))
                backBuffer = true;
            else if (token.EqualsNoCase(u"null"))
                bindNull = true;
            break;
        case 1:
            if (token.EqualsNoCase(u"at"))
                machine = 2;
            else if (token.EqualsNoCase(u"viewport"))
                machine = 6;
            break;
        case 2:
            // The number is not range checked here; FBIBindTarget::Execute ignores a slot outside
            // the table.
            slot = FBText::ToInt(token);
            machine = 3;
            break;
        case 3:
        case 6:
            if (token.EqualsNoCase(u"viewport"))
                machine = 7;
            break;
        case 7:
            if (token.EqualsNoCase(u"original"))
                mode = FBViewportOriginal;
            else if (token.EqualsNoCase(u"recalculate"))
                mode = FBViewportRecalculate;
            else if (token.EqualsNoCase(u"stored"))
                mode = FBViewportStored;
            machine = 8;
            break;
        default:
            break;
        }
    }
    if (remembered)
    {
        FBRenderTargetResource* target = AsTarget(remembered);
        if (!target || !target->ready)
            return false;
        // Kept for the next run instruction, and replaced by any later bind that gets this far.
        state.lastBoundTarget = target;
        return Append<FBIBindTarget>(filter, target, slot, mode);
    }
    // No resource was named, so a target from an earlier bind must not be carried into the next
    // run.
    state.lastBoundTarget = nullptr;
    if (backBuffer)
        return Append<FBIBindBackBuffer>(filter, mode);
    // "null" leaves the machine in state 0, so "bind null at 2" still reads its slot and empties
    // slot 2. If the line also names the back buffer, that case above wins.
    if (bindNull)
        return Append<FBIBindTarget>(filter, nullptr, slot, static_cast<int32_t>(FBViewportOriginal));
    return false;
}

bool ParseRunInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line,
                         FBParseState& state)
{
    const std::vector<YDBase::YDString> tokens = FBText::Split(line, u" \t");
    if (!effect || !filter)
        return false;
    Graphics::MaterialSemantic* semantic = nullptr;
    // "run" alone and "run preferred" mean the same: a null name leaves the choice of semantic to
    // the filter. "run semantic" must be followed by a name.
    if (tokens.size() == 1 || tokens[1].EqualsNoCase(u"preferred"))
        semantic = filter->FindSemantic(nullptr);
    else if (tokens[1].EqualsNoCase(u"semantic") && tokens.size() > 2)
        semantic = filter->FindSemantic(&tokens[2]);
    else
        return false;
    if (!semantic)
        return false;
    // Taken and cleared together, so one bind serves a single run. A run that fails above leaves
    // the target in place.
    FBRenderTargetResource* resolve = state.lastBoundTarget;
    state.lastBoundTarget = nullptr;
    return Append<FBIRunSemantic>(filter, filter, semantic, resolve);
}

bool ParseDumpInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line)
{
    const std::vector<YDBase::YDString> tokens = FBText::Split(line, u" \t");
    if (tokens.size() < 2 || !effect || !filter)
        return false;
    FrameBufferResource* resource = effect->FindResource(tokens[1]);
    // Only a render target resource can be dumped; a backbuffer resource is refused.
    if (!resource || resource->type != FBResourceRenderTarget)
        return false;
    // Without a file name, "dump scene" uses "scene.dds". Either name still passes through
    // BareDumpFileName in the constructor.
    const YDBase::YDString name = tokens.size() > 2 ? tokens[2] : tokens[1] + u".dds";
    return Append<FBIDumpRenderTarget>(filter, static_cast<FBRenderTargetResource*>(resource), name);
}
}
