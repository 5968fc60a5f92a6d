#pragma once
// The instructions of a frame-buffer filter. Each line of a filter's text is parsed once into an
// instruction that has already resolved what it touches (parameter storage, render targets, the
// semantic to draw), so running a stage is a walk over pointers and driver calls.
//
// Lines: "<parameter> = <value|resource|target.width|target.height>", "<float resource> = <value>",
// "copy <source|backbuffer> [to] <target> [filter point|linear]", "bind <target|backbuffer|null>
// [at <slot>] [viewport original|recalculate|stored]", "run [preferred | semantic <name>]" and
// "dump <target> [<file name>]".

#include "base/math/VectorUA4f.h"
#include "base/text/YDString.h"

#include <cstdint>

namespace Graphics
{
class IViewport;
class MaterialSemantic;
}

namespace Renderer
{
class FBFloat32Resource;
class FBRenderTargetResource;
class FBVector4fResource;
class FBYdrinResource;
class FrameBufferEffect;
class FrameBufferFilter;

enum FBInstructionType : int32_t
{
    FBIAssignFloat32Type = 0,
    FBIAssignFloat32FromResourceType = 1,
    FBIAssignYdrinParameterType = 2,
    FBIAssignFloat32ToResourceType = 3,
    FBIAssignVector4fFromResourceType = 4,
    FBICopyTargetToTargetType = 7,
    FBICopyBackbufferToTargetType = 8,
    FBIBindBackBufferType = 9,
    FBIBindTargetType = 10,
    FBIRunSemanticType = 11,
    FBIDumpRenderTargetType = 13,
};

// Viewport modes of "bind".
enum FBViewportMode : int32_t
{
    FBViewportOriginal = 0,
    FBViewportRecalculate = 1,
    FBViewportStored = 2,
};

class FrameBufferInstruction
{
public:
    explicit FrameBufferInstruction(int32_t type) : type(type) {}
    virtual ~FrameBufferInstruction() = default;
    virtual void Execute() = 0;
    virtual void OnViewportChanged() {}
    FrameBufferInstruction(const FrameBufferInstruction&) = delete;
    FrameBufferInstruction& operator=(const FrameBufferInstruction&) = delete;

    bool valid = false;
    int32_t type;
};

class FBIAssignFloat32 final : public FrameBufferInstruction
{
public:
    FBIAssignFloat32(FrameBufferFilter* filter, const YDBase::YDString& parameterName, float value);
    void Execute() override;

    float* parameter = nullptr;
    float value;
};

class FBIAssignFloat32FromResource final : public FrameBufferInstruction
{
public:
    FBIAssignFloat32FromResource(FBFloat32Resource* resource, FrameBufferFilter* filter,
                                 const YDBase::YDString& parameterName);
    void Execute() override;

    float* parameter = nullptr;
    FBFloat32Resource* resource;
};

class FBIAssignYdrinParameter final : public FrameBufferInstruction
{
public:
    FBIAssignYdrinParameter(FBYdrinResource* resource, FrameBufferFilter* filter, const YDBase::YDString& parameterName);
    void Execute() override;

    float* parameter = nullptr;
    FBYdrinResource* resource;
};

class FBIAssignFloat32ToResource final : public FrameBufferInstruction
{
public:
    FBIAssignFloat32ToResource(FBFloat32Resource* resource, float value);
    void Execute() override;

    FBFloat32Resource* resource;
    float value;
};

class FBIAssignVector4fFromResource final : public FrameBufferInstruction
{
public:
    FBIAssignVector4fFromResource(FBVector4fResource* resource, FrameBufferFilter* filter,
                                  const YDBase::YDString& parameterName);
    void Execute() override;

    Math::VectorUA4f* parameter = nullptr;
    FBVector4fResource* resource;
};

class FBICopyTargetToTarget final : public FrameBufferInstruction
{
public:
    // Filter codes: 5 none, 6 point, 7 linear.
    FBICopyTargetToTarget(FBRenderTargetResource* source, FBRenderTargetResource* destination, int32_t filterCode);
    void Execute() override;

    FBRenderTargetResource* source;
    FBRenderTargetResource* destination;
    int32_t filterCode;
};

class FBICopyBackbufferToTarget final : public FrameBufferInstruction
{
public:
    explicit FBICopyBackbufferToTarget(FBRenderTargetResource* destination);
    void Execute() override;

    FBRenderTargetResource* destination;
};

class FBIBindBackBuffer final : public FrameBufferInstruction
{
public:
    explicit FBIBindBackBuffer(int32_t mode);
    ~FBIBindBackBuffer() override;
    void Execute() override;
    void OnViewportChanged() override;

    bool recalculate;
    Graphics::IViewport* viewport = nullptr;

private:
    void Recompute();
};

class FBIBindTarget final : public FrameBufferInstruction
{
public:
    // A null target unbinds the slot.
    FBIBindTarget(FBRenderTargetResource* target, int32_t slot, int32_t mode);
    ~FBIBindTarget() override;
    void Execute() override;
    void OnViewportChanged() override;

    int32_t slot;
    FBRenderTargetResource* target;
    bool recalculate;
    Graphics::IViewport* viewport = nullptr;

private:
    void Recompute();
};

class FBIRunSemantic final : public FrameBufferInstruction
{
public:
    FBIRunSemantic(FrameBufferFilter* filter, Graphics::MaterialSemantic* semantic,
                   FBRenderTargetResource* resolveTarget);
    void Execute() override;

    Graphics::MaterialSemantic* semantic;
    FrameBufferFilter* filter;
    FBRenderTargetResource* resolveTarget;
};

class FBIDumpRenderTarget final : public FrameBufferInstruction
{
public:
    // Only the bare file name is kept; the file goes below LOGS:.
    FBIDumpRenderTarget(FBRenderTargetResource* target, const YDBase::YDString& fileName);
    void Execute() override;

    FBRenderTargetResource* target;
    YDBase::YDString fileName;
};

// The last path component of a name taken from effect data, or empty when nothing safe is left
// ("..", a drive, separators only).
YDBase::YDString BareDumpFileName(const YDBase::YDString& name);

// What the lines of one build share: the target of the last "bind", taken by the next "run".
struct FBParseState
{
    FBRenderTargetResource* lastBoundTarget = nullptr;
};

// True when the line gave a valid instruction (appended to the filter) or a load-time binding.
bool ParseFrameBufferInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line,
                                 FBParseState& state);
bool ParseAssignInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line);
bool ParseCopyInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line);
bool ParseBindInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line,
                          FBParseState& state);
bool ParseRunInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line,
                         FBParseState& state);
bool ParseDumpInstruction(FrameBufferEffect* effect, FrameBufferFilter* filter, const YDBase::YDString& line);
// Adds the texture parameter bound to the target's render texture; false without a material, a
// target that is not ready, or a texture parameter of that name already there.
bool BindTextureParameterToTarget(FrameBufferFilter* filter, const YDBase::YDString& parameterName,
                                  FBRenderTargetResource* target);
// Everything from the first "#" on is a comment; blanks before it go too.
YDBase::YDString StripInstructionComment(const YDBase::YDString& line);
}
