/*
 * Builds a Mesh from XML parser events. Start tags push a builder on m_stack, text goes to the
 * data stream on top, and end tags pop a builder and pass its result to the one below: streams
 * into a chunk, chunks into the mesh. A chunk interleaves its streams and works out bounds and
 * index range when it ends; the mesh then lays the chunks out in one vertex and one index block
 * and creates the device streams. A misplaced known tag refuses the whole document, while a failed
 * chunk is left out. ReadMeshXML runs the parser and collects the result.
 */
#include "graphics/models/MeshBuilderXML2.h"

#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/models/StreamDataXMLBuilder.h"
#include "graphics/scene/Mesh.h"
#include "resources/xml/XMLParser.h"

#include "base/math/HalfFloat.h"
#include "base/math/Sphere.h"
#include "base/math/Vector4f.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GraphicsStructures
{
namespace
{
constexpr int32_t kMeshXMLPositionUsage = 0;
constexpr int32_t kMeshXMLLastUsage = 13;
constexpr uint32_t kMeshXMLWriteOnlyUsage = 2;

// Each chunk's block in the mesh's buffers starts on a 16-byte boundary; a block that is already
// a multiple of 16 still gets a further 16, as the stored meshes were laid out that way.
uint64_t MeshXMLPad(uint64_t bytes)
{
    // 0 bytes give 16, 20 give 32 and 32 give 48, so even a chunk without indices adds 16 index
    // bytes.
    return bytes - bytes % 16 + 16;
}

bool MeshXMLNameIs(const char16_t* name, const char16_t* expected)
{
    // This EqualsNoCase answers 0 for a match, unlike the YDString method of the same name, which
    // the code below uses as a plain true or false.
    return XMLParser2::EqualsNoCase(YDBase::YDString(name), YDBase::YDString(expected)) == 0;
}

Math::Vector4f MeshXMLPositionAt(const StreamDataXMLBuilder& stream, int32_t element)
{
    const uint8_t* at = stream.GetData() + static_cast<size_t>(element) * static_cast<size_t>(stream.GetElementSize());
    // A position of a type not handled below counts as the origin; a fourth component is not read,
    // and w is 1 in the result.
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    if (stream.GetType() == StreamTypeFloat3 || stream.GetType() == StreamTypeFloat4)
    {
        std::memcpy(xyz, at, sizeof(xyz));
    }
    else if (stream.GetType() == StreamTypeFloat16x4)
    {
        uint16_t halves[3];
        std::memcpy(halves, at, sizeof(halves));
        for (int i = 0; i < 3; ++i)
            xyz[i] = Math::HalfToFloat(halves[i]);
    }
    return Math::Vector4f(xyz[0], xyz[1], xyz[2], 1.0f);
}

const char* MeshXMLOptimiseMessage(int32_t mode)
{
    switch (mode)
    {
    case 1: return "Performing index-buffer optimization.";
    case 2: return "Performing vertex- and index-buffer optimization.";
    default: return "No mesh optimization performed.";
    }
}
}

// ---- Chunks

MeshChunkXMLBuilder::MeshChunkXMLBuilder() : XMLBuilder(KindChunk), m_chunk(std::make_unique<MeshChunk>())
{
}

MeshChunkXMLBuilder::~MeshChunkXMLBuilder() = default;

void MeshChunkXMLBuilder::SetAttributes(const XMLParser2::AttributeMap& attributes)
{
    for (const auto& [name, value] : attributes)
    {
        if (name.EqualsNoCase(u"Name"))
            m_name = value;
        else if (name.EqualsNoCase(u"optimize"))
            m_optimiseMode = value.EqualsNoCase(u"Indices") ? 1 : value.EqualsNoCase(u"All") ? 2 : 0;
    }
}

void MeshChunkXMLBuilder::AddStream(std::unique_ptr<StreamDataXMLBuilder> stream)
{
    if (stream)
        m_streams.push_back(std::move(stream));
}

// Leaves m_chunk null, but the builder keeps its vertex and index bytes, which
// MeshXMLBuilder::Finish still copies from afterwards.
std::unique_ptr<MeshChunk> MeshChunkXMLBuilder::TakeChunk()
{
    return std::move(m_chunk);
}

void MeshChunkXMLBuilder::Finish()
{
    if (!Assemble())
        m_failed = true;
}

// Sorts the streams by kind, sizes and fills the vertex block, then derives bounds, declaration
// and index range. It may return at any step with the chunk half filled, because EndBuilder drops
// a chunk that failed.
bool MeshChunkXMLBuilder::Assemble()
{
    MeshChunk& chunk = *m_chunk;
    chunk.name = m_name;
    if (m_streams.empty() || m_streamFailed)
        return false;
    const StreamDataXMLBuilder& first = *m_streams.front();
    // The first stream sets the vertex count for the chunk: 6 elements with frequency 4 make 24
    // vertices. The product is 64-bit so that the range check sees it before it is narrowed.
    const int64_t vertexCount = int64_t(first.GetFrequency()) * first.GetElementCount();
    if (vertexCount <= 0 || vertexCount > INT32_MAX)
        return false;
    m_vertexCount = static_cast<int32_t>(vertexCount);
    // A single index stream or per-vertex stream makes this false. The list is known not to be
    // empty here, for which all_of would answer true.
    m_instanced = std::all_of(m_streams.begin(), m_streams.end(),
                              [](const auto& stream) { return stream->IsVertexStream() && stream->IsInstance(); });

    // Per-vertex streams are interleaved into stream 0; the rest each get a stream of their own,
    // described in the declaration but not kept in the mesh.
    std::vector<Graphics::VertexElement> elements;
    std::vector<const StreamDataXMLBuilder*> interleaved;
    int32_t usageCounts[kMeshXMLLastUsage + 1] = {};
    int32_t offset = 0;
    int32_t nextStream = 1;
    const StreamDataXMLBuilder* indices = nullptr;
    for (const std::unique_ptr<StreamDataXMLBuilder>& stream : m_streams)
    {
        if (stream->HasFailed())
            return false;
        if (stream->IsIndexStream())
        {
            if (indices)
                return false;
            indices = stream.get();
            continue;
        }
        if (!stream->IsVertexStream())
            continue;
        const int32_t usage = stream->GetUsage();
        // The usage has to be in range before it indexes usageCounts, and the element limit leaves
        // one place for the end marker added after the loop.
        if (usage < 0 || usage > kMeshXMLLastUsage || stream->GetType() < 0 || stream->GetElementSize() <= 0 ||
            elements.size() + 1 >= Graphics::kMaxVertexElements)
            return false;
        // The usage index numbers streams of equal usage in document order from 0, so the second
        // stream of a usage gets 1.
        Graphics::VertexElement element{0, 0, stream->GetType(), usage, usageCounts[usage]++, 0};
        if (m_instanced || (stream->GetFrequency() == 1 && !stream->IsInstance() && !stream->IsLooping()))
        {
            // One vertex block holds every interleaved stream, so they must all have one length
            // and stay inside the chunk's vertices.
            if (stream->GetElementCount() > m_vertexCount ||
                (!interleaved.empty() && stream->GetElementCount() != interleaved.front()->GetElementCount()))
                return false;
            // A 12-byte stream followed by an 8-byte one gives offsets 0 and 12 and a vertex size
            // of 20.
            element.offset = offset;
            offset += stream->GetElementSize();
            interleaved.push_back(stream.get());
            // The interleaved streams have equal lengths, so each of them sets the same count.
            if (m_instanced)
                chunk.instanceCount = stream->GetElementCount();
        }
        else
        {
            element.stream = nextStream++;
        }
        elements.push_back(element);
    }
    elements.push_back(Graphics::VertexElement{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0});
    if (indices)
    {
        m_hasIndexStream = true;
        m_indexCount = indices->GetIndexCount();
        m_indexType = indices->GetIndexType();
        m_primitiveType = indices->GetPrimitiveType();
        if (m_indexType != StreamIndex16 && m_indexType != StreamIndex32)
            return false;
    }

    const uint32_t vertexSize = static_cast<uint32_t>(offset);
    const uint64_t vertexBytes = uint64_t(m_vertexCount) * vertexSize;
    const uint64_t indexBytes = uint64_t(m_indexCount) * GetIndexSize();
    if (vertexBytes > Mesh::kMaxStreamBytes || indexBytes > Mesh::kMaxStreamBytes)
        return false;
    chunk.vertexSize = vertexSize;
    chunk.vertexCount = static_cast<uint32_t>(m_vertexCount);
    chunk.indexCount = static_cast<uint32_t>(m_indexCount);
    chunk.primitiveType = m_primitiveType;
    // The cast takes the stream's index type over unchanged, so the two sets of constants must
    // share their numbers.
    chunk.indexFormat = static_cast<uint32_t>(m_indexType);

    // The mode only names what the tools would have done; the data stays as written.
    WriteStreamDataMessage(MeshXMLOptimiseMessage(m_optimiseMode));

    // Zero-filled because the copies may fall short: an interleaved stream may have fewer elements
    // than the chunk has vertices, and index data may be shorter than its count.
    m_vertexData.assign(static_cast<size_t>(vertexBytes), 0);
    m_indexData.assign(static_cast<size_t>(indexBytes), 0);
    // Walks the declaration in step with the interleaved streams, passing over entries for
    // separate streams. This needs document order, so the sort by stream comes later; each
    // interleaved stream has its stream 0 entry, so the walk stops before the end marker.
    const Graphics::VertexElement* element = elements.data();
    for (const StreamDataXMLBuilder* stream : interleaved)
    {
        while (element->stream != 0)
            ++element;
        const size_t size = static_cast<size_t>(stream->GetElementSize());
        const uint8_t* from = stream->GetData();
        for (int32_t v = 0; v < stream->GetElementCount(); ++v)
            std::memcpy(m_vertexData.data() + size_t(v) * vertexSize + size_t(element->offset), from + size_t(v) * size,
                        size);
        ++element;
    }

    // Without any position the box stays a point at the origin and the radius is 0.
    Math::Vector4f minimum(0.0f, 0.0f, 0.0f, 1.0f);
    Math::Vector4f maximum(0.0f, 0.0f, 0.0f, 1.0f);
    bool anyPosition = false;
    for (const std::unique_ptr<StreamDataXMLBuilder>& stream : m_streams)
    {
        if (!stream->IsVertexStream() || stream->GetUsage() != kMeshXMLPositionUsage)
            continue;
        for (int32_t v = 0; v < stream->GetElementCount(); ++v)
        {
            const Math::Vector4f p = MeshXMLPositionAt(*stream, v);
            // The first position replaces the starting values; otherwise the box would always
            // reach to the origin.
            if (!anyPosition)
            {
                minimum = maximum = p;
                anyPosition = true;
                continue;
            }
            minimum = Math::Vector4f(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z), 1.0f);
            maximum = Math::Vector4f(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z), 1.0f);
        }
    }
    const Math::Vector4f centre((minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f,
                                (minimum.z + maximum.z) * 0.5f, 1.0f);
    // The radius is half the box's diagonal: from (0, 0, 0) to (2, 4, 4) the centre is (1, 2, 2)
    // and the radius 3.
    const float dx = minimum.x - centre.x;
    const float dy = minimum.y - centre.y;
    const float dz = minimum.z - centre.z;
    Math::Sphere sphere;
    sphere.Set(centre, std::sqrt(dx * dx + dy * dy + dz * dz));
    chunk.SetBounds(sphere, minimum, maximum);

    // Stream 0 first, then each further stream's elements together, as the driver binds them.
    std::stable_sort(elements.begin(), elements.end() - 1,
                     [](const Graphics::VertexElement& a, const Graphics::VertexElement& b) { return a.stream < b.stream; });
    // The end marker was left out of the sort and stays last; it is counted in the capacity.
    chunk.declarationCapacity = static_cast<uint32_t>(elements.size());
    chunk.declaration = std::make_unique<Graphics::VertexElement[]>(elements.size());
    std::copy(elements.begin(), elements.end(), chunk.declaration.get());

    // An index block of no bytes (or a group without indices) copies nothing: an empty vector's
    // data may be null, which the copy must not be given.
    if (const size_t bytes = indices ? std::min(m_indexData.size(), indices->GetDataSize()) : 0; bytes > 0)
        std::memcpy(m_indexData.data(), indices->GetData(), bytes);
    if (m_indexCount > 0)
    {
        // Indices 4, 7 and 5 give a minimum of 4 and a range of 7 - 4 + 1 = 4.
        uint32_t smallest = UINT32_MAX;
        uint32_t largest = 0;
        for (int32_t i = 0; i < m_indexCount; ++i)
        {
            uint32_t value = 0;
            if (m_indexType == StreamIndex32)
                std::memcpy(&value, m_indexData.data() + size_t(i) * 4, 4);
            else
            {
                uint16_t narrow = 0;
                std::memcpy(&narrow, m_indexData.data() + size_t(i) * 2, 2);
                value = narrow;
            }
            // An index past the vertices would have the device read outside the chunk.
            if (value >= static_cast<uint32_t>(m_vertexCount))
                return false;
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
        }
        chunk.minimumIndex = smallest;
        chunk.indexRange = largest - smallest + 1;
    }
    else
    {
        // Mesh nodes draw the index range as the vertex count: without indices that is all of them.
        chunk.minimumIndex = 0;
        chunk.indexRange = static_cast<uint32_t>(m_vertexCount);
    }

    chunk.vertexCopy = m_vertexData;
    if (m_hasIndexStream)
        chunk.indexCopy = m_indexData;
    // Checked here against the chunk's own blocks; MeshXMLBuilder::Finish checks again once the
    // chunk has its place in the shared ones.
    return ValidateMeshChunk(chunk, vertexBytes, indexBytes, chunk.indexFormat);
}

// Has to run before TakeChunk: once the chunk is gone, its indexCopy would stay 16-bit.
void MeshChunkXMLBuilder::WidenIndices()
{
    if (m_indexType == StreamIndex32)
        return;
    std::vector<uint8_t> wide(m_indexData.size() * 2);
    for (size_t i = 0; i < m_indexData.size() / 2; ++i)
    {
        uint16_t narrow = 0;
        std::memcpy(&narrow, m_indexData.data() + i * 2, 2);
        const uint32_t value = narrow;
        std::memcpy(wide.data() + i * 4, &value, 4);
    }
    m_indexData = std::move(wide);
    m_indexType = StreamIndex32;
    if (m_chunk)
    {
        m_chunk->indexFormat = Mesh::kIndex32;
        if (m_hasIndexStream)
            m_chunk->indexCopy = m_indexData;
    }
}

// ---- The mesh

MeshXMLBuilder::MeshXMLBuilder(std::shared_ptr<Mesh> mesh) : XMLBuilder(KindMesh), m_mesh(std::move(mesh))
{
}

MeshXMLBuilder::~MeshXMLBuilder() = default;

void MeshXMLBuilder::SetAttributes(const XMLParser2::AttributeMap& attributes)
{
    for (const auto& [name, value] : attributes)
    {
        if (name.EqualsNoCase(u"Name"))
            m_name = value;
        else if (name.EqualsNoCase(u"Version"))
            m_version = value.ToInt();
    }
}

void MeshXMLBuilder::AddChunkBuilder(std::unique_ptr<MeshChunkXMLBuilder> chunk)
{
    if (!chunk || m_failed)
        return;
    // The chunks wait here until the mesh ends: once they pass what one device stream may hold,
    // the mesh is refused and nothing more is kept.
    m_keptVertexBytes += MeshXMLPad(chunk->GetVertexData().size());
    m_keptIndexBytes += MeshXMLPad(chunk->GetIndexData().size());
    // These sums are taken before any widening to 32 bits, which can double a chunk's index bytes,
    // so Finish checks the totals again.
    if (m_keptVertexBytes > Mesh::kMaxStreamBytes || m_keptIndexBytes > Mesh::kMaxStreamBytes)
    {
        m_failed = true;
        m_chunkBuilders.clear();
        return;
    }
    m_chunkBuilders.push_back(std::move(chunk));
}

std::shared_ptr<Mesh> MeshXMLBuilder::TakeMesh()
{
    if (m_failed)
        m_mesh.reset();
    return std::move(m_mesh);
}

void MeshXMLBuilder::Finish()
{
    Mesh& mesh = *m_mesh;
    mesh.name = m_name;
    mesh.version = m_version;
    // A mesh with nothing to draw is what a document gives whose every chunk was refused.
    if (m_failed || m_chunkBuilders.empty())
    {
        m_failed = true;
        return;
    }
    // One index buffer has one width: 32 bits as soon as any chunk needs them.
    const bool wide = std::any_of(m_chunkBuilders.begin(), m_chunkBuilders.end(), [](const auto& chunk) {
        return chunk->GetIndexCount() > 0 && chunk->GetIndexType() == StreamIndex32;
    });
    mesh.indexFormat = wide ? Mesh::kIndex32 : Mesh::kIndex16;
    // Widening comes before the layout loop, which needs the final index sizes and takes the
    // chunks away from their builders.
    if (wide)
        for (const std::unique_ptr<MeshChunkXMLBuilder>& chunk : m_chunkBuilders)
            chunk->WidenIndices();

    uint64_t vertexBytes = 0;
    uint64_t indexBytes = 0;
    uint64_t indexTotal = 0;
    std::vector<MeshChunk*> chunks;
    for (const std::unique_ptr<MeshChunkXMLBuilder>& builder : m_chunkBuilders)
    {
        MeshChunk* chunk = builder->TakeChunk().release();
        mesh.chunks.emplace_back(chunk);
        chunks.push_back(chunk);
        // Indices stay relative to their own chunk, whose first vertex is found by the byte offset
        // instead.
        chunk->baseVertex = 0;
        // A total too large for 32 bits is held at the maximum rather than wrapped; the size check
        // after the loop still sees the full 64-bit sums.
        chunk->vertexOffset = static_cast<uint32_t>(std::min<uint64_t>(vertexBytes, UINT32_MAX));
        // Counted in indices and without padding: after a chunk of three 16-bit indices the next
        // starts at index 3, byte 6, while indexBytes has grown by 16. The copies therefore fit
        // the block.
        chunk->startIndex = static_cast<uint32_t>(std::min<uint64_t>(indexTotal, UINT32_MAX));
        chunk->indexFormat = mesh.indexFormat;
        indexBytes += MeshXMLPad(builder->GetIndexData().size());
        vertexBytes += MeshXMLPad(builder->GetVertexData().size());
        indexTotal += static_cast<uint64_t>(builder->GetIndexCount());
    }
    if (vertexBytes > Mesh::kMaxStreamBytes || indexBytes > Mesh::kMaxStreamBytes)
    {
        m_failed = true;
        return;
    }
    // The chunks share one vertex stream, so it has one instance flag, taken from the last chunk;
    // the early return above keeps the list from being empty.
    const bool instanceData = m_chunkBuilders.back()->IsInstanced();

    std::vector<uint8_t> vertices(static_cast<size_t>(vertexBytes), 0);
    std::vector<uint8_t> indexBlock(static_cast<size_t>(indexBytes), 0);
    const uint32_t indexSize = mesh.indexFormat == Mesh::kIndex32 ? 4 : 2;
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const MeshChunkXMLBuilder& builder = *m_chunkBuilders[i];
        MeshChunk& chunk = *chunks[i];
        std::copy(builder.GetVertexData().begin(), builder.GetVertexData().end(), vertices.begin() + chunk.vertexOffset);
        if (builder.GetIndexCount() > 0)
            std::copy(builder.GetIndexData().begin(), builder.GetIndexData().end(),
                      indexBlock.begin() + size_t(chunk.startIndex) * indexSize);
        if (!ValidateMeshChunk(chunk, vertexBytes, indexBytes, mesh.indexFormat))
        {
            m_failed = true;
            return;
        }
    }

    mesh.vertexDataSize = static_cast<uint32_t>(vertexBytes);
    mesh.indexDataSize = static_cast<uint32_t>(indexBytes);
    if (mesh.driver)
    {
        mesh.vertexStream = mesh.driver->CreateVertexStream(vertices.data(), mesh.vertexDataSize,
                                                            kMeshXMLWriteOnlyUsage, 1, instanceData, false);
        if (indexBytes > 0)
            mesh.indexStream = mesh.driver->CreateIndexStream(indexBlock.data(), mesh.indexDataSize,
                                                              kMeshXMLWriteOnlyUsage, mesh.indexFormat);
    }
}

// ---- The reader

MeshBuilderXML2::MeshBuilderXML2(XMLParser2::IXMLParser* parser, Graphics::GraphicsDriver* driver)
    : XMLBuilderBase(parser), m_driver(driver)
{
}

MeshBuilderXML2::~MeshBuilderXML2() = default;

void MeshBuilderXML2::StartElement(const char16_t* name, const char16_t** attributes)
{
    // A refused document stays refused: its later events are ignored, and GetResult answers null.
    if (m_refused)
        return;
    // Everything inside Meta is skipped by depth alone and never reaches m_stack: Meta holding A
    // holding B counts 1, 2, 3, and the end tags count back to 0.
    if (m_metaDepth > 0)
    {
        ++m_metaDepth;
        return;
    }
    if (MeshXMLNameIs(name, u"Meta"))
    {
        m_metaDepth = 1;
        return;
    }
    StartKnownElement(YDBase::YDString(name), attributes);
}

void MeshBuilderXML2::StartKnownElement(const YDBase::YDString& name, const char16_t** attributes)
{
    XMLBuilder* top = m_stack.empty() ? nullptr : m_stack.back().get();
    // Both an empty stack and an unknown element on top give 0, so no builder kind may use that
    // value.
    const int32_t topKind = top ? top->GetKind() : 0;
    std::unique_ptr<XMLBuilder> builder;
    if (name.EqualsNoCase(u"ModelMeshData"))
    {
        // The mesh element must be outermost, and once one has given a result a second is refused.
        if (!m_stack.empty() || m_hasResult)
        {
            m_refused = true;
            return;
        }
        builder = std::make_unique<MeshXMLBuilder>(std::make_shared<Mesh>(m_driver));
    }
    else if (name.EqualsNoCase(u"MeshGroup"))
    {
        if (topKind != XMLBuilder::KindMesh)
        {
            m_refused = true;
            return;
        }
        builder = std::make_unique<MeshChunkXMLBuilder>();
    }
    else if (name.EqualsNoCase(u"Data"))
    {
        if (topKind != XMLBuilder::KindChunk)
        {
            m_refused = true;
            return;
        }
        builder = std::make_unique<StreamDataXMLBuilder>();
    }
    if (builder)
        builder->SetAttributes(XMLParser2::BuildAttributeMap(attributes));
    // An unknown element stands on the stack as null, so that its end tag ends nothing.
    m_stack.push_back(std::move(builder));
}

void MeshBuilderXML2::CharacterData(const char16_t* characters, int count)
{
    // Text counts only directly inside Data: in an unknown element nested there the top entry is
    // null and the text is dropped.
    if (m_refused || m_metaDepth > 0 || m_stack.empty() || !m_stack.back() ||
        m_stack.back()->GetKind() != XMLBuilder::KindStreamData)
        return;
    static_cast<StreamDataXMLBuilder*>(m_stack.back().get())->AppendStreamText(characters, count);
}

void MeshBuilderXML2::EndElement(const char16_t*)
{
    if (m_refused)
        return;
    if (m_metaDepth > 0)
    {
        --m_metaDepth;
        return;
    }
    if (m_stack.empty())
        return;
    // Popped before EndBuilder runs, which expects the parent on top of the stack.
    std::unique_ptr<XMLBuilder> builder = std::move(m_stack.back());
    m_stack.pop_back();
    if (builder)
        EndBuilder(std::move(builder));
}

void MeshBuilderXML2::EndBuilder(std::unique_ptr<XMLBuilder> builder)
{
    // The nesting was checked at each start tag: a stream's parent is a chunk, a chunk's the mesh.
    XMLBuilder* parent = m_stack.empty() ? nullptr : m_stack.back().get();
    switch (builder->GetKind())
    {
    case XMLBuilder::KindStreamData:
    {
        std::unique_ptr<StreamDataXMLBuilder> stream(static_cast<StreamDataXMLBuilder*>(builder.release()));
        // The largest count runs over the vertex streams ended so far, those of earlier groups
        // included; an index stream gets it before its own Finish.
        if (stream->IsVertexStream())
            m_largestElementCount = std::max(m_largestElementCount, stream->GetElementCount());
        if (stream->IsIndexStream())
            stream->SetLargestVertexCount(m_largestElementCount);
        stream->Finish();
        auto* chunk = static_cast<MeshChunkXMLBuilder*>(parent);
        // A failed stream is dropped but leaves its mark, so that Assemble refuses the chunk
        // instead of building it without that data.
        if (stream->HasFailed())
            chunk->MarkStreamFailed();
        else
            chunk->AddStream(std::move(stream));
        break;
    }
    case XMLBuilder::KindChunk:
    {
        std::unique_ptr<MeshChunkXMLBuilder> chunk(static_cast<MeshChunkXMLBuilder*>(builder.release()));
        chunk->Finish();
        // A failed chunk is destroyed here and the mesh goes on with the others; a mesh left with
        // none fails in its Finish.
        if (!chunk->HasFailed())
            static_cast<MeshXMLBuilder*>(parent)->AddChunkBuilder(std::move(chunk));
        break;
    }
    case XMLBuilder::KindMesh:
    {
        auto* mesh = static_cast<MeshXMLBuilder*>(builder.get());
        mesh->Finish();
        m_result = mesh->TakeMesh();
        m_hasResult = m_result != nullptr;
        break;
    }
    default: break;
    }
}

std::shared_ptr<Mesh> MeshBuilderXML2::GetResult()
{
    // A tag can refuse the document after the mesh was finished, so a finished mesh is dropped
    // here as well.
    if (m_refused || !m_hasResult)
    {
        m_result.reset();
        return nullptr;
    }
    m_hasResult = false;
    return std::move(m_result);
}

std::shared_ptr<Mesh> ReadMeshXML(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver)
{
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!parser)
        return nullptr;
    std::shared_ptr<Mesh> mesh;
    {
        // The inner scope ends the builder, which was given the parser, before the parser is
        // destroyed.
        MeshBuilderXML2 builder(parser, driver);
        // A document the parser does not accept gives null, even if a mesh was finished before the
        // error.
        if (parser->Parse())
            mesh = builder.GetResult();
    }
    XMLParser2::DestroyParser(parser);
    return mesh;
}
}
