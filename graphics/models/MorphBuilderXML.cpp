/*
 * Reads a morph from its XML or GFF form and writes either form back. For XML, the tree parser
 * drives MorphBuilderXML, which gives a MeshHierarchy element its own MorphNodeXMLBuilder; that
 * builder gathers vertex streams, a translation and material parameters, then moves the finished
 * node into the morph. The GFF reader fills the same node builder directly from structs, without
 * the parser. A node's stream belongs to its builder until MoveInto hands it over. Both writers
 * walk the nodes sorted by name, lock a stream where positions are to be written, and touch the
 * output only once everything has succeeded.
 */
#include "graphics/models/MorphBuilderXML.h"

#include "base/binary/LittleEndian.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/materials/MaterialObject.h"
#include "graphics/materials/MaterialObjectBuilderXML2.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/models/MeshXMLWriter.h"
#include "graphics/models/StreamDataXMLBuilder.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/xml/XMLResourceRequest.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace GraphicsStructures
{
namespace
{
// The XML writer adds ".mor.xml" to the morph's name and both readers cut the name at this marker,
// so "head" is written as "head.mor.xml" and comes back as "head".
constexpr char16_t kMorphNameCut[] = u".mor";
constexpr uint32_t kMorphWriteOnlyStatic = 2;
// This type and usage pair is how a position element is recognised for writing and how one is
// declared when a GFF node is read, so both sides must keep using the same two values.
constexpr int32_t kMorphFloat4 = 3;
constexpr int32_t kMorphPositionUsage = 0;
constexpr uint32_t kMorphFileType = YDBase::FourCC("MORP");
constexpr uint32_t kMorphFileVersion = YDBase::FourCC("V0.1");
// "GFF " "V4.0" and the rest of the header: a shorter image cannot hold a morph.
constexpr size_t kMorphMinimumImage = 28;

// The field ids of the GFF form, shared by the reader and the writer. Changing a value makes the
// field unfindable in files already written, and the reader then quietly takes its default. The
// name id serves the root, the nodes and the parameter structs alike.
enum MorphLabel : uint32_t
{
    kMorphLabelName = 2,
    kMorphLabelTranslation = 4,
    kMorphLabelVectors = 17,
    kMorphLabelVertexCount = 8013,
    kMorphLabelPositions = 8024,
    kMorphLabelParts = 23000,
    kMorphLabelTints = 23001,
    kMorphLabelNodes = 23002,
    kMorphLabelTextureName = 23003,
    kMorphLabelTextures = 23004,
    kMorphLabelVectorParameters = 23005,
    kMorphLabelFloats = 23006,
    kMorphLabelFloatValue = 23007,
};

// A name without the marker comes back whole, so a name stored without an extension, as the GFF
// writer stores it, passes through unchanged.
YDBase::YDString MorphNameBeforeExtension(const YDBase::YDString& name)
{
    const int32_t at = name.Find(kMorphNameCut);
    return at < 0 ? name : name.Left(at);
}

bool MorphElementIs(const YDBase::YDString& name, const char16_t* word)
{
    return name.EqualsNoCase(word);
}

// A missing attribute gives an empty string, so callers cannot tell it from one written as empty.
YDBase::YDString MorphAttribute(const XMLParser2::AttributeMap& attributes, const char16_t* name)
{
    const auto found = attributes.find(YDBase::YDString(name));
    return found == attributes.end() ? YDBase::YDString() : found->second;
}

// Gives null when the node has no declaration or no Float4 position with usage index 0; a position
// of another type does not count, because the writers copy exactly four floats per vertex.
const Graphics::VertexElement* FindMorphPositionElement(const Morph::NodeInfo& info)
{
    if (!info.declaration)
        return nullptr;
    // The entry with stream -1 ends the list. The bound is one more than the element limit because
    // a full declaration, as Assemble allocates it, holds that many elements plus the end entry.
    for (uint32_t i = 0; i < Graphics::kMaxVertexElements + 1 && info.declaration[i].stream != -1; ++i)
    {
        const Graphics::VertexElement& element = info.declaration[i];
        if (element.type == kMorphFloat4 && element.usage == kMorphPositionUsage && element.usageIndex == 0)
            return &element;
    }
    return nullptr;
}

// One Float4 at offset 0 makes a vertex of 16 bytes, the stride ReadGFF uses to size the stream.
// The second entry, with stream -1, ends the list.
std::unique_ptr<Graphics::VertexElement[]> MorphPositionDeclaration()
{
    auto declaration = std::make_unique<Graphics::VertexElement[]>(2);
    declaration[0] = {0, 0, kMorphFloat4, kMorphPositionUsage, 0, 0};
    declaration[1] = {-1, 0, -1, -1, 0, 0};
    return declaration;
}

// A copy of the stream's bytes through a read-only lock. False when the node has a stream to write
// but it cannot be read: the caller then writes nothing rather than a head without its shape.
// `written` is false for a node whose stream is not part of the file forms.
bool ReadMorphPositions(const Morph::NodeInfo& info, Graphics::GraphicsDriver* driver, std::vector<uint8_t>& bytes,
                        bool& written)
{
    written = false;
    if (!info.stream || !info.movesVertices || !FindMorphPositionElement(info))
        return true;
    // The stream is locked through the driver recorded with it when it was created; the caller's
    // driver serves only nodes that recorded none.
    Graphics::GraphicsDriver* reader = info.streamDriver ? info.streamDriver : driver;
    // The product is taken in 64 bits and compared with the limit first, so the narrowing to 32
    // bits in the lock call below cannot cut it.
    const uint64_t size = uint64_t(info.vertexCount) * info.GetVertexSize();
    if (!reader || size > kMorphMaxStreamBytes)
        return false;
    const void* data = reader->LockStream(info.stream, 0, static_cast<uint32_t>(size), Graphics::LockReadOnly);
    if (!data)
        return false;
    // Whole vertices are copied, not only positions, so the caller has to step by the vertex size
    // and add the position's offset. The copy lets the lock be given back before any text or
    // struct is built.
    bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    reader->UnlockStream(info.stream);
    written = true;
    return true;
}

// Tests just the four parameter kinds the file forms hold. A material with none of them counts as
// having nothing to write, so neither writer produces a parameter block or parameter lists for it.
bool MorphHasWrittenParameters(const Graphics::MaterialObject* material)
{
    return material && (!material->GetTextureParameters().empty() || !material->GetVector4fArrayParameters().empty() ||
                        !material->GetVector4fParameters().empty() || !material->GetFloatParameters().empty());
}

// Materials key their parameters by id, while both file forms store the name, so each writer
// translates here.
YDBase::YDString MorphParameterNameOf(int32_t id)
{
    return Graphics::MaterialParameterNames::GetInstance().GetName(id);
}

// An empty result means the texture cannot be named in a file; both writers leave such a parameter
// out.
YDBase::YDString MorphTextureResourceName(const Graphics::MaterialTexturePointer& texture)
{
    if (!texture.Get())
        return {};
    return TexManager::TextureManager::GetInstance()->GetTextureName(texture.Get());
}

// The node map in a stable order, so the same morph always gives the same file.
std::vector<std::pair<const YDBase::YDString*, const Morph::NodeInfo*>> SortedMorphNodes(const Morph& morph)
{
    // The pairs point at the morph's own names and nodes, so they hold only while the morph lives
    // and its node map is not changed.
    std::vector<std::pair<const YDBase::YDString*, const Morph::NodeInfo*>> nodes;
    morph.ForEachNodeInfo([&](const YDBase::YDString& name, const Morph::NodeInfo& info) { nodes.push_back({&name, &info}); });
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    return nodes;
}
}

// ---- Part and translation builders

void MorphPartXMLBuilder::Begin(const XMLParser2::AttributeMap& attributes)
{
    m_name = MorphAttribute(attributes, u"Name");
}

// Takes the numbers out of free text, treating anything that cannot start a number as a separator.
// "1,2.5 x -3" gives 1, 2.5 and -3: reading stops at the comma, the skip loop moves to the "2",
// and later passes over " x " to the minus sign. A plus sign is skipped too, so "+5" gives 5.
std::vector<float> TransformBuilder::ParseNumbers(const char16_t* text, size_t length)
{
    std::vector<float> numbers;
    std::string narrow(length, ' ');
    // Characters outside ASCII become spaces rather than being cut to a byte, which could turn
    // them into a digit by accident. The length stays the same, so they still separate numbers.
    for (size_t i = 0; i < length; ++i)
        narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : ' ';
    const char* at = narrow.data();
    const char* end = at + narrow.size();
    while (true)
    {
        while (at < end && !(*at >= '0' && *at <= '9') && *at != '.' && *at != '-')
            ++at;
        if (at == end)
            break;
        float value = 0.0f;
        // from_chars takes "." as the decimal point whatever the process's locale is, and stops at
        // the first character that is not part of the number.
        const std::from_chars_result read = std::from_chars(at, end, value);
        // A lone "-" or "." or a value out of float's range ends the reading, and the numbers
        // before it are kept: "1 - 2" gives just 1.
        if (read.ec != std::errc())
            break;
        numbers.push_back(value);
        at = read.ptr;
    }
    return numbers;
}

// The text is parsed at the closing tag, when all of it has been gathered. Each of the three names
// overwrites the same list.
void TransformBuilder::OnEnd(const YDBase::YDString& name)
{
    if (MorphElementIs(name, u"Translation") || MorphElementIs(name, u"Rotation") || MorphElementIs(name, u"Scale"))
        m_numbers = ParseNumbers(GetText(), static_cast<size_t>(GetTextLength()));
}

// Numbers not given count as 0 and any past the third are ignored, w included: "1.5 2 0 1.0" gives
// (1.5, 2, 0, 0). The 1.0 the XML writer puts last is therefore never read back.
Math::Vector4f TransformBuilder::GetTranslation() const
{
    const auto at = [&](size_t i) { return i < m_numbers.size() ? m_numbers[i] : 0.0f; };
    return Math::Vector4f(at(0), at(1), at(2), 0.0f);
}

// ---- Material parameters

class MaterialObjectInstancePropertiesBuilder::Element final : public XMLParser3000::XMLNodeBuilder
{
public:
    // Stands for one element at any depth below the parameters element. It hands its own children
    // back to the owner, so the whole subtree reaches the one material reader as a flat run of
    // start and end events, in document order.
    explicit Element(MaterialObjectInstancePropertiesBuilder& owner) : m_owner(owner) {}
    XMLNodeBuilder* CreateChild(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override
    {
        return m_owner.CreateChild(name, attributes);
    }
    bool AddChild(const YDBase::YDString& name, XMLNodeBuilder* child, bool& mayDelete) override
    {
        return m_owner.AddChild(name, child, mayDelete);
    }
    void OnEnd(const YDBase::YDString& name) override
    {
        // The end event pairs with the start event the owner sent in CreateChild; without it the
        // material reader would see later siblings as nested inside this element.
        if (m_owner.m_reader)
            m_owner.m_reader->EndElement(name.c_str());
    }

private:
    MaterialObjectInstancePropertiesBuilder& m_owner;
};

namespace
{
// The attributes as the event interface of the material object reader takes them.
void StartMaterialElement(Graphics::MaterialObjectBuilderXML2& reader, const YDBase::YDString& name,
                          const XMLParser2::AttributeMap& attributes)
{
    // Name and value pointers alternate and a null pointer ends the list. They point into the
    // attribute map's strings, so they are good only for the call made below.
    std::vector<const char16_t*> pairs;
    for (const auto& [key, value] : attributes)
    {
        pairs.push_back(key.c_str());
        pairs.push_back(value.c_str());
    }
    pairs.push_back(nullptr);
    reader.StartElement(name.c_str(), pairs.data());
}
}

// Without a driver there is neither object nor reader: the elements are still walked, nothing is
// forwarded, and TakeMaterialObject gives null.
MaterialObjectInstancePropertiesBuilder::MaterialObjectInstancePropertiesBuilder(Graphics::GraphicsDriver* driver)
{
    if (!driver)
        return;
    m_object = std::make_unique<Graphics::MaterialObject>(driver);
    m_reader = std::make_unique<Graphics::MaterialObjectBuilderXML2>(nullptr, m_object.get());
}

MaterialObjectInstancePropertiesBuilder::~MaterialObjectInstancePropertiesBuilder() = default;

void MaterialObjectInstancePropertiesBuilder::Begin(const XMLParser2::AttributeMap& attributes)
{
    // The material reader is told of a "MaterialObject" element in place of the one actually in
    // the file; OnEnd closes it under the same name, so the two strings must stay equal.
    if (m_reader)
        StartMaterialElement(*m_reader, u"MaterialObject", attributes);
}

XMLParser3000::XMLNodeBuilder* MaterialObjectInstancePropertiesBuilder::CreateChild(
    const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes)
{
    // The start event is sent here, before the child's own children are met, which keeps the
    // events in document order. A child is returned even without a reader, so that the subtree is
    // still consumed.
    if (m_reader)
        StartMaterialElement(*m_reader, name, attributes);
    return new Element(*this);
}

// Nothing is collected from a finished child, since its events already went to the reader as they
// happened; it can be deleted at once.
bool MaterialObjectInstancePropertiesBuilder::AddChild(const YDBase::YDString&, XMLNodeBuilder*, bool& mayDelete)
{
    mayDelete = true;
    return true;
}

void MaterialObjectInstancePropertiesBuilder::OnEnd(const YDBase::YDString&)
{
    if (m_reader)
        m_reader->EndElement(u"MaterialObject");
    // The reader was given a raw pointer to the object, so it is dropped before TakeMaterialObject
    // can move the object out to a new owner.
    m_reader.reset();
}

std::unique_ptr<Graphics::MaterialObject> MaterialObjectInstancePropertiesBuilder::TakeMaterialObject()
{
    return std::move(m_object);
}

// ---- Node builder

MorphNodeXMLBuilder::MorphNodeXMLBuilder(const YDBase::YDString& name, Graphics::GraphicsDriver* driver)
    : m_name(name), m_driver(driver)
{
}

MorphNodeXMLBuilder::~MorphNodeXMLBuilder()
{
    // Streams that never reached a morph go back here; what went into the morph is the morph's.
    m_info.Release(m_driver);
}

// Null for an element this node does not know, so only the three kinds handled here get a builder,
// and AddChild has a matching branch for each of them.
XMLParser3000::XMLNodeBuilder* MorphNodeXMLBuilder::CreateChild(const YDBase::YDString& name,
                                                                const XMLParser2::AttributeMap& attributes)
{
    if (MorphElementIs(name, u"Data"))
    {
        // Morphed positions are compared with the model's own: they keep all their bits.
        SetKeepFullPrecisionFlag();
        auto* stream = new StreamDataXMLBuilder(attributes);
        stream->Begin(attributes);
        return stream;
    }
    if (MorphElementIs(name, u"Translation"))
        return new TransformBuilder();
    if (MorphElementIs(name, u"MaterialObjectParameters"))
    {
        auto* material = new MaterialObjectInstancePropertiesBuilder(m_driver);
        material->Begin(attributes);
        return material;
    }
    return nullptr;
}

// Takes a finished child's result into m_info or m_streams. The type is checked again with
// dynamic_cast because the parser passes back only the base pointer. A false return stands for an
// unknown name or a builder of the wrong type, not for bad content.
bool MorphNodeXMLBuilder::AddChild(const YDBase::YDString& name, XMLNodeBuilder* child, bool& mayDelete)
{
    mayDelete = true;
    if (MorphElementIs(name, u"Data"))
    {
        // Undoes the flag set in CreateChild, before any early return, so full precision stays
        // limited to the element that asked for it.
        ClearKeepFullPrecisionFlag();
        auto* stream = dynamic_cast<StreamDataXMLBuilder*>(child);
        if (!stream)
            return false;
        // A stream that failed to read, or one that is not a vertex stream, is dropped without
        // failing the node, which can still carry its translation and material.
        if (!stream->HasFailed() && stream->IsVertexStream())
        {
            m_streams.emplace_back(stream);
            // The builder itself is kept, because Assemble reads its bytes later; the parser must
            // not delete it, as m_streams now does that.
            mayDelete = false;
        }
        return true;
    }
    if (MorphElementIs(name, u"Translation"))
    {
        auto* transform = dynamic_cast<TransformBuilder*>(child);
        if (!transform)
            return false;
        m_info.translation = transform->GetTranslation();
        return true;
    }
    if (MorphElementIs(name, u"MaterialObjectParameters"))
    {
        auto* material = dynamic_cast<MaterialObjectInstancePropertiesBuilder*>(child);
        if (!material)
            return false;
        if (std::unique_ptr<Graphics::MaterialObject> object = material->TakeMaterialObject())
            m_info.materialObject = std::move(object);
        return true;
    }
    return false;
}

// Interleaves the separate Data streams into one vertex stream. With elements of 16 and 12 bytes
// the offsets are 0 and 16 and a vertex is 28 bytes, so vertex 2 of the second stream lands at 2 *
// 28 + 16 = 72. m_info is filled only after the driver stream exists. No streams, or no driver, is
// a success that leaves the node without vertices.
bool MorphNodeXMLBuilder::Assemble()
{
    if (m_streams.empty() || !m_driver)
        return true;
    // The first stream sets the count every other one must match. A negative count becomes 0 and
    // is refused further down.
    const uint64_t vertexCount = static_cast<uint64_t>(std::max(m_streams.front()->GetElementCount(), 0));
    if (m_streams.size() > Graphics::kMaxVertexElements)
        return false;
    uint64_t vertexSize = 0;
    auto declaration = std::make_unique<Graphics::VertexElement[]>(m_streams.size() + 1);
    std::vector<uint64_t> offsets;
    for (size_t k = 0; k < m_streams.size(); ++k)
    {
        const StreamDataXMLBuilder& stream = *m_streams[k];
        if (static_cast<uint64_t>(std::max(stream.GetElementCount(), 0)) != vertexCount || stream.GetElementSize() <= 0)
            return false;
        // The stream's declared count comes from the file and may promise more than its text held,
        // so the bytes actually present are checked before the copy loop below reads them.
        const uint64_t needed = vertexCount * static_cast<uint64_t>(stream.GetElementSize());
        if (!stream.GetData() || stream.GetDataSize() < needed)
            return false;
        // All elements share stream 0, each at the sum of the sizes before it, so offsets follow
        // the order of the Data elements in the file.
        declaration[k] = {0, static_cast<int32_t>(vertexSize), stream.GetType(), stream.GetUsage(), 0, 0};
        offsets.push_back(vertexSize);
        vertexSize += static_cast<uint64_t>(stream.GetElementSize());
    }
    declaration[m_streams.size()] = {-1, 0, -1, -1, 0, 0};
    const uint64_t total = vertexCount * vertexSize;
    // Checked before the buffer is allocated, and it also makes the narrowing to 32 bits in the
    // create call exact.
    if (vertexCount == 0 || total > kMorphMaxStreamBytes)
        return false;
    std::vector<uint8_t> interleaved(total);
    for (size_t k = 0; k < m_streams.size(); ++k)
    {
        const uint64_t size = static_cast<uint64_t>(m_streams[k]->GetElementSize());
        for (uint64_t i = 0; i < vertexCount; ++i)
            std::memcpy(interleaved.data() + i * vertexSize + offsets[k], m_streams[k]->GetData() + i * size, size);
    }
    m_info.stream = m_driver->CreateVertexStream(interleaved.data(), static_cast<uint32_t>(total), kMorphWriteOnlyStatic,
                                                 1, false, false);
    if (!m_info.stream)
        return false;
    m_info.streamDriver = m_driver;
    m_info.declaration = std::move(declaration);
    m_info.vertexCount = static_cast<uint32_t>(vertexCount);
    m_info.movesVertices = true;
    return true;
}

// Joins the streams only now, when every Data child has arrived. On failure the node stays not
// done, and MorphBuilderXML then leaves it out while the rest of the morph still loads. The text
// builders are freed either way, since the driver stream has its own data.
void MorphNodeXMLBuilder::OnEnd(const YDBase::YDString&)
{
    m_done = Assemble();
    if (!m_done)
        m_info.Release(m_driver);
    m_streams.clear();
}

// Fills the node from a GFF struct instead of parser events, ending in the same m_info that
// MoveInto hands over. Unlike a bad XML node, which is only left out, a false return here makes
// the caller refuse the whole morph.
bool MorphNodeXMLBuilder::ReadGFF(const GFF4StructView& node)
{
    m_name = node.GetStringByLabel(kMorphLabelName, {});
    const Math::Vector3f translation = node.GetVector3ByLabel(kMorphLabelTranslation, Math::Vector3f(0.0f, 0.0f, 0.0f));
    m_info.translation = Math::Vector4f(translation.x, translation.y, translation.z, 0.0f);
    m_done = true;
    // Without a driver neither a stream nor a material can be made, so the node keeps just its
    // name and translation and still counts as read.
    if (!m_driver)
        return true;

    const uint64_t vertexCount = node.GetUInt32ByLabel(kMorphLabelVertexCount, 0);
    if (vertexCount != 0)
    {
        // 64 bits: a count of 2^30 or more must not wrap into a small stream.
        const uint64_t bytes = vertexCount * 16;
        const GFF4ListView positions = node.GetListByLabel(kMorphLabelPositions);
        // The vertex count and the list are stored separately, so they are checked against each
        // other: 3 vertices need 48 bytes, which means at least 12 elements of 4 bytes. A longer
        // list is accepted and its tail is not used.
        if (bytes > kMorphMaxStreamBytes || positions.IsEmpty() || positions.GetElementSize() != 4 ||
            uint64_t(positions.GetCount()) < vertexCount * 4)
        {
            m_done = false;
            return false;
        }
        m_info.declaration = MorphPositionDeclaration();
        // The floats begin four bytes past the list's address, so the copy has to start there.
        m_info.stream = m_driver->CreateVertexStream(positions.GetAddress() + 4, static_cast<uint32_t>(bytes),
                                                     kMorphWriteOnlyStatic, 1, false, false);
        if (!m_info.stream)
        {
            m_info.Release(m_driver);
            m_done = false;
            return false;
        }
        m_info.streamDriver = m_driver;
        m_info.vertexCount = static_cast<uint32_t>(vertexCount);
        m_info.movesVertices = true;
    }

    const GFF4ListView textures = node.GetListByLabel(kMorphLabelTextures);
    const GFF4ListView vectors = node.GetListByLabel(kMorphLabelVectorParameters);
    const GFF4ListView floats = node.GetListByLabel(kMorphLabelFloats);
    // A node without parameters gets no material object at all, which lets the writers tell it
    // from one that has some.
    if (textures.GetCount() == 0 && vectors.GetCount() == 0 && floats.GetCount() == 0)
        return true;
    auto material = std::make_unique<Graphics::MaterialObject>(m_driver);
    for (uint32_t i = 0; i < floats.GetCount(); ++i)
    {
        const GFF4StructView entry = floats.GetElement(i);
        material->SetFloatParameter(entry.GetStringByLabel(kMorphLabelName, {}),
                                    entry.GetFloatByLabel(kMorphLabelFloatValue, 0.0f));
    }
    for (uint32_t i = 0; i < vectors.GetCount(); ++i)
    {
        const GFF4StructView entry = vectors.GetElement(i);
        const GFF4ListView list = entry.GetListByLabel(kMorphLabelVectors);
        // The values are read below as four floats at offsets 0, 4, 8 and 12, so a list with any
        // other element size is skipped, and with it only this one parameter.
        if (list.GetElementSize() != 16)
            continue;
        std::vector<Math::Vector4f> values;
        for (uint32_t v = 0; v < list.GetCount(); ++v)
        {
            const GFF4StructView value = list.GetValueView(v);
            values.emplace_back(value.ReadValue<float>(0, 0.0f), value.ReadValue<float>(4, 0.0f),
                                value.ReadValue<float>(8, 0.0f), value.ReadValue<float>(12, 0.0f));
        }
        const YDBase::YDString name = entry.GetStringByLabel(kMorphLabelName, {});
        // The file has one list for both kinds of vector parameter, and the length decides: two or
        // more values make an array, one makes a plain vector, none sets nothing. An array of one
        // value therefore comes back as a plain vector.
        if (values.size() > 1)
            material->SetVector4fArrayParameter(name, values);
        else if (values.size() == 1)
            material->SetVector4fParameter(name, values.front());
    }
    for (uint32_t i = 0; i < textures.GetCount(); ++i)
    {
        const GFF4StructView entry = textures.GetElement(i);
        const YDBase::YDString resource = entry.GetStringByLabel(kMorphLabelTextureName, {});
        if (!resource.IsEmpty())
            material->SetTextureParameterByName(entry.GetStringByLabel(kMorphLabelName, {}), resource);
    }
    m_info.materialObject = std::move(material);
    return true;
}

// Overwrites whatever the morph holds under this name without releasing it, so the caller first
// makes sure the name is free or releases the old node.
void MorphNodeXMLBuilder::MoveInto(Morph& morph)
{
    morph.GetOrAddNodeInfo(m_name) = std::move(m_info);
    // The reset leaves the destructor's Release with nothing to give back; otherwise it could
    // release the stream the morph has just taken.
    m_info = Morph::NodeInfo();
}

// ---- Morph builder

MorphBuilderXML::MorphBuilderXML(Graphics::GraphicsDriver* driver) : m_driver(driver) {}

MorphBuilderXML::~MorphBuilderXML() = default;

void MorphBuilderXML::Begin(const XMLParser2::AttributeMap& attributes)
{
    m_morph = std::make_shared<Morph>(m_driver);
    m_morph->SetName(MorphNameBeforeExtension(MorphAttribute(attributes, u"Name")));
}

// m_state is 0 before the Morph element, 1 inside it, 2 once it is complete and 3 from the start
// of a GFF read until that succeeds. Returning this makes the builder serve as its own child, so
// one object handles both the document level and the element's contents.
XMLParser3000::XMLNodeBuilder* MorphBuilderXML::CreateChild(const YDBase::YDString& name,
                                                            const XMLParser2::AttributeMap& attributes)
{
    if (MorphElementIs(name, u"Morph") && m_state == 0)
    {
        m_state = 1;
        Begin(attributes);
        return this;
    }
    // Outside the Morph element nothing gets a builder. A second Morph element ends here as well,
    // because the first has already moved the state on.
    if (m_state != 1)
        return nullptr;
    if (MorphElementIs(name, u"Part") || MorphElementIs(name, u"TintFile"))
    {
        auto* part = new MorphPartXMLBuilder();
        part->Begin(attributes);
        return part;
    }
    if (MorphElementIs(name, u"MeshHierarchy"))
        return new MorphNodeXMLBuilder(MorphAttribute(attributes, u"Name"), m_driver);
    return nullptr;
}

bool MorphBuilderXML::AddChild(const YDBase::YDString& name, XMLNodeBuilder* child, bool& mayDelete)
{
    mayDelete = true;
    // The Morph element itself has closed. The builder came from CreateChild as its own child and
    // belongs to the caller, so the parser must not delete it.
    if (child == this)
    {
        mayDelete = false;
        if (m_state != 1)
            return false;
        m_state = 2;
        return true;
    }
    if (m_state != 1 || !m_morph)
        return false;
    if (MorphElementIs(name, u"Part") || MorphElementIs(name, u"TintFile"))
    {
        auto* part = dynamic_cast<MorphPartXMLBuilder*>(child);
        if (!part)
            return false;
        std::vector<YDBase::YDString>& list =
            MorphElementIs(name, u"Part") ? m_morph->GetPartNames() : m_morph->GetTintFileNames();
        // A part whose non-empty name is already listed is left out, while tint files and empty
        // names are kept even when repeated: parts "a", "a", "", "" become "a", "", "".
        const bool duplicatePart = MorphElementIs(name, u"Part") && !part->GetName().IsEmpty() &&
                                   std::find(list.begin(), list.end(), part->GetName()) != list.end();
        if (!duplicatePart)
            list.push_back(part->GetName());
        return true;
    }
    if (MorphElementIs(name, u"MeshHierarchy"))
    {
        auto* node = dynamic_cast<MorphNodeXMLBuilder*>(child);
        if (!node)
            return false;
        // A second node of one name is ignored: the first stays.
        if (node->IsDone() && !m_morph->HasNodeInfo(node->GetName()))
            node->MoveInto(*m_morph);
        return true;
    }
    return false;
}

// Builds into a local morph and publishes it only at the end, so a failure anywhere leaves the
// builder without a morph, in state 3, rather than with half of one.
bool MorphBuilderXML::ReadGFF(const void* image, size_t size)
{
    m_morph.reset();
    m_state = 3;
    const auto* bytes = static_cast<const uint8_t*>(image);
    // The size test comes first so that the eight bytes compared, and the header read after them,
    // are inside the image.
    if (!bytes || size <= kMorphMinimumImage || std::memcmp(bytes, "GFF V4.0", 8) != 0)
        return false;
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes, size);
    if (root.IsEmpty() || GFF4StructView::IsRootCut(bytes, size))
        return false;
    auto morph = std::make_shared<Morph>(m_driver);
    morph->SetName(MorphNameBeforeExtension(root.GetStringByLabel(kMorphLabelName, {})));
    const auto readNames = [&](uint32_t label, std::vector<YDBase::YDString>& names)
    {
        const GFF4ListView list = root.GetListByLabel(label);
        // The elements are read as 32-bit string offsets, so any other width means the list does
        // not hold strings. An empty list has nothing to misread and passes whatever its width.
        if (list.GetCount() > 0 && list.GetElementSize() != 4)
            return false;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            names.push_back(root.GetStringChars(list.GetValueView(i).ReadValue<uint32_t>(0, GFF4::NoOffset)));
        return true;
    };
    bool ok = readNames(kMorphLabelParts, morph->GetPartNames()) && readNames(kMorphLabelTints, morph->GetTintFileNames());
    const GFF4ListView nodes = root.GetListByLabel(kMorphLabelNodes);
    // The type is checked before any element is read, so structs of another kind are not taken for
    // nodes whose fields are all missing.
    if (nodes.GetCount() > 0 && nodes.GetElementDef().GetStructType() != YDBase::FourCC("node"))
        ok = false;
    for (uint32_t i = 0; ok && i < nodes.GetCount(); ++i)
    {
        MorphNodeXMLBuilder node({}, m_driver);
        if (!node.ReadGFF(nodes.GetElement(i)))
        {
            ok = false;
            continue;
        }
        // A later node of one name replaces an earlier one.
        morph->GetOrAddNodeInfo(node.GetName()).Release(m_driver);
        node.MoveInto(*morph);
    }
    if (!ok)
        return false;
    m_morph = std::move(morph);
    m_state = 2;
    return true;
}

// Gives the morph away, so a second call returns an empty reference.
MorphReference MorphBuilderXML::TakeMorph()
{
    return std::move(m_morph);
}

// Null when the text does not parse or holds no Morph element. A node whose streams do not fit
// together does not make this fail; it is simply absent from the result.
MorphReference ReadMorphXML(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver)
{
    MorphBuilderXML builder(driver);
    XMLParser3000::NodeTreeParser parser;
    if (!parser.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), &builder) || !builder.HasMorphElement())
        return nullptr;
    return builder.TakeMorph();
}

bool MorphBuilderXML::ReadGFFResource(XMLParser2::IResourceHold& resource)
{
    const uint8_t* data = resource.GetData();
    if (!data)
    {
        // Ends in the same state as a failed ReadGFF, so a morph from an earlier read does not
        // remain.
        m_morph.reset();
        m_state = 3;
        return false;
    }
    return ReadGFF(data, resource.GetSize());
}

MorphReference ReadMorphGFF(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver)
{
    MorphBuilderXML builder(driver);
    return builder.ReadGFF(bytes.data(), bytes.size()) ? builder.TakeMorph() : nullptr;
}

// ---- Writers

bool WriteMorphXMLText(const Morph& morph, Graphics::GraphicsDriver* driver, std::string& out)
{
    // Both writers refuse a morph without a name. Here the text is built in a local string and
    // moved to `out` at the very end, so a false return leaves `out` as it was.
    if (morph.GetName().IsEmpty())
        return false;
    std::string text = "<?xml version=\"1.0\" ?>\n<Morph Name=\"";
    AppendXMLEscaped(text, morph.GetName());
    text += ".mor.xml\">\n";
    const auto named = [&](const char* open, const YDBase::YDString& name)
    {
        // `open` runs up to and including the quote that starts the value; the caller appends the
        // closing quote. Only the name is escaped, so markup has to go into `open`.
        text += open;
        AppendXMLEscaped(text, name);
    };
    for (const YDBase::YDString& part : morph.GetPartNames())
    {
        named("<Part Name=\"", part);
        text += "\"/>\n";
    }
    for (const YDBase::YDString& tint : morph.GetTintFileNames())
    {
        named("<TintFile Name=\"", tint);
        text += "\"/>\n";
    }
    const auto floats = [&](const Math::Vector4f& v)
    {
        for (float value : {v.x, v.y, v.z, v.w})
        {
            AppendXMLFloat(text, value);
            text += ' ';
        }
    };
    for (const auto& [name, info] : SortedMorphNodes(morph))
    {
        const bool moved = info->translation.x != 0.0f || info->translation.y != 0.0f || info->translation.z != 0.0f;
        const Graphics::MaterialObject* material = info->materialObject.get();
        std::vector<uint8_t> positions;
        bool hasPositions = false;
        // The positions are read before the node's first tag is written. A stream that cannot be
        // read gives up the whole file, while one without a Float4 position just leaves
        // hasPositions false.
        if (!ReadMorphPositions(*info, driver, positions, hasPositions))
            return false;
        // A node that changes nothing is left out of the text, so it is gone after a round trip
        // through XML; the GFF writer keeps such nodes.
        if (!moved && !(info->stream && info->movesVertices) && !material)
            continue;
        named("<MeshHierarchy Name=\"", *name);
        text += "\">\n";
        if (moved)
        {
            text += "<Translation>\n<![CDATA[";
            AppendXMLFloat(text, info->translation.x);
            text += ' ';
            AppendXMLFloat(text, info->translation.y);
            text += ' ';
            AppendXMLFloat(text, info->translation.z);
            text += " 1.0 ]]>\n</Translation>\n";
        }
        if (hasPositions)
        {
            const uint32_t vertexSize = info->GetVertexSize();
            // hasPositions is set only after a position element was found, so the pointer is not
            // null here. Only positions go into the text; other elements of the vertex are not
            // written.
            const uint32_t offset = static_cast<uint32_t>(FindMorphPositionElement(*info)->offset);
            text += "<Data Semantic=\"POSITION\" Type=\"Float4\" ElementCount=\"";
            text += std::to_string(info->vertexCount);
            text += "\">\n<![CDATA[";
            for (uint32_t i = 0; i < info->vertexCount; ++i)
            {
                float v[4];
                // Copied rather than read through a float pointer, as the offset within the byte
                // buffer need not suit a float's alignment. With a 28-byte vertex and offset 0,
                // vertex 2 is read from byte 56.
                std::memcpy(v, positions.data() + uint64_t(i) * vertexSize + offset, sizeof(v));
                floats(Math::Vector4f(v[0], v[1], v[2], v[3]));
                text += '\n';
            }
            text += "]]>\n</Data>\n";
        }
        if (MorphHasWrittenParameters(material))
        {
            text += "<MaterialObjectParameters>\n";
            for (const auto& [id, texture] : material->GetTextureParameters())
            {
                const YDBase::YDString resource = MorphTextureResourceName(texture);
                if (resource.IsEmpty())
                    continue;
                named("\t<texture Name=\"", MorphParameterNameOf(id));
                // The leading quote closes the Name value that the line before left open.
                named("\" ResName=\"", resource);
                text += "\" />\n";
            }
            for (const auto& [id, array] : material->GetVector4fArrayParameters())
            {
                named("\t<vector4farray Name=\"", MorphParameterNameOf(id));
                text += "\" value=\"";
                for (const Math::Vector4f& v : array)
                    floats(v);
                text += "\"/>\n";
            }
            for (const auto& [id, vector] : material->GetVector4fParameters())
            {
                named("\t<vector4f Name=\"", MorphParameterNameOf(id));
                text += "\" value=\"";
                floats(vector);
                text += "\"/>\n";
            }
            for (const auto& [id, value] : material->GetFloatParameters())
            {
                named("\t<float Name=\"", MorphParameterNameOf(id));
                text += "\" value=\"";
                AppendXMLFloat(text, value);
                text += "\" />\n";
            }
            text += "</MaterialObjectParameters>\n";
        }
        text += "</MeshHierarchy>\n";
    }
    text += "</Morph>\n";
    out = std::move(text);
    return true;
}

namespace
{
// The parameter structs are defined before the node struct because its list fields carry their
// indices inside the field type, so each index must be known first. The field ids and types must
// match what MorphNodeXMLBuilder::ReadGFF looks up.
MorphGFFStructs DefineMorphGFFStructs(GFF4DocumentForBuild& writer)
{
    MorphGFFStructs structs;
    GFF4StructDefinition texture(YDBase::FourCC("tprm"));
    texture.AddField(kMorphLabelName, GFF4::String);
    texture.AddField(kMorphLabelTextureName, GFF4::String);
    structs.texture = writer.AddStructDefinition(texture);
    GFF4StructDefinition vector(YDBase::FourCC("vprm"));
    vector.AddField(kMorphLabelName, GFF4::String);
    vector.AddField(kMorphLabelVectors, GFF4::ListFlag | GFF4::Vector4);
    structs.vector = writer.AddStructDefinition(vector);
    GFF4StructDefinition value(YDBase::FourCC("fprm"));
    value.AddField(kMorphLabelName, GFF4::String);
    value.AddField(kMorphLabelFloatValue, GFF4::Float);
    structs.value = writer.AddStructDefinition(value);
    GFF4StructDefinition node(YDBase::FourCC("node"));
    node.AddField(kMorphLabelName, GFF4::String);
    node.AddField(kMorphLabelTranslation, GFF4::Vector3);
    node.AddField(kMorphLabelPositions, GFF4::ListFlag | GFF4::Float);
    node.AddField(kMorphLabelVertexCount, GFF4::UInt32);
    node.AddField(kMorphLabelTextures, GFF4::ListFlag | GFF4::StructFlag | uint32_t(structs.texture));
    node.AddField(kMorphLabelVectorParameters, GFF4::ListFlag | GFF4::StructFlag | uint32_t(structs.vector));
    node.AddField(kMorphLabelFloats, GFF4::ListFlag | GFF4::StructFlag | uint32_t(structs.value));
    structs.node = writer.AddStructDefinition(node);
    return structs;
}

void WriteMorphNodeGFF(GFF4DocumentForBuild& writer, GFF4BuildCursor node, const YDBase::YDString& name,
                       const Morph::NodeInfo& info, const std::vector<uint8_t>& positions, bool hasPositions,
                       const MorphGFFStructs& structs)
{
    node.SetOffsetField(node.FindField(kMorphLabelName), writer.AllocateString(name));
    const float translation[3] = {info.translation.x, info.translation.y, info.translation.z};
    node.WriteFloats(node.FindField(kMorphLabelTranslation), translation, 3);
    // Written as 0 first because an unwritten field keeps the builder's fill of all bits set,
    // which the reader would take as 4294967295 vertices. Only a node with positions replaces it.
    node.WriteValueByLabel<uint32_t>(kMorphLabelVertexCount, 0);
    if (hasPositions)
    {
        std::vector<float> values(positions.size() / 4);
        std::memcpy(values.data(), positions.data(), values.size() * 4);
        const uint32_t list = writer.AllocateFloatList(static_cast<uint32_t>(values.size()), values.data());
        node.SetOffsetField(node.FindField(kMorphLabelPositions), list);
        node.WriteValueByLabel<uint32_t>(kMorphLabelVertexCount, info.vertexCount);
    }
    const Graphics::MaterialObject* material = info.materialObject.get();
    // The parameter lists stay unset for such a node; the reader then has no parameters to make a
    // material from.
    if (!MorphHasWrittenParameters(material))
        return;
    const auto& floatValues = material->GetFloatParameters();
    const uint32_t floats = writer.AllocateStructList(uint32_t(structs.value), uint32_t(floatValues.size()));
    uint32_t i = 0;
    for (const auto& [id, value] : floatValues)
    {
        const uint32_t nameOffset = writer.AllocateString(MorphParameterNameOf(id));
        // The list was sized from the same map this loop walks, so the index ends exactly at its
        // last entry.
        GFF4BuildCursor entry = writer.ListAt(floats).GetElement(i++);
        entry.SetOffsetField(entry.FindField(kMorphLabelName), nameOffset);
        entry.WriteValueByLabel<float>(kMorphLabelFloatValue, value);
    }
    node.SetOffsetField(node.FindField(kMorphLabelFloats), floats);

    // Textures are gathered first because those without a resource name are dropped, and the list
    // has to be allocated with the exact number that remains.
    std::vector<std::pair<YDBase::YDString, YDBase::YDString>> textureValues;
    for (const auto& [id, texture] : material->GetTextureParameters())
        if (YDBase::YDString resource = MorphTextureResourceName(texture); !resource.IsEmpty())
            textureValues.emplace_back(MorphParameterNameOf(id), resource);
    const uint32_t textures = writer.AllocateStructList(uint32_t(structs.texture), uint32_t(textureValues.size()));
    i = 0;
    for (const auto& [parameter, resource] : textureValues)
    {
        const uint32_t nameOffset = writer.AllocateString(parameter);
        const uint32_t resourceOffset = writer.AllocateString(resource);
        GFF4BuildCursor entry = writer.ListAt(textures).GetElement(i++);
        entry.SetOffsetField(entry.FindField(kMorphLabelName), nameOffset);
        entry.SetOffsetField(entry.FindField(kMorphLabelTextureName), resourceOffset);
    }
    node.SetOffsetField(node.FindField(kMorphLabelTextures), textures);

    // Plain vectors and arrays go into one list, a plain vector as a list of one value; the reader
    // separates them again by length. Each set is copied here so that the combined count is known
    // before the struct list is allocated.
    std::vector<std::pair<YDBase::YDString, std::vector<Math::Vector4f>>> vectorValues;
    for (const auto& [id, vector] : material->GetVector4fParameters())
        vectorValues.push_back({MorphParameterNameOf(id), {vector}});
    for (const auto& [id, array] : material->GetVector4fArrayParameters())
        vectorValues.push_back({MorphParameterNameOf(id), array});
    const uint32_t vectors = writer.AllocateStructList(uint32_t(structs.vector), uint32_t(vectorValues.size()));
    i = 0;
    for (const auto& [parameter, list] : vectorValues)
    {
        const uint32_t nameOffset = writer.AllocateString(parameter);
        const uint32_t listOffset = writer.AllocateVector4List(uint32_t(list.size()), list.data());
        GFF4BuildCursor entry = writer.ListAt(vectors).GetElement(i++);
        entry.SetOffsetField(entry.FindField(kMorphLabelName), nameOffset);
        entry.SetOffsetField(entry.FindField(kMorphLabelVectors), listOffset);
    }
    node.SetOffsetField(node.FindField(kMorphLabelVectorParameters), vectors);
}
}

bool WriteMorphGFFBytes(const Morph& morph, Graphics::GraphicsDriver* driver, uint32_t platform,
                        std::vector<uint8_t>& out)
{
    // The name is stored as it is, without the ".mor.xml" the XML form adds.
    if (morph.GetName().IsEmpty())
        return false;
    const auto nodes = SortedMorphNodes(morph);
    // Every stream is read before anything is built, so a refused lock leaves `out` as it was.
    std::vector<std::vector<uint8_t>> positions(nodes.size());
    std::vector<char> hasPositions(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        bool has = false;
        if (!ReadMorphPositions(*nodes[i].second, driver, positions[i], has))
            return false;
        hasPositions[i] = has;
    }

    GFF4DocumentForBuild writer(kMorphFileType, kMorphFileVersion);
    const MorphGFFStructs structs = DefineMorphGFFStructs(writer);
    // Defined after the others, since its node list needs the node struct's index in its type.
    GFF4StructDefinition root(YDBase::FourCC("morp"));
    root.AddField(kMorphLabelName, GFF4::String);
    root.AddField(kMorphLabelParts, GFF4::ListFlag | GFF4::String);
    root.AddField(kMorphLabelTints, GFF4::ListFlag | GFF4::String);
    root.AddField(kMorphLabelNodes, GFF4::ListFlag | GFF4::StructFlag | uint32_t(structs.node));
    if (structs.node < 0 || writer.SetRootStructDefinition(root) != 0)
        return false;
    const uint32_t name = writer.AllocateString(morph.GetName());
    writer.GetRootCursor().SetOffsetField(writer.GetRootCursor().FindField(kMorphLabelName), name);
    const uint32_t parts = writer.AllocateStringList(uint32_t(morph.GetPartNames().size()), morph.GetPartNames().data());
    writer.GetRootCursor().SetOffsetField(writer.GetRootCursor().FindField(kMorphLabelParts), parts);
    const uint32_t tints =
        writer.AllocateStringList(uint32_t(morph.GetTintFileNames().size()), morph.GetTintFileNames().data());
    writer.GetRootCursor().SetOffsetField(writer.GetRootCursor().FindField(kMorphLabelTints), tints);
    // One struct for every node, unlike the XML form, in the sorted order that the positions
    // gathered above also follow, so index i means the same node in all of these lists.
    const uint32_t list = writer.AllocateStructList(uint32_t(structs.node), uint32_t(nodes.size()));
    writer.GetRootCursor().SetOffsetField(writer.GetRootCursor().FindField(kMorphLabelNodes), list);
    for (size_t i = 0; i < nodes.size(); ++i)
        WriteMorphNodeGFF(writer, writer.ListAt(list).GetElement(uint32_t(i)), *nodes[i].first,
                          *nodes[i].second, positions[i], hasPositions[i] != 0, structs);
    const std::span<const uint8_t> bytes = writer.Write(platform);
    // The span does not own its bytes and the writer is local, so they are copied out before
    // returning.
    out.assign(bytes.begin(), bytes.end());
    return true;
}
}
