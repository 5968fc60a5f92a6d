/*
 * Turns a model's XML into two GFF V4.0 documents: the model hierarchy (CompileModel) and its
 * collision and joint data (CompilePhysics). Each pass declares its struct types, then walks the
 * element tree: it allocates a struct for a known child, descends into it, and writes an element's
 * own attributes only after its children. What children gather on the way, such as streams, cloth
 * lists, exports, bone count and collision points, waits in members for an element higher up, and
 * each pass clears its own at the start. Structs are addressed by index and offset, since
 * allocating may move the document's data.
 */
#include "graphics/models/ModelHierarchyXMLCompiler.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"

#include "graphics/driver/VertexInput.h"
#include "graphics/models/MeshBuilderXML2.h"
#include "graphics/models/StreamDataXMLBuilder.h"
#include "graphics/scene/Mesh.h"
#include "graphics/models/XMLDocumentNode.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructDefinition.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace GraphicsStructures
{
namespace
{
// Formatted input of a wide text stream in the "C" locale: white space before each value, the
// values in order, stopping at the end or at the first that does not read as T (out of T's range
// included).
template <class T>
void ReadRecordValues(const YDBase::YDString& text, std::vector<T>& out)
{
    // Values are appended to what the list holds, and those read before a failure stay: "1 2 x 3"
    // adds 1 and 2. Nothing tells the caller that the text was cut short, so callers go by the
    // size of the list.
    std::wstring wide(text.begin(), text.end());
    std::wistringstream stream(wide);
    // A stream starts with the global locale, in which a comma could be the decimal point or group
    // digits; the classic one makes the same text give the same numbers on every machine.
    stream.imbue(std::locale::classic());
    T value{};
    while (stream >> value)
        out.push_back(value);
}

// Attribute values are ASCII where they are numbers; anything else only has to stop the number.
std::string ModelXmlNarrow(const YDBase::YDString& text)
{
    // One byte comes out for each UTF-16 unit, so positions match those of the text. A unit
    // outside ASCII becomes '?', which no number contains, so a number before it still reads and
    // the reading ends there.
    std::string out;
    out.reserve(text.Length());
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Reads up to `count` numbers of a stream over their presets; the first token that is not a
// number ends the reading. The digits are read by from_chars, which no locale changes.
uint32_t ModelXmlReadNumbers(const YDBase::YDString& text, float* values, uint32_t count)
{
    // Text "1 2 x" over the presets 0 0 0 1 with a count of 4 leaves 1 2 0 1 and returns 2. Values
    // not reached keep what the caller put there, so callers must fill the array first.
    const std::string narrow = ModelXmlNarrow(text);
    const char* at = narrow.data();
    const char* const end = at + narrow.size();
    uint32_t read = 0;
    while (read < count)
    {
        // from_chars takes neither leading white space nor a plus sign, so both have to be stepped
        // over here. The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed
        // and carriage return.
        while (at != end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
            ++at;
        // A sign of its own is taken as a stream's number reading takes it.
        if (at != end && *at == '+')
            ++at;
        float value = 0.0f;
        const std::from_chars_result result = std::from_chars(at, end, value);
        // A number too large or too small for a float also reports an error, so it ends the
        // reading like a word would, and its place and those after it keep their presets.
        if (result.ec != std::errc())
            break;
        values[read++] = value;
        at = result.ptr;
    }
    return read;
}

// The difference between missing and empty matters to callers that pass a fallback: without
// UVDistributionSize an emitter gets 1, with UVDistributionSize="" the empty text goes to ParseInt
// and gives 0. Attribute names are compared with ==, whereas element names go through
// EqualsNoCase.
YDBase::YDString ModelXmlAttribute(const XML_Document_Node& element, const char16_t* name,
                                   const char16_t* fallback = u"")
{
    // A missing attribute takes the default; an empty one is read as it stands.
    for (const auto& [attributeName, value] : element.GetAttributes())
        if (attributeName == name)
            return value;
    return YDBase::YDString(fallback);
}

// The parameter takes exactly four characters and the terminator, so shorter labels must be padded
// with a space, as in "att " and "jnt "; anything else does not compile.
constexpr uint32_t ModelXmlLabel(const char (&four)[5])
{
    return YDBase::FourCC(four);
}

// Element names compare ignoring the case of A to Z; each row gives the struct label the element
// is written into. Names that stand for one element share a row's label.
struct ModelXmlElement
{
    const char16_t* name;
    uint32_t label;
};

// Names are matched whole, so "Node" does not catch "NodeMesh" and the order of rows is free. A
// new row also needs a definition of its label in ModelXmlStructTable: without one
// WriteModelElement finds no struct index and skips the element with its children. Where two names
// share a label and must still differ, the element's name decides, as for NodeLightHierarchy in
// ReadElement.
constexpr ModelXmlElement kModelXmlElements[] = {
    {u"Data", ModelXmlLabel("data")},
    {u"NodeWeapontrail", ModelXmlLabel("wtrl")},
    {u"BoundingBox", ModelXmlLabel("bbox")},
    {u"Export", ModelXmlLabel("xprt")},
    {u"Attribute", ModelXmlLabel("attr")},
    {u"Rotation", ModelXmlLabel("rota")},
    {u"Translation", ModelXmlLabel("trsl")},
    {u"Scale", ModelXmlLabel("scal")},
    {u"ClothAttachment", ModelXmlLabel("att ")},
    {u"ClothAttachments", ModelXmlLabel("catl")},
    {u"MeshGroup", ModelXmlLabel("msgr")},
    {u"NodeCloth", ModelXmlLabel("nclt")},
    {u"NodeCrustHierarchy", ModelXmlLabel("crst")},
    {u"NodeTerrain", ModelXmlLabel("ntrn")},
    {u"EmitterAttachment", ModelXmlLabel("emat")},
    {u"EmitterAttachments", ModelXmlLabel("emas")},
    {u"SpawnVolume", ModelXmlLabel("spnv")},
    {u"AgeMapElement", ModelXmlLabel("amel")},
    {u"AgeMap", ModelXmlLabel("amap")},
    {u"NodeEmitter", ModelXmlLabel("nemt")},
    {u"SplatParticle", ModelXmlLabel("spla")},
    {u"NodeEmitterGroup", ModelXmlLabel("nemg")},
    {u"NodeLightProbe", ModelXmlLabel("nlpr")},
    {u"ReflectionMap", ModelXmlLabel("nrfl")},
    {u"IrradianceMap", ModelXmlLabel("nirr")},
    {u"NodeAmbientLight", ModelXmlLabel("nalt")},
    {u"NodePointLight", ModelXmlLabel("nplt")},
    {u"NodeLightHierarchy", ModelXmlLabel("nplt")},
    {u"NodeUsePoint", ModelXmlLabel("usrp")},
    {u"NodeSnaptoPoint", ModelXmlLabel("snap")},
    {u"NodeEmitterTarget", ModelXmlLabel("emtg")},
    {u"Node", ModelXmlLabel("node")},
    {u"BoneHierarchy", ModelXmlLabel("node")},
    {u"NodeMesh", ModelXmlLabel("mshh")},
    {u"MeshHierarchy", ModelXmlLabel("mshh")},
};

// 0 stands for an unknown element. WriteModelElement then passes over it together with everything
// below it, without failing the compile.
uint32_t ModelXmlLabelOf(const YDBase::YDString& name)
{
    for (const ModelXmlElement& element : kModelXmlElements)
        if (name.EqualsNoCase(element.name))
            return element.label;
    return 0;
}

bool ModelXmlIs(const XML_Document_Node& element, const char16_t* name)
{
    return element.GetName().EqualsNoCase(name);
}

// One struct definition: its label and its fields (id, type) in declaration order. A field that
// names a label in its third column holds a struct of the label in its third column in place (a list of
// them with the list flag), as the mesh file's chunks hold their bounds and declarations.
constexpr uint32_t kModelXmlChildren = GFF4::GenericList;
// The type of a struct held in place contains the index of its definition, which is known only
// once that definition has been added. The row therefore carries no type bits, and
// DeclareModelStructs fills them in.
constexpr uint32_t kModelXmlStructIn = 0;
struct ModelXmlField
{
    uint32_t label;
    uint32_t type;
    // 0 marks a plain field whose type is complete as written; otherwise this is the label of the
    // struct the field holds.
    uint32_t refersTo = 0;
};

// Both ends are included: 6195 to 6205 adds eleven fields.
void ModelXmlRange(std::vector<ModelXmlField>& fields, uint32_t first, uint32_t last, uint32_t type)
{
    for (uint32_t label = first; label <= last; ++label)
        fields.push_back({label, type});
}

using namespace GFF4;

// The order of rows matters where a field refers to another struct: "bnds" and "vtdl" must come
// before "msgr", and "msgr" before "nclt", because DeclareModelStructs looks only among the
// definitions already added. A field must be listed here to be written at all: the Put methods
// find no field for an undeclared label and do nothing, so a new attribute needs its row here as
// well as its reader.
std::vector<std::pair<uint32_t, std::vector<ModelXmlField>>> ModelXmlStructTable()
{
    const uint32_t s = String, u8 = UInt8, u32 = UInt32, f = Float, v3 = GFF4::Vector3, v4 = GFF4::Vector4;
    const uint32_t c = Color, kids = kModelXmlChildren;
    std::vector<std::pair<uint32_t, std::vector<ModelXmlField>>> table;
    table.push_back({ModelXmlLabel("data"),
                     {{6167, u32}, {6168, u8}, {6169, u32}, {6171, u8}, {6172, u8}, {6173, u32}, {6174, u32},
                      {6175, u32}, {16, ListFlag | v3}, {8, ListFlag | UInt16}}});
    table.push_back({ModelXmlLabel("wtrl"), {{6000, s}, {6001, s}, {6292, f}, {6293, f}, {6340, u8}, {6999, kids}}});
    table.push_back({ModelXmlLabel("bbox"), {{6054, v4}, {6055, v4}}});
    table.push_back({ModelXmlLabel("bnds"), {{8017, v4}, {8018, v4}, {8019, v4}}});
    table.push_back({ModelXmlLabel("xprt"), {{6238, u32}, {6052, s}, {6053, u32}, {6274, u32}}});
    table.push_back({ModelXmlLabel("attr"), {{6049, s}, {6050, s}}});
    table.push_back({ModelXmlLabel("rota"), {{6048, Quaternion}}});
    table.push_back({ModelXmlLabel("trsl"), {{6047, v4}}});
    table.push_back({ModelXmlLabel("scal"), {{6278, f}}});
    table.push_back({ModelXmlLabel("att "), {{6225, u32}, {6227, u8}, {6228, u8}, {6229, s}, {6230, u32}, {6231, v3}}});
    table.push_back({ModelXmlLabel("catl"), {{6999, kids}}});
    table.push_back({ModelXmlLabel("vtdl"),
                     {{8026, Int32}, {8027, Int32}, {8028, u32}, {8029, u32}, {8030, u32}, {8031, u32}}});
    table.push_back({ModelXmlLabel("msgr"),
                     {{6000, s},
                      {8000, u32},
                      {8001, u32},
                      {8002, u32},
                      {8003, u32},
                      {8004, u32},
                      {8022, ListFlag | u8},
                      {8023, ListFlag | u8},
                      {8020, kModelXmlStructIn, ModelXmlLabel("bnds")},
                      {8025, kModelXmlStructIn | ListFlag, ModelXmlLabel("vtdl")}}});
    {
        // Runs of neighbouring labels with one type are added as ranges. The first run matches the
        // cloth numbers in ReadCloth, 6211 to 6224 its CF_ flags, and 6063 to 6069 the first seven
        // collision masks.
        std::vector<ModelXmlField> cloth = {{6000, s}, {6004, s}, {6001, s}, {6002, s}, {6176, u8}};
        ModelXmlRange(cloth, 6195, 6205, f);
        cloth.insert(cloth.end(), {{6206, u32}, {6207, v3}, {6208, f}, {6209, f}});
        ModelXmlRange(cloth, 6211, 6224, u8);
        ModelXmlRange(cloth, 6063, 6069, u8);
        cloth.insert(cloth.end(), {{6178, u8}, {6179, u8}, {6070, u8}, {6305, u8}, {6277, u8}, {6295, u8},
                                   {6232, ListFlag | u8}, {6233, kModelXmlStructIn, ModelXmlLabel("msgr")},
                                   {6999, kids}});
        table.push_back({ModelXmlLabel("nclt"), cloth});
    }
    table.push_back({ModelXmlLabel("crst"), {{6000, s}, {6235, u8}, {6999, kids}}});
    table.push_back({ModelXmlLabel("ntrn"), {{6000, s}, {6004, s}, {6001, s}, {6002, s}, {6999, kids}}});
    table.push_back({ModelXmlLabel("emat"), {{6246, u32}, {6247, s}, {6342, u8}, {6343, u8}}});
    table.push_back({ModelXmlLabel("emas"), {{6999, kids}}});
    table.push_back({ModelXmlLabel("spnv"),
                     {{6045, u8}, {6046, u8}, {6291, u8}, {6285, u8}, {6286, f}, {6287, f}, {6288, v3}, {6289, v3},
                      {6290, v3}, {6999, kids}}});
    table.push_back({ModelXmlLabel("amel"), {{6040, f}, {6041, f}, {6042, f}, {6043, c}}});
    table.push_back({ModelXmlLabel("amap"), {{6039, u32}, {6999, kids}}});
    {
        std::vector<ModelXmlField> emitter = {{6000, s}, {6001, s}, {6002, s}};
        ModelXmlRange(emitter, 6011, 6018, f);
        emitter.insert(emitter.end(), {{6299, f}, {6300, f}});
        ModelXmlRange(emitter, 6019, 6026, f);
        emitter.insert(emitter.end(), {{6184, s}, {6185, f}, {6186, f}, {6037, u32}, {6038, u32}, {6234, u8},
                                       {6028, u8}, {6030, u8}, {6031, f}});
        ModelXmlRange(emitter, 6032, 6036, u8);
        emitter.insert(emitter.end(),
                       {{6187, u8}, {6188, u8}, {6239, u8}, {6243, u8}, {6279, c},   {6280, f},   {6281, f},
                        {6284, s},  {6282, f},  {6283, f},  {6294, v3}, {6297, u8},  {6298, u8},  {6308, u32},
                        {6321, u8}, {6302, v3}, {6303, v3}, {6180, f},  {6189, u8},  {6181, u8},  {6182, u8},
                        {6183, u8}, {6309, u8}, {6325, s},  {6323, u8}, {6340, u8},  {6999, kids}});
        table.push_back({ModelXmlLabel("nemt"), emitter});
    }
    table.push_back({ModelXmlLabel("spla"),
                     {{6310, f}, {6311, f}, {6312, u32}, {6313, u32}, {6314, f}, {6315, f}, {6316, u8}, {6317, f},
                      {6318, u8}, {6319, u8}, {6320, u8}, {6324, s}, {6341, u8}, {6344, c}, {6999, kids}}});
    table.push_back({ModelXmlLabel("nemg"), {{6000, s}, {6001, s}, {6999, kids}}});
    table.push_back({ModelXmlLabel("nlpr"), {{6000, s}, {6999, kids}}});
    table.push_back({ModelXmlLabel("nrfl"), {{3104, s}}});
    table.push_back({ModelXmlLabel("nirr"), {{6253, s}, {6336, Matrix4x4}, {6337, Matrix4x4}, {6338, Matrix4x4}}});
    table.push_back({ModelXmlLabel("nalt"), {{6000, s}, {6010, c}, {6340, u8}, {6999, kids}}});
    table.push_back({ModelXmlLabel("nplt"),
                     {{6000, s}, {6004, Int32}, {6007, c}, {6008, f}, {6249, f}, {6250, f}, {6251, f}, {6009, u8},
                      {6296, u8}, {6339, u8}, {6345, u8}, {6340, u8}, {6999, kids}}});
    table.push_back({ModelXmlLabel("usrp"), {{6000, s}, {6999, kids}}});
    table.push_back({ModelXmlLabel("snap"), {{6000, s}, {6999, kids}}});
    table.push_back({ModelXmlLabel("emtg"), {{6000, s}, {6999, kids}}});
    table.push_back({ModelXmlLabel("node"), {{6000, s}, {6330, u8}, {6254, Int32}, {6999, kids}}});
    table.push_back({ModelXmlLabel("mshh"),
                     {{6000, s}, {6307, s}, {6006, s}, {6004, s}, {6001, s}, {6002, s}, {6176, u8}, {6177, u8},
                      {6304, u8}, {6301, u8}, {6193, u8}, {6194, u8}, {6334, u8}, {6335, c}, {6255, ListFlag | u32},
                      {6340, u8}, {6999, kids}, {6346, u8}}});
    return table;
}

// Spaces, tabs and line feeds off both ends, as list texts are read.
YDBase::YDString ModelXmlTrimmed(const YDBase::YDString& text)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    // Carriage returns go too. The second loop stops at the first kept character, so a text of
    // blanks alone gives an empty string instead of running back past its start.
    size_t first = 0;
    size_t last = text.Length();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return YDBase::YDString(text.c_str() + first, last - first);
}

// Adds to the list instead of replacing it, so numbers spread over several elements of the same
// name are joined in document order. Whoever uses the list has to clear it before the next owner's
// numbers arrive.
template <class T>
void ModelXmlAppend(std::vector<T>& list, const std::vector<T>& more)
{
    list.insert(list.end(), more.begin(), more.end());
}

// The result is the position in the list plus `first`: with Sphere, Cylinder, Box and a first of
// 1, "cylinder" gives 2. These numbers go into the document, so a name put in the middle of a list
// changes the value of those after it. Text that matches no name, the empty text included, gives
// the fallback, which may itself be one of the listed values.
int32_t ModelXmlEnum(const YDBase::YDString& text, std::initializer_list<const char16_t*> names, int32_t fallback,
                     int32_t first = 0)
{
    int32_t value = first;
    for (const char16_t* name : names)
    {
        if (text.EqualsNoCase(name))
            return value;
        ++value;
    }
    return fallback;
}
}
// Keeps a mesh group's chunk and its bytes after the builder that made them is gone. ReadMeshGroup
// fills it and CookCloth reads it later, when the attributes of the cloth above the group are
// read.
struct ModelHierarchyXMLCompiler::ClothMeshSource
{
    std::unique_ptr<MeshChunk> chunk;
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> indices;
};

// Turns one Data element into a record, or null when its type is not one handled here. The count
// is the one the attribute declares, not how many numbers the text held, so users must compare the
// two before reading by it. The raw text is kept as well because ReadMeshGroup reads it again
// through the mesh builders.
std::unique_ptr<StreamDataRecord> ModelHierarchyXMLCompiler::ReadDataElement(const XML_Document_Node& element)
{
    auto record = std::make_unique<StreamDataRecord>();
    const YDBase::YDString none;
    const YDBase::YDString semantic = element.GetAttribute(u"Semantic", none);
    const YDBase::YDString text = element.GetText();
    if (semantic.EqualsNoCase(u"Indices"))
    {
        record->kind = StreamDataRecord::KindIndexStream;
        record->indexType = StreamIndexTypeFromName(element.GetAttribute(u"IndexType", none));
        record->count = element.GetAttribute(u"IndexCount", none).ToInt();
        const YDBase::YDString primitive = element.GetAttribute(u"PrimitiveType", none);
        // The primitive type, like Frequency below, is set only when its attribute has text;
        // otherwise the record keeps the value it was made with.
        if (!primitive.IsEmpty())
            record->primitiveType = StreamPrimitiveTypeFromName(primitive);
        if (record->indexType == StreamIndex16)
            ReadRecordValues(text, record->indices16);
        else if (record->indexType == StreamIndex32)
            ReadRecordValues(text, record->indices32);
        else
            return nullptr;
    }
    else
    {
        record->kind = StreamDataRecord::KindVertexStream;
        record->usage = StreamUsageFromName(semantic);
        record->type = StreamTypeFromName(element.GetAttribute(u"Type", none));
        record->count = element.GetAttribute(u"ElementCount", none).ToInt();
        record->looping = element.GetAttribute(u"Looping", none).ToInt() != 0;
        record->instance = element.GetAttribute(u"Instance", none).ToInt() != 0;
        const YDBase::YDString frequency = element.GetAttribute(u"Frequency", none);
        if (!frequency.IsEmpty())
            record->frequency = frequency.ToInt();
        // Vertex streams of one to four floats per element are read, everything else gives null.
        // This is tested before the text is read, so no numbers are gathered for a type that is
        // refused.
        if (record->type < StreamTypeFloat1 || record->type > StreamTypeFloat4)
            return nullptr;
        ReadRecordValues(text, record->numbers);
    }
    record->text = text;
    return record;
}

// Text without a leading number gives 0, and numbers after the first are ignored: "0.5 0.7" gives
// 0.5.
float ModelHierarchyXMLCompiler::ParseFloat(const YDBase::YDString& text)
{
    float value = 0.0f;
    ModelXmlReadNumbers(text, &value, 1);
    return value;
}

// Base 0 lets the prefix choose the notation: "0x10" is 16 and "010" is 8. Reading stops at the
// first character that does not fit, and text with no number gives 0.
int32_t ModelHierarchyXMLCompiler::ParseInt(const YDBase::YDString& text)
{
    const std::string narrow = ModelXmlNarrow(text);
    // The low 32 bits of C's reading, so an overlong number does not saturate differently by
    // platform.
    return static_cast<int32_t>(std::strtoll(narrow.c_str(), nullptr, 0));
}

// A minus sign is accepted and wraps, so "-1" gives 4294967295; 4294967296 keeps its low 32 bits
// and gives 0. As with ParseInt, the prefix chooses the base and text without a number gives 0.
uint32_t ModelHierarchyXMLCompiler::ParseUInt(const YDBase::YDString& text)
{
    const std::string narrow = ModelXmlNarrow(text);
    return static_cast<uint32_t>(std::strtoull(narrow.c_str(), nullptr, 0));
}

void ModelHierarchyXMLCompiler::ParseFloats(const YDBase::YDString& text, float* values, uint32_t count)
{
    ModelXmlReadNumbers(text, values, count);
}

// Reads three numbers and always returns a w of 0; the preset's w is not used. Callers that write
// a colour set w themselves afterwards.
Math::Vector4f ModelHierarchyXMLCompiler::ParseVector3(const YDBase::YDString& text, const Math::Vector4f& preset)
{
    float values[3] = {preset.x, preset.y, preset.z};
    ModelXmlReadNumbers(text, values, 3);
    return Math::Vector4f(values[0], values[1], values[2], 0.0f);
}

// With the preset 0 0 0 1, "1 2 3" gives 1 2 3 1, so a position may leave out its w.
Math::Vector4f ModelHierarchyXMLCompiler::ParseVector4(const YDBase::YDString& text, const Math::Vector4f& preset)
{
    float values[4] = {preset.x, preset.y, preset.z, preset.w};
    ModelXmlReadNumbers(text, values, 4);
    return Math::Vector4f(values[0], values[1], values[2], values[3]);
}

// Missing numbers leave the caller's values in place, so the array must be filled beforehand.
void ModelHierarchyXMLCompiler::ParseMatrix(const YDBase::YDString& text, float (&values)[16])
{
    ModelXmlReadNumbers(text, values, 16);
}

std::vector<float> ModelHierarchyXMLCompiler::ParseFloatList(const YDBase::YDString& text)
{
    std::vector<float> out;
    ReadRecordValues(text, out);
    return out;
}

// Reads plain decimal numbers through a stream, unlike ParseUInt: "010" is 10 here and 8 there.
std::vector<uint32_t> ModelHierarchyXMLCompiler::ParseUIntList(const YDBase::YDString& text)
{
    std::vector<uint32_t> out;
    ReadRecordValues(text, out);
    return out;
}

// The kinds feed m_kinds, the stack of elements being walked. The mesh group matters to
// WriteModelElement and the spawn volume to ReadData, since a Data element is handled according to
// the element it stands in.
ModelHierarchyXMLCompiler::ElementKind ModelHierarchyXMLCompiler::GetElementKind(const YDBase::YDString& name)
{
    if (name.EqualsNoCase(u"MeshGroup"))
        return ElementKindMeshGroup;
    if (name.EqualsNoCase(u"SpawnVolume"))
        return ElementKindSpawnVolume;
    // No other kind is consulted.
    return ElementKindOther;
}

// m_root points into the tree m_document owns, so the document must live as long as the compiler.
// It is set only when the text was read, and both compile methods return false without it.
ModelHierarchyXMLCompiler::ModelHierarchyXMLCompiler(const void* bytes, uint32_t length)
    : m_document(std::make_unique<XML_Document_Node>())
{
    if (bytes && length > 0 && m_document->ReadDocument(bytes, length))
        m_root = m_document->GetChild(0);
}

ModelHierarchyXMLCompiler::~ModelHierarchyXMLCompiler() = default;

// Cursors are made afresh for each use instead of being kept. Allocating in the document may move
// its data, which a cursor points into, while the struct index and offset in a target still hold
// afterwards.
GFF4BuildCursor ModelHierarchyXMLCompiler::CursorOf(const Target& target)
{
    return GFF4BuildCursor(m_doc, target.structIndex, target.offset);
}

// The value comes as 64 bits so that both signed and unsigned 32-bit numbers pass unchanged, and
// is then cut to the type the field was declared with: 300 into a UInt8 is stored as 44, -1 into a
// UInt32 as 4294967295. A label the struct does not declare, or one of another type, is left alone
// without an error.
void ModelHierarchyXMLCompiler::PutInt(const Target& target, uint32_t label, int64_t value)
{
    GFF4BuildCursor cursor = CursorOf(target);
    const GFF4FieldRef field = cursor.FindField(label);
    if (!field)
        return;
    switch (field->typeAndFlags)
    {
    case UInt8:
        cursor.WriteValue(field, static_cast<uint8_t>(value));
        break;
    case UInt16:
        cursor.WriteValue(field, static_cast<uint16_t>(value));
        break;
    case Int32:
        cursor.WriteValue(field, static_cast<int32_t>(value));
        break;
    case UInt32:
        cursor.WriteValue(field, static_cast<uint32_t>(value));
        break;
    default:
        break;
    }
}

void ModelHierarchyXMLCompiler::PutFloat(const Target& target, uint32_t label, float value)
{
    GFF4BuildCursor cursor = CursorOf(target);
    const GFF4FieldRef field = cursor.FindField(label);
    if (field && field->typeAndFlags == Float)
        cursor.WriteValue(field, value);
}

void ModelHierarchyXMLCompiler::PutFloats(const Target& target, uint32_t label, const float* values, uint32_t count)
{
    GFF4BuildCursor cursor = CursorOf(target);
    cursor.WriteFloats(cursor.FindField(label), values, count);
}

// A Vector3 field has room for three floats, so w is dropped for it; the other fields written
// through here take four.
void ModelHierarchyXMLCompiler::PutVector(const Target& target, uint32_t label, const Math::Vector4f& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    GFF4BuildCursor cursor = CursorOf(target);
    const GFF4FieldRef field = cursor.FindField(label);
    if (field)
        cursor.WriteFloats(field, values, field->typeAndFlags == GFF4::Vector3 ? 3 : 4);
}

void ModelHierarchyXMLCompiler::PutString(const Target& target, uint32_t label, const YDBase::YDString& text)
{
    // The string is pooled first: the allocation may move the data the cursor points into.
    if (!CursorOf(target).FindField(label))
        return;
    const uint32_t offset = m_doc->AllocateString(text);
    // Both cursors are made after the string is allocated; one kept from the test above could
    // point at the data's old place. That test comes first so that no string is pooled for a field
    // the struct does not have.
    CursorOf(target).SetOffsetField(CursorOf(target).FindField(label), offset);
}

// The list must be allocated before the call. As its offset is an argument, the usual
// PutList(target, label, Allocate...) keeps the right order: the allocation is over before the
// cursor is made here.
void ModelHierarchyXMLCompiler::PutList(const Target& target, uint32_t label, uint32_t listOffset)
{
    GFF4BuildCursor cursor = CursorOf(target);
    cursor.SetOffsetField(cursor.FindField(label), listOffset);
}

// Adds the definitions of the model document and records in m_structIndices which index each label
// got. It must run before the walk, which allocates structs by these indices.
void ModelHierarchyXMLCompiler::DeclareModelStructs()
{
    for (const auto& [label, fields] : ModelXmlStructTable())
    {
        GFF4StructDefinition definition(label);
        for (const ModelXmlField& field : fields)
        {
            uint32_t type = field.type;
            if (field.refersTo != 0)
            {
                // A row for a list of "vtdl" becomes ListFlag, StructFlag and the index of "vtdl"
                // combined. When the struct referred to has no index yet, the field is left out of
                // the definition, and later writes to it do nothing.
                const auto referred = m_structIndices.find(field.refersTo);
                if (referred == m_structIndices.end())
                    continue;
                type = (type & ListFlag) | StructFlag | referred->second;
            }
            definition.AddField(field.label, type);
        }
        const int32_t index = m_doc->AddStructDefinition(definition);
        // A definition that could not be added leaves its label without an index, and the walk
        // then skips elements of that type. DeclarePhysicsStructs fails the compile in the same
        // case.
        if (index >= 0)
            m_structIndices[label] = static_cast<uint32_t>(index);
    }
    // The root's fields follow what the root element asks for.
    GFF4StructDefinition root(ModelXmlLabel("mdlh"));
    root.AddField(6000, String);
    root.AddField(6005, String);
    root.AddField(6248, String);
    root.AddField(6256, UInt32);
    root.AddField(6275, UInt32);
    root.AddField(6306, ListFlag | String);
    // This test and the one for PreSimulateTime below must stay the same as those in ReadRoot. If
    // they differed, ReadRoot would write to fields that do not exist, which does nothing, or
    // leave declared fields unset.
    if (ParseUInt(ModelXmlAttribute(*m_root, u"UseRemoteMaterial", u"0")) != 0)
    {
        root.AddField(6332, GFF4::Vector4);
        root.AddField(6327, String);
        root.AddField(6328, Float);
        root.AddField(6329, UInt8);
        root.AddField(6331, Float);
    }
    if (!ModelXmlAttribute(*m_root, u"PreSimulateTime").IsEmpty())
        root.AddField(6333, Float);
    root.AddField(6999, kModelXmlChildren);
    // The walk starts writing the root at struct 0, offset 0, so a result other than 0 here fails
    // the compile.
    if (m_doc->SetRootStructDefinition(root) != 0)
        m_failed = true;
}

// Compiles the model document and returns false, with an empty span, when there is no root, the
// walk fails or nothing is written. The state gathered by an earlier run is cleared first, so the
// method can be called again. The span owns no memory and a new call replaces the document, so use
// the bytes before compiling the model again.
bool ModelHierarchyXMLCompiler::CompileModel(uint32_t platform, std::span<const uint8_t>& bytes)
{
    bytes = {};
    if (!m_root)
        return false;
    m_model = std::make_unique<GFF4DocumentForBuild>(YDBase::FourCC("MMH "), YDBase::FourCC("V0.1"));
    m_doc = m_model.get();
    m_meshChunk.reset();
    m_clothMasses.clear();
    m_clothFlags.clear();
    m_structIndices.clear();
    m_kinds.clear();
    m_exports.clear();
    m_collectedRecords.clear();
    m_collectedElements.clear();
    m_boneCount = 0;
    m_failed = false;
    DeclareModelStructs();
    if (m_failed || !WriteModelElement(*m_root, ModelXmlLabel("mdlh"), Target{0, 0}, 1) || m_failed)
        return false;
    bytes = m_doc->Write(platform);
    return !bytes.empty();
}

// Writes one element and its subtree into a struct that is already allocated. The children come
// first; the element's own attributes are read at the end, when what the children gathered is
// complete. A failure sets m_failed, which ends the loops on the way up and makes CompileModel
// return false.
bool ModelHierarchyXMLCompiler::WriteModelElement(const XML_Document_Node& element, uint32_t label,
                                                  const Target& target, uint32_t depth)
{
    // The document tree is at most MaxDepth deep, so this recursion is bounded by it.
    if (depth > static_cast<uint32_t>(XML_Document_Node::MaxDepth))
        return false;
    // The element's kind goes on the stack before its children are visited, so a child can look
    // one place below its own kind to learn its parent. It is taken off again on each path after
    // this point.
    m_kinds.push_back(GetElementKind(element.GetName()));
    const bool inMeshGroup = m_kinds.back() == ElementKindMeshGroup;
    // Two numbers for each child, its type with StructFlag and its offset; two children give four
    // numbers and a list of two references.
    std::vector<uint32_t> pairs;
    for (size_t i = 0; i < element.GetChildCount(); ++i)
    {
        const XML_Document_Node& child = *element.GetChild(i);
        if (inMeshGroup && ModelXmlIs(child, u"Data"))
        {
            // Data in a mesh group gets no struct of its own. A kind is pushed for it all the
            // same, because ReadData looks at the second entry from the top for the parent;
            // without the push it would see the element above the group. The empty target is not
            // written to, since ReadData only collects streams that are not under a spawn volume.
            m_kinds.push_back(ElementKindOther);
            ReadData(child, Target{});
            m_kinds.pop_back();
            continue;
        }
        if (ModelXmlIs(child, u"VertexMasses") || ModelXmlIs(child, u"VertexFlags"))
        {
            // Per-vertex lists for the cloth being written; they make no struct of their own.
            const YDBase::YDString text = ModelXmlTrimmed(child.GetText());
            if (text.IsEmpty())
                continue;
            if (ModelXmlIs(child, u"VertexMasses"))
                ModelXmlAppend(m_clothMasses, ParseFloatList(text));
            else
                ModelXmlAppend(m_clothFlags, ParseUIntList(text));
            continue;
        }
        const uint32_t childLabel = ModelXmlLabelOf(child.GetName());
        const auto index = m_structIndices.find(childLabel);
        if (childLabel == 0 || index == m_structIndices.end())
            continue;
        // The struct is allocated before descending, because the children write their list into
        // it. The offset stays good while the descent allocates more.
        const uint32_t offset = m_doc->AllocateStruct(index->second);
        if (offset == NoOffset)
        {
            m_failed = true;
            break;
        }
        const Target created{index->second, offset};
        pairs.push_back(StructFlag | created.structIndex);
        pairs.push_back(created.offset);
        if (!WriteModelElement(child, childLabel, created, depth + 1))
        {
            m_failed = true;
            break;
        }
    }
    if (!m_failed && !pairs.empty())
    {
        // The list is made in one piece once the number of children is known. An element without
        // written children leaves field 6999 unset.
        const uint32_t list = m_doc->AllocateGenericList(static_cast<uint32_t>(pairs.size() / 2), pairs.data());
        PutList(target, 6999, list);
    }
    // This has to follow the children: ReadRoot needs the bone count and exports of the whole
    // tree, ReadMeshGroup the collected streams, ReadCloth the mesh and the per-vertex lists.
    if (!m_failed)
        ReadElement(element, label, target);
    m_kinds.pop_back();
    return !m_failed;
}

// The attribute readers every element's reader uses: the text of an attribute and the common
// syntaxes written into the target.
struct ModelHierarchyXMLCompiler::ElementWriter
{
    ModelHierarchyXMLCompiler& compiler;
    const XML_Document_Node& element;
    const Target& target;

    YDBase::YDString Text(const char16_t* name, const char16_t* fallback = u"") const
    {
        return ModelXmlAttribute(element, name, fallback);
    }
    void String(const char16_t* name, uint32_t label) const { compiler.PutString(target, label, Text(name)); }
    void Number(const char16_t* name, uint32_t label, const char16_t* fallback = u"") const
    {
        compiler.PutFloat(target, label, ParseFloat(Text(name, fallback)));
    }
    // The number is reduced to 0 or 1 before it is stored. Passed on as it is, 256 would lose its
    // high bits in a byte field and read as false.
    void Flag(const char16_t* name, uint32_t label, const char16_t* fallback = u"") const
    {
        compiler.PutInt(target, label, ParseInt(Text(name, fallback)) != 0 ? 1 : 0);
    }
    void UnsignedFlag(const char16_t* name, uint32_t label, const char16_t* fallback = u"") const
    {
        compiler.PutInt(target, label, ParseUInt(Text(name, fallback)) != 0 ? 1 : 0);
    }
};

// Chooses the reader for an element by its label. Labels without a branch, such as "catl" and
// "emas", have nothing but their children, whose list the walk has written by now.
void ModelHierarchyXMLCompiler::ReadElement(const XML_Document_Node& element, uint32_t label, const Target& target)
{
    const ElementWriter w{*this, element, target};
    const Math::Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    // The values 0 0 0 1 serve two purposes below: the origin with a w of 1 for a translation and,
    // as x y z w, the identity for a rotation. An element with empty text therefore neither moves
    // nor turns its node.
    const Math::Vector4f point(0.0f, 0.0f, 0.0f, 1.0f);

    // The root is recognised by its address, not its label or name, so it goes to ReadRoot
    // whatever its element is called.
    if (&element == m_root)
        return ReadRoot(element, target);
    const auto is = [label](const char (&four)[5]) { return label == ModelXmlLabel(four); };
    if (is("node"))
        return ReadNode(element, target);
    if (is("mshh"))
        return ReadMesh(element, target);
    // Both light names share one label and one struct, so the element's name is looked at again
    // here to tell a light of a hierarchy apart.
    if (is("nplt"))
        return ReadPointLight(element, target, element.GetName().EqualsNoCase(u"NodeLightHierarchy"));
    if (is("xprt"))
        return ReadExport(element, target);
    if (is("nemt"))
        return ReadEmitter(element, target);
    if (is("spla"))
        return ReadSplat(element, target);
    if (is("spnv"))
        return ReadSpawnVolume(element, target);
    if (is("data"))
        return ReadData(element, target);
    if (is("msgr"))
        return ReadMeshGroup(target);
    if (is("nclt"))
        return ReadCloth(element, target);
    if (is("att "))
        return ReadClothAttachment(element, target);
    if (is("nalt"))
    {
        Math::Vector4f color = ParseVector3(w.Text(u"Color"), zero);
        color.w = 1.0f;
        PutVector(target, 6010, color);
        w.String(u"Name", 6000);
        w.Flag(u"UseVariationTint", 6340);
    }
    else if (is("nlpr") || is("usrp") || is("snap") || is("emtg"))
        w.String(u"Name", 6000);
    else if (is("nrfl"))
        w.String(u"ResName", 3104);
    else if (is("nirr"))
    {
        w.String(u"ResName", 6253);
        const char16_t* matrices[3] = {u"MatrixRed", u"MatrixGreen", u"MatrixBlue"};
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The array is cleared for each matrix, so a missing attribute writes sixteen zeros
            // rather than the previous colour's numbers. Red, green and blue go to 6336, 6337 and
            // 6338.
            float values[16] = {};
            ParseMatrix(w.Text(matrices[i]), values);
            PutFloats(target, 6336 + i, values, 16);
        }
    }
    else if (is("wtrl"))
    {
        w.String(u"Name", 6000);
        w.String(u"MaterialObject", 6001);
        w.Number(u"SegmentLength", 6292);
        w.Number(u"Duration", 6293);
        w.Flag(u"UseVariationTint", 6340);
    }
    else if (is("crst"))
    {
        w.String(u"Name", 6000);
        PutInt(target, 6235, static_cast<uint8_t>(ParseUInt(w.Text(u"HookID"))));
    }
    else if (is("ntrn"))
    {
        w.String(u"Name", 6000);
        w.String(u"ID", 6004);
        w.String(u"MaterialObject", 6001);
        w.String(u"MaterialLibrary", 6002);
    }
    else if (is("nemg"))
    {
        w.String(u"Name", 6000);
        w.String(u"MaterialObject", 6001);
    }
    else if (is("trsl"))
        PutVector(target, 6047, ParseVector4(element.GetText(), point));
    else if (is("rota"))
        PutVector(target, 6048, ParseVector4(element.GetText(), point));
    else if (is("scal"))
    {
        // A scale without a number keeps the unit scale a file would have: 0 would hide the node.
        float scale = 1.0f;
        ModelXmlReadNumbers(element.GetText(), &scale, 1);
        PutFloat(target, 6278, scale);
    }
    else if (is("bbox"))
    {
        // The text is one run of eight numbers, four for each corner, so the w of the first corner
        // cannot be left out: after three numbers the fourth is always taken as that w. The
        // presets give both corners a w of 1 when the text ends early.
        float corners[8] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        ModelXmlReadNumbers(element.GetText(), corners, 8);
        PutFloats(target, 6054, corners, 4);
        PutFloats(target, 6055, corners + 4, 4);
    }
    else if (is("attr"))
    {
        w.String(u"AttributeName", 6049);
        w.String(u"SourceName", 6050);
    }
    else if (is("amap"))
        PutInt(target, 6039, ParseUInt(w.Text(u"Count")));
    else if (is("amel"))
    {
        w.Number(u"PercentLifeElapsed", 6040);
        w.Number(u"XScale", 6041);
        w.Number(u"YScale", 6042);
        // Colour and alpha are two attributes but one field. The three numbers of Color come
        // first, then Alpha fills w; without an Alpha attribute w is 0.
        Math::Vector4f color = ParseVector3(w.Text(u"Color"), zero);
        color.w = ParseFloat(w.Text(u"Alpha"));
        PutVector(target, 6043, color);
    }
    else if (is("emat"))
    {
        // Values start at 1, and an unknown or missing type also gives 1, the same as AllShapes.
        PutInt(target, 6246, ModelXmlEnum(w.Text(u"Type"), {u"AllShapes", u"Node", u"Shape", u"ParentCrust"}, 1, 1));
        w.String(u"Name", 6247);
        w.UnsignedFlag(u"SpawnOnSurface", 6342);
        w.UnsignedFlag(u"UseNormalForVelocity", 6343);
    }
}

// Runs after the rest of the tree has been written, which the bone count and the numbering of
// exports at its end depend on.
void ModelHierarchyXMLCompiler::ReadRoot(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    PutString(target, 6000, w.Text(u"Name"));
    PutString(target, 6005, w.Text(u"ModelDataName"));
    PutString(target, 6248, w.Text(u"FXActorName"));
    // Words split at single spaces as a wide stream reads them, so a trailing space gives a last,
    // empty entry (what the tools' files rely on to round-trip).
    {
        std::vector<YDBase::YDString> words;
        const YDBase::YDString list = w.Text(u"ReferencedMeshes");
        std::wistringstream stream(std::wstring(list.begin(), list.end()));
        std::wstring word;
        // The test for an empty list is needed because a new stream on empty text does not yet
        // report its end; without it an absent attribute would give one empty name.
        while (!list.IsEmpty() && !stream.eof())
        {
            // At the end of the text the extraction fails before it touches the word, so without
            // clearing, the last name would be stored twice. "a b " gives "a", "b" and an empty
            // entry; "a b" gives two, as reading "b" already reaches the end. A run of several
            // spaces counts as one separator.
            word.clear();
            stream >> word;
            YDBase::YDString entry;
            for (wchar_t c : word)
                entry += static_cast<char16_t>(c);
            words.push_back(entry);
            if (stream.fail())
                break;
        }
        if (!words.empty())
            PutList(target, 6306, m_doc->AllocateStringList(static_cast<uint32_t>(words.size()), words.data()));
    }
    if (ParseUInt(w.Text(u"UseRemoteMaterial", u"0")) != 0)
    {
        // Only three numbers are read, so the fourth of the default text has no effect, and w is
        // set to 1 on the next line.
        Math::Vector4f tint = ParseVector3(w.Text(u"RemoteMaterialTintColor", u"1 1 1 1"), Math::Vector4f(0, 0, 0, 0));
        tint.w = 1.0f;
        PutVector(target, 6332, tint);
        PutString(target, 6327, w.Text(u"RemoteMaterialDecalName"));
        PutFloat(target, 6328, ParseFloat(w.Text(u"RemoteMaterialFresnelFalloff", u"0")));
        w.UnsignedFlag(u"RemoteMaterialInvertFresnel", 6329, u"0");
        PutFloat(target, 6331, ParseFloat(w.Text(u"RemoteMaterialAlpha", u"1")));
    }
    const YDBase::YDString preSimulate = w.Text(u"PreSimulateTime");
    if (!preSimulate.IsEmpty())
        PutFloat(target, 6333, ParseFloat(preSimulate));
    // This is one more than the highest bone index seen, not the number of nodes, so gaps in the
    // indices count as well.
    PutInt(target, 6256, m_boneCount);
    // The exports are numbered in the order of their names, once every one is known.
    uint32_t number = 0;
    // The structs were written long before, and their targets still find them by offset. With
    // exports "b" and "a" read in that order, "a" gets 0 and "b" gets 1, and 6275 below receives
    // the count, 2.
    for (const auto& [exportName, exported] : m_exports)
        PutInt(exported, 6274, number++);
    PutInt(target, 6275, number);
}

// Writes the node's name, sound material and bone index. A node without either index attribute
// stores -1 and adds nothing to the bone count.
void ModelHierarchyXMLCompiler::ReadNode(const XML_Document_Node& element, const Target& target)
{
    PutString(target, 6000, ModelXmlAttribute(element, u"Name"));
    PutInt(target, 6330, static_cast<uint8_t>(ParseUInt(ModelXmlAttribute(element, u"SoundMaterialType"))));
    int32_t boneIndex = -1;
    for (const char16_t* name : {u"Index", u"BoneIndex"})
    {
        const YDBase::YDString text = ModelXmlAttribute(element, name);
        if (text.IsEmpty())
            continue;
        // With Index="3" and BoneIndex="7" the node stores 7 and the model has at least 8 bones.
        // An index above kMaxBoneIndex refuses the whole model, since a single large value would
        // otherwise set the bone count for all of it. Negative indices are stored but not counted.
        boneIndex = ParseInt(text);
        if (boneIndex > kMaxBoneIndex)
            m_failed = true;
        else if (boneIndex >= 0)
            m_boneCount = std::max(m_boneCount, static_cast<uint32_t>(boneIndex) + 1);
    }
    // BoneIndex, read last, wins over Index.
    PutInt(target, 6254, boneIndex);
}

void ModelHierarchyXMLCompiler::ReadMesh(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    PutString(target, 6000, w.Text(u"Name"));
    const YDBase::YDString bonesUsed = w.Text(u"BonesUsed");
    if (!bonesUsed.IsEmpty())
    {
        const std::vector<uint32_t> bones = ParseUIntList(bonesUsed);
        const uint32_t list = m_doc->AllocateUInt32List(static_cast<uint32_t>(bones.size()), bones.data());
        PutList(target, 6255, list);
    }
    // An absent mesh name leaves field 6307 unset, whereas the names below are written even when
    // empty.
    const YDBase::YDString meshName = w.Text(u"MeshName");
    if (!meshName.IsEmpty())
        PutString(target, 6307, meshName);
    PutString(target, 6006, w.Text(u"MeshGroupName"));
    PutString(target, 6004, w.Text(u"ID"));
    PutString(target, 6001, w.Text(u"MaterialObject"));
    PutString(target, 6002, w.Text(u"MaterialLibrary"));
    // The four shadow flags are on when their attribute is missing; the flags after them fall back
    // to empty text, which reads as 0. An attribute that is present but empty turns a shadow flag
    // off, because the fallback applies only to a missing one.
    w.Flag(u"CastRuntimeShadow", 6176, u"1");
    w.Flag(u"CastBakedShadow", 6177, u"1");
    w.Flag(u"ReceiveRuntimeShadow", 6304, u"1");
    w.Flag(u"ReceiveBakedShadow", 6301, u"1");
    w.Flag(u"CutAway", 6193);
    w.Flag(u"PunchThrough", 6194);
    w.Flag(u"UseVariationTint", 6340);
    w.Flag(u"DefaultHidden", 6346);
    // The colour is written only for a mesh marked this way; for others field 6335 stays unset,
    // and 6334 tells a reader which case it has.
    const bool vfx = ParseInt(w.Text(u"IsVFXMesh", u"0")) != 0;
    PutInt(target, 6334, vfx ? 1 : 0);
    if (vfx)
        PutVector(target, 6335, ParseVector4(w.Text(u"MaterialColor", u"1 1 1 1"), Math::Vector4f(0, 0, 0, 0)));
}

void ModelHierarchyXMLCompiler::ReadPointLight(const XML_Document_Node& element, const Target& target,
                                               bool hierarchy)
{
    const ElementWriter w{*this, element, target};
    Math::Vector4f color = ParseVector3(w.Text(u"Color"), Math::Vector4f(0, 0, 0, 0));
    color.w = 1.0f;
    PutVector(target, 6007, color);
    PutString(target, 6000, w.Text(u"Name"));
    // For lights 6004 is declared as an Int32, for meshes, terrain and cloth as a string, so the
    // ID goes through PutInt here and PutString there. The wrong one would write nothing or treat
    // the field as what it is not.
    const YDBase::YDString id = w.Text(u"ID");
    if (!id.IsEmpty())
        PutInt(target, 6004, ParseInt(id));
    PutFloat(target, 6008, ParseFloat(w.Text(u"Radius")));
    PutFloat(target, 6249, ParseFloat(w.Text(u"IntensityVariation")));
    PutFloat(target, 6250, ParseFloat(w.Text(u"IntensityPeriod")));
    PutFloat(target, 6251, ParseFloat(w.Text(u"IntensityPeriodDelta")));
    // A light of a light hierarchy is baked: it is static whatever its attribute says.
    PutInt(target, 6009, hierarchy || ParseInt(w.Text(u"IsStatic")) != 0 ? 1 : 0);
    PutInt(target, 6296, static_cast<uint8_t>(ParseInt(w.Text(u"AffectsDomain"))));
    w.Flag(u"UseVariationTint", 6340);
    PutInt(target, 6345, static_cast<uint8_t>(ParseInt(w.Text(u"Version"))));
    w.Flag(u"CanBeOccluded", 6339);
}

// Writes what is known about the export itself. Its number, field 6274, depends on the names of
// the other exports, so it is left to ReadRoot.
void ModelHierarchyXMLCompiler::ReadExport(const XML_Document_Node& element, const Target& target)
{
    const YDBase::YDString name = ModelXmlAttribute(element, u"ExportName").ToLower();
    PutString(target, 6052, name);
    // The name is already in lower case, so names that differ only in case share one entry, and
    // the target read last is the one that gets the number.
    m_exports[std::u16string(name.begin(), name.end())] = target;
    PutInt(target, 6238, GetPropertyId(ModelXmlAttribute(element, u"TagName")));
    // The value is the position in the list, from 0 for Vector3 to 10 for UInt32. An unknown type
    // gives -1, which the UInt32 field holds as 4294967295.
    PutInt(target, 6053,
           ModelXmlEnum(ModelXmlAttribute(element, u"ControllerType"),
                        {u"Vector3", u"Vector4", u"Quaternion", u"Float32", u"Float64", u"Int32", u"Gob_Vector3",
                         u"Gob_Vector4", u"Gob_Quaternion", u"Color4", u"UInt32"},
                        -1));
}

// Writes an emitter's attributes; its spawn volume, splat, age map and attachments are child
// structs that the walk has handled before. Most numbers and flags have no fallback, so a missing
// one is stored as 0.
void ModelHierarchyXMLCompiler::ReadEmitter(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    const Math::Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);

    // A spread the text does not give in full keeps 0 for what is missing.
    float spread[2] = {0.0f, 0.0f};
    ParseFloats(w.Text(u"SpawnSpread"), spread, 2);
    PutFloats(target, 6023, spread, 1);
    PutFloats(target, 6024, spread + 1, 1);
    // The array is used twice. Without this reset a MovementSpread with a single number would take
    // its second from SpawnSpread.
    spread[0] = spread[1] = 0.0f;
    ParseFloats(w.Text(u"MovementSpread"), spread, 2);
    PutFloats(target, 6025, spread, 1);
    PutFloats(target, 6026, spread + 1, 1);
    w.String(u"Name", 6000);
    w.String(u"MaterialObject", 6001);
    w.String(u"MaterialLibrary", 6002);
    w.Number(u"Birthrate", 6011);
    w.Number(u"BirthrateRange", 6012);
    w.Number(u"Life", 6013);
    w.Number(u"LifeRange", 6014);
    w.Number(u"ScaleRange", 6015);
    w.Number(u"InitialSpeed", 6016);
    w.Number(u"InitialSpeedRange", 6017);
    w.Number(u"Acceleration", 6018);
    w.Number(u"GravityMultiplier", 6031);
    w.Number(u"InitialRotation", 6299);
    w.Number(u"InitialRotationRange", 6300);
    w.Number(u"InitialRotationSpeed", 6019);
    w.Number(u"InitialRotationSpeedRange", 6020);
    w.Number(u"RotationalAcceleration", 6021);
    w.String(u"TargetName", 6184);
    w.Number(u"TargetAttraction", 6185);
    w.Number(u"TargetRadius", 6186);
    // Here and for the inheritance below the value is the position in the list, and unknown text
    // gives 0, which is also the value of None.
    PutInt(target, 6037,
           ModelXmlEnum(w.Text(u"OrientationBehaviour"),
                        {u"None", u"BillboardToEmitterZ", u"BillboardToWorldZ", u"AlignedToParticleDirection",
                         u"AlignedToWorldZ"},
                        0));
    PutInt(target, 6038,
           ModelXmlEnum(w.Text(u"ParticleInheritance"),
                        {u"None", u"InheritFromEmitter", u"InheritFromParent", u"InheritFromObjectBase",
                         u"InheritFromParentToolsetHack", u"InheritFromObjectBaseToolsetHack"},
                        0));
    PutInt(target, 6234, w.Text(u"EmitterType").EqualsNoCase(u"Explosion") ? 1 : 0);
    w.Flag(u"BirthrateInParticlesPerMeter", 6028);
    w.Flag(u"ParticlesAffectedByWind", 6030);
    w.Flag(u"ParticlesFollowPath", 6032);
    w.Flag(u"LinkParticlesTogether", 6033);
    w.Flag(u"UpdateOnlyWhenVisible", 6034);
    w.Flag(u"EnableParticleCollisions", 6035);
    w.Flag(u"InheritVelocityInsteadOfPosition", 6036);
    w.Flag(u"SpawnDirectionTracksTarget", 6187);
    w.Flag(u"KillParticleWhenTargetHit", 6188);
    w.Flag(u"PhysicsEmitter", 6239);
    w.Flag(u"PhysicsObjectSpawn", 6243);
    w.Number(u"Bounciness", 6282);
    w.Number(u"Friction", 6283);
    w.String(u"MeshParticleModel", 6284);
    // Missing, this gives 1000 and not 0 like most of the numbers around it; an empty attribute
    // still gives 0.
    w.Number(u"InvMovementSpreadUpdateDelay", 6022, u"1000");
    PutInt(target, 6308, ParseInt(w.Text(u"UVDistributionSize", u"1")));
    w.Flag(u"IgnoreDistortion", 6309);
    w.Flag(u"SplatEmitter", 6321);
    PutInt(target, 6323, static_cast<uint8_t>(ParseInt(w.Text(u"LOD"))));
    PutVector(target, 6302, ParseVector3(w.Text(u"MeshParticleUpAxis", u"0 0 1"), zero));
    PutVector(target, 6303, ParseVector3(w.Text(u"MeshParticleRollAxis", u"1 0 0"), zero));
    PutVector(target, 6294, ParseVector3(w.Text(u"WorldAxisAcceleration", u"0 0 0"), zero));
    w.Flag(u"ObjectSpaceAcceleration", 6298);
    PutVector(target, 6279, ParseVector4(w.Text(u"AgeMapColorMultiplier", u"1 1 1 1"), zero));
    w.Number(u"AgeMapScaleXMultiplier", 6280, u"1");
    w.Number(u"AgeMapScaleYMultiplier", 6281, u"1");
    // A flipbook past a byte is no flipbook; a one-frame contact sheet is none either.
    uint32_t rows = ParseUInt(w.Text(u"FlipbookRows"));
    uint32_t columns = ParseUInt(w.Text(u"FlipbookColumns"));
    int32_t type = ModelXmlEnum(w.Text(u"FlipbookType"), {u"ContactSheet", u"Volume"}, 0, 1);
    // A count over 255 becomes 1 instead of being cut to its low byte, by which 260 rows would
    // turn into 4. A missing count is 0 and is stored as 0.
    if (rows > 255)
        rows = 1;
    if (columns > 255)
        columns = 1;
    // This comes after the limits above so that it sees their result: a contact sheet of 300 by 1
    // becomes 1 by 1 and loses its type. Only type 1 is affected; a Volume of 1 by 1 keeps type 2.
    if (rows == 1 && columns == 1 && type == 1)
        type = 0;
    PutInt(target, 6181, rows);
    PutInt(target, 6182, columns);
    PutInt(target, 6189, type);
    w.Number(u"FramesPerSecond", 6180);
    w.UnsignedFlag(u"RandomStartFrame", 6183);
    w.String(u"UserParamName", 6325);
    w.Flag(u"UseVariationTint", 6340);
}

// Writes a splat particle. Its flipbook names have the same values as the emitter's, but none of
// the emitter's corrections apply: 260 rows are stored here as 4, and a contact sheet of 1 by 1
// stays type 1.
void ModelHierarchyXMLCompiler::ReadSplat(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    PutVector(target, 6344, ParseVector4(w.Text(u"AgeMapColorMultiplier", u"1 1 1 1"), Math::Vector4f(0, 0, 0, 0)));
    w.Number(u"Width", 6310);
    w.Number(u"Height", 6311);
    PutInt(target, 6312, ParseUInt(w.Text(u"NumSamplesW", u"0")));
    PutInt(target, 6313, ParseUInt(w.Text(u"NumSamplesH", u"0")));
    w.Number(u"OrientationRangeRadians", 6314);
    w.Number(u"Lifespan", 6315);
    PutString(target, 6324, w.Text(u"MaterialObject"));
    PutInt(target, 6316, ModelXmlEnum(w.Text(u"FlipbookType"), {u"ContactSheet", u"Volume"}, 0, 1));
    // Splat rows and columns are kept as their low byte, unclamped: what the tools wrote.
    PutInt(target, 6318, static_cast<uint8_t>(ParseUInt(w.Text(u"FlipbookRows"))));
    PutInt(target, 6319, static_cast<uint8_t>(ParseUInt(w.Text(u"FlipbookColumns"))));
    w.Number(u"FramesPerSecond", 6317);
    w.UnsignedFlag(u"RandomStartFrame", 6320);
    w.UnsignedFlag(u"HoldLastFrame", 6341);
}

void ModelHierarchyXMLCompiler::ReadSpawnVolume(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    const Math::Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    // A missing type becomes "Mesh", which is not in the list and so gives 0: the volume is then
    // described by its Data children, which have been written by now. Sphere is 1, Cylinder 2 and
    // Box 3.
    const int32_t shape = ModelXmlEnum(w.Text(u"SpawnVolumeType", u"Mesh"), {u"Sphere", u"Cylinder", u"Box"}, 0, 1);
    PutInt(target, 6285, shape);
    // Only the fields of the chosen shape are written: a radius for sphere and cylinder, axis and
    // length for the cylinder, two corners for the box. The others stay unset, so a reader must
    // look at 6285 first.
    if (shape == 1 || shape == 2)
        PutFloat(target, 6286, ParseFloat(w.Text(u"Radius", u"1")));
    if (shape == 2)
    {
        PutVector(target, 6288, ParseVector3(w.Text(u"Axis", u"0 0 1"), zero));
        PutFloat(target, 6287, ParseFloat(w.Text(u"Length", u"1")));
    }
    if (shape == 3)
    {
        PutVector(target, 6289, ParseVector3(w.Text(u"MinCorner", u"0 0 0"), zero));
        PutVector(target, 6290, ParseVector3(w.Text(u"MaxCorner", u"1 1 1"), zero));
    }
    w.UnsignedFlag(u"SpawnWithinVolume", 6045);
    w.UnsignedFlag(u"InvertSpawnVolumeNormals", 6046);
    w.UnsignedFlag(u"UseVolumeNormalsForDirection", 6291);
}

// A Data element under a spawn volume is written into its own struct; elsewhere it is collected
// for ReadMeshGroup. An element ReadDataElement refuses is neither written nor collected.
void ModelHierarchyXMLCompiler::ReadData(const XML_Document_Node& element, const Target& target)
{
    std::unique_ptr<StreamDataRecord> record = ReadDataElement(element);
    if (!record)
        return;
    // The top of the stack is the Data element itself and the entry below it the parent. The size
    // is tested first because the stack could hold a single entry.
    const bool underSpawnVolume = m_kinds.size() >= 2 && m_kinds[m_kinds.size() - 2] == ElementKindSpawnVolume;
    if (!underSpawnVolume)
    {
        // The two lists run in step: record i was read from element i, and ReadMeshGroup relies on
        // that. The element pointers stay valid because the document tree outlives the walk.
        m_collectedRecords.push_back(std::move(record));
        m_collectedElements.push_back(&element);
        return;
    }
    if (record->kind == StreamDataRecord::KindIndexStream)
    {
        // Refuses indices that are not 16 bits wide and, when a primitive type other than 0 is
        // set, counts that are not a multiple of three. The struct already exists and stays in its
        // parent's list with its fields unset.
        if (record->indexType != StreamIndex16 || (record->primitiveType != 0 && record->count % 3 != 0))
            return;
        // A text shorter than its count gives the indices it holds, and the count says so.
        const uint32_t count = static_cast<uint32_t>(
            std::clamp<int64_t>(record->count, 0, static_cast<int64_t>(record->indices16.size())));
        // Field 6168 tells the two kinds of stream apart: 1 for indices, 0 for the vertex stream
        // below.
        PutInt(target, 6168, 1);
        PutInt(target, 6169, record->indexType);
        PutInt(target, 6173, count);
        PutInt(target, 6174, record->primitiveType);
        if (count > 0)
            PutList(target, 8, m_doc->AllocateUInt16List(count, record->indices16.data()));
        return;
    }
    // The numbers are stored as vectors of three whatever the stream's type, so they must divide
    // by three. A Float3 stream does by itself; for the others a multiple of three elements
    // ensures it: three Float4 elements are twelve numbers and become four vectors.
    if (record->type != StreamTypeFloat3 && record->count % 3 != 0)
        return;
    PutInt(target, 6168, 0);
    PutInt(target, 6167, record->usage);
    PutInt(target, 6169, record->type);
    PutInt(target, 6173, record->count);
    PutInt(target, 6172, record->instance ? 1 : 0);
    PutInt(target, 6171, record->looping ? 1 : 0);
    PutInt(target, 6175, record->frequency);
    std::vector<Math::Vector3f> points;
    // Takes whole groups of three, so one or two numbers left over are dropped: seven numbers give
    // two vectors.
    for (size_t i = 0; i + 3 <= record->numbers.size(); i += 3)
        points.emplace_back(record->numbers[i], record->numbers[i + 1], record->numbers[i + 2]);
    if (!points.empty())
        PutList(target, 16, m_doc->AllocateVector3List(static_cast<uint32_t>(points.size()), points.data()));
}

// Builds one mesh chunk from the streams collected under the group and writes it as the group's
// fields. The chunk also stays in m_meshChunk for the cloth that holds the group. When no chunk
// can be built the group's fields stay unset and the compile goes on.
void ModelHierarchyXMLCompiler::ReadMeshGroup(const Target& target)
{
    // The group's streams go through the mesh XML reader's stream and chunk builders, keeping the
    // types they declare: the compiled chunk is then the one the ".msh" of the same text holds.
    MeshChunkXMLBuilder chunkBuilder;
    int32_t largestElementCount = 0;
    for (size_t i = 0; i < m_collectedElements.size(); ++i)
    {
        XMLParser2::AttributeMap attributes;
        for (const auto& [name, value] : m_collectedElements[i]->GetAttributes())
            attributes.emplace(name, value);
        auto stream = std::make_unique<StreamDataXMLBuilder>();
        // The builder needs the attributes and the type setting before the text arrives, as they
        // say how the text is to be read; Finish comes after the text has been added.
        stream->SetAttributes(attributes);
        stream->SetKeepDeclaredTypes(true);
        const YDBase::YDString& text = m_collectedRecords[i]->text;
        stream->AppendStreamText(text.c_str(), static_cast<int32_t>(text.Length()));
        if (stream->IsVertexStream())
            largestElementCount = std::max(largestElementCount, stream->GetElementCount());
        // An index stream is given the largest element count of the vertex streams that came
        // before it, so the order of the Data elements in the text has an effect.
        if (stream->IsIndexStream())
            stream->SetLargestVertexCount(largestElementCount);
        stream->Finish();
        // A stream that failed is left out and the chunk is built from the others; whether that
        // still makes a chunk is asked of the chunk builder below.
        if (!stream->HasFailed())
            chunkBuilder.AddStream(std::move(stream));
    }
    // Cleared even when the group fails later, so that the next group does not start with these
    // streams.
    m_collectedRecords.clear();
    m_collectedElements.clear();
    chunkBuilder.Finish();
    std::unique_ptr<MeshChunk> built = chunkBuilder.HasFailed() ? nullptr : chunkBuilder.TakeChunk();
    // A group that builds nothing leaves no chunk for a later cloth: it must not cook an older one.
    m_meshChunk.reset();
    if (!built)
        return;
    m_meshChunk = std::make_unique<ClothMeshSource>();
    // The bytes are copied because the builder ends with this method, while CookCloth reads them
    // afterwards.
    m_meshChunk->vertices = chunkBuilder.GetVertexData();
    m_meshChunk->indices = chunkBuilder.GetIndexData();
    m_meshChunk->chunk = std::move(built);
    // `built` is empty after the move, so the chunk is reached through its new owner from here on.
    const MeshChunk* const chunk = m_meshChunk->chunk.get();
    PutInt(target, 8000, chunk->vertexSize);
    PutInt(target, 8001, chunk->vertexCount);
    PutInt(target, 8002, chunk->indexCount);
    PutInt(target, 8003, chunk->primitiveType);
    PutInt(target, 8004, chunk->indexFormat);
    const std::vector<uint8_t>& vertices = chunkBuilder.GetVertexData();
    const std::vector<uint8_t>& indices = chunkBuilder.GetIndexData();
    if (!vertices.empty())
        PutList(target, 8022, m_doc->AllocateUInt8List(static_cast<uint32_t>(vertices.size()), vertices.data()));
    if (!indices.empty())
        PutList(target, 8023, m_doc->AllocateUInt8List(static_cast<uint32_t>(indices.size()), indices.data()));
    const auto element = m_structIndices.find(ModelXmlLabel("vtdl"));
    // These cursors are made only after the byte lists have been allocated, as those allocations
    // may move the data. The bounds are held in place, so they need no struct allocated; their
    // position is turned into an ordinary target for PutVector.
    const GFF4BuildCursor group = CursorOf(target);
    const GFF4BuildCursor box = group.GetFieldCursor(group.FindField(8020));
    if (!box.IsEmpty())
    {
        const Target bounds{box.GetStructIndex(), box.GetOffset()};
        PutVector(bounds, 8017, chunk->boxMinimum);
        PutVector(bounds, 8018, chunk->boxMaximum);
        const Math::Vector4f& centre = chunk->sphere.GetCentre();
        // The bounding sphere takes a single field: the centre in x, y and z and the radius in w.
        PutVector(bounds, 8019, Math::Vector4f(centre.x, centre.y, centre.z, chunk->sphere.GetRadius()));
    }
    if (element == m_structIndices.end())
        return;
    // The end marker is the reader's to add, as for a chunk of a mesh file.
    uint32_t count = chunk->GetDeclarationLength();
    // The count is tested first, since count - 1 on an empty declaration would wrap round and
    // index far outside it.
    if (count > 0 && chunk->declaration[count - 1].stream == Graphics::kVertexElementEnd)
        --count;
    if (count == 0)
        return;
    const uint32_t list = m_doc->AllocateStructList(element->second, count);
    PutList(target, 8025, list);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4BuildCursor at = m_doc->ListAt(list).GetElement(i);
        const Target entry{element->second, at.GetOffset()};
        const Graphics::VertexElement& e = chunk->declaration[i];
        PutInt(entry, 8026, e.stream);
        PutInt(entry, 8027, e.offset);
        PutInt(entry, 8028, e.type);
        PutInt(entry, 8029, e.usage);
        PutInt(entry, 8030, e.usageIndex);
        PutInt(entry, 8031, e.reserved);
    }
}

// ---- Cloth elements of the model document

namespace
{
// A number of the cloth's description: read only when its text is not empty.
float ModelXmlNumberOr(const YDBase::YDString& text, float fallback)
{
    // Unlike a plain ParseFloat, where empty text means 0, this gives the fallback. Text that is
    // there but not a number still gives 0, not the fallback.
    return text.IsEmpty() ? fallback : ModelHierarchyXMLCompiler::ParseFloat(text);
}

struct ModelXmlNamedLabel
{
    const char16_t* name;
    uint32_t label;
};

constexpr ModelXmlNamedLabel kModelXmlClothFlags[] = {
    {u"CF_PRESSURE", 6211},         {u"CF_STATIC", 6212},           {u"CF_DISABLE_COLLISION", 6213},
    {u"CF_SELFCOLLISION", 6214},    {u"CF_VISUALIZATION", 6215},    {u"CF_GRAVITY", 6216},
    {u"CF_BENDING", 6217},          {u"CF_BENDING_ORTHO", 6218},    {u"CF_DAMPING", 6219},
    {u"CF_COLLISION_TWOWAY", 6220}, {u"CF_TRIANGLE_COLLISION", 6221}, {u"CF_TEARABLE", 6222},
    {u"CF_HARDWARE", 6223},         {u"CF_COMDAMPING", 6224},
};

// The collision-mask fields in the order shapes and cloths name them.
constexpr uint32_t kModelXmlMaskLabels[] = {6063, 6064, 6065, 6066, 6067, 6068, 6069,
                                            6178, 6179, 6070, 6305, 6277, 6295};
// Runs in step with kModelXmlMaskLabels: name i belongs to label i, so EFFECTS, at position 7, is
// 6178. The labels are not consecutive, hence a table. The loops run over the size of the label
// list, so both lists must keep the same length. Cloths and shapes put different prefixes before
// these names.
constexpr const char16_t* kModelXmlMaskNames[] = {u"ALL",       u"NONE",        u"ITEMS",          u"CREATURES",
                                                  u"PLACEABLES", u"TRIGGERS",    u"STATICGEOMETRY", u"EFFECTS",
                                                  u"WAYPOINTS",  u"NONWALKABLE", u"WALKABLE",       u"WATER",
                                                  u"TERRAIN_WALL"};

// Where a chunk keeps its positions as floats in the vertex stream the chunk's bytes hold; -1
// when it keeps none the cooker can read (three floats first).
int32_t ModelXmlFloatPositionOffset(const MeshChunk& chunk)
{
    for (uint32_t i = 0; i < chunk.GetDeclarationLength(); ++i)
    {
        const Graphics::VertexElement& e = chunk.declaration[i];
        if (e.stream == Graphics::kVertexElementEnd)
            break;
        // D3DDECLUSAGE_POSITION with D3DDECLTYPE_FLOAT3 or FLOAT4.
        if (e.stream == 0 && e.usage == 0 && (e.type == 2 || e.type == 3))
            return e.offset;
    }
    return -1;
}

// Every index below the vertex count and whole triangles only: what a cooker can read safely.
template <class Index>
bool ModelXmlIndicesFit(const Index* indices, uint64_t count, uint64_t vertexCount)
{
    // A count of 0 passes, as there is nothing to be out of range, so both callers test for an
    // empty list themselves. With three vertices 0 1 2 passes and 0 1 3 does not. The comparison
    // is made in 64 bits, so neither index width can wrap.
    if (count % 3 != 0)
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
            return false;
    return true;
}
}

// Writes the cloth's settings, then cooks its mesh when a mesh group left one. The group and the
// per-vertex lists are children of the cloth, so they have been read by the time this runs.
void ModelHierarchyXMLCompiler::ReadCloth(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    struct Parameter
    {
        const char16_t* name;
        uint32_t label;
        float fallback;
    };
    static constexpr Parameter kParameters[] = {
        {u"Thickness", 6195, 0.01f},
        {u"Density", 6196, 10.0f},
        {u"BendingStiffness", 6197, 1.0f},
        {u"StretchingStiffness", 6198, 1.0f},
        {u"DampingCoefficient", 6199, 0.5f},
        {u"Friction", 6200, 0.5f},
        {u"Pressure", 6201, 1.0f},
        {u"TearFactor", 6202, 1.5f},
        {u"CollisionResponseCoefficient", 6203, 0.2f},
        {u"AttachmentResponseCoefficient", 6204, 0.2f},
        {u"AttachmentTearFactor", 6205, 1.5f},
        {u"WakeUpCounter", 6208, 0.4f},
        {u"SleepLinearVelocity", 6209, -1.0f},
    };
    // These fallbacks apply to a missing and to an empty attribute alike, unlike those passed to
    // ElementWriter::Number, which cover only a missing one.
    for (const Parameter& p : kParameters)
        PutFloat(target, p.label, ModelXmlNumberOr(w.Text(p.name), p.fallback));
    const YDBase::YDString iterations = w.Text(u"SolverIterations");
    PutInt(target, 6206, iterations.IsEmpty() ? 5u : ParseUInt(iterations));
    PutVector(target, 6207, ParseVector3(w.Text(u"ExternalAcceleration"), Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f)));
    w.String(u"Name", 6000);
    w.String(u"ID", 6004);
    w.String(u"MaterialObject", 6001);
    w.String(u"MaterialLibrary", 6002);
    w.UnsignedFlag(u"CastRuntimeShadow", 6176);
    for (const ModelXmlNamedLabel& flag : kModelXmlClothFlags)
        w.UnsignedFlag(flag.name, flag.label);
    // A cloth's masks are numbers, unlike a shape's "true" words.
    for (size_t i = 0; i < std::size(kModelXmlMaskLabels); ++i)
    {
        const std::u16string name = std::u16string(u"TAG_COLLISIONMASK_") + kModelXmlMaskNames[i];
        w.UnsignedFlag(name.c_str(), kModelXmlMaskLabels[i]);
    }
    if (!m_meshChunk)
        return;
    // Cooking uses the gathered masses and flags, so they are cleared after it. Left in place, the
    // next cloth's numbers would be added behind them and matched to the wrong vertices.
    CookCloth(target);
    m_clothMasses.clear();
    m_clothFlags.clear();
}

// Hands the cloth's mesh to the physics system and stores the cooked bytes in field 6232. The
// cooker gets bare pointers and counts, so these are checked here against the bytes actually held.
// When a check or the cooking fails the field stays unset and the cloth keeps its other settings;
// the compile does not fail.
void ModelHierarchyXMLCompiler::CookCloth(const Target& target)
{
    const MeshChunk& chunk = *m_meshChunk->chunk;
    const YDBase::YDString name = ModelXmlAttribute(*m_root, u"Name");
    const int32_t positions = ModelXmlFloatPositionOffset(chunk);
    // Held in 64 bits so that the products with the vertex and index sizes below cannot overflow
    // and slip past the size checks.
    const uint64_t vertexCount = chunk.vertexCount;
    const uint32_t indexSize = chunk.indexFormat == Mesh::kIndex32 ? 4u : 2u;
    const uint64_t indexCount = chunk.indexCount;
    const std::vector<uint8_t>& indices = m_meshChunk->indices;
    // A position is three floats, 12 bytes, and has to lie inside its vertex: with 32-byte
    // vertices an offset of 20 fits and 24 does not. Together with the second test this keeps the
    // last vertex's position inside the buffer.
    const bool vertexBytesHeld =
        positions >= 0 && uint64_t(positions) + 12 <= chunk.vertexSize &&
        vertexCount * chunk.vertexSize <= m_meshChunk->vertices.size();
    // The byte size is checked before the indices are looked at, because ModelXmlIndicesFit reads
    // as many of them as it is told.
    bool indicesFit = indexCount > 0 && indexCount * indexSize <= indices.size();
    if (indicesFit)
        indicesFit = indexSize == 4 ? ModelXmlIndicesFit(reinterpret_cast<const uint32_t*>(indices.data()), indexCount, vertexCount)
                                    : ModelXmlIndicesFit(reinterpret_cast<const uint16_t*>(indices.data()), indexCount, vertexCount);
    if (!vertexBytesHeld || !indicesFit)
    {
        QM_LOG(Warning, u"Model \"%s\": the cloth's mesh has no float positions or indices outside its %u vertices; no cloth mesh is cooked",
               name.c_str(), static_cast<uint32_t>(vertexCount));
        return;
    }
    Physics::ClothMeshPrototype cloth;
    cloth.vertexCount = chunk.vertexCount;
    cloth.bytesPerVertex = chunk.vertexSize;
    // Points at the first vertex's position, and the stride of a whole vertex leads to the next
    // one. The prototype borrows this memory, the indices and the lists below, so they must stay
    // unchanged until CookClothMesh returns.
    cloth.vertices = m_meshChunk->vertices.data() + positions;
    cloth.triangleCount = static_cast<uint32_t>(indexCount / 3);
    cloth.bytesPerIndex = indexSize;
    cloth.indices = indices.data();
    // A list shorter than the vertices would be read past its end: it is passed only whole.
    if (!m_clothMasses.empty() && m_clothMasses.size() >= vertexCount)
    {
        cloth.vertexMasses = m_clothMasses.data();
        cloth.bytesPerVertexMass = 4;
    }
    if (!m_clothFlags.empty() && m_clothFlags.size() >= vertexCount)
    {
        cloth.vertexFlags = m_clothFlags.data();
        cloth.bytesPerVertexFlag = 4;
        // The flag list is passed with a bit of its own besides the pointer; the masses are given
        // by pointer and stride alone.
        cloth.flags |= Physics::ClothMeshPrototype::kVertexFlagsGiven;
    }
    cloth.weldingDistance = 0.0001f;
    std::vector<uint8_t> cooked;
    if (Ydrin::GetPhysics().CookClothMesh(cloth, cooked))
        PutList(target, 6232, m_doc->AllocateUInt8List(static_cast<uint32_t>(cooked.size()), cooked.data()));
}

// Which fields are written depends on the type: 1 for colliding shapes, 2 for a named shape, 3 for
// a vertex, 0 for unknown text. The shape's name goes with 2 and 3, the local position and vertex
// number with 3 alone.
void ModelHierarchyXMLCompiler::ReadClothAttachment(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    const int32_t type = ModelXmlEnum(w.Text(u"Type"), {u"CollidingShapes", u"Shape", u"Vertex"}, 0, 1);
    PutInt(target, 6225, type);
    w.UnsignedFlag(u"TwoWayAttachment", 6227);
    w.UnsignedFlag(u"TearableAttachment", 6228);
    if (type == 2 || type == 3)
        w.String(u"ShapeName", 6229);
    if (type != 3)
        return;
    PutVector(target, 6231, ParseVector3(w.Text(u"LocalPos"), Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f)));
    PutInt(target, 6230, ParseUInt(w.Text(u"VertexID")));
}

// ---- The physics document

namespace
{
// Used where a joint's text gives no maximum force or torque, no motor velocity or no drive force
// limit.
constexpr float kModelXmlInfinity = std::numeric_limits<float>::infinity();
constexpr double kModelXmlFourThirdsPi = 4.18879044;
constexpr double kModelXmlPi = 3.14159265358979323846;

// The structs of the physics document. "node" and "mshh" appear in the model's table too, but with
// other fields, and the two tables are never mixed. Nothing here holds a struct in place, so the
// order of rows is free. Joint types without fields still have a definition, because the struct's
// type alone tells a reader which joint it is.
std::vector<std::pair<uint32_t, std::vector<ModelXmlField>>> PhysicsXmlStructTable()
{
    const uint32_t s = String, u8 = UInt8, u32 = UInt32, f = Float, v3 = GFF4::Vector3, v4 = GFF4::Vector4;
    const uint32_t q = Quaternion, ref = GenericReference, kids = kModelXmlChildren, bytes = ListFlag | UInt8;
    std::vector<std::pair<uint32_t, std::vector<ModelXmlField>>> table;
    table.push_back({ModelXmlLabel("sphj"),
                     {{6090, v3}, {6091, f}, {6092, v3}, {6093, v3}, {6094, v3}, {6095, v3}, {6096, v3}, {6097, v3},
                      {6098, u32}, {6099, u32}}});
    table.push_back({ModelXmlLabel("revj"),
                     {{6100, v3}, {6101, v3}, {6102, f}, {6103, f}, {6104, u32}, {6105, v3}, {6106, f}, {6107, f},
                      {6108, u8}, {6109, u32}}});
    table.push_back({ModelXmlLabel("plyj"),
                     {{6114, v3}, {6115, v3}, {6116, f}, {6117, f}, {6118, f}, {6119, f}, {6120, f}, {6121, u8},
                      {6122, u32}}});
    table.push_back({ModelXmlLabel("prsj"), {}});
    table.push_back({ModelXmlLabel("pipj"), {}});
    table.push_back({ModelXmlLabel("fxdj"), {}});
    table.push_back({ModelXmlLabel("dstj"), {{6110, f}, {6111, f}, {6112, v3}, {6113, u32}}});
    {
        std::vector<ModelXmlField> d6;
        ModelXmlRange(d6, 6123, 6128, u32);
        ModelXmlRange(d6, 6129, 6133, v4);
        d6.push_back({6134, q});
        // Each of the six drives takes four labels, a number and three floats: 6135 to 6138 for
        // the first, 6155 to 6158 for the last. ReadJoint writes them by the same step of four.
        for (uint32_t drive = 6135; drive <= 6155; drive += 4)
        {
            d6.push_back({drive, u32});
            ModelXmlRange(d6, drive + 1, drive + 3, f);
        }
        ModelXmlRange(d6, 6159, 6161, v3);
        ModelXmlRange(d6, 6162, 6164, f);
        d6.insert(d6.end(), {{6165, u32}, {6166, u32}});
        table.push_back({ModelXmlLabel("d6j "), d6});
    }
    table.push_back({ModelXmlLabel("cylj"), {}});
    {
        std::vector<ModelXmlField> joint = {{6078, s}, {6079, u32}};
        ModelXmlRange(joint, 6081, 6086, v3);
        joint.insert(joint.end(), {{6087, f}, {6088, f}, {6089, u8}, {6080, ref}});
        table.push_back({ModelXmlLabel("jnt "), joint});
    }
    table.push_back({ModelXmlLabel("cvxs"), {{6077, bytes}}});
    table.push_back({ModelXmlLabel("mshs"), {{6074, u32}, {6075, u32}, {6076, f}, {6077, bytes}}});
    table.push_back({ModelXmlLabel("sphs"), {{6072, f}}});
    table.push_back({ModelXmlLabel("caps"), {{6072, f}, {6073, f}}});
    table.push_back({ModelXmlLabel("boxs"), {{6071, v3}}});
    {
        std::vector<ModelXmlField> shape = {{6058, u32}, {6241, s}, {6059, s}, {6060, q}, {6061, v4}, {6245, u32}, {6240, f}};
        ModelXmlRange(shape, 6063, 6069, u8);
        shape.insert(shape.end(), {{6178, u8}, {6179, u8}, {6070, u8}, {6305, u8}, {6277, u8}, {6295, u8}, {6244, u8},
                                   {6252, u8}, {6998, ref}, {6999, kids}});
        table.push_back({ModelXmlLabel("shap"), shape});
    }
    table.push_back({ModelXmlLabel("cobj"), {{6056, f}, {6057, u32}, {6245, u32}, {6999, kids}}});
    table.push_back({ModelXmlLabel("node"), {{6000, s}, {6330, u8}, {6999, kids}}});
    table.push_back({ModelXmlLabel("mshh"), {{6000, s}, {6999, kids}}});
    return table;
}

// The physics walk's struct for an element: 0 for one it does not write.
uint32_t PhysicsXmlLabelOf(const XML_Document_Node& element)
{
    if (ModelXmlIs(element, u"Node") || ModelXmlIs(element, u"BoneHierarchy"))
        return ModelXmlLabel("node");
    if (ModelXmlIs(element, u"NodeMesh") || ModelXmlIs(element, u"MeshHierarchy"))
        return ModelXmlLabel("mshh");
    if (ModelXmlIs(element, u"CollisionObject"))
        return ModelXmlLabel("cobj");
    if (ModelXmlIs(element, u"Shape"))
        return ModelXmlLabel("shap");
    if (ModelXmlIs(element, u"Joint"))
        return ModelXmlLabel("jnt ");
    return 0;
}

// Bounded by the document tree's own depth limit.
bool PhysicsXmlHoldsCollisionObject(const XML_Document_Node& element)
{
    for (size_t i = 0; i < element.GetChildCount(); ++i)
    {
        const XML_Document_Node& child = *element.GetChild(i);
        if (ModelXmlIs(child, u"CollisionObject") || PhysicsXmlHoldsCollisionObject(child))
            return true;
    }
    return false;
}

// Returns the position in the list, so Cloth is 2. Missing or unknown text gives 0, the same as
// None.
int32_t PhysicsXmlCollisionGroup(const YDBase::YDString& text)
{
    return ModelXmlEnum(text, {u"None", u"Particles", u"Cloth", u"Creatures", u"Controllers"}, 0);
}

// Only the word "true" counts, in upper or lower case; "1" is false here, whereas the cloth's
// masks take numbers.
bool PhysicsXmlIsTrue(const YDBase::YDString& text)
{
    return text.EqualsNoCase(u"true");
}
}

// Adds the physics definitions and keeps their indices in a map of their own, since the same label
// has a different index in each document. A definition that cannot be added fails the compile,
// unlike in DeclareModelStructs.
void ModelHierarchyXMLCompiler::DeclarePhysicsStructs()
{
    for (const auto& [label, fields] : PhysicsXmlStructTable())
    {
        GFF4StructDefinition definition(label);
        for (const ModelXmlField& field : fields)
            definition.AddField(field.label, field.type);
        const int32_t index = m_doc->AddStructDefinition(definition);
        if (index >= 0)
            m_physicsStructIndices[label] = static_cast<uint32_t>(index);
        else
            m_failed = true;
    }
    GFF4StructDefinition root(ModelXmlLabel("mdlh"));
    root.AddField(6000, String);
    root.AddField(6999, kModelXmlChildren);
    if (m_doc->SetRootStructDefinition(root) != 0)
        m_failed = true;
}

bool ModelHierarchyXMLCompiler::CompilePhysics(uint32_t platform, std::span<const uint8_t>& bytes)
{
    bytes = {};
    if (!m_root)
        return false;
    m_physics = std::make_unique<GFF4DocumentForBuild>(YDBase::FourCC("PHY "), YDBase::FourCC("V0.1"));
    // The Put methods and CursorOf write to whatever m_doc points at, so it is turned to the
    // physics document for this walk and back again afterwards. Between the two there is no early
    // return; one added there would leave the model's document switched out.
    GFF4DocumentForBuild* const previous = m_doc;
    m_doc = m_physics.get();
    m_physicsStructIndices.clear();
    m_kinds.clear();
    m_vertexNumbers.clear();
    m_indexNumbers.clear();
    m_hasVertexNumbers = false;
    m_hasIndexNumbers = false;
    m_failed = false;
    DeclarePhysicsStructs();
    const bool written = !m_failed && WritePhysicsElement(*m_root, ModelXmlLabel("mdlh"), Target{0, 0}, 1) && !m_failed;
    if (written)
        bytes = m_doc->Write(platform);
    m_doc = previous;
    return written && !bytes.empty();
}

// Returns NoOffset both for a label without a definition and for an allocation that failed, so
// callers have one value to test before they write.
ModelHierarchyXMLCompiler::Target ModelHierarchyXMLCompiler::NewPhysicsStruct(uint32_t label)
{
    const auto index = m_physicsStructIndices.find(label);
    if (index == m_physicsStructIndices.end())
        return Target{0, NoOffset};
    return Target{index->second, m_doc->AllocateStruct(index->second)};
}

// The counterpart of WriteModelElement for the physics document: children first, then the
// element's own attributes. ReadShape depends on that order, as it cooks the points and indices
// its VertexData and IndexData children gathered.
bool ModelHierarchyXMLCompiler::WritePhysicsElement(const XML_Document_Node& element, uint32_t label,
                                                    const Target& target, uint32_t depth)
{
    if (depth > static_cast<uint32_t>(XML_Document_Node::MaxDepth))
        return false;
    m_kinds.push_back(GetElementKind(element.GetName()));
    std::vector<uint32_t> pairs;
    for (size_t i = 0; i < element.GetChildCount() && !m_failed; ++i)
    {
        const XML_Document_Node& child = *element.GetChild(i);
        if (ModelXmlIs(child, u"VertexData") || ModelXmlIs(child, u"IndexData"))
        {
            const YDBase::YDString text = ModelXmlTrimmed(child.GetText());
            if (ModelXmlIs(child, u"VertexData"))
            {
                ModelXmlAppend(m_vertexNumbers, ParseFloatList(text));
                // Set even when the text holds no number, so CookShape can tell a shape without
                // the element, which it passes over silently, from one whose data is no use, which
                // it logs.
                m_hasVertexNumbers = true;
            }
            else
            {
                ModelXmlAppend(m_indexNumbers, ParseUIntList(text));
                m_hasIndexNumbers = true;
            }
            continue;
        }
        const uint32_t childLabel = PhysicsXmlLabelOf(child);
        // A mesh element gets a struct only when a collision object stands somewhere below it, so
        // meshes that are only drawn leave no trace in the physics document.
        if (childLabel == 0 || (childLabel == ModelXmlLabel("mshh") && !PhysicsXmlHoldsCollisionObject(child)))
            continue;
        const Target created = NewPhysicsStruct(childLabel);
        if (created.offset == NoOffset || !WritePhysicsElement(child, childLabel, created, depth + 1))
        {
            m_failed = true;
            break;
        }
        pairs.push_back(StructFlag | created.structIndex);
        pairs.push_back(created.offset);
    }
    if (!m_failed && !pairs.empty())
        PutList(target, 6999, m_doc->AllocateGenericList(static_cast<uint32_t>(pairs.size() / 2), pairs.data()));
    if (!m_failed)
        ReadPhysicsElement(element, label, target);
    m_kinds.pop_back();
    return !m_failed;
}

void ModelHierarchyXMLCompiler::ReadPhysicsElement(const XML_Document_Node& element, uint32_t label,
                                                   const Target& target)
{
    const ElementWriter w{*this, element, target};
    if (label == ModelXmlLabel("mdlh") || label == ModelXmlLabel("mshh"))
        w.String(u"Name", 6000);
    else if (label == ModelXmlLabel("node"))
    {
        w.String(u"Name", 6000);
        PutInt(target, 6330, static_cast<uint8_t>(ParseUInt(w.Text(u"SoundMaterialType"))));
    }
    else if (label == ModelXmlLabel("cobj"))
        ReadCollisionObject(element, target);
    else if (label == ModelXmlLabel("shap"))
        ReadShape(element, target);
    else if (label == ModelXmlLabel("jnt "))
        ReadJoint(element, target);
}

void ModelHierarchyXMLCompiler::ReadCollisionObject(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    PutFloat(target, 6056, ModelXmlNumberOr(w.Text(u"Density"), 10.0f));
    // Static is asked first, so an object marked both static and kinematic is static. The values
    // are 2 for static, 1 for kinematic and 0 for neither.
    const int32_t motion = PhysicsXmlIsTrue(w.Text(u"Static")) ? 2 : PhysicsXmlIsTrue(w.Text(u"Kinematic")) ? 1 : 0;
    PutInt(target, 6057, motion);
    PutInt(target, 6245, PhysicsXmlCollisionGroup(w.Text(u"CollisionGroup")));
}

// Writes the fields shared by all shapes, then a second struct for the shape's own type, which
// field 6998 refers to. A type that is not in the list has no second struct, and its number is
// stored as -1 in the field's 32 bits.
void ModelHierarchyXMLCompiler::ReadShape(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    const Math::Vector4f point(0.0f, 0.0f, 0.0f, 1.0f);
    const int32_t type = ModelXmlEnum(w.Text(u"Type"), {u"Sphere", u"Box", u"Capsule", u"Convex", u"Mesh"}, -1, 1);
    PutInt(target, 6058, type);
    PutVector(target, 6060, ParseVector4(w.Text(u"Rotation"), point));
    PutVector(target, 6061, ParseVector4(w.Text(u"Position"), point));
    PutInt(target, 6245, PhysicsXmlCollisionGroup(w.Text(u"CollisionGroup")));
    // Spawning is allowed unless the attribute has text that reads as 0; missing and empty both
    // mean allowed.
    const YDBase::YDString spawn = w.Text(u"AllowEmitterSpawn");
    PutInt(target, 6244, spawn.IsEmpty() || ParseUInt(spawn) != 0 ? 1 : 0);
    w.String(u"Name", 6241);
    w.String(u"PMatName", 6059);
    for (size_t i = 0; i < std::size(kModelXmlMaskLabels); ++i)
    {
        const std::u16string name = std::u16string(u"GROUP_MASK_") + kModelXmlMaskNames[i];
        PutInt(target, kModelXmlMaskLabels[i], PhysicsXmlIsTrue(w.Text(name.c_str())) ? 1 : 0);
    }
    PutInt(target, 6252, PhysicsXmlIsTrue(w.Text(u"Fadeable")) ? 1 : 0);

    // In the order of the type names above, whose values start at 1, hence the type - 1 when
    // indexing: Box is 2 and takes the second entry. The range test in front of it keeps an
    // unknown type, -1, out.
    static constexpr uint32_t kTypeLabels[] = {ModelXmlLabel("sphs"), ModelXmlLabel("boxs"), ModelXmlLabel("caps"),
                                               ModelXmlLabel("cvxs"), ModelXmlLabel("mshs")};
    // Worked out for spheres, boxes and capsules; for the other types 6240 is written as 0.
    double volume = 0.0;
    if (type >= 1 && type <= 5)
    {
        const Target typed = NewPhysicsStruct(kTypeLabels[type - 1]);
        if (typed.offset == NoOffset)
        {
            m_failed = true;
            return;
        }
        // Both cursors are made after the new struct was allocated, as that may have moved the
        // data.
        CursorOf(target).SetGenericReference(CursorOf(target).FindField(6998), StructFlag | typed.structIndex,
                                             typed.offset);
        if (type == 1)
        {
            const double radius = ParseFloat(w.Text(u"Radius"));
            PutFloat(typed, 6072, static_cast<float>(radius));
            volume = kModelXmlFourThirdsPi * radius * radius * radius;
        }
        else if (type == 2)
        {
            const Math::Vector4f dims(ParseFloat(w.Text(u"DimX")), ParseFloat(w.Text(u"DimY")),
                                      ParseFloat(w.Text(u"DimZ")), 0.0f);
            PutVector(typed, 6071, dims);
            volume = double(dims.x) * dims.y * dims.z;
        }
        else if (type == 3)
        {
            const double radius = ParseFloat(w.Text(u"Radius"));
            const double height = ParseFloat(w.Text(u"Height"));
            PutFloat(typed, 6072, static_cast<float>(radius));
            PutFloat(typed, 6073, static_cast<float>(height));
            // Two half spheres and a cylinder, so the height is that of the straight part without
            // the caps: radius 1 and height 2 give about 4.19 + 6.28 = 10.47.
            volume = kModelXmlFourThirdsPi * radius * radius * radius + kModelXmlPi * radius * radius * height;
        }
        else if (type == 4)
            CookShape(typed, false, 0, 0.0f);
        else
        {
            PutInt(typed, 6074, w.Text(u"MeshFlags").EqualsNoCase(u"SSC") ? 1 : 0);
            const YDBase::YDString axis = w.Text(u"HeightAxis");
            // 0 means an ordinary triangle mesh; any other axis makes CookShape describe a height
            // field.
            const uint32_t heightAxis = axis.IsEmpty() ? 0u : ParseUInt(axis);
            const float heightExtent = ModelXmlNumberOr(w.Text(u"HeightExtent"), 0.0f);
            PutInt(typed, 6075, heightAxis);
            PutFloat(typed, 6076, heightExtent);
            CookShape(typed, true, heightAxis, heightExtent);
        }
    }
    if (type == 4 || type == 5)
    {
        // The points and indices belong to this shape and have been used by CookShape. Left here,
        // the next shape's numbers would be added behind them.
        m_vertexNumbers.clear();
        m_indexNumbers.clear();
        m_hasVertexNumbers = false;
        m_hasIndexNumbers = false;
    }
    PutFloat(target, 6240, static_cast<float>(volume));
}

// Cooks the gathered points and indices into field 6077 of the type's struct. When either list is
// missing nothing happens; when the indices do not fit the points a warning is logged. In both
// cases, and when the cooking fails, the field stays unset and the compile goes on.
void ModelHierarchyXMLCompiler::CookShape(const Target& typeStruct, bool triangleMesh, uint32_t heightAxis,
                                          float heightExtent)
{
    if (!m_hasVertexNumbers || !m_hasIndexNumbers)
        return;
    // Three numbers make a point and a remainder is dropped: ten numbers give three points, so an
    // index of 3 is already refused.
    const uint64_t vertexCount = m_vertexNumbers.size() / 3;
    if (!ModelXmlIndicesFit(m_indexNumbers.data(), m_indexNumbers.size(), vertexCount) || m_indexNumbers.empty() ||
        vertexCount > UINT32_MAX)
    {
        QM_LOG(Warning, u"Model \"%s\": a collision mesh of %u points has indices outside them or a broken triangle; it is not cooked",
               ModelXmlAttribute(*m_root, u"Name").c_str(), static_cast<uint32_t>(vertexCount));
        return;
    }
    // Both prototypes have the same names for these members, so one generic lambda fills either.
    // The data is copied into the prototype, unlike the cloth's, which only points at it. Just the
    // whole points are copied, 12 bytes each.
    const auto fill = [&](auto& shape)
    {
        shape.vertexCount = static_cast<uint32_t>(vertexCount);
        shape.triangleCount = static_cast<uint32_t>(m_indexNumbers.size() / 3);
        shape.bytesPerVertex = 12;
        shape.bytesPerIndex = 4;
        const auto* points = reinterpret_cast<const uint8_t*>(m_vertexNumbers.data());
        shape.vertexData.assign(points, points + vertexCount * 12);
        const auto* triangles = reinterpret_cast<const uint8_t*>(m_indexNumbers.data());
        shape.indexData.assign(triangles, triangles + m_indexNumbers.size() * 4);
    };
    std::vector<uint8_t> cooked;
    bool done = false;
    if (triangleMesh)
    {
        Physics::MeshShapePrototype mesh;
        fill(mesh);
        if (heightAxis != 0)
        {
            mesh.isHeightField = 1;
            mesh.heightFieldAxis = static_cast<int32_t>(heightAxis);
            mesh.heightFieldExtent = heightExtent;
        }
        done = Ydrin::GetPhysics().CookTriangleMesh(mesh, cooked);
    }
    else
    {
        Physics::ConvexShapePrototype convex;
        fill(convex);
        done = Ydrin::GetPhysics().CookConvexMesh(convex, cooked);
    }
    // A refused cook may have written part of a mesh: stored, the physics reader would take it for
    // a whole one.
    if (done)
        PutList(typeStruct, 6077, m_doc->AllocateUInt8List(static_cast<uint32_t>(cooked.size()), cooked.data()));
}

// Writes the fields common to joints and, for the types that have one, a second struct with their
// own settings, referred to by field 6080. The helpers below take the target as an argument
// because they write to both structs.
void ModelHierarchyXMLCompiler::ReadJoint(const XML_Document_Node& element, const Target& target)
{
    const ElementWriter w{*this, element, target};
    const Math::Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    // The fallback is used when there is no text, the preset for numbers a text leaves out.
    // LocalNormal1 shows the difference: missing it is 1 0 0, while "0 1" gives 0 1 0.
    const auto vector = [&](const Target& at, const char16_t* name, uint32_t label, const Math::Vector4f& fallback,
                            const Math::Vector4f& preset)
    {
        const YDBase::YDString text = w.Text(name);
        PutVector(at, label, text.IsEmpty() ? fallback : ParseVector3(text, preset));
    };
    // Missing text gives the fallback, but a text that is too short takes its w from 0 0 0 1: with
    // a fallback of zeros, "5" gives 5 0 0 1 and no text gives 0 0 0 0.
    const auto vector4 = [&](const Target& at, const char16_t* name, uint32_t label, const Math::Vector4f& fallback)
    {
        const YDBase::YDString text = w.Text(name);
        PutVector(at, label, text.IsEmpty() ? fallback : ParseVector4(text, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f)));
    };
    const auto number = [&](const Target& at, const char16_t* name, uint32_t label, float fallback)
    { PutFloat(at, label, ModelXmlNumberOr(w.Text(name), fallback)); };
    const auto unsignedOr = [&](const char16_t* name, uint32_t fallback)
    {
        const YDBase::YDString text = w.Text(name);
        return text.IsEmpty() ? fallback : ParseUInt(text);
    };
    // Low then high, each of `count` numbers over the preset.
    const auto limits = [&](const Target& at, const char16_t* name, uint32_t low, uint32_t high,
                            const Math::Vector4f& preset, uint32_t count)
    {
        float values[8] = {preset.x, preset.y, preset.z, preset.w, preset.x, preset.y, preset.z, preset.w};
        // With three numbers a side the high limit starts at position 3, not 4, so its presets
        // must move down by one. For the preset 0 0 1 and the text "0.5 0 1 1.5", low is 0.5 0 1
        // and high is 1.5 0 1; without the shift the last number would be 0.
        if (count == 3)
            values[3] = preset.x, values[4] = preset.y, values[5] = preset.z;
        ParseFloats(w.Text(name), values, count * 2);
        PutVector(at, low, Math::Vector4f(values[0], values[1], values[2], count == 4 ? values[3] : 0.0f));
        PutVector(at, high, count == 4 ? Math::Vector4f(values[4], values[5], values[6], values[7])
                                        : Math::Vector4f(values[3], values[4], values[5], 0.0f));
    };
    // Velocity target, maximum force and free spin.
    const auto motor = [&](const Target& at, uint32_t first)
    {
        // The three results go to consecutive labels: 6106 to 6108 for a revolute joint, 6119 to
        // 6121 for a pulley. Without a motor the first is infinity and the other two are 0.
        float values[3] = {kModelXmlInfinity, 0.0f, 0.0f};
        ParseFloats(w.Text(u"Motor"), values, 3);
        PutFloat(at, first, values[0]);
        PutFloat(at, first + 1, values[1]);
        PutInt(at, first + 2, values[2] != 0.0f ? 1 : 0);
    };

    vector(target, u"LocalNormal1", 6081, Math::Vector4f(1, 0, 0, 0), zero);
    vector(target, u"LocalNormal2", 6082, Math::Vector4f(1, 0, 0, 0), zero);
    vector(target, u"LocalAnchor1", 6083, zero, zero);
    vector(target, u"LocalAnchor2", 6084, zero, zero);
    vector(target, u"LocalAxis1", 6085, Math::Vector4f(0, 0, 1, 0), zero);
    vector(target, u"LocalAxis2", 6086, Math::Vector4f(0, 0, 1, 0), zero);
    number(target, u"MaxForce", 6087, kModelXmlInfinity);
    number(target, u"MaxTorque", 6088, kModelXmlInfinity);
    // The positions in this list are the type numbers used below and the order of kTypeLabels: 1
    // is 6DOF, 2 Distance, 7 Pulley, 8 Revolute, 9 Spherical. A name added in the middle would
    // shift both the stored values and the branches.
    const int32_t type = ModelXmlEnum(w.Text(u"Type"),
                                      {u"Cylindrical", u"6DOF", u"Distance", u"Fixed", u"PointInPlane", u"PointOnLine",
                                       u"Prismatic", u"Pulley", u"Revolute", u"Spherical"},
                                      -1);
    PutInt(target, 6079, type);
    w.String(u"Target", 6078);
    w.UnsignedFlag(u"CollisionEnabled", 6089);

    // A point-on-line joint has no struct of its own: the common fields describe it whole.
    static constexpr uint32_t kTypeLabels[] = {ModelXmlLabel("cylj"), ModelXmlLabel("d6j "), ModelXmlLabel("dstj"),
                                               ModelXmlLabel("fxdj"), ModelXmlLabel("pipj"), 0,
                                               ModelXmlLabel("prsj"), ModelXmlLabel("plyj"), ModelXmlLabel("revj"),
                                               ModelXmlLabel("sphj")};
    // The range is tested before the table is indexed, as an unknown type is -1. Such a joint and
    // a point-on-line joint keep their common fields, with no reference in 6080.
    if (type < 0 || type > 9 || kTypeLabels[type] == 0)
        return;
    const Target typed = NewPhysicsStruct(kTypeLabels[type]);
    if (typed.offset == NoOffset)
    {
        m_failed = true;
        return;
    }
    CursorOf(target).SetGenericReference(CursorOf(target).FindField(6080), StructFlag | typed.structIndex, typed.offset);
    const Math::Vector4f limit(0.0f, 0.0f, 1.0f, 0.0f);
    if (type == 2)
    {
        vector(typed, u"Spring", 6112, zero, zero);
        number(typed, u"MinDistance", 6110, 0.0f);
        number(typed, u"MaxDistance", 6111, 0.0f);
        PutInt(typed, 6113, unsignedOr(u"DistanceFlags", 0));
    }
    else if (type == 8)
    {
        // Keeps the lowest three bits, so 15 is stored as 7. The pulley's flags keep two bits and
        // the spherical joint's five.
        PutInt(typed, 6109, unsignedOr(u"RevoluteFlags", 0) & 0x7u);
        limits(typed, u"Limit", 6100, 6101, limit, 3);
        motor(typed, 6106);
        number(typed, u"ProjectionAngle", 6103, 0.0872664f);
        number(typed, u"ProjectionDistance", 6102, 1.0f);
        vector(typed, u"Spring", 6105, zero, zero);
        // Only the value 1 turns projection on; 2 or more is stored as 0.
        PutInt(typed, 6104, unsignedOr(u"PROJECTIONMODE", 0) == 1 ? 1 : 0);
    }
    else if (type == 7)
    {
        number(typed, u"Distance", 6116, 0.0f);
        vector(typed, u"Pulley1", 6114, zero, zero);
        vector(typed, u"Pulley2", 6115, zero, zero);
        number(typed, u"Ratio", 6118, 1.0f);
        number(typed, u"Stiffness", 6117, 1.0f);
        motor(typed, 6119);
        PutInt(typed, 6122, unsignedOr(u"PulleyFlags", 0) & 0x3u);
    }
    else if (type == 9)
    {
        vector(typed, u"JointSpring", 6097, zero, zero);
        number(typed, u"ProjectionDistance", 6091, 1.0f);
        vector(typed, u"SwingAxis", 6090, Math::Vector4f(0, 0, 1, 0), zero);
        vector(typed, u"SwingLimit", 6094, limit, zero);
        vector(typed, u"SwingSpring", 6096, zero, zero);
        vector(typed, u"TwistSpring", 6095, zero, zero);
        limits(typed, u"TwistLimit", 6092, 6093, limit, 3);
        PutInt(typed, 6098, unsignedOr(u"PROJECTIONMODE", 0) == 1 ? 1 : 0);
        PutInt(typed, 6099, unsignedOr(u"SphereFlags", 0) & 0x1Fu);
    }
    else if (type == 1)
    {
        const char16_t* motions[6] = {u"XMotion", u"YMotion", u"ZMotion", u"Swing1Motion", u"Swing2Motion", u"TwistMotion"};
        // The motions go to 6123 to 6128 in the order of the names, and an axis without text gets
        // 2.
        for (uint32_t i = 0; i < 6; ++i)
            PutInt(typed, 6123 + i, unsignedOr(motions[i], 2));
        vector4(typed, u"LinearLimit", 6129, zero);
        vector4(typed, u"Swing1Limit", 6130, zero);
        vector4(typed, u"Swing2Limit", 6131, zero);
        // Four numbers a side here, so the presets need no shift. Without text both sides become 0
        // 0 0 1, whereas the linear and swing limits above become 0 0 0 0.
        limits(typed, u"TwistLimit", 6132, 6133, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f), 4);
        vector4(typed, u"DriveOrientation", 6134, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        const char16_t* drives[6] = {u"XDrive", u"YDrive", u"ZDrive", u"SwingDrive", u"TwistDrive", u"SlerpDrive"};
        for (uint32_t i = 0; i < 6; ++i)
        {
            // The presets are set anew for each drive. "1 100 5" gives type 1, then 100 and 5, and
            // leaves the last value at infinity; a drive without text has type 0. The type is read
            // as a float along with the rest and turned into a whole number when it is stored.
            float drive[4] = {0.0f, 0.0f, 0.0f, kModelXmlInfinity};
            ParseDrive(w.Text(drives[i]), drive);
            PutInt(typed, 6135 + 4 * i, static_cast<uint32_t>(drive[0]));
            for (uint32_t k = 1; k < 4; ++k)
                PutFloat(typed, 6135 + 4 * i + k, drive[k]);
        }
        vector(typed, u"DrivePos", 6159, zero, zero);
        vector(typed, u"DriveLinVel", 6160, zero, zero);
        vector(typed, u"DriveAngVel", 6161, zero, zero);
        number(typed, u"ProjectionDistance", 6162, 0.1f);
        number(typed, u"ProjectionAngle", 6163, 0.0872664f);
        number(typed, u"GearRatio", 6164, 1.0f);
        // This attribute is spelled ProjectionMode, while the revolute and spherical joints read
        // PROJECTIONMODE. ModelXmlAttribute compares names with ==, so the two spellings have to
        // be kept apart.
        PutInt(typed, 6165, unsignedOr(u"ProjectionMode", 0) == 1 ? 1 : 0);
        const uint32_t flags = unsignedOr(u"D6Flags", 0);
        // Only the values 1 and 2 are passed on; anything else, 3 included, is stored as 0.
        PutInt(typed, 6166, flags == 1 || flags == 2 ? flags : 0);
    }
}

void ModelHierarchyXMLCompiler::ParseDrive(const YDBase::YDString& text, float (&values)[4])
{
    // Drive type, spring, damping and force limit, over their presets.
    ModelXmlReadNumbers(text, values, 4);
}
}
