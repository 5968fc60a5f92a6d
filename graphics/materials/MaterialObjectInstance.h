#pragma once
// Graphics::MaterialObjectInstance: one drawable object's binding of a shared material object to
// the values this object draws with. The instance keeps named values of its own (textures, floats,
// vectors, vector arrays, matrices), each copied in or read through a pointer into the owner's
// storage at every draw; a pass's parameter takes the instance's value, else the material object's,
// else its own default. Drawing walks the passes of the chosen semantic's active technique.
//
// On top of that: a held or one-shot override semantic, a held or one-shot delegation of the whole
// draw to another instance (refused for the instance itself; a chain that comes back is cut after
// kMaxDelegationDepth steps), the opacity override that one engine part at a time may hold, six
// shader-control booleans and the light-map textures of the material object's records.
//
// A pass that fails to draw swaps the material object for "Default_Miss02" once; from then on the
// instance binds none of its own values. Parameter names are numbers of the process's
// MaterialParameterNames: setters enter a name, getters and removers only look it up, so an unknown
// name is never registered by a query.
//
// An instance is used by one thread at a time (the one updating or submitting its node) and takes
// no lock. A value set by reference must stay alive and unmoved while the instance may draw, or be
// removed first.

#include "base/containers/YDDynArray.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/VectorUA4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/materials/MaterialObject.h"
#include "graphics/materials/MaterialState.h"
#include "world/objects/IMaterialInstance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Renderer
{
class RenderContext;
}

namespace Graphics
{
class Batch;
class Material;
class MaterialObjectInstance;
class MaterialPass;
class MaterialSemantic;
class ShaderConstantBlock;

using Vector4fArray = YDBase::YDDynArray<Math::VectorUA4f>;

// Forced states and an opacity for the instance's first pass, held by one engine part at a time.
class OpacityOverride
{
public:
    // The parts that take the override; kFree when nobody holds it.
    enum Owner : uint32_t
    {
        kOwnerOcclusionFade = 0,
        kOwnerTreeFade = 2,
        kOwnerAnimation = 4,
        kOwnerAreaStreaming = 5,
        kFree = 6,
    };

    struct PassState
    {
        MaterialPass* pass = nullptr;
        MaterialStatePointer state;
    };

    explicit OpacityOverride(MaterialObjectInstance* instance) : m_instance(instance) {}
    OpacityOverride(const OpacityOverride&) = delete;
    OpacityOverride& operator=(const OpacityOverride&) = delete;

    bool IsFree() const { return m_owner == kFree; }
    // Takes the override without looking at the holder: callers ask IsFree first.
    void Acquire(uint32_t owner);
    // A device state (engine index and value) forced on the first pass; the pass states are
    // rebuilt at the next draw.
    void AddRenderState(uint32_t state, uint32_t value);
    // False, and nothing changed, for anybody but the holder. A negative opacity (or one that is
    // not a number) writes no value but still marks the override dirty.
    bool SetOpacity(uint32_t owner, float opacity);
    // Writes "mml_fOpacityMultiplier", creating it by value when the instance has none.
    void SetOpacityValue(float value);
    // Frees the override and sets the opacity back to 1; the states stay until the next Acquire.
    void Release();

    // From the draw while dirty: hands the pass states to their passes for the next draw.
    void Refresh();
    // Clones the first pass's state of the current semantic's active technique with the forced
    // states put in.
    void BuildPassStates();
    // The instance drops its opacity parameter: the cached value goes with it.
    void ForgetOpacityValue() { m_opacityValue = nullptr; }

    uint32_t GetOwner() const { return m_owner; }
    bool IsDirty() const { return m_dirty; }
    bool IsApplied() const { return m_applied; }
    const float* GetOpacityValue() const { return m_opacityValue; }
    const std::vector<DeviceStateEntry>& GetRenderStates() const { return m_renderStates; }
    const std::vector<PassState>& GetPassStates() const { return m_passStates; }
    const MaterialSemantic* GetBuiltFor() const { return m_builtFor; }

private:
    float* FindOpacityValue();

    uint32_t m_owner = kFree;
    std::vector<DeviceStateEntry> m_renderStates;
    MaterialSemantic* m_builtFor = nullptr;
    MaterialObjectInstance* m_instance;
    bool m_dirty = false;
    bool m_applied = false;
    std::vector<PassState> m_passStates;
    float* m_opacityValue = nullptr;
};

// The world reaches a model part's instance as its IMaterialInstance: the same values, set by value.
class MaterialObjectInstance : public IMemoryFootprint, public IMaterialInstance
{
public:
    // Delegations followed by one draw before it gives up (a chain that comes back on itself).
    static constexpr int kMaxDelegationDepth = 8;
    static constexpr uint32_t kShaderControlSlots = 6;

    template <class T>
    class IParameterValueProvider
    {
    public:
        virtual ~IParameterValueProvider() = default;
        virtual T* GetValue() = 0;
        virtual void SetValue(T* value) = 0;
        virtual bool IsByReference() const = 0;
    };

    template <class T>
    struct ParameterAccessByValue
    {
        static constexpr bool kByReference = false;
        explicit ParameterAccessByValue(T* value) : copy(*value) {}
        T* Get() { return &copy; }
        void Set(T* value) { copy = *value; }
        T copy;
    };

    template <class T>
    struct ParameterAccessByReference
    {
        static constexpr bool kByReference = true;
        explicit ParameterAccessByReference(T* value) : pointer(value) {}
        T* Get() { return pointer; }
        void Set(T* value) { pointer = value; }
        T* pointer;
    };

    template <class T, class Access>
    class ParameterValueProvider final : public IParameterValueProvider<T>
    {
    public:
        explicit ParameterValueProvider(T* value) : m_access(value) {}
        T* GetValue() override { return m_access.Get(); }
        void SetValue(T* value) override { m_access.Set(value); }
        bool IsByReference() const override { return Access::kByReference; }

    private:
        Access m_access;
    };

    // Takes the material object (or the fallback object when it is not valid).
    explicit MaterialObjectInstance(const MaterialObjectPointer& materialObject);
    ~MaterialObjectInstance() override;
    MaterialObjectInstance(const MaterialObjectInstance&) = delete;
    MaterialObjectInstance& operator=(const MaterialObjectInstance&) = delete;

    // 224 bytes, 4 per texture, 20 per vector and 8 per float.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& extraBytes) override;
    // Draws every pass of the semantic to draw; true only when the opacity override skipped the
    // draw at opacity 0, or when the delegate instance answered true.
    virtual bool Render(Batch* batch, Renderer::RenderContext& context, uint32_t drawArgument);
    // The material object, the current and override semantics, the override instance and every
    // texture, each device resource counted once by the collector.
    virtual void CollectResources(DeviceMemoryCollector& collector);

    // ---- The material object
    // A material object that is not valid is replaced by "Default_Miss01.mao"; the current
    // semantic becomes the object's default semantic.
    void SetMaterialObject(const MaterialObjectPointer& materialObject);
    const MaterialObjectPointer& GetMaterialObject() const { return m_materialObject; }
    bool HasMaterialObject() const { return m_materialObject.Get() != nullptr; }
    YDBase::YDString GetMaterialObjectName() const;
    Material* GetMaterial() const;
    // The material's serial: callers compare it to notice that the material changed (0 without one).
    uint32_t GetMaterialId() const;
    bool HasLightmaps() const;
    // False once a failed pass made the instance fall back to "Default_Miss02".
    bool HasOwnParameters() const { return m_ownParameters; }

    // ---- Semantics
    // The material's semantic of that name (A to Z without case) becomes the current one; false,
    // and nothing changed, when the material has none.
    bool SetSemantic(const YDBase::YDString& name);
    MaterialSemantic* GetCurrentSemantic() const { return m_currentSemantic; }
    const std::vector<MaterialSemantic*>& GetSemantics() const;
    MaterialSemantic* FindSemantic(const YDBase::YDString& name) const;
    MaterialSemantic* FindSemanticById(int32_t nameId) const;
    bool HasSemanticId(int32_t nameId) const;
    // The current semantic's class mask; 0 without one.
    uint64_t GetClassMask() const;
    // None clears the override (and its one-shot flag).
    void SetOverrideSemantic(MaterialSemantic* semantic, uint32_t oneShot);
    MaterialSemantic* GetOverrideSemantic() const { return m_overrideSemantic; }
    // None clears the delegation (and its one-shot flag); the instance itself is refused.
    void SetOverrideInstance(MaterialObjectInstance* instance, uint32_t oneShot);
    MaterialObjectInstance* GetOverrideInstance() const { return m_overrideInstance; }

    // ---- Parameters. A new name gets a by-reference or by-value provider; a name already there
    // keeps its provider's kind (a by-value provider copies, a by-reference one re-points).
    void SetFloatParameter(const YDBase::YDString& name, float* value, bool byReference);
    void SetVector4fParameter(const YDBase::YDString& name, Math::VectorUA4f* value, bool byReference);
    void SetMatrix4x4fParameter(const YDBase::YDString& name, Math::Matrix4x4f* value, bool byReference);
    // A new by-value array shorter than the material object's array of that name is completed
    // from the object's elements.
    void SetVector4fArrayParameter(const YDBase::YDString& name, Vector4fArray* value, bool byReference);
    // An empty pointer is ignored.
    void SetTextureParameter(const YDBase::YDString& name, const MaterialTexturePointer& texture);
    // The texture manager's texture of that resource name, stored even when empty.
    void SetTextureParameterByName(const YDBase::YDString& name, const YDBase::YDString& resourceName);
    void SetLightmapOffsetAndScale(Math::VectorUA4f* value);

    // ---- The world's view (IMaterialInstance): values copied in; an array read from the
    // instance, else from the material object.
    bool HasParameter(const YDBase::YDString& name) const override;
    void SetFloatParameter(const YDBase::YDString& name, float value) override;
    void SetVector4fParameter(const YDBase::YDString& name, const Math::Vector4f& value) override;
    bool ReadVectorArray(const YDBase::YDString& name, std::vector<Math::Vector4f>& out) const override;

    // Null for a name the instance does not hold.
    float* GetFloatParameter(const YDBase::YDString& name) const;
    Math::VectorUA4f* GetVector4fParameter(const YDBase::YDString& name) const;
    Vector4fArray* GetVector4fArrayParameter(const YDBase::YDString& name) const;
    Math::Matrix4x4f* GetMatrix4x4fParameter(const YDBase::YDString& name) const;
    const MaterialTexturePointer* GetTextureParameter(const YDBase::YDString& name) const;

    void RemoveFloatParameter(const YDBase::YDString& name);
    void RemoveVector4fParameter(const YDBase::YDString& name);
    void RemoveVector4fArrayParameter(const YDBase::YDString& name);
    void RemoveMatrix4x4fParameter(const YDBase::YDString& name);
    void RemoveTextureParameter(const YDBase::YDString& name);

    // Every texture and every by-value value of the other instance; by-reference values are not
    // taken over.
    void CopyParametersFrom(const MaterialObjectInstance& other);

    // ---- Texture variants
    // Every texture parameter of the material object again on the instance: with a variant
    // name, while the front end's material option is on, each texture whose variant
    // "<texture>_<variant>" (the texture's name without extension) is a resource takes that one;
    // the others, and all of them for an empty name, draw with the texture the object names (a
    // value the instance held for the parameter goes).
    void SetTextureVariant(const YDBase::YDString& variant);

    // ---- Light maps
    // Every light-map record: prefix + name + suffix while the front end's material option is on
    // and a name is given, else the record's default texture.
    void ApplyLightmaps(const YDBase::YDString& name);
    // The first record of "mml_tLightmap" only, with the given texture name.
    void ApplyLightmap(const YDBase::YDString& textureName);

    // ---- Drawing
    // One pass of the current semantic's technique; the whole Render once the instance has
    // fallen back.
    bool RenderPass(Batch* batch, Renderer::RenderContext& context, uint32_t drawArgument, MaterialPass* pass,
                    uint32_t passIndex);
    void BuildPassStates() { m_opacityOverride.BuildPassStates(); }
    // Slot 0 to 5: 1.0f / 0.0f when asFloat, else the integer 1 / 0.
    void SetShaderControlBoolean(uint32_t index, bool asFloat, bool value);
    void GetShaderControlBooleans(const void*& data, uint32_t& byteSize) const;

    OpacityOverride& GetOpacityOverride() { return m_opacityOverride; }
    const OpacityOverride& GetOpacityOverride() const { return m_opacityOverride; }
    size_t GetConstantBlockCount() const { return m_constantBlocks.size(); }

private:
    template <class T>
    using ProviderMap = std::map<int32_t, std::unique_ptr<IParameterValueProvider<T>>>;

    bool RenderAtDepth(Batch* batch, Renderer::RenderContext& context, uint32_t drawArgument, int depth);
    void PrepareConstantBlock(MaterialPass& pass, uint32_t passIndex);
    void BindParameters(MaterialPass& pass, uint32_t passIndex);
    // A pass failed: the first time, the instance takes "Default_Miss02" and stops binding.
    void FallBackAfterFailedPass();

    template <class T>
    static IParameterValueProvider<T>* SetProvider(ProviderMap<T>& map, int32_t id, T* value, bool byReference,
                                                   bool& created);
    template <class T>
    static T* FindValue(const ProviderMap<T>& map, const YDBase::YDString& name);
    template <class T>
    static void RemoveProvider(ProviderMap<T>& map, const YDBase::YDString& name);

    MaterialObjectPointer m_materialObject;
    MaterialSemantic* m_currentSemantic = nullptr;
    bool m_ownParameters = true;
    uint32_t m_shaderControl[kShaderControlSlots] = {};
    std::vector<std::unique_ptr<ShaderConstantBlock>> m_constantBlocks;
    MaterialSemantic* m_overrideSemantic = nullptr;
    uint32_t m_overrideSemanticOneShot = 0;
    MaterialObjectInstance* m_overrideInstance = nullptr;
    uint32_t m_overrideInstanceOneShot = 0;
    std::map<int32_t, MaterialTexturePointer> m_textures;
    ProviderMap<Vector4fArray> m_vectorArrays;
    ProviderMap<Math::VectorUA4f> m_vectors;
    ProviderMap<float> m_floats;
    ProviderMap<Math::Matrix4x4f> m_matrices;
    OpacityOverride m_opacityOverride{this};
    // Set while collecting, so that a delegation chain that comes back is walked once.
    bool m_collecting = false;
};
}
