/*
 * Builds and walks the tree that leads from a material's logic blocks to the technique it draws
 * with. A block holds either a technique or child blocks, and selection goes down through the
 * blocks whose flags pass, loading a technique only when it is reached. Ownership follows the
 * tree: deleting the root block deletes its children, their techniques and the passes in them. The
 * validity flags only ever go from true to false, both in validation and in selection.
 */
#include "graphics/materials/MaterialTechnique.h"

#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/renderer/RendererSettings.h"

namespace Graphics
{
MaterialTechnique::~MaterialTechnique()
{
    for (MaterialPass* pass : m_passes)
        delete pass;
}

// Both outputs are overwritten, not added to, so a caller that wants a sum must add them up
// itself, as the loop does with its own two variables. The name counts two bytes for each
// character.
void MaterialTechnique::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = sizeof(*this) + 2 * m_name.Length();
    videoBytes = 0;
    for (MaterialPass* pass : m_passes)
    {
        uint32_t bytes = 0, video = 0;
        pass->GetMemoryFootprint(bytes, video);
        systemBytes += bytes;
    }
}

// Batching and the required streams are gathered here, once for each pass, so a later change in a
// pass does not reach them. One pass without batching rules it out for the whole technique.
void MaterialTechnique::AddPass(MaterialPass* pass)
{
    if (!pass)
        return;
    if (!pass->SupportsBatching())
        m_batchable = false;
    m_requiredStreams.Union(pass->GetRequiredStreams());
    m_passes.push_back(pass);
}

// A failure leaves m_loaded false, so another call starts again from the first pass. After a
// success the passes are not walked again, so they must all be added before that.
bool MaterialTechnique::Load()
{
    if (m_loaded)
        return true;
    for (MaterialPass* pass : m_passes)
        if (!pass->Load())
            return false;
    m_loaded = true;
    return true;
}

// Reads the passes' own flags without validating them, so those must be settled before.
bool MaterialTechnique::Validate()
{
    if (m_passes.empty())
        m_valid = false;
    for (MaterialPass* pass : m_passes)
        if (!pass->IsValid())
            m_valid = false;
    return m_valid;
}

void MaterialTechnique::CollectResources(DeviceMemoryCollector& collector)
{
    for (MaterialPass* pass : m_passes)
        pass->CollectResources(collector);
}

MaterialLogicBlock::~MaterialLogicBlock()
{
    delete m_technique;
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        delete *child;
}

void MaterialLogicBlock::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = sizeof(*this);
    videoBytes = 0;
    uint32_t bytes = 0, video = 0;
    for (MaterialLogicBlock* child : m_children)
    {
        child->GetMemoryFootprint(bytes, video);
        systemBytes += bytes;
    }
    if (m_technique)
    {
        m_technique->GetMemoryFootprint(bytes, video);
        systemBytes += bytes;
    }
}

void MaterialLogicBlock::SetTechnique(MaterialTechnique* technique)
{
    if (m_technique)
        return;
    m_technique = technique;
}

// The order of adding is the order of preference, because SelectTechnique takes the first child
// that yields a technique.
void MaterialLogicBlock::AddChild(MaterialLogicBlock* child)
{
    if (child)
        m_children.push_back(child);
}

// Detail level 0 is a special case: the shader model 2 flag is not checked there, a shader model 3
// flag fails at once, and any detail flag fails in the switch. So flags 2 pass at level 0, but 2 |
// 16 do not. Flags 1 | 8 on a shader model 3 device pass at levels 2 and 3 and fail at 1.
bool MaterialLogicBlock::TestFlagsPass(uint32_t flags, int32_t detailLevel, bool isShaderModel2, bool hasShaderModel3)
{
    const bool low = detailLevel == 0;
    bool ok = true;
    if ((flags & kShaderModel2) && !low)
        ok = isShaderModel2;
    if (flags & kShaderModel3)
    {
        if (low)
            return false;
        ok = ok && hasShaderModel3;
    }
    if ((flags & (kShaderModel2 | kShaderModel3)) && !ok)
        return false;
    // Without a detail flag the block is open to every level, and the shader model answer alone
    // decides.
    if (!(flags & (kDetailHigh | kDetailMedium | kDetailLow)))
        return ok;
    switch (detailLevel)
    {
    case 1:
        return ok && (flags & kDetailLow);
    case 2:
        return ok && (flags & (kDetailMedium | kDetailLow));
    case 3:
        return ok && (flags & (kDetailHigh | kDetailMedium | kDetailLow));
    default:
        return false;
    }
}

// Without a driver or its capabilities both answers are false, so a block that asks for no shader
// model can still pass.
bool MaterialLogicBlock::Test(GraphicsDriver* driver) const
{
    GraphicsCapabilitiesDriver* capabilities = driver ? driver->GetCapabilitiesDriver() : nullptr;
    const bool isShaderModel2 = capabilities && capabilities->IsShaderModel(2);
    const bool hasShaderModel3 = capabilities && capabilities->SupportsShaderModel(3);
    return TestFlagsPass(m_testFlags, Renderer::GetGraphicsDetailLevel(), isShaderModel2, hasShaderModel3);
}

MaterialTechnique* MaterialLogicBlock::SelectTechnique(GraphicsDriver* driver)
{
    // A failed test leaves the block valid: it is merely not meant for this device or detail
    // level.
    if (!Test(driver))
        return nullptr;
    if (m_technique)
    {
        if (m_technique->Load())
            return m_technique;
        m_valid = false;
        return nullptr;
    }
    // A child that fails its test or cannot load gives null, and the search moves on to the next
    // sibling.
    for (MaterialLogicBlock* child : m_children)
        if (MaterialTechnique* technique = child->SelectTechnique(driver))
            return technique;
    m_valid = false;
    return nullptr;
}

bool MaterialLogicBlock::Validate()
{
    // A technique and children exclude each other, since SelectTechnique would never look at the
    // children.
    if (m_technique && !m_children.empty())
        m_valid = false;
    if (m_technique && !m_technique->IsValid())
        m_valid = false;
    if (m_valid)
    {
        // The walk stops at the first invalid child from the end, so the children before it are
        // not validated in this call.
        for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        {
            if (!(*child)->Validate())
            {
                m_valid = false;
                break;
            }
        }
    }
    return m_valid;
}

// Visits the whole tree whatever the test flags say, so techniques that are not selected are
// included.
void MaterialLogicBlock::CollectResources(DeviceMemoryCollector& collector)
{
    if (m_technique)
        m_technique->CollectResources(collector);
    for (MaterialLogicBlock* child : m_children)
        child->CollectResources(collector);
}
}
