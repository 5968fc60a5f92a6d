#pragma once
// Graphics::MaterialShader and its two kinds: one compiled shader read from a ".fxo" resource and
// created on the Direct3D device through the graphics driver. The shader keeps the name it was
// requested under (without the extension); its driver shader is made by Create and replaced by
// every reload. Creation goes straight to the Direct3D driver, from whatever thread loads it;
// release goes through the submission driver, so that a driver shader still named by commands
// recorded for the render thread is released after them. Binding runs on the submitting thread
// through the driver of the calling thread.
//
// Code that does not end within its file (no end token inside its bytes) never reaches the
// driver: the shader then has no driver shader, like one whose code the driver refused.

#include "base/text/YDString.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/MemoryFootprint.h"

#include <atomic>
#include <cstdint>

namespace Graphics
{
class GraphicsDriver;
class PixelShader;
class Shader;
class VertexShader;

class MaterialShader : public IMemoryFootprint
{
public:
    static constexpr int32_t kVertexShaderType = 1;
    static constexpr int32_t kPixelShaderType = 2;

    ~MaterialShader() override;
    MaterialShader(const MaterialShader&) = delete;
    MaterialShader& operator=(const MaterialShader&) = delete;

    // Bytes: own size, twice the name length and the code size; video bytes: the code size.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    // Sets the driver shader on the driver of the calling thread; false without one.
    virtual bool Bind() = 0;
    // Clears the valid flag for good when there is no driver shader or it reports itself unusable.
    virtual bool IsValid();
    int32_t GetType() const { return m_type; }
    // Releases the previous driver shader through the submission driver and creates a new one from
    // the code on the Direct3D driver; the code size becomes the byte count. The valid flag is not
    // touched: IsValid checks again.
    virtual bool Create(const void* code, uint32_t size);

    const YDBase::YDString& GetName() const { return m_name; }
    Shader* GetDriverShader() const { return m_driverShader.load(std::memory_order_acquire); }
    uint32_t GetSerialNumber() const { return m_serial; }
    uint32_t GetCodeSize() const { return m_codeSize.load(std::memory_order_relaxed); }
    GraphicsDriver* GetDriver() const { return m_driver; }
    // Hands the collector to the driver shader.
    void CollectResources(DeviceMemoryCollector& collector);

protected:
    MaterialShader(const YDBase::YDString& name, int32_t type);

    virtual Shader* CreateDriverShader(const void* code) = 0;
    // Through the submission driver (the Direct3D driver when there is none); forgets it.
    void ReleaseDriverShader();

private:
    YDBase::YDString m_name;
    GraphicsDriver* m_driver;
    int32_t m_type;
    std::atomic<bool> m_valid{true};
    uint32_t m_serial;
    std::atomic<Shader*> m_driverShader{nullptr};
    std::atomic<uint32_t> m_codeSize{0};
};

class MaterialPixelShader final : public MaterialShader,
                                  public Multithreading::SynchSafePointerList<MaterialPixelShader>
{
public:
    explicit MaterialPixelShader(const YDBase::YDString& name) : MaterialShader(name, kPixelShaderType) {}
    ~MaterialPixelShader() override;
    bool Bind() override;

private:
    Shader* CreateDriverShader(const void* code) override;
};

class MaterialVertexShader final : public MaterialShader,
                                   public Multithreading::SynchSafePointerList<MaterialVertexShader>
{
public:
    explicit MaterialVertexShader(const YDBase::YDString& name) : MaterialShader(name, kVertexShaderType) {}
    ~MaterialVertexShader() override;
    bool Bind() override;

private:
    Shader* CreateDriverShader(const void* code) override;
};

using MaterialVertexShaderPointer = Multithreading::TypedSynchSafePointer<MaterialVertexShader>;
using MaterialPixelShaderPointer = Multithreading::TypedSynchSafePointer<MaterialPixelShader>;

// The length in bytes of compiled shader code from its version token to its end token, or 0 when
// it has none within `size` bytes (comments and, from shader model 2, instructions carry their
// lengths).
uint32_t MeasureCompiledShaderCode(const uint32_t* words, uint32_t size);
}
