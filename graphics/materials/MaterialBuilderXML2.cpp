/*
 * Turns a material XML document into one Material with its semantics, logic blocks, techniques,
 * passes and parameters. StartElement pushes a temporary object for an element onto a stack and
 * lets it read the attributes. EndElement pops it, calls its Finish and offers it to the object
 * below, so run-time objects are built from the leaves up. A parent takes what it wants out of the
 * child, and the rest dies with the child. Parameter sets instead move into the builder, where
 * later passes find them by name. The finished material waits there until GetResult hands it over.
 */
#include "graphics/materials/MaterialBuilderXML2.h"

#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Graphics
{
namespace
{
// Element and attribute names are matched through this without regard to case, so "shadermodel"
// and "ShaderModel" are the same word.
bool MaterialXmlIs(const YDBase::YDString& name, const char16_t* word)
{
    return name.EqualsNoCase(word);
}

// Name and ID are two spellings of one attribute. When an element carries both, the one read last
// wins, because both write the same field.
bool MaterialXmlIsNameAttribute(const YDBase::YDString& name)
{
    return MaterialXmlIs(name, u"Name") || MaterialXmlIs(name, u"ID");
}

struct MaterialUsageName
{
    const char16_t* name;
    uint32_t id;
};

// Ids start at 1 because 0 stands for "no usage". The table skips 19, 20 and 32; 19 is given in
// code to effect values and so cannot be asked for by name.
constexpr MaterialUsageName kMaterialUsageNames[] = {
    {u"Object", 1},
    {u"ObjectTrans", 2},
    {u"Part", 3},
    {u"PartTrans", 4},
    {u"PartInv", 5},
    {u"PartInvTrans", 6},
    {u"ModelViewProjection", 7},
    {u"ModelViewProjectionTrans", 8},
    {u"ModelView", 9},
    {u"ModelViewTrans", 10},
    {u"ModelViewInv", 11},
    {u"ModelViewInvTrans", 12},
    {u"Billboard", 13},
    {u"BillboardTrans", 14},
    {u"FlipbookCoord", 15},
    {u"ExternalColor", 16},
    {u"LightsArray", 17},
    {u"BonePalette", 18},
    {u"ShaderControlBooleans", 21},
    {u"ShadowPartitionMatrix", 22},
    {u"ShadowTexture_Primary", 23},
    {u"ShadowTexture_Secondary", 24},
    {u"ShadowData", 25},
    {u"EnvironmentMap", 26},
    {u"IrradianceParams", 27},
    {u"SpeedTreeWindMatrices", 28},
    {u"SpeedTreeWindLeafAngles", 29},
    {u"HeadBonePositionAndIndex", 30},
    {u"RemoteMaterialParams", 31},
    {u"Projection", 33},
    {u"ProjectionTrans", 34},
    {u"View", 35},
    {u"ViewTrans", 36},
    {u"ViewInv", 37},
    {u"ViewInvTrans", 38},
    {u"ViewProjection", 39},
    {u"CameraPosition", 40},
    {u"ApplicationTime", 41},
    {u"FocalPlane", 42},
    {u"FrameTime", 43},
    {u"SkyParameters", 44},
    {u"CloudParameters", 45},
    {u"FogParameters", 46},
    {u"WaterFogParameters", 47},
    {u"FBViewportRatios", 48},
    {u"SceneDepthTexture", 49},
    {u"ColorCurveTexture", 50},
};

// Usage of the reference parameters an effect parameter binds to an effect's values.
constexpr uint32_t kMaterialEffectValueUsage = 19;
}

// An unknown name gives 0, and a pass deletes internal parameters whose usage is 0 when it
// finishes. A misspelt Usage therefore drops its parameter without an error, and a new usage needs
// a row in the table.
uint32_t GetMaterialUsageId(const YDBase::YDString& name)
{
    for (const MaterialUsageName& usage : kMaterialUsageNames)
        if (name.EqualsNoCase(usage.name))
            return usage.id;
    return 0;
}

// ---- The builder objects

enum MaterialBuilderTempKind : uint32_t
{
    // Each kind is a single bit, so that an element rule can name several permitted parents in one
    // mask and test them with one AND.
    kTempMaterial = 0x1,
    kTempSemantic = 0x2,
    kTempLogic = 0x4,
    kTempTechnique = 0x8,
    kTempPass = 0x10,
    kTempParameter = 0x20,
    kTempInternalParameter = 0x40,
    kTempRequiredStream = 0x80,
    kTempUnknown = 0x100,
    kTempLogicTest = 0x200,
    kTempEffectStage = 0x400,
    kTempEffectParameter = 0x800,
    kTempParameterSet = 0x1000,
    kTempParameterSetRef = 0x2000,
};

// Life of an object: created and given its attributes at the start tag, offered its finished
// children through AddChild, then Finish at its own end tag, then offered to its parent. Finish
// can rely on all children having been seen, and AddChild on the child having been finished.
class MaterialBuilderTemp
{
public:
    // Virtual because the stack owns these objects through base pointers and deletes them that
    // way.
    virtual ~MaterialBuilderTemp() = default;
    // Makes the element's run-time object from what was collected.
    virtual void Finish(MaterialBuilderXML2& /*builder*/) {}
    // Attributes that a class does not know are ignored, here and in the overrides.
    virtual void ReadAttribute(const YDBase::YDString& /*name*/, const YDBase::YDString& /*value*/) {}
    virtual uint32_t GetKind() const = 0;
    // Takes the finished child; true when the child object itself is kept (not deleted).
    virtual bool AddChild(MaterialBuilderXML2& /*builder*/, MaterialBuilderTemp& /*child*/) { return false; }

    void ReadAttributes(const char16_t** attributes)
    {
        if (!attributes)
            return;
        // The array holds names and values in turn and ends with a null, as Expat passes it:
        // {"Name", "Skin", "Type", "Float", null} gives two calls. Testing both entries of a pair
        // also stops at a name without a value.
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
            ReadAttribute(YDBase::YDString(attributes[i]), YDBase::YDString(attributes[i + 1]));
    }
};

// Placeholder for an unknown or misplaced element. It keeps the stack in step with the end tags.
// Since no element rule lists its kind as a parent, everything nested in it becomes unknown too.
class MaterialUnknownTemp final : public MaterialBuilderTemp
{
public:
    uint32_t GetKind() const override { return kTempUnknown; }
};

// Collects one test's condition bits, which the enclosing logic element then ORs into its own
// flags.
class MaterialLogicTestTemp final : public MaterialBuilderTemp
{
public:
    uint32_t GetKind() const override { return kTempLogicTest; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        if (MaterialXmlIs(name, u"ShaderModel"))
        {
            // Values other than 2 and 3 set no bit.
            const uint32_t model = value.ToUnsigned();
            if (model == 3)
                flags |= MaterialLogicBlock::kShaderModel3;
            else if (model == 2)
                flags = (flags | MaterialLogicBlock::kShaderModel2) &
                        ~uint32_t{MaterialLogicBlock::kDetailHigh | MaterialLogicBlock::kDetailMedium |
                                  MaterialLogicBlock::kDetailLow};
        }
        else if (MaterialXmlIs(name, u"Detail") && !(flags & MaterialLogicBlock::kShaderModel2))
        {
            if (value.EqualsNoCase(u"HIGH"))
                flags |= MaterialLogicBlock::kDetailHigh;
            else if (value.EqualsNoCase(u"MEDIUM"))
                flags |= MaterialLogicBlock::kDetailMedium;
            else if (value.EqualsNoCase(u"LOW"))
                flags |= MaterialLogicBlock::kDetailLow;
        }
    }

    // Public because MaterialLogicTemp reads it directly when it adopts the test.
    uint32_t flags = 0;
};

// "Parameter"/"ArtParameter": kept unbuilt by a parameter set, which builds a fresh one per use.
class MaterialParamTemp final : public MaterialBuilderTemp
{
public:
    uint32_t GetKind() const override { return kTempParameter; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        // The values stay as text where the art parameter's setters take text; only Stage and Size
        // are converted here.
        if (MaterialXmlIsNameAttribute(name))
            m_name = value;
        else if (MaterialXmlIs(name, u"Type"))
            m_type = value;
        else if (MaterialXmlIs(name, u"Default"))
            m_default = value;
        else if (MaterialXmlIs(name, u"Stage"))
            m_stage = value.ToInt();
        else if (MaterialXmlIs(name, u"SamplerName"))
            m_samplerName = value;
        else if (MaterialXmlIs(name, u"Min"))
            m_min = value;
        else if (MaterialXmlIs(name, u"Max"))
            m_max = value;
        else if (MaterialXmlIs(name, u"Size"))
            m_size = value.ToInt();
    }

    // A new art parameter, or null for an unknown type.
    MaterialArtParameter* Build() const
    {
        // The object is const here and hands out a new parameter per call, which lets several
        // passes use one parameter set without sharing parameters. The caller owns the result.
        MaterialArtParameter* parameter = nullptr;
        // Second pointer to the same object with its full type, needed for the element count now
        // and the cut after validation. It stays null for the other types.
        MaterialArtVector4f* vector = nullptr;
        if (m_type.EqualsNoCase(u"Texture"))
            parameter = new MaterialArtTexture();
        else if (m_type.EqualsNoCase(u"Float"))
            parameter = new MaterialArtFloat();
        else if (m_type.EqualsNoCase(u"Vector4f") || m_type.EqualsNoCase(u"Vector4fArray"))
        {
            // Validating a material object gives it this many vectors: a size beyond the
            // register file would only allocate what no shader can read.
            vector = new MaterialArtVector4f();
            // The lower bound matters as much as the upper one: a Size of -1 cast straight to
            // unsigned would become 4294967295, while the clamp makes it 0.
            vector->SetElementCount(static_cast<uint32_t>(
                std::clamp<int32_t>(m_size, 0, static_cast<int32_t>(kMaterialVectorCountLimit))));
            parameter = vector;
        }
        else if (m_type.EqualsNoCase(u"Matrix4x4f"))
            parameter = new MaterialArtMatrix4x4f();
        // Callers pass the null on to AddToList, which ignores it, so an unknown type just leaves
        // the parameter out of the pass.
        if (!parameter)
            return nullptr;
        parameter->SetSamplerName(m_samplerName);
        parameter->SetSamplerIndex(static_cast<int16_t>(m_stage));
        parameter->SetName(m_name);
        parameter->SetDefault(m_default);
        parameter->SetMin(m_min);
        parameter->SetMax(m_max);
        // Validation comes after all the setters so that it sees the default and the limits
        // already in place.
        parameter->Validate();
        // Cut here, while the library is read under the manager's lock: material objects of
        // every thread validate against this pass and must only read it.
        if (vector)
            vector->CutToElementCount();
        return parameter;
    }

private:
    YDBase::YDString m_name;
    YDBase::YDString m_type;
    YDBase::YDString m_default;
    // Remains -1 when the element has no Stage attribute, and is passed on as the sampler index in
    // that case too.
    int32_t m_stage = -1;
    YDBase::YDString m_samplerName;
    // Limits used when the element gives no Min or Max.
    YDBase::YDString m_min = YDBase::YDString(u"-10000");
    YDBase::YDString m_max = YDBase::YDString(u"10000");
    // Read for the two vector types only; without a Size attribute they get one element.
    int32_t m_size = 1;
};

// Description of a parameter that is filled by usage id rather than by an artist's value. Like
// MaterialParamTemp it can be built any number of times.
class MaterialInternalParamTemp final : public MaterialBuilderTemp
{
public:
    uint32_t GetKind() const override { return kTempInternalParameter; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        if (MaterialXmlIsNameAttribute(name))
            m_name = value;
        else if (MaterialXmlIs(name, u"Type"))
            m_type = value;
        else if (MaterialXmlIs(name, u"Stage"))
            m_stage = value.ToInt();
        else if (MaterialXmlIs(name, u"SamplerName"))
            m_samplerName = value;
        else if (MaterialXmlIs(name, u"Usage"))
            m_usage = GetMaterialUsageId(value);
    }

    // Makes a new parameter that the caller owns, or returns null for an unknown type. Default
    // values and limits have no place here; the usage id tells what the parameter stands for.
    MaterialParam* Build() const
    {
        MaterialParam* parameter = nullptr;
        // The narrow sampler name is a temporary that lives until the end of this call, so the
        // pointer passed is good for the call alone.
        if (m_type.EqualsNoCase(u"Texture"))
            parameter = CreateTextureParam(m_name, m_samplerName.ToNarrow().c_str(), static_cast<int16_t>(m_stage));
        else if (m_type.EqualsNoCase(u"Matrix4x4f"))
            parameter = CreateMatrixParam(m_name);
        else if (m_type.EqualsNoCase(u"InternalDataReference"))
            parameter = CreateReferenceParam(m_name);
        else if (m_type.EqualsNoCase(u"Float"))
            parameter = CreateFloatParam(m_name);
        else if (m_type.EqualsNoCase(u"Color4f"))
            parameter = CreateColourParam(m_name);
        else if (m_type.EqualsNoCase(u"Vector4f"))
            parameter = CreateVector4Param(m_name);
        else if (m_type.EqualsNoCase(u"Vector4fArray"))
            parameter = CreateVector4ArrayParam(m_name);
        if (parameter)
            parameter->SetUsage(m_usage);
        return parameter;
    }

private:
    // Name under which the parameter is created. Its name id is also what decides whether it
    // replaces one from a parameter set.
    YDBase::YDString m_name;
    YDBase::YDString m_type;
    int32_t m_stage = -1;
    YDBase::YDString m_samplerName;
    // Stays 0 without a Usage attribute, and a pass drops such a parameter when it finishes.
    uint32_t m_usage = 0;
};

// Named group of parameter descriptions that passes pull in with a ParameterSetRef. It keeps the
// descriptions and not built parameters, so that each use gets its own.
class MaterialParamSetTemp final : public MaterialBuilderTemp
{
public:
    uint32_t GetKind() const override { return kTempParameterSet; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        // Only Name counts here; an ID attribute does not name a set.
        if (MaterialXmlIs(name, u"Name"))
            m_name = value;
    }
    // Returning true tells EndElement to release the child, since the vector's unique_ptr now owns
    // it. Returning true without storing the child would leak it, and storing it while returning
    // false would delete it twice.
    bool AddChild(MaterialBuilderXML2&, MaterialBuilderTemp& child) override
    {
        if (child.GetKind() == kTempParameter)
            m_art.emplace_back(static_cast<MaterialParamTemp*>(&child));
        else if (child.GetKind() == kTempInternalParameter)
            m_internal.emplace_back(static_cast<MaterialInternalParamTemp*>(&child));
        else
            return false;
        return true;
    }

    const YDBase::YDString& GetName() const { return m_name; }
    // Read by MaterialPassTemp when it resolves a reference; the set keeps ownership.
    const std::vector<std::unique_ptr<MaterialParamTemp>>& GetArt() const { return m_art; }
    const std::vector<std::unique_ptr<MaterialInternalParamTemp>>& GetInternal() const { return m_internal; }

private:
    YDBase::YDString m_name;
    std::vector<std::unique_ptr<MaterialParamTemp>> m_art;
    std::vector<std::unique_ptr<MaterialInternalParamTemp>> m_internal;
};

// Carries the name of a parameter set. The lookup happens when the enclosing pass receives this
// object, so the set must have been closed earlier in the document.
class MaterialParamSetRef final : public MaterialBuilderTemp
{
public:
    uint32_t GetKind() const override { return kTempParameterSetRef; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        if (MaterialXmlIs(name, u"Ref"))
            ref = value;
    }

    YDBase::YDString ref;
};

// A named value of the pass element: a required stream's name or an effect stage's.
class MaterialNamedChildTemp final : public MaterialBuilderTemp
{
public:
    // stageId chooses which attribute holds the value: true accepts only "id", false accepts Name
    // or ID.
    MaterialNamedChildTemp(uint32_t kind, bool stageId) : m_kind(kind), m_stageId(stageId) {}
    uint32_t GetKind() const override { return m_kind; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        if (m_stageId ? MaterialXmlIs(name, u"id") : MaterialXmlIsNameAttribute(name))
            value_ = value;
    }

    YDBase::YDString value_;

private:
    uint32_t m_kind;
    bool m_stageId;
};

// Binds a resource of a frame-buffer effect of the library: a target or the back-buffer copy as an
// effect texture, a float or a vector as a value read through its address at every draw. The
// effect is read into the library when it is not there yet and switched on; a missing effect or
// resource adds nothing to the pass.
class MaterialEffectParamTemp final : public MaterialBuilderTemp
{
public:
    uint32_t GetKind() const override { return kTempEffectParameter; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        if (MaterialXmlIsNameAttribute(name))
            m_name = value;
        else if (MaterialXmlIs(name, u"Stage"))
            m_stage = value.ToInt();
        else if (MaterialXmlIs(name, u"SamplerName"))
            m_samplerName = value;
        else if (MaterialXmlIs(name, u"EffectName"))
            m_effectName = value;
        else if (MaterialXmlIs(name, u"EffectID"))
            m_effectId = value;
        else if (MaterialXmlIs(name, u"ResourceID"))
            m_resourceId = value;
    }

    // The effect texture for the art list or the value reference for the internal list; both
    // null while the effect or its resource cannot be found.
    std::pair<MaterialArtEffectTexture*, MaterialParam*> Build() const
    {
        // The lookup goes by effect id; the effect's name serves only to ask for the effect when
        // it is missing.
        Renderer::FrameBufferEffect* effect = Renderer::FindLibraryEffect(m_effectId);
        if (!effect)
        {
            // The requirement is registered and resolved straight away, then the lookup is
            // repeated, because the resource search below needs the effect to be in the library.
            Renderer::AddEffectRequirement(nullptr, m_effectName, m_effectId);
            Renderer::ResolveEffectRequirements();
            effect = Renderer::FindLibraryEffect(m_effectId);
        }
        if (!effect)
            return {nullptr, nullptr};
        Renderer::FrameBufferResource* resource = effect->FindResource(m_resourceId);
        // Comes before the resource check, so a resource id that is not found still leaves the
        // effect switched on.
        Renderer::SetFrameBufferNodeActive(effect, true);
        if (!resource)
            return {nullptr, nullptr};
        switch (resource->type)
        {
        case Renderer::FBResourceRenderTarget:
        case Renderer::FBResourceBackbuffer:
        {
            // The texture is given the ids of the effect and the resource and not the resource's
            // address, unlike the value references below.
            auto* texture = new MaterialArtEffectTexture();
            texture->SetSamplerName(m_samplerName);
            texture->SetSamplerIndex(static_cast<int16_t>(m_stage));
            texture->SetName(m_name);
            // Receives the id and not m_effectName, so it matches the key used for the library
            // lookup above.
            texture->SetEffectName(m_effectId);
            texture->SetResourceName(m_resourceId);
            return {texture, nullptr};
        }
        case Renderer::FBResourceFloat32:
        {
            auto* reference = static_cast<TemplateShaderParamRef<float>*>(CreateFloatRefParam(m_name));
            // The reference points into the resource and holds no copy, so the value must stay at
            // this address for as long as the parameter is drawn with. The cast relies on the
            // resource type checked by the switch.
            reference->SetReference(&static_cast<Renderer::FBFloat32Resource*>(resource)->value);
            return {nullptr, reference};
        }
        case Renderer::FBResourceVector4f:
        {
            auto* reference = static_cast<TemplateShaderParamRef<Math::Vector4f>*>(CreateVector4RefParam(m_name));
            reference->SetReference(&static_cast<Renderer::FBVector4fResource*>(resource)->value);
            return {nullptr, reference};
        }
        // Other resource types have no parameter form and add nothing.
        default:
            return {nullptr, nullptr};
        }
    }

private:
    YDBase::YDString m_name;
    int32_t m_stage = -1;
    YDBase::YDString m_samplerName;
    YDBase::YDString m_effectName;
    YDBase::YDString m_effectId;
    YDBase::YDString m_resourceId;
};

// Gathers shaders, state, streams and parameters, and makes either an ordinary pass or an effect
// pass of them. Until Finish hands the parameters over, this object owns them.
class MaterialPassTemp final : public MaterialBuilderTemp
{
public:
    // Deletes what nobody took: the parameters of an element that never closed or that became an
    // effect pass, and a pass that no technique adopted. After a normal hand-over the lists are
    // empty and the pointer is null.
    ~MaterialPassTemp() override
    {
        for (MaterialArtParameter* parameter : m_art)
            delete parameter;
        for (MaterialParam* parameter : m_internal)
            delete parameter;
        delete pass;
    }
    uint32_t GetKind() const override { return kTempPass; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        if (MaterialXmlIs(name, u"VertexShader"))
            m_vertexShader = value;
        else if (MaterialXmlIs(name, u"PixelShader"))
            m_pixelShader = value;
        else if (MaterialXmlIs(name, u"State"))
            m_state = value;
        else if (MaterialXmlIs(name, u"Effect"))
            m_effect = value;
    }

    // Always returns false: parameters are built from the child and strings are stored, so the
    // child itself can be deleted.
    bool AddChild(MaterialBuilderXML2& builder, MaterialBuilderTemp& child) override
    {
        switch (child.GetKind())
        {
        case kTempParameter:
            AddArt(static_cast<MaterialParamTemp&>(child).Build(), false);
            break;
        case kTempInternalParameter:
            AddInternal(static_cast<MaterialInternalParamTemp&>(child).Build(), false);
            break;
        case kTempEffectParameter:
        {
            // At most one of the two is set, and both may be null; the Add calls skip nulls.
            const auto [texture, reference] = static_cast<MaterialEffectParamTemp&>(child).Build();
            if (reference)
                reference->SetUsage(kMaterialEffectValueUsage);
            AddInternal(reference, false);
            AddArt(texture, false);
            break;
        }
        case kTempRequiredStream:
            m_streams.push_back(static_cast<MaterialNamedChildTemp&>(child).value_);
            break;
        case kTempEffectStage:
            m_stages.push_back(static_cast<MaterialNamedChildTemp&>(child).value_);
            break;
        case kTempParameterSetRef:
            // A name that matches no set adds nothing. The parameters are built anew for this pass
            // and marked as shared, so that one written directly in the pass can replace them
            // later.
            if (const MaterialParamSetTemp* set = builder.FindParameterSet(static_cast<MaterialParamSetRef&>(child).ref))
            {
                for (const auto& internal : set->GetInternal())
                    AddInternal(internal->Build(), true);
                for (const auto& art : set->GetArt())
                    AddArt(art->Build(), true);
            }
            break;
        default:
            break;
        }
        return false;
    }

    void Finish(MaterialBuilderXML2&) override
    {
        // A pass with an Effect attribute ignores its shaders, state, streams and parameters; the
        // lists are left as they are for the destructor to free.
        if (!m_effect.IsEmpty())
        {
            auto* effectPass = new MaterialEffectPass();
            // Stages are chosen only once the effect has been accepted. Without Stage children all
            // stages are used, otherwise just those listed, in document order. The pass is loaded
            // and kept in either case.
            if (effectPass->SetEffect(m_effect))
            {
                if (m_stages.empty())
                    effectPass->UseAllStages();
                for (const YDBase::YDString& stage : m_stages)
                    effectPass->AddStage(stage);
            }
            effectPass->Load();
            pass = effectPass;
            return;
        }
        // Everything is set before Validate at the end, which then sees the complete pass.
        pass = new MaterialPass();
        pass->SetVertexShaderName(m_vertexShader);
        pass->SetPixelShaderName(m_pixelShader);
        pass->SetState(m_state);
        pass->SetRequiredStreams(m_streams);
        for (MaterialArtParameter* parameter : m_art)
            pass->AddArtParameter(parameter);
        // The pass owns the parameters now. Clearing the list keeps the destructor from deleting
        // them a second time.
        m_art.clear();
        for (MaterialParam* parameter : m_internal)
        {
            // Parameters without a usage are dropped. The pass did not take them, so they must be
            // deleted here before the list is cleared.
            if (parameter->GetUsage() != 0)
                pass->AddParameter(parameter);
            else
                delete parameter;
        }
        m_internal.clear();
        pass->Validate();
    }

    // Set by Finish and taken by the technique, which leaves null behind so that the destructor
    // does not delete it.
    MaterialPass* pass = nullptr;

private:
    // Adds a parameter so that one written in the pass replaces the one of the same name id that
    // came from a set earlier. The list owns the parameters; the map only remembers which of them
    // came from sets. A null parameter is ignored.
    template <class Parameter>
    void AddToList(std::vector<Parameter*>& list, std::map<int32_t, Parameter*>& fromSets, Parameter* parameter,
                   bool shared)
    {
        if (!parameter)
            return;
        const int32_t id = parameter->GetNameId();
        if (shared)
        {
            // Remembered by name id so that a direct parameter can find it later.
            fromSets[id] = parameter;
            list.push_back(parameter);
            return;
        }
        if (const auto found = fromSets.find(id); found != fromSets.end())
        {
            // Removal fills the gap with the last entry, so the order is not kept. With [A, B, C]
            // where A came from a set, a direct A2 gives [C, B, C], then [C, B], and after the
            // push below [C, B, A2].
            const auto at = std::find(list.begin(), list.end(), found->second);
            if (at != list.end())
            {
                *at = list.back();
                list.pop_back();
            }
            // The old parameter must leave both the list and the map as it is deleted, or the
            // destructor would delete it again and a later direct parameter of that name would
            // find a dead pointer.
            delete found->second;
            fromSets.erase(found);
        }
        list.push_back(parameter);
    }
    void AddArt(MaterialArtParameter* parameter, bool shared) { AddToList(m_art, m_artFromSets, parameter, shared); }
    void AddInternal(MaterialParam* parameter, bool shared)
    {
        AddToList(m_internal, m_internalFromSets, parameter, shared);
    }

    YDBase::YDString m_vertexShader;
    YDBase::YDString m_pixelShader;
    YDBase::YDString m_state;
    YDBase::YDString m_effect;
    std::vector<MaterialArtParameter*> m_art;
    std::vector<MaterialParam*> m_internal;
    // Pointers into the list above, never deleted through the map as a whole; the key is the
    // parameter's name id. The map is not used after Finish.
    std::map<int32_t, MaterialArtParameter*> m_artFromSets;
    std::map<int32_t, MaterialParam*> m_internalFromSets;
    std::vector<YDBase::YDString> m_streams;
    std::vector<YDBase::YDString> m_stages;
};

// Collects finished passes in document order and wraps them in a technique.
class MaterialTechniqueTemp final : public MaterialBuilderTemp
{
public:
    ~MaterialTechniqueTemp() override
    {
        for (MaterialPass* pass : m_passes)
            delete pass;
        delete technique;
    }
    uint32_t GetKind() const override { return kTempTechnique; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        if (MaterialXmlIsNameAttribute(name))
            m_name = value;
    }
    bool AddChild(MaterialBuilderXML2&, MaterialBuilderTemp& child) override
    {
        // Exchanging with null moves ownership: the pass element is deleted right after this call,
        // and its destructor would otherwise delete the pass just stored.
        if (child.GetKind() == kTempPass)
            m_passes.push_back(std::exchange(static_cast<MaterialPassTemp&>(child).pass, nullptr));
        return false;
    }
    void Finish(MaterialBuilderXML2&) override
    {
        technique = new MaterialTechnique(m_name);
        // The technique takes over the passes, hence the clear below, and is validated once it has
        // them all.
        for (MaterialPass* pass : m_passes)
            technique->AddPass(pass);
        m_passes.clear();
        technique->Validate();
    }

    // Valid from Finish until a logic element takes it. If that element already has a technique,
    // it stays here and is deleted with this object.
    MaterialTechnique* technique = nullptr;

private:
    YDBase::YDString m_name;
    std::vector<MaterialPass*> m_passes;
};

// Builds one node of the logic tree: condition flags, at most one technique, and any number of
// nested logic blocks.
class MaterialLogicTemp final : public MaterialBuilderTemp
{
public:
    ~MaterialLogicTemp() override
    {
        delete m_technique;
        for (MaterialLogicBlock* child : m_children)
            delete child;
        delete block;
    }
    uint32_t GetKind() const override { return kTempLogic; }
    bool AddChild(MaterialBuilderXML2&, MaterialBuilderTemp& child) override
    {
        switch (child.GetKind())
        {
        case kTempLogicTest:
            // Several tests in one logic element add up. One with Detail="HIGH" and one with
            // Detail="LOW" leave both bits set.
            m_flags |= static_cast<MaterialLogicTestTemp&>(child).flags;
            break;
        case kTempTechnique:
            // Only the first technique counts; a later one is deleted with its builder object.
            if (!m_technique)
                m_technique = std::exchange(static_cast<MaterialTechniqueTemp&>(child).technique, nullptr);
            break;
        case kTempLogic:
            // A nested block has already been built with its own children, because inner elements
            // close first.
            if (MaterialLogicBlock* nested = std::exchange(static_cast<MaterialLogicTemp&>(child).block, nullptr))
                m_children.push_back(nested);
            break;
        default:
            break;
        }
        return false;
    }
    void Finish(MaterialBuilderXML2&) override
    {
        // The flags go in through the constructor, which is why the block is made here and not at
        // the start tag: its LogicTest children have to be read first.
        block = new MaterialLogicBlock(m_flags);
        for (MaterialLogicBlock* child : m_children)
            block->AddChild(child);
        m_children.clear();
        if (MaterialTechnique* technique = std::exchange(m_technique, nullptr))
        {
            // The block owns the technique from here on. This is its second validation; the first
            // ran when the technique element closed, before it belonged to a block.
            block->SetTechnique(technique);
            technique->Validate();
        }
    }

    MaterialLogicBlock* block = nullptr;

private:
    uint32_t m_flags = 0;
    MaterialTechnique* m_technique = nullptr;
    std::vector<MaterialLogicBlock*> m_children;
};

// Builds a semantic from its name, its render class and the root of its logic tree.
class MaterialSemanticTemp final : public MaterialBuilderTemp
{
public:
    ~MaterialSemanticTemp() override
    {
        delete m_logic;
        delete semantic;
    }
    uint32_t GetKind() const override { return kTempSemantic; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        if (MaterialXmlIsNameAttribute(name))
            m_name = value;
        else if (MaterialXmlIs(name, u"RenderClass"))
            m_renderClass = value;
    }
    bool AddChild(MaterialBuilderXML2&, MaterialBuilderTemp& child) override
    {
        // Only the first logic block is kept. A later one stays with its builder object and is
        // deleted with it.
        if (child.GetKind() == kTempLogic && !m_logic)
            m_logic = std::exchange(static_cast<MaterialLogicTemp&>(child).block, nullptr);
        return false;
    }
    void Finish(MaterialBuilderXML2&) override
    {
        semantic = new MaterialSemantic();
        semantic->SetName(m_name);
        semantic->SetClassMask(m_renderClass);
        if (MaterialLogicBlock* logic = std::exchange(m_logic, nullptr))
        {
            // The logic tree is validated before the semantic takes it, and the technique is
            // selected after that, since the selection needs the tree in place.
            logic->Validate();
            semantic->SetLogicBlock(logic);
        }
        semantic->SelectTechnique();
        semantic->Validate();
    }

    MaterialSemantic* semantic = nullptr;

private:
    YDBase::YDString m_name;
    YDBase::YDString m_renderClass;
    MaterialLogicBlock* m_logic = nullptr;
};

// The root of the element tree. Its Finish gives the material to the builder, as there is no
// parent to offer it to.
class MaterialTemp final : public MaterialBuilderTemp
{
public:
    // Made at once, unlike the other run-time objects. If the document breaks off before the end
    // tag, the destructor deletes it.
    MaterialTemp() : m_material(new Material()) {}
    ~MaterialTemp() override
    {
        for (MaterialSemantic* semantic : m_semantics)
            delete semantic;
        delete m_material;
    }
    uint32_t GetKind() const override { return kTempMaterial; }
    void ReadAttribute(const YDBase::YDString& name, const YDBase::YDString& value) override
    {
        if (MaterialXmlIsNameAttribute(name))
            m_name = value;
    }
    bool AddChild(MaterialBuilderXML2& builder, MaterialBuilderTemp& child) override
    {
        if (child.GetKind() == kTempSemantic)
        {
            if (MaterialSemantic* semantic = std::exchange(static_cast<MaterialSemanticTemp&>(child).semantic, nullptr))
                m_semantics.push_back(semantic);
            return false;
        }
        if (child.GetKind() == kTempParameterSet)
        {
            // The builder takes the set itself, so that passes further down the document can find
            // it. True makes EndElement give up its ownership.
            builder.AddParameterSet(static_cast<MaterialParamSetTemp*>(&child));
            return true;
        }
        return false;
    }
    void Finish(MaterialBuilderXML2& builder) override
    {
        m_material->SetName(m_name);
        for (MaterialSemantic* semantic : m_semantics)
            if (!m_material->AddSemantic(semantic))
                delete semantic;
        m_semantics.clear();
        // Leaves null behind so that the destructor does not delete the material that the builder
        // now holds.
        builder.SetResult(std::exchange(m_material, nullptr));
    }

private:
    Material* m_material;
    YDBase::YDString m_name;
    std::vector<MaterialSemantic*> m_semantics;
};

// ---- The builder

namespace
{
// Says which kind an element name stands for and where that element may appear.
struct MaterialElementRule
{
    const char16_t* name;
    uint32_t kind;
    // The kinds the innermost open element may have; 0: only with no element open.
    uint32_t parents;
};

// Each name appears once, as the search stops at the first match. Parameter and ArtParameter share
// a kind. For Logic the parent mask is 0x2 | 0x4 = 0x6: inside another Logic, 0x4 & 0x6 is not
// zero and it is accepted; directly inside Material, 0x1 & 0x6 is 0 and it becomes unknown.
constexpr MaterialElementRule kMaterialElementRules[] = {
    {u"Material", kTempMaterial, 0},
    {u"Semantic", kTempSemantic, kTempMaterial},
    {u"Logic", kTempLogic, kTempSemantic | kTempLogic},
    {u"Technique", kTempTechnique, kTempLogic},
    {u"Pass", kTempPass, kTempTechnique},
    {u"Parameter", kTempParameter, kTempPass | kTempParameterSet},
    {u"ArtParameter", kTempParameter, kTempPass | kTempParameterSet},
    {u"InternalParameter", kTempInternalParameter, kTempPass | kTempParameterSet},
    {u"RequiredStreamData", kTempRequiredStream, kTempPass},
    {u"LogicTest", kTempLogicTest, kTempLogic},
    {u"Stage", kTempEffectStage, kTempPass},
    {u"EffectParameter", kTempEffectParameter, kTempPass},
    {u"ParameterSet", kTempParameterSet, kTempMaterial},
    {u"ParameterSetRef", kTempParameterSetRef, kTempPass},
};

// The class made must fit the kind, because parents use static_cast on a child after looking at
// GetKind alone. A new kind needs a case here as well as a rule in the table.
std::unique_ptr<MaterialBuilderTemp> MakeMaterialBuilderTemp(uint32_t kind)
{
    switch (kind)
    {
    case kTempMaterial:
        return std::make_unique<MaterialTemp>();
    case kTempSemantic:
        return std::make_unique<MaterialSemanticTemp>();
    case kTempLogic:
        return std::make_unique<MaterialLogicTemp>();
    case kTempTechnique:
        return std::make_unique<MaterialTechniqueTemp>();
    case kTempPass:
        return std::make_unique<MaterialPassTemp>();
    case kTempParameter:
        return std::make_unique<MaterialParamTemp>();
    case kTempInternalParameter:
        return std::make_unique<MaterialInternalParamTemp>();
    case kTempRequiredStream:
        return std::make_unique<MaterialNamedChildTemp>(kTempRequiredStream, false);
    case kTempLogicTest:
        return std::make_unique<MaterialLogicTestTemp>();
    case kTempEffectStage:
        return std::make_unique<MaterialNamedChildTemp>(kTempEffectStage, true);
    case kTempEffectParameter:
        return std::make_unique<MaterialEffectParamTemp>();
    case kTempParameterSet:
        return std::make_unique<MaterialParamSetTemp>();
    case kTempParameterSetRef:
        return std::make_unique<MaterialParamSetRef>();
    // Covers kTempUnknown, so the result is never null and the stack can rely on that.
    default:
        return std::make_unique<MaterialUnknownTemp>();
    }
}
}

// With a null parser nothing is attached, and the element functions then have to be called
// directly.
MaterialBuilderXML2::MaterialBuilderXML2(XMLParser2::IXMLParser* parser)
{
    if (parser)
        XMLParser2::AttachBuilder(parser->GetExpatParser(), this);
}

MaterialBuilderXML2::~MaterialBuilderXML2()
{
    // Innermost first, as the elements would have closed.
    while (!m_stack.empty())
        m_stack.pop_back();
    ClearParameterSets();
}

void MaterialBuilderXML2::StartElement(const char16_t* rawName, const char16_t** attributes)
{
    const YDBase::YDString name(rawName);
    // Meta never enters the stack, and EndElement skips it in the same way; both checks must stay
    // in step. Elements inside a Meta are treated as children of the element around it.
    if (MaterialXmlIs(name, u"Meta"))
        return;
    // 0 means that no element is open, which no real kind equals. Material is accepted only then,
    // so a Material inside some other root element is unknown.
    const uint32_t parentKind = m_stack.empty() ? 0 : m_stack.back()->GetKind();
    uint32_t kind = kTempUnknown;
    for (const MaterialElementRule& rule : kMaterialElementRules)
        if (name.EqualsNoCase(rule.name))
        {
            // An element in the wrong place is an unknown one, so that its end pops only it.
            if (rule.parents == 0 ? parentKind == 0 : (parentKind & rule.parents) != 0)
                kind = rule.kind;
            break;
        }
    // Sets belong to one material. Dropping the old ones here keeps a second document read by the
    // same builder from finding sets of the first.
    if (kind == kTempMaterial)
        ClearParameterSets();
    // The parent's kind was read above, before this push makes the new element the innermost one.
    m_stack.push_back(MakeMaterialBuilderTemp(kind));
    m_stack.back()->ReadAttributes(attributes);
}

void MaterialBuilderXML2::EndElement(const char16_t* rawName)
{
    if (MaterialXmlIs(YDBase::YDString(rawName), u"Meta") || m_stack.empty())
        return;
    // Taken off the stack before Finish and AddChild, so that the back of the stack is then the
    // parent. Start and end tags pair up by position; the name is compared with Meta only.
    std::unique_ptr<MaterialBuilderTemp> top = std::move(m_stack.back());
    m_stack.pop_back();
    top->Finish(*this);
    // When AddChild returns true the parent or the builder owns the child and it is released.
    // Otherwise it is deleted on return, together with anything the parent did not take out of it.
    if (!m_stack.empty() && m_stack.back()->AddChild(*this, *top))
        top.release();
}

// Text between tags is ignored; all material data comes from attributes.
void MaterialBuilderXML2::CharacterData(const char16_t*, int)
{
}

// Hands the material over once. Before a Material element has closed, and on a second call, the
// result is an empty pointer.
MaterialPointer MaterialBuilderXML2::GetResult()
{
    MaterialPointer result;
    if (!m_resultReady)
        return result;
    if (Material* material = m_result.Get())
        material->Validate();
    result = m_result;
    // The builder lets go of the material and clears the flag, so that it is ready for another
    // document.
    m_result.Reset();
    m_resultReady = false;
    return result;
}

// Takes ownership of the set. The caller must not delete it, which is why MaterialTemp returns
// true after this call.
void MaterialBuilderXML2::AddParameterSet(MaterialParamSetTemp* set)
{
    m_parameterSets.emplace_back(set);
}

// When two sets share a name the earlier one is found. The pointer is good until the sets are
// cleared; passes use it during the call and do not keep it.
const MaterialParamSetTemp* MaterialBuilderXML2::FindParameterSet(const YDBase::YDString& name) const
{
    for (const auto& set : m_parameterSets)
        if (set->GetName().EqualsNoCase(name))
            return set.get();
    return nullptr;
}

void MaterialBuilderXML2::ClearParameterSets()
{
    m_parameterSets.clear();
}

// The flag is kept apart from the pointer and tells GetResult that a material element has been
// completed.
void MaterialBuilderXML2::SetResult(Material* material)
{
    m_result.Assign(material);
    m_resultReady = true;
}
}
