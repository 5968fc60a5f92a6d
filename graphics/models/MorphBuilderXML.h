#pragma once
// The morph file forms. ".mor.xml" is the editable text form of a GraphicsStructures::Morph: a
// "Morph" root (Name) with "Part" and "TintFile" names and one "MeshHierarchy" per node info
// ("Translation", "Data" position streams, "MaterialObjectParameters"). ".mor" is the compact GFF
// form (file type "MORP", version "V0.1"), which is also what the character creator keeps of the
// hero's composed head inside the character data, so those bytes come from storage we do not
// control: every count and offset is checked before it is used.
//
// The readers are given the calling thread's graphics driver, which makes the position streams and
// the material objects; without a driver a morph keeps names and translations only. The writers
// read the position streams back through read-only locks; a stream that cannot be read fails the
// write, so a caller never replaces a good head with one that lost its shape.
//
// One builder per document, on the reading thread.

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/scene/Morph.h"
#include "resources/xml/NodeTreeParser.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class GFF4StructView;
namespace XMLParser2
{
class IResourceHold;
}

namespace Graphics
{
class GraphicsDriver;
class MaterialObject;
class MaterialObjectBuilderXML2;
}

namespace GraphicsStructures
{
class StreamDataXMLBuilder;
using MorphReference = std::shared_ptr<Morph>;

// Vertex data past this size are refused, as for mesh streams: a count from a damaged file must not
// allocate the machine's memory.
constexpr uint64_t kMorphMaxStreamBytes = uint64_t(256) << 20;

// The struct indices DefineMorphGFFStructs gives the four element structs.
struct MorphGFFStructs
{
    int32_t node = -1;
    int32_t texture = -1;
    int32_t vector = -1;
    int32_t value = -1;
};

class MorphPartXMLBuilder final : public XMLParser3000::XMLNodeBuilder
{
public:
    void Begin(const XMLParser2::AttributeMap& attributes) override;
    const YDBase::YDString& GetName() const { return m_name; }

private:
    YDBase::YDString m_name;
};

// "Translation" text: every number of it, the first three (0 when missing) being the translation.
class TransformBuilder final : public XMLParser3000::XMLNodeBuilder
{
public:
    void OnEnd(const YDBase::YDString& name) override;
    // Skips to the next digit, '.' or '-' and reads a number there, until the text ends or a
    // number cannot be read.
    static std::vector<float> ParseNumbers(const char16_t* text, size_t length);
    Math::Vector4f GetTranslation() const;

private:
    std::vector<float> m_numbers;
};

// Feeds the parameter elements to the material object reader as the body of a "MaterialObject".
class MaterialObjectInstancePropertiesBuilder final : public XMLParser3000::XMLNodeBuilder
{
public:
    explicit MaterialObjectInstancePropertiesBuilder(Graphics::GraphicsDriver* driver);
    ~MaterialObjectInstancePropertiesBuilder() override;

    void Begin(const XMLParser2::AttributeMap& attributes) override;
    XMLNodeBuilder* CreateChild(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override;
    bool AddChild(const YDBase::YDString& name, XMLNodeBuilder* child, bool& mayDelete) override;
    void OnEnd(const YDBase::YDString& name) override;
    std::unique_ptr<Graphics::MaterialObject> TakeMaterialObject();

private:
    // Stands for the nested parameter elements, whose ends are passed on through it.
    class Element;

    std::unique_ptr<Graphics::MaterialObject> m_object;
    std::unique_ptr<Graphics::MaterialObjectBuilderXML2> m_reader;
};

class MorphNodeXMLBuilder final : public XMLParser3000::XMLNodeBuilder
{
public:
    MorphNodeXMLBuilder(const YDBase::YDString& name, Graphics::GraphicsDriver* driver);
    ~MorphNodeXMLBuilder() override;

    XMLNodeBuilder* CreateChild(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override;
    bool AddChild(const YDBase::YDString& name, XMLNodeBuilder* child, bool& mayDelete) override;
    // Interleaves the kept streams into one position stream.
    void OnEnd(const YDBase::YDString& name) override;
    // Fills the node info from one "node" instance of the GFF form; false for a stream that the
    // file does not hold whole or that cannot be made.
    bool ReadGFF(const GFF4StructView& node);

    const YDBase::YDString& GetName() const { return m_name; }
    bool IsDone() const { return m_done; }
    // Moves the node info (stream, declaration, material object) into the morph's entry.
    void MoveInto(Morph& morph);

private:
    bool Assemble();

    YDBase::YDString m_name;
    Graphics::GraphicsDriver* m_driver;
    Morph::NodeInfo m_info;
    std::vector<std::unique_ptr<StreamDataXMLBuilder>> m_streams;
    bool m_done = false;
};

class MorphBuilderXML final : public XMLParser3000::XMLNodeBuilder
{
public:
    explicit MorphBuilderXML(Graphics::GraphicsDriver* driver);
    ~MorphBuilderXML() override;

    void Begin(const XMLParser2::AttributeMap& attributes) override;
    XMLNodeBuilder* CreateChild(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override;
    bool AddChild(const YDBase::YDString& name, XMLNodeBuilder* child, bool& mayDelete) override;

    // A GFF V4.0 image in memory (any file type); false, with no morph, for a bad header or a node
    // that cannot be read.
    bool ReadGFF(const void* image, size_t size);
    // The same over a fetched resource's bytes; false, with no morph, for a resource without data.
    bool ReadGFFResource(XMLParser2::IResourceHold& resource);
    // The built morph, which the builder then forgets; null when none was built.
    MorphReference TakeMorph();
    bool HasMorphElement() const { return m_state == 2; }

private:
    MorphReference m_morph;
    Graphics::GraphicsDriver* m_driver;
    // 0 before "Morph", 1 inside it, 2 after it, 3 failed.
    int32_t m_state = 0;
};

// The morph of a ".mor.xml" document's bytes; null when the document does not parse or holds no
// "Morph" element.
MorphReference ReadMorphXML(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver);
// The morph of ".mor" bytes (also the bytes the character data keeps); null for bytes that do not
// hold a whole morph.
MorphReference ReadMorphGFF(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver);

// The ".mor.xml" text of the morph; false, with nothing written, for an unnamed morph or a
// position stream that cannot be read back. Names are escaped; numbers are spelled the same in
// every locale.
bool WriteMorphXMLText(const Morph& morph, Graphics::GraphicsDriver* driver, std::string& out);
// The ".mor" bytes of the morph for a platform code ("PC  " and the consoles of the GFF writer);
// false, with `out` untouched, for an unnamed morph or a position stream that cannot be read back.
bool WriteMorphGFFBytes(const Morph& morph, Graphics::GraphicsDriver* driver, uint32_t platform,
                        std::vector<uint8_t>& out);
}
