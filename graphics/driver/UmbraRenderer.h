#pragma once
// Renderer::IUmbraRenderer: what the occlusion library's commander asks of the graphics card. It
// owns hardware occlusion queries by index, draws the library's query shapes with colour and depth
// writes off so that only the depth test counts pixels, answers the counts, sets the query camera
// and draws the library's debug lines. The Direct3D driver makes one on first use
// (GetOcclusionRenderer). Everything runs on the thread that renders the frame.
//
// A query index that was never created (or was destroyed) is ignored: its operations do nothing
// and its result is false.

#include "platform/umbra/Commander.h"

#include <cstdint>

namespace Math
{
class Matrix4x4f;
class Vector3f;
class Vector4f;
}
namespace Renderer
{
class IUmbraRenderer
{
public:
    virtual ~IUmbraRenderer() = default;

    // False, with the index left unset, when the device has no query for it.
    virtual bool CreateQuery(int32_t index) = 0;
    virtual void DestroyQuery(int32_t index) = 0;
    virtual void BeginQuery(int32_t index) = 0;
    virtual void EndQuery(int32_t index) = 0;
    // The pixels that passed; false when the answer is not there yet (wait 0), or the query failed.
    // Wait 1 polls until the device answers.
    virtual bool GetQueryResult(int32_t index, uint32_t& visiblePixels, int32_t wait) = 0;
    // Around the shapes of one frame: colour and depth writes, blending, stencil and alpha test off,
    // no shaders; the end restores what the begin changed. Not nested.
    virtual void BeginQueryDrawing() = 0;
    virtual void EndQueryDrawing() = 0;
    virtual void DrawQueryShape(const Umbra::Commander::OcclusionQuery& query) = 0;
    // The library's camera is right-handed, the device's left-handed: the caller's eye, target and
    // up come back with z negated.
    virtual void SetQueryCamera(const Math::Matrix4x4f& cellToCamera, const Math::Matrix4x4f& projection,
                                Math::Vector3f& eye, Math::Vector3f& target, Math::Vector3f& up) = 0;
    // Gathered until DrawDebugLines; the colour is red, green, blue, alpha.
    virtual void AddDebugLine(const Math::Vector3f& from, const Math::Vector3f& to, const Math::Vector4f& colour) = 0;
    virtual void DrawDebugLines() = 0;
};
}
