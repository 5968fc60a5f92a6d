#pragma once
// Graphics::MaterialPass: one draw of a technique. It names a vertex shader, a pixel shader and a
// material state, carries the art parameters of its material and the usage parameters that take
// engine values, and the vertex streams its vertex shader reads. Loading takes the two shaders from
// the shader manager and builds the pass (Build): every parameter is found in the two shaders'
// constant tables and placed in the pass's constant block, vertex constants first, sorted by
// register so that each run of consecutive registers is one upload. A parameter that neither
// shader reads is dropped and never bound. Render binds textures, engine values, shaders and the
// state, uploads the constant ranges and draws the batch once.
//
// Graphics::MaterialEffectPass runs the stages of a frame-buffer effect in place of a draw: the pass
// owns its own copy of the effect (loaded active from the file of the effect's name). A pass whose
// file lacks that effect stays invalid and runs nothing.
//
// Bad material data is never logged here: an invalid pass makes its technique invalid. Passes are
// loaded on the thread that selects a technique and drawn on the thread that submits the frame;
// nothing here takes a lock.

#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/RequiredStreams.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialState.h"
#include "graphics/materials/ShaderConstantBlock.h"

#include <cstdint>
#include <vector>

namespace Renderer
{
class FrameBufferEffect;
class FrameBufferStage;
class RenderContext;
}

namespace Graphics
{
class Batch;
class GraphicsDriver;
class MaterialArtParameter;
class MaterialParam;
class Shader;

// Incremented by every pass draw (never reaching all ones); other parts of the renderer read it as
// a stamp.
uint32_t GetMaterialDrawCounter();

class MaterialPass : public IMemoryFootprint
{
public:
    MaterialPass() = default;
    ~MaterialPass() override;
    MaterialPass(const MaterialPass&) = delete;
    MaterialPass& operator=(const MaterialPass&) = delete;

    // Own size and what its art, view and object parameters report.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    // Takes the two shaders and builds the pass; false when a shader is missing or unusable, or the
    // pass holds its shaders already (a pass loads once).
    virtual bool Load();
    // Draws the batch once with everything bound; false, without drawing, when the state cannot be
    // applied. The flags have no effect.
    virtual bool Render(Batch* batch, Renderer::RenderContext& context, uint32_t drawArgument,
                        ShaderConstantBlock& block, uint32_t flags);
    virtual bool Validate();
    // After shaders were reloaded: their new driver shaders, and the build again.
    virtual void Rebuild();
    virtual void ApplyParameter(MaterialParam& parameter, ShaderConstantBlock& block);
    virtual bool SupportsBatching() const { return true; }

    void SetVertexShaderName(const YDBase::YDString& name) { m_vertexShaderName = name; }
    void SetPixelShaderName(const YDBase::YDString& name) { m_pixelShaderName = name; }
    // The state manager's state of that name; a pass that has a state keeps it.
    void SetState(const YDBase::YDString& name);
    // Applied by the next Render in place of the pass's own state, then forgotten.
    void SetOverrideState(const MaterialStatePointer& state) { m_overrideState = state; }
    // Vertex semantics ("POSITION", "TEXCOORD3", "COLOR1", ...; letter case ignored). Unknown names
    // and indices outside 0 to 31 are ignored; nothing is ever removed.
    void SetRequiredStreams(const std::vector<YDBase::YDString>& semantics);
    void AddArtParameter(MaterialArtParameter* parameter);
    // Usage 32 and above: a view parameter; otherwise an object parameter. The pass owns it.
    void AddParameter(MaterialParam* parameter);

    bool IsValid() const { return m_valid; }
    const MaterialStatePointer& GetState() const { return m_state; }
    const MaterialStatePointer& GetOverrideState() const { return m_overrideState; }
    const RequiredStreams& GetRequiredStreams() const { return m_requiredStreams; }
    bool RequiresStream(uint32_t usage) const { return m_requiredStreams.HasUsage(usage); }
    DeviceStateEntry* FindDeviceState(uint32_t state);
    Shader* GetVertexDriverShader() const { return m_vertexDriverShader; }
    Shader* GetPixelDriverShader() const { return m_pixelDriverShader; }
    const MaterialVertexShaderPointer& GetVertexShader() const { return m_vertexShader; }
    const MaterialPixelShaderPointer& GetPixelShader() const { return m_pixelShader; }
    void CollectResources(DeviceMemoryCollector& collector);

    uint32_t GetConstantRegisterCount() const { return m_constantRegisterCount; }
    const std::vector<ShaderConstantRange>& GetVertexRanges() const { return m_vertexRanges; }
    const std::vector<ShaderConstantRange>& GetPixelRanges() const { return m_pixelRanges; }
    const std::vector<MaterialArtParameter*>& GetArtParameters() const { return m_artParameters; }
    const std::vector<MaterialParam*>& GetViewParameters() const { return m_viewParameters; }
    const std::vector<MaterialParam*>& GetObjectParameters() const { return m_objectParameters; }
    // The shader parameters made from the art parameters by the last build, in art order.
    const std::vector<MaterialParam*>& GetCreatedParameters() const { return m_createdParameters; }
    const std::vector<MaterialParam*>& GetCreatedResourceParameters() const { return m_createdResourceParameters; }
    const std::vector<MaterialParam*>& GetUsageResourceParameters() const { return m_usageResourceParameters; }
    const std::vector<MaterialParam*>& GetUsageValueParameters() const { return m_usageValueParameters; }

protected:
    bool m_valid = true;

private:
    bool LoadVertexShader();
    bool LoadPixelShader();
    void Build();
    // Finds a usage parameter in the shaders; false when neither reads it.
    bool ResolveUsageParameter(MaterialParam& parameter, GraphicsDriver* driver);
    MaterialParam* CreateArtShaderParameter(const MaterialArtParameter& art, GraphicsDriver* driver);
    void LayOutStage(std::vector<MaterialParam*>& parameters, int stage, std::vector<ShaderConstantRange>& ranges);
    bool ApplyState();
    void DeleteCreatedParameters();

    YDBase::YDString m_vertexShaderName;
    YDBase::YDString m_pixelShaderName;
    MaterialVertexShaderPointer m_vertexShader;
    MaterialPixelShaderPointer m_pixelShader;
    Shader* m_vertexDriverShader = nullptr;
    Shader* m_pixelDriverShader = nullptr;
    MaterialStatePointer m_state;
    MaterialStatePointer m_overrideState;
    std::vector<MaterialArtParameter*> m_artParameters;
    std::vector<MaterialParam*> m_viewParameters;
    std::vector<MaterialParam*> m_objectParameters;
    std::vector<MaterialParam*> m_createdParameters;
    std::vector<MaterialParam*> m_createdResourceParameters;
    std::vector<MaterialParam*> m_usageResourceParameters;
    std::vector<MaterialParam*> m_usageValueParameters;
    // Usage parameters that neither shader reads: out of the draw lists, still owned.
    std::vector<MaterialParam*> m_droppedParameters;
    RequiredStreams m_requiredStreams;
    uint32_t m_constantRegisterCount = 0;
    std::vector<ShaderConstantRange> m_vertexRanges;
    std::vector<ShaderConstantRange> m_pixelRanges;
};

class MaterialEffectPass final : public MaterialPass
{
public:
    MaterialEffectPass() { m_valid = false; }
    ~MaterialEffectPass() override;

    // Loads the effect of that name from its file; false (the pass unchanged) when the file has
    // no effect of that id.
    bool SetEffect(const YDBase::YDString& fileName);
    // False without an effect or without a stage of that name.
    bool AddStage(const YDBase::YDString& stageName);
    // The stages named by AddStage when there are any, else every stage of the effect in effect
    // order; false without an effect.
    bool UseAllStages();

    bool Load() override;
    // Runs the stages; binds and draws nothing.
    bool Render(Batch* batch, Renderer::RenderContext& context, uint32_t drawArgument, ShaderConstantBlock& block,
                uint32_t flags) override;
    bool Validate() override { return m_valid; }
    void Rebuild() override {}
    bool SupportsBatching() const override { return false; }

    const std::vector<Renderer::FrameBufferStage*>& GetStages() const { return m_stages; }

private:
    Renderer::FrameBufferEffect* m_effect = nullptr;
    std::vector<Renderer::FrameBufferStage*> m_stages;
    std::vector<Renderer::FrameBufferStage*> m_namedStages;
};
}
