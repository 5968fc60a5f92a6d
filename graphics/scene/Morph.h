#pragma once
// GraphicsStructures::Morph: a named variant of a model held on a renderable object. Per node name
// it keeps a translation offset, optionally a replacement position stream for a mesh node and
// optionally a material object whose values override the node's material instance; beside that the
// part blueprints and tint files of the variant. The model's blueprint stays unchanged: the nodes
// read the morph when it is applied to them (ObjectNode::ApplyMorph).
//
// A morph is filled from a MorphDescription on an object (Object::ApplyMorph with a description;
// the blend itself is the node blueprints' BlendMorph), or by the morph file readers. It is shared
// through MorphReference; the last holder's release deletes it, which gives its streams back
// through the submission driver, so a morph may die on another thread than the one that filled it.
//
// One thread at a time builds or changes a morph (the update thread or the character creator's
// worker); the node map and the blueprint cache take no lock.

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class MaterialObject;
class MaterialObjectInstance;
class VertexRenderStream;
struct VertexElement;
}

namespace GraphicsStructures
{
class Morph;
class MorphData;
class ObjectBlueprint;
class ObjectNodeBlueprint;
class ResourceVisitor;

// One target of a morph blend and its weight: a whole model (its blueprint), or a morph made over
// the model being blended (a head shape is kept so), which gives its node offsets and position
// streams as they stand. Weights are not normalised: negative ones and ones above 1 extrapolate.
struct MorphTarget
{
    std::shared_ptr<ObjectBlueprint> blueprint;
    float weight = 0.0f;
    std::shared_ptr<Morph> morph;
};

// A negative index sets a float parameter; any other addresses one component of a vector array
// (element index / 4, component index % 4).
struct MorphComponentParameter
{
    YDBase::YDString node;
    YDBase::YDString parameter;
    int32_t index = -1;
    float value = 0.0f;
};

struct MorphVectorParameter
{
    YDBase::YDString node;
    YDBase::YDString parameter;
    int32_t index = 0;
    Math::Vector4f value{0.0f, 0.0f, 0.0f, 0.0f};
};

// An empty texture name leaves the parameter present without a texture.
struct MorphTextureParameter
{
    YDBase::YDString node;
    YDBase::YDString parameter;
    YDBase::YDString texture;
};

// What a caller asks a morph to be; the morph only reads it.
struct MorphDescription
{
    std::vector<YDBase::YDString> partNames;
    std::vector<YDBase::YDString> tintFileNames;
    std::vector<MorphTarget> targets;
    std::vector<MorphComponentParameter> componentParameters;
    std::vector<MorphVectorParameter> vectorParameters;
    std::vector<MorphTextureParameter> textureParameters;
};

class Morph : public Graphics::IMemoryFootprint
{
public:
    // Component and element indices above this are ignored: a vector array is grown to the index,
    // and an unbounded one would allocate without limit.
    static constexpr int32_t kMaxParameterIndex = 4095;

    // What the morph changes of one node. Move-only: the entry in the morph's map owns the stream,
    // the declaration and the material object.
    class NodeInfo : public Graphics::IMemoryFootprint
    {
    public:
        NodeInfo();
        ~NodeInfo() override;
        NodeInfo(NodeInfo&& other) noexcept;
        NodeInfo& operator=(NodeInfo&& other) noexcept;
        NodeInfo(const NodeInfo&) = delete;
        NodeInfo& operator=(const NodeInfo&) = delete;

        // The stream's footprint (none without one), the node info's own size and one vertex
        // element when there is a declaration; the material object is not counted.
        void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
        // Frees the declaration, gives the stream back (through the submission driver when there
        // is one, else through the given driver; nothing without either), deletes the material
        // object and returns to the default values.
        void Release(Graphics::GraphicsDriver* driver);
        // Copies every parameter of the material object into the instance by value (a texture
        // parameter without a texture is removed from it), or with `remove` takes them all out.
        // Nothing without a material object or an instance.
        void ApplyMaterialParameters(Graphics::MaterialObjectInstance* instance, bool remove) const;
        // The material object's vector array of that name; null without one. The list stays the
        // material object's.
        const std::vector<Math::Vector4f>* GetVector4fArrayParameter(const YDBase::YDString& name) const;
        // The vertex size of the declaration; 0 without one.
        uint32_t GetVertexSize() const;

        // Added to the node's rest translation (w unused).
        Math::Vector4f translation{0.0f, 0.0f, 0.0f, 0.0f};
        // The blended (or read) positions; the driver that made it is kept to give it back.
        Graphics::VertexRenderStream* stream = nullptr;
        Graphics::GraphicsDriver* streamDriver = nullptr;
        // Ended by an element of stream -1; null without a stream.
        std::unique_ptr<Graphics::VertexElement[]> declaration;
        uint32_t vertexCount = 0;
        // Whether the stream moves any vertex; writers emit the stream only when it is set.
        bool movesVertices = true;
        std::unique_ptr<Graphics::MaterialObject> materialObject;
    };

    explicit Morph(Graphics::GraphicsDriver* driver = nullptr);
    ~Morph() override;
    Morph(const Morph&) = delete;
    Morph& operator=(const Morph&) = delete;

    // The material objects' textures.
    virtual void VisitResources(ResourceVisitor& visitor);
    // Takes the name of stored head-morph data.
    virtual void InitialiseFrom(const YDBase::YDString& name, const MorphData& data);

    // The stored node info, or the default one (zero translation, nothing else); never inserts.
    const NodeInfo& GetNodeInfo(const YDBase::YDString& node) const;
    // Inserts a default node info first when the name has none.
    NodeInfo& GetOrAddNodeInfo(const YDBase::YDString& node);
    bool HasNodeInfo(const YDBase::YDString& node) const;
    size_t GetNodeInfoCount() const { return m_nodeInfos.size(); }
    // Calls `visit(name, info)` for every stored node info, in no particular order.
    template <class Visit>
    void ForEachNodeInfo(Visit visit) const
    {
        for (const auto& [name, info] : m_nodeInfos)
            visit(name, info);
    }

    // Files every target blueprint not cached yet under its name; an entry of that name that
    // refers to another blueprint stays.
    void CacheTargetBlueprints(const MorphDescription& description);
    // The node blueprint of that name (exact) in the target's blueprint, or null; cached per
    // target blueprint and node name when the target is in the blueprint cache.
    const ObjectNodeBlueprint* FindBlueprintNode(const MorphTarget& target, const YDBase::YDString& node);
    // Component, vector and texture parameters onto the nodes' material objects (made when
    // missing); what was set before stays unless overwritten.
    void SetMaterialParameters(const MorphDescription& description);
    // Hands every node info's stream to the collector, which counts each once.
    void ReportStreamMemory(Graphics::DeviceMemoryCollector& collector) const;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    const YDBase::YDString& GetName() const { return m_name; }
    void SetName(const YDBase::YDString& name) { m_name = name; }
    const std::vector<YDBase::YDString>& GetPartNames() const { return m_partNames; }
    std::vector<YDBase::YDString>& GetPartNames() { return m_partNames; }
    const std::vector<YDBase::YDString>& GetTintFileNames() const { return m_tintFileNames; }
    std::vector<YDBase::YDString>& GetTintFileNames() { return m_tintFileNames; }
    Graphics::GraphicsDriver* GetDriver() const { return m_driver; }

private:
    struct NameHash
    {
        size_t operator()(const YDBase::YDString& name) const;
    };
    struct CachedBlueprint
    {
        std::shared_ptr<ObjectBlueprint> blueprint;
        std::unordered_map<YDBase::YDString, const ObjectNodeBlueprint*, NameHash> nodes;
    };

    // The node's material object, made with the morph's driver when missing.
    Graphics::MaterialObject& MaterialObjectOf(const YDBase::YDString& node);

    YDBase::YDString m_name;
    std::unordered_map<YDBase::YDString, NodeInfo, NameHash> m_nodeInfos;
    NodeInfo m_defaultNodeInfo;
    Graphics::GraphicsDriver* m_driver;
    std::vector<YDBase::YDString> m_partNames;
    std::vector<YDBase::YDString> m_tintFileNames;
    std::unordered_map<YDBase::YDString, CachedBlueprint, NameHash> m_blueprintCache;
};
}
