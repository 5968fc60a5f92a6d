#pragma once
// Graphics::MaterialObjectBuilderXML2: reads a material object file (".mao", root element
// "MaterialObject") either into a new material object (create mode, for the material object
// manager) or into an existing one (fill mode, for the model readers, which may feed the element
// events themselves without a parser).
//
// Value elements ("Texture", "Float", "Vector4f", "Vector4fArray", "Matrix4x4f", "SoundType",
// "Override", "Material", "DefaultSemantic") take effect when they close, and only with their
// name and value seen; every end forgets the values seen, so of nested value elements only the
// innermost counts. A default semantic is applied when "MaterialObject" closes, after the
// material. Names are compared without regard to ASCII case; unknown elements and attributes are
// ignored; numbers that cannot be read are 0; a vector array keeps whole groups of four only.
// "Meta" is not part of the nesting. Nothing is logged.
//
// One builder per document, on the reading thread.

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/materials/MaterialObject.h"
#include "resources/xml/XMLParser.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class GraphicsDriver;

class MaterialObjectBuilderXML2 final : public XMLParser2::IBuilder
{
public:
    // Create mode: the parser may not be null.
    MaterialObjectBuilderXML2(XMLParser2::IXMLParser* parser, GraphicsDriver* driver);
    // Fill mode: the object stays the caller's; without a parser the caller feeds the events.
    MaterialObjectBuilderXML2(XMLParser2::IXMLParser* parser, MaterialObject* object);
    ~MaterialObjectBuilderXML2() override;
    MaterialObjectBuilderXML2(const MaterialObjectBuilderXML2&) = delete;
    MaterialObjectBuilderXML2& operator=(const MaterialObjectBuilderXML2&) = delete;

    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;
    void CharacterData(const char16_t* characters, int count) override;

    // The validated object once an element has closed with an object present (then forgotten), or
    // null. In create mode the new object becomes the caller's.
    MaterialObject* GetResult();

    size_t GetStackDepth() const { return m_elements.size(); }

private:
    void ReadAttributes(const char16_t** attributes);
    void ApplyElement(const YDBase::YDString& element);
    void ClearSeen();

    MaterialObject* m_object = nullptr;
    GraphicsDriver* m_driver = nullptr;
    bool m_createMode;
    std::vector<YDBase::YDString> m_elements;
    bool m_inMeta = false;
    bool m_resultReady = false;
    YDBase::YDString m_name;
    bool m_nameSeen = false;
    YDBase::YDString m_resourceName;
    bool m_resourceSeen = false;
    bool m_requiresId = false;
    float m_float = 0.0f;
    bool m_floatSeen = false;
    int32_t m_integer = 0;
    bool m_integerSeen = false;
    Math::Vector4f m_vector;
    bool m_vectorSeen = false;
    std::vector<Math::Vector4f> m_vectorArray;
    bool m_arraySeen = false;
    Math::Matrix4x4f m_matrix;
    bool m_matrixSeen = false;
    YDBase::YDString m_defaultSemantic;
};

// Reads the material object file of that name (".mao" added when it lacks it; the ".xml" form
// first), or gives null when neither is there or the document does not parse. Names reach the
// resource manager only as resource names.
MaterialObjectPointer ReadMaterialObjectFile(const YDBase::YDString& name, GraphicsDriver* driver);
}
