/*
 * Holds a material's semantics and walks the chain from semantic to logic block to active
 * technique to passes. A semantic needs its name and logic block first, then SelectTechnique, then
 * Validate, because Validate demands a technique. Material::Validate comes last, as it only reads
 * the flags its semantics have already set. Ownership runs down the same chain: the material
 * deletes its semantics, and each semantic deletes its block.
 */
#include "graphics/materials/Material.h"

#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialDrivers.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"

#include <atomic>

namespace Graphics
{
namespace
{
// Atomic, so materials constructed on different threads still draw different numbers.
std::atomic<uint32_t> g_materialIds{0};

char16_t FoldMaterialNameLetter(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}
}

bool MaterialNameEqualsNoCase(const YDBase::YDString& a, const YDBase::YDString& b)
{
    // Equal lengths let the loop index both names with a single bound.
    if (a.Length() != b.Length())
        return false;
    for (uint32_t i = 0; i < a.Length(); ++i)
        if (FoldMaterialNameLetter(a[i]) != FoldMaterialNameLetter(b[i]))
            return false;
    return true;
}

MaterialSemantic::~MaterialSemantic()
{
    // The active technique was handed out by this block, so it is not deleted separately.
    delete m_logicBlock;
}

void MaterialSemantic::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    // Two bytes per UTF-16 unit: the name "Default" gives 64 + 2 * 7 = 78 before the logic block
    // is added.
    systemBytes = 64 + 2 * m_name.Length();
    videoBytes = 0;
    if (m_logicBlock)
    {
        uint32_t bytes = 0;
        uint32_t extra = 0;
        m_logicBlock->GetMemoryFootprint(bytes, extra);
        systemBytes += bytes;
        videoBytes += extra;
    }
}

void MaterialSemantic::SetName(const YDBase::YDString& name)
{
    m_name = name;
    // Name and id must change together, as FindSemanticById looks only at the id.
    m_nameId = GetSemanticNameId(name);
}

void MaterialSemantic::SetClassMask(const YDBase::YDString& text)
{
    if (!text.IsEmpty())
        m_classMask = ParseMaterialClassMask(text);
}

bool MaterialSemantic::SetLogicBlock(MaterialLogicBlock* block)
{
    if (m_logicBlock || !block)
        return false;
    m_logicBlock = block;
    return true;
}

void MaterialSemantic::SelectTechnique()
{
    // The result depends on the calling thread's driver and replaces the earlier choice, even with
    // null.
    m_activeTechnique = m_logicBlock ? m_logicBlock->SelectTechnique(GetMaterialDriverForCurrentThread()) : nullptr;
}

bool MaterialSemantic::Validate()
{
    // The flag is only ever lowered: a technique selected after a failed call doesn't bring it
    // back.
    if (m_name.IsEmpty() || !m_logicBlock || !m_logicBlock->IsValid() || !m_activeTechnique)
        m_valid = false;
    return m_valid;
}

void MaterialSemantic::CollectResources(DeviceMemoryCollector& collector)
{
    if (m_logicBlock)
        m_logicBlock->CollectResources(collector);
}

// Relaxed order is enough because only the number must be unique; no other memory is published
// through it.
Material::Material() : m_id(g_materialIds.fetch_add(1, std::memory_order_relaxed))
{
}

Material::~Material()
{
    DeleteSemantics();
}

void Material::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = 120 + GetListFootprint() + 2 * m_name.Length();
    videoBytes = 0;
    for (MaterialSemantic* semantic : m_semantics)
    {
        uint32_t bytes = 0;
        uint32_t extra = 0;
        semantic->GetMemoryFootprint(bytes, extra);
        systemBytes += bytes;
        videoBytes += extra;
    }
}

bool Material::AddSemantic(MaterialSemantic* semantic)
{
    if (!semantic)
        return false;
    // Names are compared exactly here but with folded case in FindSemantic. "Glow" and "glow" can
    // thus both be added, and a lookup of either finds the later one.
    for (auto present = m_semantics.rbegin(); present != m_semantics.rend(); ++present)
        if ((*present)->GetName() == semantic->GetName())
            return false;
    // Tested before the push, while empty still means first. After "Glow" and then "Default", the
    // default moves to "Default"; a later "Blur" leaves it there.
    if (semantic->GetName() == u"Default" || m_semantics.empty())
        m_defaultSemantic = semantic;
    m_semantics.push_back(semantic);
    return true;
}

MaterialSemantic* Material::FindSemantic(const YDBase::YDString& name) const
{
    for (auto semantic = m_semantics.rbegin(); semantic != m_semantics.rend(); ++semantic)
        if (MaterialNameEqualsNoCase((*semantic)->GetName(), name))
            return *semantic;
    return nullptr;
}

MaterialSemantic* Material::FindSemanticById(int32_t nameId) const
{
    for (auto semantic = m_semantics.rbegin(); semantic != m_semantics.rend(); ++semantic)
        if ((*semantic)->GetNameId() == nameId)
            return *semantic;
    return nullptr;
}

bool Material::Validate()
{
    if (m_semantics.empty() || !m_defaultSemantic)
        m_valid = false;
    if (m_valid)
    {
        bool any = false;
        // Reads each semantic's flag without validating it. One valid semantic is enough.
        for (MaterialSemantic* semantic : m_semantics)
            any = any || semantic->IsValid();
        m_valid = any;
    }
    return m_valid;
}

void Material::DeleteSemantics()
{
    for (auto semantic = m_semantics.rbegin(); semantic != m_semantics.rend(); ++semantic)
        delete *semantic;
    m_semantics.clear();
    // The default pointed at one of the deleted semantics, and so may any pointer a caller still
    // holds from a lookup.
    m_defaultSemantic = nullptr;
    m_valid = true;
}

void Material::CollectResources(DeviceMemoryCollector& collector)
{
    for (MaterialSemantic* semantic : m_semantics)
        semantic->CollectResources(collector);
}

void Material::RebuildPasses()
{
    // Semantics without an active technique are skipped, and passes of techniques not selected are
    // left as they are.
    for (MaterialSemantic* semantic : m_semantics)
        if (MaterialTechnique* technique = semantic->GetActiveTechnique())
            for (MaterialPass* pass : technique->GetPasses())
                pass->Rebuild();
}

bool Material::ReadsVertexUsage(uint32_t usage) const
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such usages are answered
    // before the shift below.
    if (usage >= 32)
        return false;
    for (const MaterialSemantic* semantic : m_semantics)
        if (const MaterialTechnique* technique = semantic->GetActiveTechnique())
            for (const MaterialPass* pass : technique->GetPasses())
                if ((pass->GetRequiredStreams().usages >> usage) & 1u)
                    return true;
    return false;
}

void Material::ReselectTechniques()
{
    // Selection must finish first, or the rebuild would work on the passes of the old techniques.
    for (MaterialSemantic* semantic : m_semantics)
        semantic->SelectTechnique();
    RebuildPasses();
}
}
