/*
 * Holds, per node name, what a morph changes on an object: a translation, a replacement vertex
 * stream with its declaration, and material values. SetMaterialParameters turns a description's
 * loose parameters into one material object per node, and ApplyMaterialParameters later puts those
 * values onto a material instance or takes them off again. Target blueprints are filed by
 * CacheTargetBlueprints so that repeated node searches through FindBlueprintNode are answered from
 * memory. Each NodeInfo owns its stream and gives it back exactly once, also across moves.
 */
#include "graphics/scene/Morph.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/hash/Crc32.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialObject.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectServices.h"

#include <map>

namespace GraphicsStructures
{
namespace
{
// A declaration from outside carries no length: none is longer than the device's limit.
constexpr uint32_t kMorphDeclarationLimit = Graphics::kMaxVertexElements + 1;

// Material objects key their values by id while the instance's setters take names, so each id is
// translated on the way.
YDBase::YDString MorphParameterName(int32_t id)
{
    return Graphics::MaterialParameterNames::GetInstance().GetName(id);
}

// Every value of one kind onto an instance by its parameter name, or every one taken out.
template <class Values, class Set, class Remove>
void ApplyMorphValues(const Values& values, bool remove, Set set, Remove take)
{
    // Removal looks only at the names and ignores the stored values, so the same material object
    // that was applied also serves to undo it.
    for (const auto& [id, value] : values)
    {
        const YDBase::YDString name = MorphParameterName(id);
        if (remove)
            take(name);
        else
            set(name, value);
    }
}
}

// ---- NodeInfo

Morph::NodeInfo::NodeInfo() = default;

Morph::NodeInfo::~NodeInfo()
{
    // Does nothing to the device if the stream was already released or moved away, since both
    // leave the pointer null.
    Release(streamDriver);
}

Morph::NodeInfo::NodeInfo(NodeInfo&& other) noexcept
    : translation(other.translation), stream(other.stream), streamDriver(other.streamDriver),
      declaration(std::move(other.declaration)), vertexCount(other.vertexCount), movesVertices(other.movesVertices),
      materialObject(std::move(other.materialObject))
{
    // Ownership of the stream has passed on; a pointer left here would make the source's
    // destructor destroy it a second time.
    other.stream = nullptr;
    other.streamDriver = nullptr;
    other.vertexCount = 0;
}

Morph::NodeInfo& Morph::NodeInfo::operator=(NodeInfo&& other) noexcept
{
    // Without this test a self-assignment would release the very stream it is about to keep.
    if (this == &other)
        return *this;
    // The old stream has to go before its pointer is overwritten below, as nothing else refers to
    // it for release.
    Release(streamDriver);
    translation = other.translation;
    stream = other.stream;
    streamDriver = other.streamDriver;
    declaration = std::move(other.declaration);
    vertexCount = other.vertexCount;
    movesVertices = other.movesVertices;
    materialObject = std::move(other.materialObject);
    other.stream = nullptr;
    other.streamDriver = nullptr;
    other.vertexCount = 0;
    return *this;
}

// Returns the entry to an empty state, so it may be called again or the entry refilled. The driver
// passed in is only a fallback for the stream.
void Morph::NodeInfo::Release(Graphics::GraphicsDriver* driver)
{
    declaration.reset();
    if (stream)
    {
        // In order with what the frame already recorded; without a front end, the maker.
        Graphics::GraphicsDriver* submission = Ydrin::GetGraphics().GetSubmissionDriver();
        // The order is the submission driver, then the caller's driver, then the one noted with
        // the stream; streamDriver must therefore still be set here and is cleared only
        // afterwards.
        if (Graphics::GraphicsDriver* releaser = submission ? submission : (driver ? driver : streamDriver))
            releaser->DestroyStream(stream);
    }
    stream = nullptr;
    streamDriver = nullptr;
    materialObject.reset();
    translation = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    vertexCount = 0;
    movesVertices = true;
}

uint32_t Morph::NodeInfo::GetVertexSize() const
{
    return declaration ? Graphics::GetVertexSize(declaration.get(), kMorphDeclarationLimit) : 0;
}

void Morph::NodeInfo::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    // These zeros are the result for a node without a stream; the entry's own size is added after
    // the stream has written its figures.
    systemBytes = 0;
    videoBytes = 0;
    if (stream)
        stream->GetMemoryFootprint(systemBytes, videoBytes);
    systemBytes += static_cast<uint32_t>(sizeof(NodeInfo));
    if (declaration)
        systemBytes += static_cast<uint32_t>(sizeof(Graphics::VertexElement));
}

// Puts the node's material values onto the instance, or with remove set takes the same names out.
// It does nothing without values or without an instance. Removal deletes the parameter from the
// instance; it does not bring back a value the instance held under that name before.
void Morph::NodeInfo::ApplyMaterialParameters(Graphics::MaterialObjectInstance* instance, bool remove) const
{
    if (!materialObject || !instance)
        return;
    const Graphics::MaterialObject& values = *materialObject;
    // A texture parameter without a texture stands for the instance's own one being taken away.
    ApplyMorphValues(values.GetTextureParameters(), remove, [&](const YDBase::YDString& name, const auto& texture) {
        // An empty texture is a real entry, made by SetMaterialParameters from an empty texture
        // name, and so leads to a removal even while applying.
        if (texture.Get())
            instance->SetTextureParameter(name, texture);
        else
            instance->RemoveTextureParameter(name);
    }, [&](const YDBase::YDString& name) { instance->RemoveTextureParameter(name); });
    ApplyMorphValues(values.GetVector4fArrayParameters(), remove, [&](const YDBase::YDString& name, const auto& array) {
        // The instance takes a pointer to its own array type, so the stored vectors are converted
        // one by one into a local that lives for the call.
        Graphics::Vector4fArray copy;
        copy.Resize(static_cast<int32_t>(array.size()));
        for (size_t i = 0; i < array.size(); ++i)
            copy[static_cast<int64_t>(i)] = Math::VectorUA4f(array[i]);
        instance->SetVector4fArrayParameter(name, &copy, false);
    }, [&](const YDBase::YDString& name) { instance->RemoveVector4fArrayParameter(name); });
    ApplyMorphValues(values.GetVector4fParameters(), remove, [&](const YDBase::YDString& name, const auto& vector) {
        Math::VectorUA4f copy(vector);
        instance->SetVector4fParameter(name, &copy, false);
    }, [&](const YDBase::YDString& name) { instance->RemoveVector4fParameter(name); });
    ApplyMorphValues(values.GetFloatParameters(), remove, [&](const YDBase::YDString& name, float value) {
        instance->SetFloatParameter(name, &value, false);
    }, [&](const YDBase::YDString& name) { instance->RemoveFloatParameter(name); });
    ApplyMorphValues(values.GetMatrix4x4fParameters(), remove, [&](const YDBase::YDString& name, const auto& matrix) {
        // A null matrix is handled like an empty texture: applying it removes the parameter from
        // the instance.
        if (!matrix)
            return instance->RemoveMatrix4x4fParameter(name);
        Math::Matrix4x4f copy = *matrix;
        instance->SetMatrix4x4fParameter(name, &copy, false);
    }, [&](const YDBase::YDString& name) { instance->RemoveMatrix4x4fParameter(name); });
}

const std::vector<Math::Vector4f>* Morph::NodeInfo::GetVector4fArrayParameter(const YDBase::YDString& name) const
{
    // Null when the node has no material object, so callers need not tell that case from a missing
    // parameter.
    return materialObject ? materialObject->GetVector4fArrayParameter(name) : nullptr;
}

// ---- Morph

size_t Morph::NameHash::operator()(const YDBase::YDString& name) const
{
    // Equal names give equal hashes; different names may collide, and the container's equality
    // then tells them apart.
    return Crc32Wide(name.data(), name.Length());
}

Morph::Morph(Graphics::GraphicsDriver* driver) : m_driver(driver)
{
}

Morph::~Morph()
{
    // The streams are released here with the morph's driver as fallback. The entries' destructors,
    // run by the clear below, then find no stream; without a driver they do the release
    // themselves, falling back on the driver noted in each entry.
    if (m_driver)
        for (auto& [name, info] : m_nodeInfos)
            info.Release(m_driver);
    m_tintFileNames.clear();
    m_partNames.clear();
    m_blueprintCache.clear();
    m_nodeInfos.clear();
}

void Morph::VisitResources(ResourceVisitor& visitor)
{
    // The part models a morphed object is merged from belong to the morph's variant.
    for (const YDBase::YDString& part : m_partNames)
        if (!part.IsEmpty())
            visitor.VisitResource(part);
}

void Morph::InitialiseFrom(const YDBase::YDString& name, const MorphData& /*data*/)
{
    m_name = name;
}

// Never fails: a node the morph does not touch gets the shared default entry. Use HasNodeInfo to
// tell that from a real one.
const Morph::NodeInfo& Morph::GetNodeInfo(const YDBase::YDString& node) const
{
    if (m_nodeInfos.empty())
        return m_defaultNodeInfo;
    const auto found = m_nodeInfos.find(node);
    return found == m_nodeInfos.end() ? m_defaultNodeInfo : found->second;
}

Morph::NodeInfo& Morph::GetOrAddNodeInfo(const YDBase::YDString& node)
{
    // An existing entry is returned unchanged; a default one is built only for a new name.
    return m_nodeInfos.try_emplace(node).first->second;
}

bool Morph::HasNodeInfo(const YDBase::YDString& node) const
{
    return !m_nodeInfos.empty() && m_nodeInfos.count(node) != 0;
}

void Morph::CacheTargetBlueprints(const MorphDescription& description)
{
    for (const MorphTarget& target : description.targets)
    {
        // A target may come without a blueprint; it has no name to file under, and
        // FindBlueprintNode answers null for it.
        if (!target.blueprint)
            continue;
        // An entry of the name that refers to another blueprint stays: the first one filed wins.
        m_blueprintCache.try_emplace(target.blueprint->GetName(), CachedBlueprint{target.blueprint, {}});
    }
}

// Finds a node of the target's blueprint, remembering the answer if the blueprint was filed by
// CacheTargetBlueprints.
const ObjectNodeBlueprint* Morph::FindBlueprintNode(const MorphTarget& target, const YDBase::YDString& node)
{
    if (!target.blueprint)
        return nullptr;
    const auto cached = m_blueprintCache.find(target.blueprint->GetName());
    // The cache is keyed by name, and two blueprints can share one. Comparing the pointers keeps a
    // second blueprint from getting nodes of the first; it is searched directly and nothing is
    // stored.
    if (cached == m_blueprintCache.end() || cached->second.blueprint != target.blueprint)
        return target.blueprint->FindNode(node);
    auto& nodes = cached->second.nodes;
    if (const auto found = nodes.find(node); found != nodes.end())
        return found->second;
    const ObjectNodeBlueprint* result = target.blueprint->FindNode(node);
    // A null result is stored too, so a node the blueprint lacks is searched for only once.
    nodes.emplace(node, result);
    return result;
}

// Creates the node's entry and its material object on first use, so after this call HasNodeInfo is
// true for the node even if no value follows.
Graphics::MaterialObject& Morph::MaterialObjectOf(const YDBase::YDString& node)
{
    NodeInfo& info = GetOrAddNodeInfo(node);
    if (!info.materialObject)
        info.materialObject = std::make_unique<Graphics::MaterialObject>(m_driver);
    return *info.materialObject;
}

// Works in stages: single floats go straight to the material objects, components and whole vectors
// are gathered first, and textures come last. Gathering is needed because the parts of one vector
// arrive as separate entries and the final length is known only after both loops.
void Morph::SetMaterialParameters(const MorphDescription& description)
{
    // Node, then parameter, to the vectors gathered for it; ordered so that the material objects
    // are filled the same way on every run.
    std::map<YDBase::YDString, std::map<YDBase::YDString, std::vector<Math::Vector4f>>> gathered;
    for (const MorphComponentParameter& component : description.componentParameters)
    {
        // A negative index marks a plain float rather than a part of a vector. Leaving here also
        // keeps the division and remainder below free of negative numbers.
        if (component.index < 0)
        {
            MaterialObjectOf(component.node).SetFloatParameter(component.parameter, component.value);
            continue;
        }
        // Bounds the resize below, which would otherwise grow to whatever index the description
        // names.
        if (component.index > kMaxParameterIndex)
            continue;
        std::vector<Math::Vector4f>& vectors = gathered[component.node][component.parameter];
        // Components are numbered through the whole array, four to a vector. Index 6 gives element
        // 1 and remainder 2, so it sets z of the second vector; the first stays zero unless other
        // entries fill it.
        const size_t element = static_cast<size_t>(component.index / 4);
        if (vectors.size() < element + 1)
            vectors.resize(element + 1, Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        Math::Vector4f& vector = vectors[element];
        switch (component.index % 4)
        {
        case 0: vector.x = component.value; break;
        case 1: vector.y = component.value; break;
        case 2: vector.z = component.value; break;
        default: vector.w = component.value; break;
        }
    }
    // Here the index counts whole vectors, not components: index 1 covers what component indices 4
    // to 7 cover above. As this loop runs second, its value replaces all four components gathered
    // for that element.
    for (const MorphVectorParameter& parameter : description.vectorParameters)
    {
        if (parameter.index < 0 || parameter.index > kMaxParameterIndex)
            continue;
        std::vector<Math::Vector4f>& vectors = gathered[parameter.node][parameter.parameter];
        const size_t element = static_cast<size_t>(parameter.index);
        // Grows only, so a lower index arriving later keeps the elements already set; skipped
        // positions hold zero vectors.
        if (vectors.size() < element + 1)
            vectors.resize(element + 1, Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        vectors[element] = parameter.value;
    }
    for (const auto& [node, parameters] : gathered)
    {
        Graphics::MaterialObject& material = MaterialObjectOf(node);
        for (const auto& [parameter, vectors] : parameters)
        {
            // The length picks the kind of parameter. A lone entry at index 0 becomes a single
            // vector, while a lone entry at index 2 makes an array of three with two zero vectors
            // in front.
            if (vectors.size() == 1)
                material.SetVector4fParameter(parameter, vectors.front());
            else
                material.SetVector4fArrayParameter(parameter, vectors);
        }
    }
    for (const MorphTextureParameter& texture : description.textureParameters)
    {
        Graphics::MaterialObject& material = MaterialObjectOf(texture.node);
        // The empty pointer is stored on purpose: ApplyMaterialParameters reads it as an order to
        // remove the instance's texture.
        if (texture.texture.IsEmpty())
            material.SetTextureParameter(texture.parameter, Graphics::MaterialTexturePointer());
        else
            material.SetTextureParameterByName(texture.parameter, texture.texture);
    }
}

void Morph::ReportStreamMemory(Graphics::DeviceMemoryCollector& collector) const
{
    for (const auto& [name, info] : m_nodeInfos)
        if (info.stream)
            info.stream->ReportDeviceMemory(collector);
}

void Morph::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    // Held through shared pointers: there is no registration array of its own to count.
    systemBytes = static_cast<uint32_t>(sizeof(Morph)) + 2 * m_name.Length();
    videoBytes = 0;
    for (auto& [name, info] : m_nodeInfos)
    {
        // The entry's call overwrites both figures, so it cannot be handed the running totals.
        uint32_t system = 0;
        uint32_t video = 0;
        info.GetMemoryFootprint(system, video);
        // The key's characters are added here because the entry does not know its own name.
        systemBytes += system + 2 * name.Length();
        videoBytes += video;
    }
    for (const YDBase::YDString& part : m_partNames)
        systemBytes += 2 * part.Length();
    for (const YDBase::YDString& tint : m_tintFileNames)
        systemBytes += 2 * tint.Length();
}
}
