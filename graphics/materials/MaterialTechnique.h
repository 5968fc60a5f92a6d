#pragma once
// Graphics::MaterialTechnique, an ordered list of passes, and Graphics::MaterialLogicBlock, the
// tree by which a material semantic chooses the technique it draws with: the first block, depth
// first, whose test passes on this device and at the renderer's detail level and whose technique
// loads. Test flags: 1 needs shader model 3, 2 needs exactly shader model 2, 4 allowed at detail
// HIGH (3), 8 at MEDIUM (2 and up), 16 at LOW (1 and up). A technique that fails to load once is
// never loaded again; its block becomes invalid. Nothing here takes a lock or logs.

#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/RequiredStreams.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class MaterialPass;

class MaterialTechnique final : public IMemoryFootprint
{
public:
    explicit MaterialTechnique(const YDBase::YDString& name = {}) : m_name(name) {}
    ~MaterialTechnique() override;
    MaterialTechnique(const MaterialTechnique&) = delete;
    MaterialTechnique& operator=(const MaterialTechnique&) = delete;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    const YDBase::YDString& GetName() const { return m_name; }
    const std::vector<MaterialPass*>& GetPasses() const { return m_passes; }
    MaterialPass* GetPass(uint32_t index) const { return index < m_passes.size() ? m_passes[index] : nullptr; }

    // Takes ownership; null is ignored.
    void AddPass(MaterialPass* pass);
    // Every pass once; the first that fails ends the walk with false.
    bool Load();
    // Invalid without passes or with an invalid pass.
    bool Validate();
    bool IsValid() const { return m_valid; }
    bool IsLoaded() const { return m_loaded; }
    bool IsBatchable() const { return m_batchable; }
    const RequiredStreams& GetRequiredStreams() const { return m_requiredStreams; }
    void CollectResources(DeviceMemoryCollector& collector);

private:
    YDBase::YDString m_name;
    bool m_valid = true;
    bool m_loaded = false;
    bool m_batchable = true;
    RequiredStreams m_requiredStreams;
    std::vector<MaterialPass*> m_passes;
};

class MaterialLogicBlock final : public IMemoryFootprint
{
public:
    enum TestFlags : uint32_t
    {
        kShaderModel3 = 1,
        kShaderModel2 = 2,
        kDetailHigh = 4,
        kDetailMedium = 8,
        kDetailLow = 16,
    };

    explicit MaterialLogicBlock(uint32_t testFlags = 0) : m_testFlags(testFlags) {}
    ~MaterialLogicBlock() override;
    MaterialLogicBlock(const MaterialLogicBlock&) = delete;
    MaterialLogicBlock& operator=(const MaterialLogicBlock&) = delete;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    // Takes ownership; a block keeps its first technique.
    void SetTechnique(MaterialTechnique* technique);
    // Takes ownership; null is ignored.
    void AddChild(MaterialLogicBlock* child);
    void SetTestFlags(uint32_t flags) { m_testFlags = flags; }
    uint32_t GetTestFlags() const { return m_testFlags; }

    // Whether the block may be used with this driver's device at the renderer's detail level.
    bool Test(GraphicsDriver* driver) const;
    // The technique to draw with, or null (the block then becomes invalid).
    MaterialTechnique* SelectTechnique(GraphicsDriver* driver);
    bool Validate();
    bool IsValid() const { return m_valid; }
    MaterialTechnique* GetTechnique() const { return m_technique; }
    const std::vector<MaterialLogicBlock*>& GetChildren() const { return m_children; }
    void CollectResources(DeviceMemoryCollector& collector);

    // The test itself, on the device's two shader-model answers and a detail level.
    static bool TestFlagsPass(uint32_t flags, int32_t detailLevel, bool isShaderModel2, bool hasShaderModel3);

private:
    std::vector<MaterialLogicBlock*> m_children;
    MaterialTechnique* m_technique = nullptr;
    bool m_valid = true;
    uint32_t m_testFlags;
};
}
