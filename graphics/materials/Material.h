#pragma once
// Graphics::Material, a material library: a named set of semantics, one of them the default, read
// from a library file (MaterialBuilderXML2) and kept by the material manager. Graphics::
// MaterialSemantic is one named way of drawing a material: a name with its process-wide id, the
// class mask that puts its draws into the submission program's lists, and the logic tree from
// which it selects the technique it draws with on this machine.
//
// A library is built and validated on the thread that reads it, under the material manager's
// lock, and afterwards only read by the threads that draw; technique selection and pass rebuilds
// run between frames. Semantic names are compared by id at draw time, never as text.

#include "base/text/YDString.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/MemoryFootprint.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class Material;
class MaterialLogicBlock;
class MaterialTechnique;

using MaterialPointer = Multithreading::TypedSynchSafePointer<Material>;

class MaterialSemantic final : public IMemoryFootprint
{
public:
    MaterialSemantic() = default;
    ~MaterialSemantic() override;
    MaterialSemantic(const MaterialSemantic&) = delete;
    MaterialSemantic& operator=(const MaterialSemantic&) = delete;

    // 64 bytes, the name and the logic tree.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    // Also enters the name in the semantic name registry.
    void SetName(const YDBase::YDString& name);
    // An empty text leaves the mask as it is.
    void SetClassMask(const YDBase::YDString& text);
    void AddClassBits(uint64_t bits) { m_classMask |= bits; }
    void ClearClassBits(uint64_t bits) { m_classMask &= ~bits; }
    uint64_t GetClassMask() const { return m_classMask; }
    // Takes ownership of the first block only; a later one stays the caller's (false).
    bool SetLogicBlock(MaterialLogicBlock* block);
    // The logic tree's choice for the calling thread's driver; may be none.
    void SelectTechnique();
    // Invalid without a name, without a valid logic tree or without a technique; never valid again.
    bool Validate();

    bool IsValid() const { return m_valid; }
    const YDBase::YDString& GetName() const { return m_name; }
    int32_t GetNameId() const { return m_nameId; }
    MaterialTechnique* GetActiveTechnique() const { return m_activeTechnique; }
    MaterialLogicBlock* GetLogicBlock() const { return m_logicBlock; }
    void CollectResources(DeviceMemoryCollector& collector);

private:
    YDBase::YDString m_name;
    MaterialLogicBlock* m_logicBlock = nullptr;
    MaterialTechnique* m_activeTechnique = nullptr;
    uint64_t m_classMask = 0;
    bool m_valid = true;
    int32_t m_nameId = -1;
};

class Material final : public IMemoryFootprint, public Multithreading::SynchSafePointerList<Material>
{
public:
    // A new, valid, empty material with the next material id (a serial that users compare to
    // notice that an instance's material changed).
    Material();
    ~Material() override;

    // 120 bytes, 4 per safe pointer registered with it, the name and the semantics.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    void SetName(const YDBase::YDString& name) { m_name = name; }
    const YDBase::YDString& GetName() const { return m_name; }
    uint32_t GetId() const { return m_id; }
    const std::vector<MaterialSemantic*>& GetSemantics() const { return m_semantics; }
    MaterialSemantic* GetDefaultSemantic() const { return m_defaultSemantic; }
    bool SetDefaultSemantic(MaterialSemantic* semantic)
    {
        m_defaultSemantic = semantic;
        return true;
    }
    bool IsValid() const { return m_valid; }

    // Takes ownership unless a semantic of the same name (exact) is there already (false: it stays
    // the caller's). "Default", or the first semantic, becomes the default.
    bool AddSemantic(MaterialSemantic* semantic);
    // Searching from the last added: by name with A to Z folded, and by name id.
    MaterialSemantic* FindSemantic(const YDBase::YDString& name) const;
    MaterialSemantic* FindSemanticById(int32_t nameId) const;
    // Invalid without semantics or default, or when no semantic is valid; never valid again.
    bool Validate();
    // Deletes every semantic and makes the material valid again.
    void DeleteSemantics();
    void CollectResources(DeviceMemoryCollector& collector);
    // After shaders were reloaded: every pass of each active technique builds again.
    void RebuildPasses();
    // Whether a pass of any semantic's active technique reads that vertex usage (D3DDECLUSAGE
    // numbering): the geometry drawn with the material must then supply it.
    bool ReadsVertexUsage(uint32_t usage) const;
    // After a detail level change: each semantic selects again, then the passes rebuild.
    void ReselectTechniques();

private:
    std::vector<MaterialSemantic*> m_semantics;
    MaterialSemantic* m_defaultSemantic = nullptr;
    YDBase::YDString m_name;
    bool m_valid = true;
    uint32_t m_id;
};

// Compares A to Z without case and every other character exactly, as material names are matched.
bool MaterialNameEqualsNoCase(const YDBase::YDString& a, const YDBase::YDString& b);
}
