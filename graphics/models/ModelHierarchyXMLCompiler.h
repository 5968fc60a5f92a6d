#pragma once
// The compiler of a model's XML form (".mmh.xml") into the GFF document the model reader takes.
// Every element becomes a struct of the same label and field ids a ".mmh" file carries, so the
// ordinary reader reads the result as if it came from a file and nothing downstream knows which
// form a model had. A declared field an element does not write keeps the builder's fill (all
// bits set), as in the tools' files. One compiler per load, on the loading thread.
//
// Model files come with add-in content: the document tree refuses documents deeper than its
// limit (the walk recurses only that far), bone indices past the bone table's limit fail the
// compile, and nothing read from the text sizes an allocation beyond what the text holds.

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class GFF4BuildCursor;
class GFF4DocumentForBuild;
class XML_Document_Node;

namespace GraphicsStructures
{
class MeshChunk;
struct StreamDataRecord;

class ModelHierarchyXMLCompiler
{
public:
    // Bone indices above this fail the compile: the bone count sizes the model's bone table.
    static constexpr int32_t kMaxBoneIndex = 65535;

    enum ElementKind : int32_t
    {
        ElementKindNone = 0,
        ElementKindMeshGroup,
        ElementKindSpawnVolume,
        ElementKindOther,
    };

    // Parses the bytes (only read during the call); a document that does not parse, or is too
    // deep, leaves the compiler without a root and every compile fails.
    ModelHierarchyXMLCompiler(const void* bytes, uint32_t length);
    ~ModelHierarchyXMLCompiler();
    ModelHierarchyXMLCompiler(const ModelHierarchyXMLCompiler&) = delete;
    ModelHierarchyXMLCompiler& operator=(const ModelHierarchyXMLCompiler&) = delete;

    bool HasRoot() const { return m_root != nullptr; }
    // The model document ("MMH ", "V0.1") written for the platform; the bytes belong to the
    // compiler. False without a root or when the content passes a limit.
    bool CompileModel(uint32_t platform, std::span<const uint8_t>& bytes);
    // The physics document ("PHY ", "V0.1") of the same hierarchy: its node skeleton, collision
    // objects, shapes with their cooked meshes, and joints, as a ".phy" file holds them. Cooking
    // goes to the installed physics manager; a mesh it refuses, or whose indices do not fit its
    // points, is stored as no mesh. The bytes belong to the compiler. False without a root.
    bool CompilePhysics(uint32_t platform, std::span<const uint8_t>& bytes);

    static ElementKind GetElementKind(const YDBase::YDString& name);

    // A "Data" element into a stream record: an index stream whose index type is neither 16 nor
    // 32 bits, or a vertex stream of any type but one to four floats, gives none. The values are
    // read from the element's text however many there are; reading stops at the first that is
    // not one of the list's type.
    static std::unique_ptr<StreamDataRecord> ReadDataElement(const XML_Document_Node& element);

    // The value syntax of the attributes. Numbers read in the C locale whatever the process's is;
    // integers take their base from their text ("0x" hexadecimal, a leading 0 octal); text that
    // does not begin with a number gives 0.
    static float ParseFloat(const YDBase::YDString& text);
    static int32_t ParseInt(const YDBase::YDString& text);
    static uint32_t ParseUInt(const YDBase::YDString& text);
    // Up to `count` numbers over the presets in `values`: a component the text does not give,
    // or gives as something not a number (and all after it), keeps its preset.
    static void ParseFloats(const YDBase::YDString& text, float* values, uint32_t count);
    static Math::Vector4f ParseVector3(const YDBase::YDString& text, const Math::Vector4f& preset);
    static Math::Vector4f ParseVector4(const YDBase::YDString& text, const Math::Vector4f& preset);
    static void ParseMatrix(const YDBase::YDString& text, float (&values)[16]);
    static std::vector<float> ParseFloatList(const YDBase::YDString& text);
    static std::vector<uint32_t> ParseUIntList(const YDBase::YDString& text);
    // A joint drive: type, spring, damping and force limit, over the presets in `values`.
    static void ParseDrive(const YDBase::YDString& text, float (&values)[4]);

private:
    struct Target
    {
        uint32_t structIndex = 0;
        uint32_t offset = 0;
    };
    struct ElementWriter;

    void DeclareModelStructs();
    // The element is written into `target`, a new struct of `label`.
    bool WriteModelElement(const XML_Document_Node& element, uint32_t label, const Target& target, uint32_t depth);
    void ReadElement(const XML_Document_Node& element, uint32_t label, const Target& target);
    void ReadRoot(const XML_Document_Node& element, const Target& target);
    void ReadNode(const XML_Document_Node& element, const Target& target);
    void ReadMesh(const XML_Document_Node& element, const Target& target);
    void ReadPointLight(const XML_Document_Node& element, const Target& target, bool hierarchy);
    void ReadExport(const XML_Document_Node& element, const Target& target);
    void ReadEmitter(const XML_Document_Node& element, const Target& target);
    void ReadSplat(const XML_Document_Node& element, const Target& target);
    void ReadSpawnVolume(const XML_Document_Node& element, const Target& target);
    void ReadData(const XML_Document_Node& element, const Target& target);
    void ReadMeshGroup(const Target& target);
    void ReadCloth(const XML_Document_Node& element, const Target& target);
    void ReadClothAttachment(const XML_Document_Node& element, const Target& target);
    void CookCloth(const Target& target);

    void DeclarePhysicsStructs();
    bool WritePhysicsElement(const XML_Document_Node& element, uint32_t label, const Target& target, uint32_t depth);
    void ReadPhysicsElement(const XML_Document_Node& element, uint32_t label, const Target& target);
    void ReadCollisionObject(const XML_Document_Node& element, const Target& target);
    void ReadShape(const XML_Document_Node& element, const Target& target);
    void ReadJoint(const XML_Document_Node& element, const Target& target);
    // The collected numbers cooked into the shape's type struct (6077), when they hold a mesh.
    void CookShape(const Target& typeStruct, bool triangleMesh, uint32_t heightAxis, float heightExtent);
    // A new struct of the physics document's label; an empty target when it cannot be made.
    Target NewPhysicsStruct(uint32_t label);

    // Writes into the target's field of that id, converted to the field's declared type; a field
    // the struct does not declare takes nothing.
    void PutInt(const Target& target, uint32_t label, int64_t value);
    void PutFloat(const Target& target, uint32_t label, float value);
    void PutFloats(const Target& target, uint32_t label, const float* values, uint32_t count);
    void PutVector(const Target& target, uint32_t label, const Math::Vector4f& value);
    void PutString(const Target& target, uint32_t label, const YDBase::YDString& text);
    void PutList(const Target& target, uint32_t label, uint32_t listOffset);
    GFF4BuildCursor CursorOf(const Target& target);

    std::unique_ptr<XML_Document_Node> m_document;
    const XML_Document_Node* m_root = nullptr;
    std::unique_ptr<GFF4DocumentForBuild> m_model;
    std::unique_ptr<GFF4DocumentForBuild> m_physics;
    // The document the Put operations write into: the one being compiled.
    GFF4DocumentForBuild* m_doc = nullptr;
    std::unordered_map<uint32_t, uint32_t> m_structIndices;
    std::unordered_map<uint32_t, uint32_t> m_physicsStructIndices;
    std::vector<ElementKind> m_kinds;
    uint32_t m_boneCount = 0;
    bool m_failed = false;
    // Keyed by the lower-cased name; a later export of a name takes the earlier one's place.
    std::map<std::u16string, Target> m_exports;
    // Gathered for the next MeshGroup, each with the element it was read from.
    std::vector<std::unique_ptr<StreamDataRecord>> m_collectedRecords;
    std::vector<const XML_Document_Node*> m_collectedElements;
    // The numbers of the physics walk's VertexData and IndexData, for the next Convex or Mesh
    // shape, with whether any element gave them.
    std::vector<float> m_vertexNumbers;
    std::vector<uint32_t> m_indexNumbers;
    bool m_hasVertexNumbers = false;
    bool m_hasIndexNumbers = false;
    // The chunk of the last MeshGroup, with the bytes it was laid out in: what a cloth cooks.
    struct ClothMeshSource;
    std::unique_ptr<ClothMeshSource> m_meshChunk;
    std::vector<float> m_clothMasses;
    std::vector<uint32_t> m_clothFlags;
};
}
