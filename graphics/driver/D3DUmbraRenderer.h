#pragma once
// D3DDriver::D3DUmbraRenderer: the occlusion renderer on the Direct3D device. Query shapes are drawn
// as user-pointer triangles with a position-only declaration through the driver's state cache;
// debug lines wait in a list until the frame draws them. Across a device reset every query keeps
// its index and is a new Direct3D query afterwards (answers of queries issued before are lost).
//
// The debug lines set the shaders and the vertex layout through the state cache (the FVF after it),
// so that the cache never believes a shader or declaration is applied that the lines replaced. The
// state saved between BeginQueryDrawing and EndQueryDrawing belongs to the renderer.

#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/UmbraRenderer.h"
#include "platform/d3d9/D3D9.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace D3DDriver
{
class D3DGraphicsDriver;

class D3DUmbraRenderer final : public Renderer::IUmbraRenderer, public D3DResetable
{
public:
    D3DUmbraRenderer(IDirect3DDevice9* device, D3DGraphicsDriver& driver);
    ~D3DUmbraRenderer() override;

    bool CreateQuery(int32_t index) override;
    void DestroyQuery(int32_t index) override;
    void BeginQuery(int32_t index) override;
    void EndQuery(int32_t index) override;
    bool GetQueryResult(int32_t index, uint32_t& visiblePixels, int32_t wait) override;
    void BeginQueryDrawing() override;
    void EndQueryDrawing() override;
    void DrawQueryShape(const Umbra::Commander::OcclusionQuery& query) override;
    void SetQueryCamera(const Math::Matrix4x4f& cellToCamera, const Math::Matrix4x4f& projection, Math::Vector3f& eye,
                        Math::Vector3f& target, Math::Vector3f& up) override;
    void AddDebugLine(const Math::Vector3f& from, const Math::Vector3f& to, const Math::Vector4f& colour) override;
    void DrawDebugLines() override;

    // The device-loss pair: the queries are released with their indices kept, then made again.
    void ReleaseQueries(IDirect3DDevice9* device);
    void RecreateQueries(IDirect3DDevice9* device);
    void OnResetDevice(IDirect3DDevice9* device) override { RecreateQueries(device); }
    void ReleaseDeviceObjects(IDirect3DDevice9* device) override { ReleaseQueries(device); }

    size_t GetDebugLineCount() const { return m_debugLines.size(); }
    IDirect3DQuery9* GetQuery(int32_t index) const;

private:
    struct DebugLine
    {
        float from[3];
        float to[3];
        float colour[4];
    };
    static constexpr size_t kSavedStates = 8;

    void CreateDeclaration();

    IDirect3DDevice9* m_device;
    IDirect3DVertexDeclaration9* m_positionDeclaration = nullptr;
    std::unordered_map<int32_t, IDirect3DQuery9*> m_queries;
    std::vector<DebugLine> m_debugLines;
    D3DGraphicsDriver& m_driver;
    std::array<DWORD, kSavedStates> m_savedStates{};
    IDirect3DVertexShader9* m_savedVertexShader = nullptr;
    IDirect3DPixelShader9* m_savedPixelShader = nullptr;
    bool m_drawing = false;
};
}
