#pragma once
// Graphics::MaterialBuilderXML2: reads one material library file into a Graphics::Material as a
// stack machine. Each element that opens pushes one builder object (MaterialBuilderTemp) that
// collects its attributes and children; when it closes, the object finishes (makes its run-time
// object: semantic, logic block, technique, pass, parameter) and hands it to the object below it.
//
// An element is accepted only under the element its kind allows; any other element, and any
// accepted element in the wrong place, pushes an object that accepts nothing, so a whole unknown
// subtree is ignored and every end pops exactly what its start pushed. "Meta" pushes nothing.
// Element and attribute names are compared without regard to ASCII case; attributes are read in
// document order (a logic test's shader model clears the detail flags read before it). Nothing is
// logged: bad data is dropped and validation marks what it leaves invalid.
//
// Parameter sets ("ParameterSet") keep their parameter elements unbuilt and make fresh parameters
// for every pass that references them; an explicit parameter replaces one of the same name that an
// earlier reference of the same pass brought in.
//
// One builder per parse, on the parsing thread (under the material manager's lock).

#include "graphics/materials/Material.h"
#include "resources/xml/XMLParser.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class MaterialBuilderTemp;
class MaterialParamSetTemp;

// The most vectors a vector parameter may declare: the float register file of a shader.
inline constexpr uint32_t kMaterialVectorCountLimit = 256;

// The usage id of an engine value name (A to Z case ignored), 0 for any other name.
uint32_t GetMaterialUsageId(const YDBase::YDString& name);

class MaterialBuilderXML2 final : public XMLParser2::IBuilder
{
public:
    // Attaches itself to the parser; with null it receives only what the caller feeds it.
    explicit MaterialBuilderXML2(XMLParser2::IXMLParser* parser);
    ~MaterialBuilderXML2() override;
    MaterialBuilderXML2(const MaterialBuilderXML2&) = delete;
    MaterialBuilderXML2& operator=(const MaterialBuilderXML2&) = delete;

    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;
    void CharacterData(const char16_t* characters, int count) override;

    // The validated material once its element has closed (handed over once), else empty.
    MaterialPointer GetResult();

    // Open builder objects (0 between documents).
    size_t GetStackDepth() const { return m_stack.size(); }

    // For the builder objects: the sets of the material being read.
    void AddParameterSet(MaterialParamSetTemp* set);
    const MaterialParamSetTemp* FindParameterSet(const YDBase::YDString& name) const;
    void ClearParameterSets();
    void SetResult(Material* material);

private:
    MaterialPointer m_result;
    bool m_resultReady = false;
    std::vector<std::unique_ptr<MaterialBuilderTemp>> m_stack;
    std::vector<std::unique_ptr<MaterialParamSetTemp>> m_parameterSets;
};
}
