#pragma once
// Vertex and index data of the XML forms: one "Data" element per vertex attribute stream
// (positions, normals, texture coordinates ...) or one holding a chunk's indices, its attributes
// saying what the values are and its text holding them. StreamDataXMLBuilder turns one element
// into a block of raw device bytes; the model XML compiler reads the same element from its
// document tree into a StreamDataRecord instead (ModelHierarchyXMLCompiler.h).
//
// Types are narrowed on the way in (two- and four-float streams to half floats, 32-bit indices
// of small chunks to 16 bits) unless the builder keeps its declared types, or, for four-float
// positions, the reading thread's keep-full-precision flag is set (heads and other meshes whose
// vertices are morphed or compared keep exact positions).

#include "graphics/models/XMLBuilder.h"
#include "resources/xml/NodeTreeParser.h"

#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace GraphicsStructures
{
// The declaration type numbers of the "Type" names, and the two index types.
enum StreamDataType : int32_t
{
    StreamTypeFloat1 = 0,
    StreamTypeFloat2 = 1,
    StreamTypeFloat3 = 2,
    StreamTypeFloat4 = 3,
    StreamTypeColor = 4,
    StreamTypeUByte4 = 5,
    StreamTypeShort2 = 6,
    StreamTypeShort4 = 7,
    StreamTypeUByte4N = 8,
    StreamTypeShort2N = 9,
    StreamTypeShort4N = 10,
    StreamTypeUShort2N = 11,
    StreamTypeUShort4N = 12,
    StreamTypeUDec3 = 13,
    StreamTypeDec3N = 14,
    StreamTypeFloat16x2 = 15,
    StreamTypeFloat16x4 = 16,
};
enum StreamIndexType : int32_t
{
    StreamIndex16 = 0,
    StreamIndex32 = 1,
};

// The name tables, letter case of A to Z ignored; -1 for a name not in the table.
int32_t StreamUsageFromName(const YDBase::YDString& name);
int32_t StreamTypeFromName(const YDBase::YDString& name);
int32_t StreamIndexTypeFromName(const YDBase::YDString& name);
int32_t StreamPrimitiveTypeFromName(const YDBase::YDString& name);

// The reading thread's keep-full-precision flag. A mesh reader sets it from the mesh's name
// before it reads the XML form and clears it afterwards; a morph reader sets it for its streams.
// Each thread has its own, so meshes and morphs read at once on different threads never change
// each other's precision.
void SetKeepFullPrecisionFlag();
void ClearKeepFullPrecisionFlag();
// True when the lower-cased name holds one of the head and morph name parts.
void UpdateKeepFullPrecisionFlag(const YDBase::YDString& meshName);
bool GetKeepFullPrecisionFlag();

// The one place the stream readers speak: the text and a line feed on standard output.
void WriteStreamDataMessage(const char* text);

class StreamDataXMLBuilder final : public XMLBuilder, public XMLParser3000::XMLNodeBuilder
{
public:
    // Blocks past this size are refused: no mesh of the game comes near it, and a count from a
    // damaged file must not allocate the machine's memory.
    static constexpr int64_t MaxDataBytes = int64_t(256) << 20;

    // Every field at its initial value; the XML reader then calls SetAttributes.
    StreamDataXMLBuilder();
    // From the element's attributes as a node-tree reader hands them over.
    explicit StreamDataXMLBuilder(const XMLParser2::AttributeMap& attributes);
    ~StreamDataXMLBuilder() override;

    // The attributes as the mesh XML reader reads them: names and values with the letter case
    // ignored, numbers decimal.
    void SetAttributes(const XMLParser2::AttributeMap& attributes) override;
    // Reads the collected text into the data block, after narrowing the types. A stream with
    // neither an element count nor an index count, or one whose block would be negative or too
    // large, is marked failed and gets no block.
    void Finish() override;

    void MarkAsIndexStream() { m_isIndexStream = true; }
    void MarkAsVertexStream() { m_isVertexStream = true; }
    void SetUsage(int32_t usage) { m_usage = usage; }
    bool IsVertexStream() const { return m_isVertexStream; }
    void SetType(int32_t type) { m_type = type; }
    int32_t GetType() const { return m_type; }
    bool IsIndexStream() const { return m_isIndexStream; }
    // Hands in a block to read into (from the bytes-written position on) in place of the one
    // Finish would make.
    void SetData(std::unique_ptr<uint8_t[]> data, size_t size);
    void SetElementCount(int32_t count) { m_elementCount = count; }
    int32_t GetElementCount() const { return m_elementCount; }
    void SetElementSize(int32_t size) { m_elementSize = size; }
    int32_t GetElementSize() const { return m_elementSize; }
    int32_t GetIndexCount() const { return m_indexCount; }
    void SetIndexCount(int32_t count) { m_indexCount = count; }
    void SetIndexType(int32_t type) { m_indexType = type; }
    int32_t GetIndexType() const { return m_indexType; }
    void SetPrimitiveType(int32_t type) { m_primitiveType = type; }
    int32_t GetPrimitiveType() const { return m_primitiveType; }
    // The block, which the builder then forgets; GetDataSize reads 0 afterwards.
    std::unique_ptr<uint8_t[]> TakeData();
    const uint8_t* GetData() const { return m_data.get(); }
    size_t GetDataSize() const { return m_dataSize; }
    int32_t GetBytesWritten() const { return m_bytesWritten; }
    void AddBytesWritten(int32_t bytes) { m_bytesWritten += bytes; }
    int32_t GetUsage() const { return m_usage; }
    void SetLooping(bool looping) { m_looping = looping; }
    bool IsLooping() const { return m_looping; }
    void SetFrequency(int32_t frequency) { m_frequency = frequency; }
    int32_t GetFrequency() const { return m_frequency; }
    void SetInstance(bool instance) { m_instance = instance; }
    bool IsInstance() const { return m_instance; }
    // For an index stream: the largest element count of the chunk's vertex streams read before.
    void SetLargestVertexCount(int32_t count) { m_largestVertexCount = count; }
    int32_t GetLargestVertexCount() const { return m_largestVertexCount; }

    bool HasFailed() const { return m_failed; }
    void SetKeepDeclaredTypes(bool keep) { m_keepDeclaredTypes = keep; }
    bool GetKeepDeclaredTypes() const { return m_keepDeclaredTypes; }
    // The text as the mesh XML reader collects it, chunk by chunk; read by Finish when the node
    // builder's own text is empty.
    void AppendStreamText(const char16_t* characters, int32_t count);

    // As a node of a node-tree reader: the attributes came with construction, no child element
    // is its own, the text is collected, and the "Data" element's end finishes the stream.
    void Begin(const XMLParser2::AttributeMap& attributes) override;
    XMLNodeBuilder* CreateChild(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override;
    bool AddChild(const YDBase::YDString& name, XMLNodeBuilder* child, bool& mayDelete) override;
    void OnEnd(const YDBase::YDString& name) override;

private:
    void Narrow();
    // The bytes the parser of the stream's type wrote at `out`, at most `room`.
    size_t ReadText(const char16_t* text, size_t length, uint8_t* out, size_t room) const;

    bool m_isIndexStream = false;
    bool m_isVertexStream = false;
    int32_t m_usage = -1;
    int32_t m_type = -1;
    int32_t m_elementCount = 0;
    int32_t m_elementSize = 0;
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_dataSize = 0;
    int32_t m_indexCount = 0;
    int32_t m_indexType = -1;
    int32_t m_primitiveType = 0;
    int32_t m_bytesWritten = 0;
    YDBase::YDString m_streamText;
    bool m_looping = false;
    int32_t m_frequency = 1;
    bool m_instance = false;
    bool m_failed = false;
    int32_t m_largestVertexCount = 0;
    bool m_keepDeclaredTypes = false;
};

// A "Data" element of the model XML's document tree as the compiler takes it: the values in
// lists, nothing narrowed or packed.
struct StreamDataRecord
{
    enum Kind : int32_t
    {
        KindNone = 0,
        KindIndexStream = 1,
        KindVertexStream = 2,
    };

    int32_t kind = KindNone;
    int32_t usage = -1;
    int32_t type = -1;
    int32_t indexType = -1;
    // The index count of an index stream, the element count of a vertex stream.
    int32_t count = 0;
    int32_t primitiveType = 0;
    bool instance = false;
    bool looping = false;
    int32_t frequency = 1;
    std::vector<uint16_t> indices16;
    std::vector<uint32_t> indices32;
    std::vector<float> numbers;
    YDBase::YDString text;
};
}
