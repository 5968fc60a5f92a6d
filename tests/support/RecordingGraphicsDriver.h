/*
 * Logged calls build their line first and pass it to Write, which appends it under the driver's
 * lock. Created shaders, textures, streams and batches also enter a live set or map, and their
 * destroy calls take them out again before deleting them. Those sets count what is still alive and
 * let the driver recognise its own objects before it casts a pointer. A shader's table comes from
 * its code and is replaced as a whole by a matching script, so scripts must be in place before the
 * shader is created.
 */
#pragma once
// A graphics driver double for the layers above the driver: every call it implements is written to
// a log as one line of text with its arguments ("SetRenderState(11, 1)"), constant data copied at
// the call, so that tests compare exact call sequences. Its capabilities are set by the test
// (shader model 2.0 or 3.0, float render targets, the largest texture). The shaders it creates
// answer from a constant table: the one the test scripted for that exact code, else the "CTAB"
// table of the code itself (as tools/fixtures/CompiledShaderWriter.h writes it); code without an
// end token, or scripted as refused, gives an unusable shader, as the device's refusal does. Calls
// it does not log answer as the no-op driver does. Kept free of the test framework.
//
// Every later graphics layer extends this one double with the calls it needs; none keeps its own.

#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/Shader.h"
#include "graphics/driver/UmbraRenderer.h"
#include "graphics/driver/ShaderParameters.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/Viewport.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3DX9Shader.h"
#include "tests/support/NullGraphicsDriver.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace QmTest
{
// The constant table of a scripted shader: names (ASCII case ignored, as the driver's table) to
// registers; samplers are what GetShaderSamplerIndex answers.
struct ScriptedShaderTable
{
    // A name found in neither map answers -1 from GetRegisterIndex and, for parameters, a null
    // handle from FindParameter.
    std::map<std::string, int32_t> samplers;
    std::map<std::string, int32_t> parameters;
    // The driver refuses the code: the shader it returns is unusable.
    bool refused = false;
};

class RecordingCapabilities final : public Graphics::GraphicsCapabilitiesDriver
{
public:
    bool IsAvailable() override { return true; }
    // An exact match, where the next call asks for at least that model: with shaderModel 3,
    // IsShaderModel(2) is false and SupportsShaderModel(2) is true.
    bool IsShaderModel(uint32_t major) override { return shaderModel == major; }
    bool SupportsShaderModel(uint32_t major) override { return shaderModel >= major; }
    uint32_t GetMaxSimultaneousTextures() override { return 16; }
    uint32_t GetMaxAnisotropy() override { return 16; }

    // Read at every call, so a test may change it while the driver is in use.
    uint32_t shaderModel = 3;
    bool floatTargets = true;
};

template <class Base>
class RecordingShader final : public Base
{
public:
    // `constants`: the non-sampler constants as the code's own table describes them.
    RecordingShader(uint32_t id, ScriptedShaderTable table, D3DDriver::ShaderConstantList constants = {})
        : id(id), m_table(std::move(table)), m_constants(std::move(constants))
    {
    }

    // The handle is the address of the register number inside this shader's own table. It stays
    // good for the shader's life because the table never changes after construction, and
    // SetShaderValue reads the register through it. A sampler's name gives null here.
    const void* FindParameter(const char* name) override
    {
        auto found = Find(m_table.parameters, name);
        return found ? &found->second : nullptr;
    }
    // The setters on the shader itself drop their values and log nothing; constants reach the log
    // through the driver's calls.
    void SetParameter(const void*, const void*, uint32_t) override {}
    void SetBool(const void*, bool) override {}
    void SetMatrix(const void*, const void*) override {}
    void SetVector(const void*, const void*) override {}
    void SetFloat(const void*, const void*) override {}
    // A refusal is fixed at creation, while a test can switch lost on and off.
    bool IsValid() override { return !m_table.refused && !lost; }
    // Samplers are searched first, so a name present in both maps answers its sampler index.
    int32_t GetRegisterIndex(const char* name) override
    {
        auto found = Find(m_table.samplers, name);
        if (!found)
            found = Find(m_table.parameters, name);
        return found ? found->second : -1;
    }
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override { collector.Add(this, 64); }
    // Always describes the code's own constants; a scripted table does not change this list.
    const D3DDriver::ShaderConstantList* GetConstantDescription() override { return &m_constants; }

    // The driver's number of this shader in the log ("PS1", "VS2").
    const uint32_t id;
    // Reports itself unusable, as a shader of a lost device.
    bool lost = false;

private:
    // A linear search, since the map's own lookup would respect case. If two names differ only in
    // case, the first in map order wins.
    const std::pair<const std::string, int32_t>* Find(const std::map<std::string, int32_t>& map, const char* name)
    {
        for (const auto& entry : map)
        {
            // Equal lengths are checked first, so the loop below can index name without running
            // past its end.
            if (entry.first.size() != std::strlen(name))
                continue;
            bool same = true;
            // The casts matter: tolower is undefined for negative values, which a plain char above
            // 127 may be.
            for (size_t i = 0; i < entry.first.size() && same; ++i)
                same = std::tolower(static_cast<unsigned char>(entry.first[i])) ==
                       std::tolower(static_cast<unsigned char>(name[i]));
            if (same)
                return &entry;
        }
        return nullptr;
    }

    ScriptedShaderTable m_table;
    D3DDriver::ShaderConstantList m_constants;
};

using RecordingPixelShader = RecordingShader<Graphics::PixelShader>;
using RecordingVertexShader = RecordingShader<Graphics::VertexShader>;

// A vertex or index buffer in memory: locks hand out its bytes.
template <class Base>
class RecordingStream final : public Base
{
public:
    // Copies length bytes from data, which must hold that many. Without data the buffer starts as
    // zeros.
    RecordingStream(int32_t kind, uint32_t length, const void* data)
        : Base(kind, length, false), bytes(std::make_unique<uint8_t[]>(length))
    {
        if (data)
            std::memcpy(bytes.get(), data, length);
    }
    void* Lock(uint32_t offset, uint32_t size, uint32_t) override
    {
        // Compared by subtraction, because offset + size could wrap around. In a buffer of 96
        // bytes, offset 64 with size 32 passes, and offset 64 with size 40 gives null.
        return offset <= this->m_length && size <= this->m_length - offset ? bytes.get() + offset : nullptr;
    }
    void Unlock() override {}
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override { collector.Add(this, this->m_length); }
    // There is no separate copy to upload from, so this is null and UploadCopyRange always fails.
    uint8_t* GetCpuCopy() override { return nullptr; }
    bool UploadCopyRange(uint32_t, uint32_t, uint32_t) override { return false; }
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override
    {
        // Adds to the caller's running totals, and counts the buffer wholly as system memory.
        systemBytes += this->m_length;
        videoBytes += 0;
    }

    std::unique_ptr<uint8_t[]> bytes;
};

// A batch that keeps the numbers it is given, logged with each draw of it.
class RecordingBatch final : public Graphics::Batch
{
public:
    // The two flags choose one of four kinds for the base class. The stream entry is kept by
    // value, so the caller's array may go away after the call.
    RecordingBatch(bool indexed, uint32_t primitiveKind, uint32_t elementCount, uint32_t vertexCount,
                   const Graphics::StreamEntry& stream, bool driverDrawn = false)
        : Batch(driverDrawn ? (indexed ? kDriverDrawnIndexedKind : kDriverDrawnKind) : (indexed ? kIndexedKind : kPlainKind),
                indexed),
          primitiveKind(primitiveKind), elementCount(elementCount), vertexCount(vertexCount), stream(stream),
          driverDrawn(driverDrawn)
    {
    }
    // This and the setters below only store the number. DrawBatch reads the numbers at the moment
    // of the draw, so set them before it.
    void SetElementCount(uint32_t count) override { elementCount = count; }
    void SetVertexCount(uint32_t count) override { vertexCount = count; }
    uint32_t GetVertexCount() override { return vertexCount; }
    void SetStartVertex(int32_t vertex) override { startVertex = vertex; }
    int32_t GetStartVertex() override { return startVertex; }
    void SetMinIndex(uint32_t index) override { minIndex = index; }
    uint32_t GetMinIndex() override { return minIndex; }
    void SetStartIndex(uint32_t index) override { startIndex = index; }
    uint32_t GetStartIndex() override { return startIndex; }
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector&) override {}
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t&) override { systemBytes += sizeof(*this); }

    const uint32_t primitiveKind;
    uint32_t elementCount;
    uint32_t vertexCount;
    const Graphics::StreamEntry stream;
    // Drawn from the numbers set on it before each draw (the interface renderer's batches).
    const bool driverDrawn;
    int32_t startVertex = 0;
    uint32_t minIndex = 0;
    uint32_t startIndex = 0;
};

// A viewport that keeps what it is set to.
class RecordingViewport final : public Graphics::IViewport
{
public:
    // The depth range is ignored; GetMinZ and GetMaxZ always answer 0 and 1.
    void Set(uint32_t x_, uint32_t y_, uint32_t width_, uint32_t height_, float, float) override
    {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
    }
    // Leaves no trace; a viewport shows in the log when it is passed to the driver's SetViewport.
    void Apply() override {}
    uint32_t GetX() override { return x; }
    uint32_t GetY() override { return y; }
    uint32_t GetWidth() override { return width; }
    uint32_t GetHeight() override { return height; }
    float GetMinZ() override { return 0.0f; }
    float GetMaxZ() override { return 1.0f; }
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// A 2D texture whose levels are bytes in memory, tightly packed; it has its device object.
class RecordingTexture final : public Graphics::Texture2D
{
public:
    RecordingTexture(uint32_t id, uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t bytes)
        : Texture2D(levels), id(id), m_width(width), m_height(height), m_bytes(bytes)
    {
        SetFormat(format);
        // Each level starts as zeros, its size formed in size_t. At 8 x 4 with 4 bytes a texel the
        // full chain takes 128, 32, 8 and 4 bytes.
        for (uint32_t level = 0; level < GetChainLength(); ++level)
            levelBytes.emplace_back(size_t(LevelWidth(level)) * LevelHeight(level) * bytes, uint8_t(0));
    }
    int32_t GetWidth() override { return int32_t(m_width); }
    int32_t GetHeight() override { return int32_t(m_height); }
    int32_t GetBytesPerTexel() override { return int32_t(m_bytes); }
    int32_t GetPool() override { return 1; }
    bool HasDeviceTexture() override { return !lost; }
    // Levels are packed without padding, so the pitch is the level's width times the texel size.
    // On a texture 16 wide with 4 bytes a texel, level 1 has a pitch of 32, and a rect at left 2,
    // top 3 starts at byte 3 * 32 + 2 * 4 = 104. The rect is not checked, so the caller keeps it
    // inside the level.
    void Lock(uint32_t level, const RECT* rect, Graphics::LockedRect& locked, uint32_t) override
    {
        // Cleared first, so a level that does not exist gives null bits and no stale values.
        locked = Graphics::LockedRect{};
        if (level >= levelBytes.size())
            return;
        const uint32_t left = rect ? uint32_t(rect->left) : 0, top = rect ? uint32_t(rect->top) : 0;
        locked.pitch = int32_t(LevelWidth(level) * m_bytes);
        locked.bits = levelBytes[level].data() + size_t(top) * locked.pitch + size_t(left) * m_bytes;
    }
    void Unlock(uint32_t) override {}
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t&) override { systemBytes += sizeof(*this); }
    // Halves at each level but never below 1: a width of 10 gives 10, 5, 2, 1, 1.
    uint32_t LevelWidth(uint32_t level) const { return std::max(1u, m_width >> level); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(1u, m_height >> level); }

    // The number shown in the log as "T1", counted from 1 in each driver.
    const uint32_t id;
    std::vector<std::vector<uint8_t>> levelBytes;
    // Reports no device object, as a texture of a lost device.
    bool lost = false;

private:
    uint32_t m_width, m_height, m_bytes;
};

class RecordingGraphicsDriver : public DriverTest::NullDriver
{
public:
    ~RecordingGraphicsDriver() override = default;

    // ---- Scripting
    // Shaders made from exactly this code (the bytes of a ".fxo" file) answer from the table.
    void ScriptShader(const std::string& code, ScriptedShaderTable table)
    {
        // Scripting the same code again replaces the earlier table. Shaders already made hold
        // their own copy and do not change.
        std::lock_guard<std::mutex> guard(m_lock);
        m_scripts[code] = std::move(table);
    }

    // ---- The log
    std::vector<std::string> Log()
    {
        // Returns a copy, so a test can walk it while other threads go on logging.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_log;
    }
    // The lines that start with the prefix.
    std::vector<std::string> Log(const std::string& prefix)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> lines;
        // Searching from position 0 only makes this a starts-with test, and an empty prefix
        // matches every line. Include the bracket to name one call: "SetVertexShader" also matches
        // "SetVertexShaderConstantF(...", while "SetVertexShader(" does not.
        for (const std::string& line : m_log)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // Clears the lines only. Live objects stay, and numbering goes on, so a shader made after PS1
    // is still number 2.
    void ClearLog()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_log.clear();
    }
    // Shaders created and not destroyed.
    size_t LiveShaderCount()
    {
        // Unusable shaders count as well, since they are objects that must be destroyed too.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_liveShaders.size();
    }

    RecordingCapabilities capabilities;

    // Viewports and 2D textures made in memory, and stream locks logged ("LockStream(V, 0, 96,
    // 16)"): for the layers that draw through their own resources. Off, viewports and textures are
    // not made, as the layers' other tests expect.
    bool inMemoryResources = false;

    // A line of the caller's own among the driver's (a node that draws, a step of a test).
    void Note(std::string line) { Write(std::move(line)); }

    // The occlusion renderer: its calls are logged with the driver's; every query answers
    // `queryPixels` ("CreateQuery(0)", "GetQueryResult(0, wait 1)").
    class OcclusionRenderer final : public Renderer::IUmbraRenderer
    {
    public:
        // Holds its driver by reference and is owned by that same driver, so it never outlives it.
        explicit OcclusionRenderer(RecordingGraphicsDriver& owner) : m_owner(owner) {}
        bool CreateQuery(int32_t index) override { return Log(Format("CreateQuery(%d)", index)); }
        void DestroyQuery(int32_t index) override { Log(Format("DestroyQuery(%d)", index)); }
        void BeginQuery(int32_t index) override { Log(Format("BeginQuery(%d)", index)); }
        void EndQuery(int32_t index) override { Log(Format("EndQuery(%d)", index)); }
        // The result is ready at once, whatever wait says; wait only appears in the line.
        bool GetQueryResult(int32_t index, uint32_t& visiblePixels, int32_t wait) override
        {
            visiblePixels = queryPixels;
            return Log(Format("GetQueryResult(%d, wait %d)", index, wait));
        }
        void BeginQueryDrawing() override { Log("BeginQueryDrawing()"); }
        void EndQueryDrawing() override { Log("EndQueryDrawing()"); }
        void DrawQueryShape(const Umbra::Commander::OcclusionQuery& query) override
        {
            Log(Format("DrawQueryShape(%d, %d triangles)", query.getIndex(), query.getTriangleCount()));
        }
        // Logs the call without its matrices and leaves the three output vectors as the caller had
        // them.
        void SetQueryCamera(const Math::Matrix4x4f&, const Math::Matrix4x4f&, Math::Vector3f&, Math::Vector3f&,
                            Math::Vector3f&) override
        {
            Log("SetQueryCamera()");
        }
        void AddDebugLine(const Math::Vector3f&, const Math::Vector3f&, const Math::Vector4f&) override
        {
            Log("AddDebugLine()");
        }
        void DrawDebugLines() override { Log("DrawDebugLines()"); }

        uint32_t queryPixels = 100;

    private:
        // Always answers true, so the calls that return success can return it directly.
        bool Log(std::string line)
        {
            m_owner.Write(std::move(line));
            return true;
        }
        RecordingGraphicsDriver& m_owner;
    };
    // Made at the first request, then the same object until it is released.
    Renderer::IUmbraRenderer* GetOcclusionRenderer() override
    {
        if (!occlusion)
            occlusion = std::make_unique<OcclusionRenderer>(*this);
        return occlusion.get();
    }
    void ReleaseOcclusionRenderer(uint32_t) override
    {
        // Logged even when no renderer was ever made. Pointers obtained earlier are dead after the
        // reset, and the next request makes a new renderer whose queryPixels is 100 again.
        Write("ReleaseOcclusionRenderer()");
        occlusion.reset();
    }
    void FlushOcclusionRenderer() override { Write("FlushOcclusionRenderer()"); }
    // Only the index is logged; the target is not.
    void CopyBackBuffer(Graphics::RenderTarget*, uint32_t index) override { Write(Format("CopyBackBuffer(%u)", index)); }
    // Null until GetOcclusionRenderer is first called, so call that before setting queryPixels.
    std::unique_ptr<OcclusionRenderer> occlusion;

    // ---- Logged calls
    Graphics::GraphicsCapabilitiesDriver* GetCapabilitiesDriver() override { return &capabilities; }
    // The driver does not check that begin and end calls are paired; a test sees that from the
    // order of the lines.
    void BeginScene() override { Write("BeginScene()"); }
    void EndScene() override { Write("EndScene()"); }
    bool Present() override
    {
        Write("Present()");
        return true;
    }
    void Clear(uint32_t flags) override { Write(Format("Clear(%u)", flags)); }
    // Nothing is filtered: setting the same value twice gives two lines, which is how a test can
    // see redundant calls from the layer above.
    void SetRenderState(uint32_t id, uint32_t value) override { Write(Format("SetRenderState(%u, %u)", id, value)); }
    void SetSamplerState(int32_t sampler, uint32_t id, uint32_t value) override
    {
        Write(Format("SetSamplerState(%d, %u, %u)", sampler, id, value));
    }
    void SetSamplerStateUnchecked(int32_t sampler, uint32_t id, uint32_t value) override
    {
        Write(Format("SetSamplerStateUnchecked(%d, %u, %u)", sampler, id, value));
    }
    // Never null, even for null or refused code; the caller learns of a refusal from IsValid.
    Graphics::PixelShader* CreatePixelShader(const void* code) override
    {
        return MakeShader<RecordingPixelShader>(code, "PS", "CreatePixelShader");
    }
    Graphics::VertexShader* CreateVertexShader(const void* code) override
    {
        return MakeShader<RecordingVertexShader>(code, "VS", "CreateVertexShader");
    }
    void DestroyShader(Graphics::Shader* shader) override
    {
        if (!shader)
            return;
        // Must come before the erase: the name is looked up among the live shaders, and afterwards
        // it would read "unknown".
        Write("DestroyShader(" + ShaderName(shader) + ")");
        {
            // Locked in a block of its own, since ShaderName and Write each take the same lock.
            std::lock_guard<std::mutex> guard(m_lock);
            m_liveShaders.erase(shader);
        }
        delete shader;
    }
    void SetPixelShader(Graphics::PixelShader* shader) override { Write("SetPixelShader(" + ShaderName(shader) + ")"); }
    void SetVertexShader(Graphics::VertexShader* shader) override
    {
        Write("SetVertexShader(" + ShaderName(shader) + ")");
    }
    void SetShaderConstants(uint32_t start, const void* data, uint32_t count, bool vertex, bool isFloat) override
    {
        // A register is four words of 4 bytes, so data must hold count * 16 bytes. One float
        // register (1, 0, 0, 0) at 5 logs "SetShaderConstants(5, 1, pixel, float) [3f800000
        // 00000000 00000000 00000000]".
        Write(Format("SetShaderConstants(%u, %u, %s, %s)", start, count, vertex ? "vertex" : "pixel",
                     isFloat ? "float" : "int") +
              Words(data, count * 4));
    }
    void SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        Write(Format("SetVertexShaderConstantF(%u, %u)", start, count) + Words(data, count * 4));
    }
    void SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        Write(Format("SetPixelShaderConstantF(%u, %u)", start, count) + Words(data, count * 4));
    }
    void SetTexture(Graphics::TextureInternal* texture, uint32_t stage) override
    {
        // Logged by address rather than by its T number, so an expected line has to be built from
        // the pointer.
        Write(Format("SetTexture(%p, %u)", static_cast<void*>(texture), stage));
    }
    // The constant by its register (a handle of these shaders points at it); the bytes copied now.
    void SetShaderValue(Graphics::Shader* shader, Graphics::ShaderParameter parameter, const void* data,
                        uint32_t size) override
    {
        // The handle must come from FindParameter of one of these shaders, because it is read as
        // an int32_t. A null handle is logged as r-1.
        const int32_t reg = parameter ? *static_cast<const int32_t*>(parameter) : -1;
        // The size is in bytes and the dump in whole words, so a remainder of up to 3 bytes
        // appears in the size only.
        Write("SetShaderValue(" + ShaderName(shader) + Format(", r%d, %u)", reg, size) + Words(data, size / 4));
    }
    void DrawBatch(Graphics::Batch* batch, uint32_t instanceCount, uint32_t offsetOverride,
                   const Graphics::StreamEntry* singleStream, Graphics::IndexRenderStream* indexStream) override
    {
        // The offset is printed signed, so 0xFFFFFFFF shows as -1. A batch this driver did not
        // make gets this line and nothing more.
        std::string line = Format("DrawBatch(%p, %u, %d, %p, %p)", static_cast<void*>(batch), instanceCount,
                                  static_cast<int32_t>(offsetOverride), static_cast<const void*>(singleStream),
                                  static_cast<void*>(indexStream));
        // Looked up among the live batches before the cast, so a foreign pointer is never read.
        RecordingBatch* own = OwnBatch(batch);
        // A driver-drawn batch: the numbers set on it for this draw ("DrawDriverBatch(indexed, kind
        // 0, 36 elements at 128, base 0, min 0, 32 vertices, first index 0)").
        if (own && own->driverDrawn)
            line = Format("DrawDriverBatch(%s, kind %u, %u elements at %u, base %d, min %u, %u vertices, first index %u)",
                          own->IsIndexed() ? "indexed" : "plain", own->primitiveKind, own->elementCount,
                          offsetOverride, own->startVertex, own->minIndex, own->vertexCount, own->startIndex);
        else if (own)
            line += Format(" kind %u, %u elements, %u vertices", own->primitiveKind, own->elementCount,
                           own->vertexCount);
        Write(std::move(line));
    }

    // ---- Viewports and textures in memory (inMemoryResources)
    Graphics::IViewport* CreateViewport() override
    {
        // The caller owns the viewport and returns it through DestroyViewport. Neither call is
        // logged, and viewports are not in any live set.
        return inMemoryResources ? new RecordingViewport : nullptr;
    }
    void DestroyViewport(Graphics::IViewport* viewport) override { delete viewport; }
    void SetViewport(Graphics::IViewport* viewport) override
    {
        // A null or foreign viewport fails the cast and logs nothing. The numbers are those at the
        // time of this call; later changes to the viewport need another call to show.
        if (auto* own = dynamic_cast<RecordingViewport*>(viewport))
            Write(Format("SetViewport(%u, %u, %u, %u)", own->x, own->y, own->width, own->height));
    }
    Graphics::TextureInternal* CreateTexture2D(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                               uint32_t format, uint32_t pool) override
    {
        // Refused before anything is logged or numbered.
        if (!inMemoryResources)
            return nullptr;
        // Bytes a texel: one for format 5, four for every other format. The level sizes and the
        // pitch follow from it.
        const uint32_t bytes = format == 5 ? 1 : 4;
        RecordingTexture* texture = nullptr;
        {
            // Number and registration are taken under one lock, so threads creating textures
            // together get distinct numbers. The line is written after the block because Write
            // locks again; with several threads, lines may therefore come in another order than
            // the numbers.
            std::lock_guard<std::mutex> guard(m_lock);
            texture = new RecordingTexture(++m_textureCount, width, height, levels, format, bytes);
            m_liveTextures.insert(texture);
        }
        Write(Format("CreateTexture2D(%u, %u, %u, %u, %u, %u) -> T%u", width, height, levels, usage, format, pool,
                     texture->id));
        return texture;
    }
    void DestroyTexture(Graphics::TextureInternal* texture) override
    {
        // Null, foreign and already destroyed textures are passed over without a line.
        RecordingTexture* own = OwnTexture(texture);
        if (!own)
            return;
        Write(Format("DestroyTexture(T%u)", own->id));
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_liveTextures.erase(own);
        }
        delete own;
    }
    // A texture this driver made and has not destroyed, or null.
    RecordingTexture* OwnTexture(Graphics::TextureInternal* texture)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Before the lookup the cast pointer serves only as a key; nothing is read through it
        // unless the set holds it.
        auto* own = static_cast<RecordingTexture*>(texture);
        return m_liveTextures.count(own) ? own : nullptr;
    }
    size_t LiveTextureCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_liveTextures.size();
    }

    // ---- Buffers and batches in memory ("CreateVertexStream(80000)", "DestroyBatch(B1)")
    Graphics::VertexRenderStream* CreateVertexStream(const void* data, uint32_t size, uint32_t, uint32_t, bool,
                                                     bool) override
    {
        // Logged before the size check, so an empty request leaves its line even though it returns
        // null.
        Write(Format("CreateVertexStream(%u)", size));
        if (size == 0)
            return nullptr;
        auto* stream = new RecordingStream<Graphics::VertexRenderStream>(Graphics::RenderStream::kVertexStreamKind,
                                                                        size, data);
        // Without this, StreamBytes and LiveStreams would not know the stream.
        Track(stream);
        return stream;
    }
    Graphics::IndexRenderStream* CreateIndexStream(const void* data, uint32_t size, uint32_t, uint32_t) override
    {
        Write(Format("CreateIndexStream(%u)", size));
        if (size == 0)
            return nullptr;
        auto* stream =
            new RecordingStream<Graphics::IndexRenderStream>(Graphics::RenderStream::kIndexStreamKind, size, data);
        Track(stream);
        return stream;
    }
    void DestroyStream(Graphics::RenderStream* stream) override
    {
        if (!stream)
            return;
        // The line carries no name, so a test that must tell streams apart checks LiveStreams.
        Write("DestroyStream()");
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_liveStreams.erase(stream);
        }
        // Deleted only after it has left the set, so no other call can find a dead stream there.
        delete stream;
    }
    Graphics::Batch* CreateIndexedBatch(Graphics::IndexRenderStream*, const Graphics::StreamEntry* streams, uint32_t elementCount,
                                        uint32_t primitiveKind, int32_t, uint32_t, uint32_t,
                                        const Graphics::VertexElement*, uint32_t vertexCount, uint32_t,
                                        bool driverDrawn) override
    {
        // Logged as primitive kind, elements, vertices, which is not the parameter order: 36
        // elements of kind 4 over 24 vertices give "CreateIndexedBatch(4, 36, 24)".
        Write(Format("CreateIndexedBatch(%u, %u, %u)", primitiveKind, elementCount, vertexCount));
        return MakeBatch(true, primitiveKind, elementCount, vertexCount, streams, driverDrawn);
    }
    Graphics::Batch* CreateDriverBatch(const Graphics::StreamEntry* streams, uint32_t elementCount,
                                       uint32_t primitiveKind, uint32_t, uint32_t, const Graphics::VertexElement*,
                                       uint32_t) override
    {
        Write(Format("CreateDriverBatch(%u, %u)", primitiveKind, elementCount));
        // Without indices each element is a vertex, so the element count serves as the vertex
        // count until SetVertexCount changes it. The true makes DrawBatch log it in the
        // driver-drawn form.
        return MakeBatch(false, primitiveKind, elementCount, elementCount, streams, true);
    }
    Graphics::Batch* CreateBatch(const Graphics::StreamEntry* streams, uint32_t elementCount, uint32_t primitiveKind,
                                 uint32_t, const Graphics::VertexElement*, uint32_t) override
    {
        Write(Format("CreateBatch(%u, %u)", primitiveKind, elementCount));
        // Again the element count doubles as the vertex count, but draws of this batch keep the
        // ordinary line with the numbers added at its end.
        return MakeBatch(false, primitiveKind, elementCount, elementCount, streams);
    }
    void DestroyBatch(Graphics::Batch* batch) override
    {
        if (!batch)
            return;
        Write("DestroyBatch()");
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_liveBatches.erase(batch);
        }
        delete batch;
    }
    // The bytes of a vertex buffer this driver made (null for any other).
    const uint8_t* StreamBytes(Graphics::RenderStream* stream)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Must come first, since GetKind may only be called on a stream that is still alive.
        if (!m_liveStreams.count(stream))
            return nullptr;
        // The kind tells which of the two template types the stream is, and so which cast is
        // right. The pointer is good until the stream is destroyed.
        if (stream->GetKind() == Graphics::RenderStream::kVertexStreamKind)
            return static_cast<RecordingStream<Graphics::VertexRenderStream>*>(stream)->bytes.get();
        return static_cast<RecordingStream<Graphics::IndexRenderStream>*>(stream)->bytes.get();
    }
    // The streams of the kind (vertex or index) this driver made and has not destroyed.
    std::vector<Graphics::RenderStream*> LiveStreams(int32_t kind)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<Graphics::RenderStream*> streams;
        // The set is ordered by address, so the result does not follow the order of creation.
        for (Graphics::RenderStream* stream : m_liveStreams)
            if (stream->GetKind() == kind)
                streams.push_back(stream);
        return streams;
    }
    size_t LiveBufferCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Streams and batches together; textures and shaders have counts of their own.
        return m_liveStreams.size() + m_liveBatches.size();
    }
    // Stream locks taken and not yet given back.
    void* LockStream(Graphics::RenderStream* stream, uint32_t offset, uint32_t size, uint32_t flags) override
    {
        // The base driver does the locking. Only a lock that gave data is counted, but with
        // inMemoryResources a failed one is logged too.
        void* data = NullDriver::LockStream(stream, offset, size, flags);
        if (data)
            ++m_openLocks;
        if (inMemoryResources && stream)
            Write(Format("LockStream(%s, %u, %u, %u)",
                         stream->GetKind() == Graphics::RenderStream::kVertexStreamKind ? "V" : "I", offset, size,
                         flags));
        return data;
    }
    void UnlockStream(Graphics::RenderStream* stream) override
    {
        // An unlock with no lock open leaves the count at 0.
        if (stream && m_openLocks > 0)
            --m_openLocks;
        NullDriver::UnlockStream(stream);
    }
    int OpenLockCount() const { return m_openLocks.load(); }

protected:
    // Takes m_lock, which is not recursive: calling this while holding it would hang. So the
    // methods here finish their locked block first, or start it after writing.
    void Write(std::string line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_log.push_back(std::move(line));
    }

private:
    template <class... Args>
    static std::string Format(const char* format, Args... args)
    {
        // Text beyond 255 characters is cut. The arguments go through C varargs, so pass plain
        // numbers and pointers, never a std::string.
        char text[256];
        std::snprintf(text, sizeof text, format, args...);
        return text;
    }
    // The words of the data, copied now, as " [a b c]" in hexadecimal.
    static std::string Words(const void* data, uint32_t count)
    {
        // The leading space is part of the result, so callers append it straight to their line. A
        // count of 0 gives " []".
        if (!data)
            return " [null]";
        std::string text = " [";
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t word = 0;
            // Copied because the data need not be aligned for a uint32_t. The bits are shown as
            // they are, so float values compare exactly.
            std::memcpy(&word, static_cast<const uint8_t*>(data) + i * 4, 4);
            // Added word by word outside the fixed buffer of Format, so long constant data is not
            // cut.
            text += Format(i ? " %08x" : "%08x", word);
        }
        return text + "]";
    }
    std::string ShaderName(Graphics::Shader* shader)
    {
        if (!shader)
            return "null";
        std::lock_guard<std::mutex> guard(m_lock);
        // The pointer is only a key here, so a destroyed or foreign shader can be named "unknown"
        // without being touched.
        auto found = m_liveShaders.find(shader);
        return found != m_liveShaders.end() ? found->second : "unknown";
    }
    // The code's own constant table: samplers at their sampler index, the rest at their register.
    static ScriptedShaderTable ReadTable(const DWORD* code, D3DDriver::ShaderConstantList& list)
    {
        ScriptedShaderTable table;
        ID3DXConstantTable* constants = nullptr;
        // Code without a constant table gives empty maps, but the shader stays usable.
        if (FAILED(D3DXGetShaderConstantTable(code, &constants)) || !constants)
            return table;
        list.Build(*constants);
        // No count is asked for; the loop ends at the first index that has no handle or no
        // description.
        for (UINT i = 0;; ++i)
        {
            D3DXHANDLE handle = constants->GetConstant(nullptr, i);
            D3DXCONSTANT_DESC desc{};
            UINT count = 1;
            if (!handle || FAILED(constants->GetConstantDesc(handle, &desc, &count)))
                break;
            if (desc.RegisterSet == D3DXRS_SAMPLER)
                table.samplers[desc.Name] = static_cast<int32_t>(constants->GetSamplerIndex(handle));
            else
                table.parameters[desc.Name] = static_cast<int32_t>(desc.RegisterIndex);
        }
        // Released only after the loop, since the names in the descriptions belong to it; the maps
        // hold their own string copies.
        constants->Release();
        return table;
    }

    template <class Kind>
    Kind* MakeShader(const void* code, const char* prefix, const char* call)
    {
        ScriptedShaderTable table;
        D3DDriver::ShaderConstantList constants;
        std::string name;
        Kind* shader = nullptr;
        // Null code counts as size 0, so it takes the refused path and never reaches the table
        // reader.
        const UINT size = code ? D3DXGetShaderSize(static_cast<const DWORD*>(code)) : 0;
        if (size == 0)
            table.refused = true;
        else
            table = ReadTable(static_cast<const DWORD*>(code), constants);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (size != 0)
            {
                // The key is built with an explicit size because shader code contains zero bytes,
                // at which a plain C string would stop. A script has to match the code in every
                // byte.
                auto found = m_scripts.find(std::string(static_cast<const char*>(code), size));
                if (found != m_scripts.end())
                    table = found->second;
            }
            // Pixel and vertex shaders share the counter: a pixel shader followed by a vertex
            // shader are PS1 and VS2.
            const uint32_t id = ++m_shaderCount;
            name = prefix + std::to_string(id);
            shader = new Kind(id, table, constants);
            m_liveShaders[shader] = name;
        }
        // Outside the block, because Write takes the lock itself.
        Write(std::string(call) + "() -> " + name);
        return shader;
    }

    void Track(Graphics::RenderStream* stream)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_liveStreams.insert(stream);
    }
    Graphics::Batch* MakeBatch(bool indexed, uint32_t primitiveKind, uint32_t elementCount, uint32_t vertexCount,
                               const Graphics::StreamEntry* streams, bool driverDrawn = false)
    {
        // Only the first stream entry is kept, or an empty one when none is given.
        auto* batch = new RecordingBatch(indexed, primitiveKind, elementCount, vertexCount,
                                         streams ? *streams : Graphics::StreamEntry{nullptr, 0, 0, 0}, driverDrawn);
        std::lock_guard<std::mutex> guard(m_lock);
        m_liveBatches.insert(batch);
        return batch;
    }
    RecordingBatch* OwnBatch(Graphics::Batch* batch)
    {
        // Null for null, foreign or destroyed batches, which is what lets DrawBatch accept any
        // pointer.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_liveBatches.count(batch) ? static_cast<RecordingBatch*>(batch) : nullptr;
    }

    // Guards the log, the scripts, the live sets and the counters. The public switches are outside
    // it, so set them before other threads use the driver.
    std::mutex m_lock;
    // Atomic because stream locks are counted and read without taking m_lock.
    std::atomic<int> m_openLocks{0};
    std::set<Graphics::RenderStream*> m_liveStreams;
    std::set<Graphics::Batch*> m_liveBatches;
    std::set<RecordingTexture*> m_liveTextures;
    uint32_t m_textureCount = 0;
    std::vector<std::string> m_log;
    std::map<std::string, ScriptedShaderTable> m_scripts;
    std::map<Graphics::Shader*, std::string> m_liveShaders;
    uint32_t m_shaderCount = 0;
};
}
