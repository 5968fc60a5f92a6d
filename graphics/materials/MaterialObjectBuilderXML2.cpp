/*
 * Turns the element events of a material object document into calls on a MaterialObject.
 * StartElement pushes the element's name and ReadAttributes parks the attribute values in members,
 * with flags that tell which were seen. EndElement lets ApplyElement pass the parked values on and
 * then drops the flags, so the order of attributes within an element does not matter. GetResult
 * validates the object and hands it out once. ReadMaterialObjectFile runs the whole path from a
 * resource name to a finished object, or to an empty pointer.
 */
#include "graphics/materials/MaterialObjectBuilderXML2.h"

#include "base/globals/GraphicsNames.h"
#include "base/text/NumberScanner.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "resources/manager/ResourceHandle.h"

namespace Graphics
{
namespace
{
constexpr uint32_t kMaterialObjectReadPriority = 3;

bool MaterialObjectXmlIs(const YDBase::YDString& name, const char16_t* word)
{
    return name.EqualsNoCase(word);
}

// The elements whose "Name"/"ID" is a pending name.
bool IsMaterialObjectValueElement(const YDBase::YDString& element)
{
    // A new kind of value element has to be entered here as well as in ReadAttributes and
    // ApplyElement: without this entry its name is never parked, and ApplyElement drops it for
    // want of a name.
    for (const char16_t* word : {u"MaterialObject", u"Material", u"DefaultSemantic", u"Texture", u"Float", u"Vector4f",
                                 u"Vector4fArray", u"Matrix4x4f", u"SoundType", u"Override"})
        if (element.EqualsNoCase(word))
            return true;
    return false;
}

const char16_t* SkipMaterialObjectSpace(const YDBase::YDString& text)
{
    // The terminating zero is none of the four space characters, so the walk ends there at the
    // latest, also for an empty text.
    const char16_t* at = text.c_str();
    while (*at == u' ' || *at == u'\t' || *at == u'\r' || *at == u'\n')
        ++at;
    return at;
}

template <class Number>
Number ReadMaterialObjectNumber(const YDBase::YDString& text)
{
    const char16_t* at = SkipMaterialObjectSpace(text);
    // The length is what remains after the leading space: for "  12" the scan starts two
    // characters in and gets a length of 2.
    const size_t length = text.Length() - static_cast<size_t>(at - text.c_str());
    Number value{};
    // The value is set again after a failed scan, so that nothing the scan may have left in it
    // gets through.
    if (YDBase::ScanDecimal(at, length, value).result != YDBase::NumberScanResult::Ok)
        value = Number{};
    return value;
}

float MaterialObjectNumberAt(const std::vector<float>& values, size_t index)
{
    // Fills up short lists: a "Vector4f" whose value is "1 2" becomes (1, 2, 0, 0).
    return index < values.size() ? values[index] : 0.0f;
}
}

// No object exists yet in this mode; StartElement makes it at the first "MaterialObject" element.
MaterialObjectBuilderXML2::MaterialObjectBuilderXML2(XMLParser2::IXMLParser* parser, GraphicsDriver* driver)
    : m_driver(driver), m_createMode(true)
{
    if (parser)
        XMLParser2::AttachBuilder(parser->GetExpatParser(), this);
}

MaterialObjectBuilderXML2::MaterialObjectBuilderXML2(XMLParser2::IXMLParser* parser, MaterialObject* object)
    : m_object(object), m_driver(object ? object->GetDriver() : nullptr), m_createMode(false)
{
    if (parser)
        XMLParser2::AttachBuilder(parser->GetExpatParser(), this);
}

MaterialObjectBuilderXML2::~MaterialObjectBuilderXML2()
{
    // In create mode an object that GetResult has not handed out, for instance after a failed
    // parse, still belongs to the builder.
    if (m_createMode)
        delete m_object;
}

void MaterialObjectBuilderXML2::StartElement(const char16_t* rawName, const char16_t** attributes)
{
    const YDBase::YDString name(rawName);
    if (MaterialObjectXmlIs(name, u"Meta"))
    {
        // Returns before the push, and EndElement returns before the pop for the same name, so the
        // stack stays balanced.
        m_inMeta = true;
        return;
    }
    // Pushed even when the element is unknown or ignored, because EndElement pops one entry for
    // its closing tag.
    m_elements.push_back(name);
    if (m_createMode && MaterialObjectXmlIs(name, u"MaterialObject"))
    {
        // A second object element is ignored with its attributes; what it holds fills the first.
        if (m_object)
            return;
        m_object = new MaterialObject(m_driver);
    }
    ReadAttributes(attributes);
}

void MaterialObjectBuilderXML2::ReadAttributes(const char16_t** attributes)
{
    // In create mode, elements that come before the object are on the stack but their attributes
    // are not read.
    if (!m_object || !attributes || m_elements.empty())
        return;
    const YDBase::YDString& element = m_elements.back();
    const bool objectElement = MaterialObjectXmlIs(element, u"MaterialObject");
    const bool texture = MaterialObjectXmlIs(element, u"Texture");
    // The attributes are a flat list of name and value pointers in turn, ended by a null.
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
    {
        const YDBase::YDString name(attributes[i]);
        const YDBase::YDString value(attributes[i + 1]);
        if (MaterialObjectXmlIs(name, u"Name") || MaterialObjectXmlIs(name, u"ID"))
        {
            // The object's own name is set at once; the name of a value element waits in m_name
            // until that element closes.
            if (objectElement)
            {
                m_object->SetName(value);
            }
            else if (IsMaterialObjectValueElement(element))
            {
                m_name = value;
                m_nameSeen = true;
            }
        }
        else if (texture && MaterialObjectXmlIs(name, u"ResName"))
        {
            m_resourceName = value;
            m_resourceSeen = true;
        }
        else if (texture && MaterialObjectXmlIs(name, u"RequiresID"))
        {
            if (value.EqualsNoCase(u"true"))
                m_requiresId = true;
        }
        else if (MaterialObjectXmlIs(name, u"Value"))
        {
            if (MaterialObjectXmlIs(element, u"Vector4fArray"))
            {
                // Whole groups of four only: a short last group is dropped rather than made up.
                const std::vector<float> values = ReadMaterialFloats(value);
                m_vectorArray.clear();
                // With ten numbers the groups at 0 and 4 are taken; at 8 the test 12 <= 10 fails
                // and the last two are dropped.
                for (size_t k = 0; k + 4 <= values.size(); k += 4)
                    m_vectorArray.emplace_back(values[k], values[k + 1], values[k + 2], values[k + 3]);
                m_arraySeen = true;
            }
            else if (MaterialObjectXmlIs(element, u"Vector4f"))
            {
                const std::vector<float> values = ReadMaterialFloats(value);
                m_vector.Set(MaterialObjectNumberAt(values, 0), MaterialObjectNumberAt(values, 1),
                             MaterialObjectNumberAt(values, 2), MaterialObjectNumberAt(values, 3));
                m_vectorSeen = true;
            }
            else if (MaterialObjectXmlIs(element, u"Matrix4x4f"))
            {
                const std::vector<float> values = ReadMaterialFloats(value);
                // Missing entries become 0, not those of an identity matrix.
                for (size_t k = 0; k < 16; ++k)
                    m_matrix.m[k] = MaterialObjectNumberAt(values, k);
                m_matrixSeen = true;
            }
            else if (MaterialObjectXmlIs(element, u"SoundType"))
            {
                m_integer = ReadMaterialObjectNumber<int32_t>(value);
                m_integerSeen = true;
            }
            else if (MaterialObjectXmlIs(element, u"Float"))
            {
                m_float = ReadMaterialObjectNumber<float>(value);
                m_floatSeen = true;
            }
        }
    }
}

// Needs m_object to be set, which EndElement checks first. "MaterialObject" is handled ahead of
// the name test because its own name never sets m_nameSeen.
void MaterialObjectBuilderXML2::ApplyElement(const YDBase::YDString& element)
{
    if (MaterialObjectXmlIs(element, u"MaterialObject"))
    {
        // A semantic belongs to a material, so the lookup waits until the object closes and
        // "Material" may stand after "DefaultSemantic". If the material lacks that name, the
        // object keeps the default semantic it had.
        if (!m_defaultSemantic.IsEmpty())
            if (Material* material = m_object->GetMaterial().Get())
                if (MaterialSemantic* semantic = material->FindSemantic(m_defaultSemantic))
                    m_object->SetDefaultSemantic(semantic);
        m_defaultSemantic.clear();
        return;
    }
    if (!m_nameSeen)
        return;
    if (MaterialObjectXmlIs(element, u"Material"))
        m_object->SetMaterial(m_name);
    else if (MaterialObjectXmlIs(element, u"DefaultSemantic"))
        m_defaultSemantic = m_name;
    else if (MaterialObjectXmlIs(element, u"Override"))
        m_object->SetOverride(m_name);
    else if (MaterialObjectXmlIs(element, u"Texture"))
    {
        if (!m_resourceSeen)
            return;
        // With "RequiresID" the texture is not fetched as a fixed one: it becomes a light-map
        // record, from which instances work out a name per object.
        if (m_requiresId)
            m_object->AddLightmap(m_name, m_resourceName);
        else
            m_object->SetTextureParameterByName(m_name, m_resourceName);
    }
    else if (MaterialObjectXmlIs(element, u"Float"))
    {
        if (m_floatSeen)
            m_object->SetFloatParameter(m_name, m_float);
    }
    else if (MaterialObjectXmlIs(element, u"Vector4f"))
    {
        if (m_vectorSeen)
            m_object->SetVector4fParameter(m_name, m_vector);
    }
    else if (MaterialObjectXmlIs(element, u"Vector4fArray"))
    {
        if (m_arraySeen)
            m_object->SetVector4fArrayParameter(m_name, m_vectorArray);
    }
    else if (MaterialObjectXmlIs(element, u"Matrix4x4f"))
    {
        if (m_matrixSeen)
            m_object->SetMatrix4x4fParameter(m_name, m_matrix);
    }
    else if (MaterialObjectXmlIs(element, u"SoundType"))
    {
        if (m_integerSeen)
            m_object->SetSoundType(m_name, m_integer);
    }
}

// Drops only the flags; the parked values stay but ApplyElement does not use them without their
// flag. m_requiresId must go too, or the next "Texture" would be recorded as a light map.
void MaterialObjectBuilderXML2::ClearSeen()
{
    m_nameSeen = false;
    m_resourceSeen = false;
    m_floatSeen = false;
    m_integerSeen = false;
    m_vectorSeen = false;
    m_arraySeen = false;
    m_matrixSeen = false;
    m_requiresId = false;
}

void MaterialObjectBuilderXML2::EndElement(const char16_t* rawName)
{
    if (MaterialObjectXmlIs(YDBase::YDString(rawName), u"Meta"))
    {
        m_inMeta = false;
        return;
    }
    if (m_elements.empty())
        return;
    if (!m_object)
    {
        m_elements.pop_back();
        return;
    }
    // The name applied is the one on the stack, not rawName.
    ApplyElement(m_elements.back());
    m_elements.pop_back();
    ClearSeen();
    m_resultReady = true;
}

// Text between tags is ignored, since names and values are read from attributes.
void MaterialObjectBuilderXML2::CharacterData(const char16_t*, int)
{
}

MaterialObject* MaterialObjectBuilderXML2::GetResult()
{
    if (!m_resultReady || !m_object)
        return nullptr;
    MaterialObject* object = m_object;
    // An object that fails validation is still returned; the caller can tell by its IsValid.
    object->Validate();
    // Forgetting the object is what passes ownership on: the destructor then deletes nothing, and
    // a second call gives null.
    m_object = nullptr;
    m_resultReady = false;
    return object;
}

MaterialObjectPointer ReadMaterialObjectFile(const YDBase::YDString& name, GraphicsDriver* driver)
{
    // The length is tested before the tail is compared. "wall" becomes "wall.mao", while
    // "wall.MAO" stays as it is.
    const YDBase::YDString base =
        name.Length() >= 4 && name.TailEqualsNoCase(Globals::MaterialObjectExtension, 4)
            ? name
            : name + Globals::MaterialObjectExtension;
    YDResMan::ResourceHandle resource =
        YDResMan::RequestContentAndWait(base + Globals::XmlSourceExtension, kMaterialObjectReadPriority);
    // The plain form is also tried when the first request gave a resource without data.
    if (resource.IsEmpty() || !resource.GetData())
        resource = YDResMan::RequestContentAndWait(base, kMaterialObjectReadPriority);
    MaterialObjectPointer result;
    if (resource.IsEmpty())
        return result;
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(resource.GetData(), resource.GetSize());
    if (!parser)
        return result;
    parser->SetFileName(resource.GetName());
    {
        // The inner block ends the builder before the parser is destroyed; if the parse failed,
        // the builder's destructor deletes the half-filled object.
        MaterialObjectBuilderXML2 builder(parser, driver);
        if (parser->Parse())
            result.Assign(builder.GetResult());
    }
    XMLParser2::DestroyParser(parser);
    return result;
}
}
