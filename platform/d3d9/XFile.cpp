// D3DXLoadMeshFromXW over the text form of ".x" files (D3DX9Mesh.h).

#include "platform/d3d9/D3DX9Mesh.h"

#include "platform/d3d9/Objects.h"

#include "platform/win32/Files.h"
#include "platform/win32/Trace.h"
#include "platform/win32/WideText.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// D3DXLoadMeshFromXW hands this to ReadWholeFile as the byte limit for one file: 67108864.
constexpr size_t kXFileMaxBytes = 64u * 1024 * 1024;
// Deeper nesting than any real file has; a guard against stack exhaustion on hostile input.
constexpr int kXFileMaxDepth = 64;

enum class XTokenKind
{
    Name,
    Number,
    Open,
    Close,
    Other, // strings and GUIDs: data the mesh reader never needs
};

// Number tokens fill number and integer, Name tokens fill text, and the other kinds carry nothing
// but their kind. The text is a view into the file's bytes, so those bytes must outlive the tokens
// and stay unchanged.
struct XToken
{
    XTokenKind kind;
    double number = 0.0;
    bool integer = false;
    std::string_view text{};
};

// Separators (",", ";") are dropped: the counts in the data say how many values follow.
bool XFileTokenize(std::string_view text, std::vector<XToken>& tokens, std::string& reason)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n)
    {
        const char c = text[i];
        // Because separators vanish, "1.0;2.0;3.0;," becomes exactly three Number tokens, and a
        // doubled or absent separator makes no difference to the reader.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';')
        {
            ++i;
            continue;
        }
        // The line break itself stays in place for the blank branch above. A single '/' does not
        // match here and ends as an unexpected character.
        if (c == '#' || (c == '/' && i + 1 < n && text[i + 1] == '/'))
        {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '{' || c == '}')
        {
            tokens.push_back({c == '{' ? XTokenKind::Open : XTokenKind::Close});
            ++i;
            continue;
        }
        // The search goes straight to the next closing mark, so braces, '#' and "//" inside a
        // string do not become tokens or comments. There is no escape character.
        if (c == '"' || c == '<')
        {
            const char end = c == '"' ? '"' : '>';
            const size_t close = text.find(end, i + 1);
            if (close == std::string_view::npos)
            {
                reason = c == '"' ? "a string is not closed" : "a GUID is not closed";
                return false;
            }
            tokens.push_back({XTokenKind::Other});
            i = close + 1;
            continue;
        }
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')
        {
            const size_t start = i;
            bool integer = true;
            if (c == '-' || c == '+')
                ++i;
            // A sign belongs to the number only directly after an exponent letter: "1e-5" is one
            // token, while "1-2" splits into 1 and -2. A leading sign was stepped over above, so
            // text[i - 1] is never read at i = 0.
            while (i < n && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == 'e' || text[i] == 'E' ||
                             ((text[i] == '-' || text[i] == '+') && (text[i - 1] == 'e' || text[i - 1] == 'E'))))
            {
                // The spelling decides, not the value: "3" is an integer, but "3.0" and "3e0" are
                // not, and ReadCount will refuse them as counts.
                if (text[i] == '.' || text[i] == 'e' || text[i] == 'E')
                    integer = false;
                ++i;
            }
            // strtod needs a terminated string, which a view into the file is not, hence the copy.
            const std::string number(text.substr(start, i - start));
            char* end = nullptr;
            const double value = std::strtod(number.c_str(), &end);
            // The whole spelling must convert: "1.2.3" stops after "1.2" and a lone "-" converts
            // nothing, so both are refused. "1e999" converts to infinity and is caught by
            // isfinite.
            if (end != number.c_str() + number.size() || !std::isfinite(value))
            {
                reason = "\"" + number + "\" is not a number";
                return false;
            }
            tokens.push_back({XTokenKind::Number, value, integer});
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        {
            const size_t start = i;
            while (i < n && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z') ||
                             (text[i] >= '0' && text[i] <= '9') || text[i] == '_' || text[i] == '-' || text[i] == '.'))
                ++i;
            tokens.push_back({XTokenKind::Name, 0.0, false, text.substr(start, i - start)});
            continue;
        }
        // The character is reported by its code because it may not be printable.
        reason = "unexpected character " + std::to_string(static_cast<unsigned char>(c));
        return false;
    }
    return true;
}

// One polygon of three or more corners. Each corner is an index into the positions or the normals,
// depending on which list holds the face.
struct XMeshFace
{
    std::vector<uint32_t> corners;
};

// Filled by XFileReader in file order. When hasNormals is set, normalFaces runs parallel to faces,
// with equal face counts and equal corner counts per face. Texture coordinates have no faces of
// their own: they share the position's index.
struct XMeshData
{
    std::vector<float> positions; // 3 per vertex
    std::vector<XMeshFace> faces;
    std::vector<float> normals; // 3 per normal
    std::vector<XMeshFace> normalFaces;
    std::vector<float> textureCoordinates; // 2 per vertex
    bool hasNormals = false;
    bool hasTextureCoordinates = false;
};

// Recursive descent over the token list with one cursor, m_pos. A method that succeeds leaves the
// cursor just past what it read; one that fails returns false, and callers pass that straight up.
// The first Mesh at any nesting level is the one kept, and later ones are walked as plain data.
// The token vector is held by reference and must outlive the reader.
class XFileReader
{
public:
    explicit XFileReader(const std::vector<XToken>& tokens) : m_tokens(tokens) {}

    // Meant for one call per reader, since the cursor and m_found are not reset. It continues to
    // the last token after the mesh is found, so an unbalanced brace further down still fails the
    // load.
    bool Read(XMeshData& mesh)
    {
        m_mesh = &mesh;
        while (m_pos < m_tokens.size())
        {
            const XToken& t = m_tokens[m_pos];
            // Templates are taken out before ReadItem sees them. Their bodies are skipped by
            // counting braces alone, so a declaration such as "template Mesh" is not mistaken for
            // mesh data.
            if (t.kind == XTokenKind::Name && t.text == "template")
            {
                // "template Name { <guid> members }"
                ++m_pos;
                if (!Skip(XTokenKind::Name) || !Skip(XTokenKind::Open) || !SkipBody(1))
                    return Fail("a template is cut or malformed");
                continue;
            }
            if (!ReadItem(1))
                return false;
        }
        if (!m_found)
            return Fail("the file holds no Mesh");
        return true;
    }

    const std::string& Reason() const { return m_reason; }

private:
    // Keeps the first reason only, so the most specific message survives while the failure travels
    // outwards. It returns false so that callers can fail in one statement.
    bool Fail(std::string reason)
    {
        if (m_reason.empty())
            m_reason = std::move(reason);
        return false;
    }

    // On a mismatch the cursor stays put and no reason is recorded; the caller names the failure.
    bool Skip(XTokenKind kind)
    {
        if (m_pos >= m_tokens.size() || m_tokens[m_pos].kind != kind)
            return false;
        ++m_pos;
        return true;
    }

    // After an opening brace: up to and past its closing brace.
    bool SkipBody(int depth)
    {
        // The increment also runs after the brace that brings open to 0, which is what leaves the
        // cursor past it. Depth is limited here too: starting from depth 1, up to 63 braces may be
        // open at once.
        for (int open = 1; open > 0; ++m_pos)
        {
            if (m_pos >= m_tokens.size() || depth + open > kXFileMaxDepth)
                return false;
            if (m_tokens[m_pos].kind == XTokenKind::Open)
                ++open;
            else if (m_tokens[m_pos].kind == XTokenKind::Close)
                --open;
        }
        return true;
    }

    // One item of a data object's body (or of the file): a nested object, which may be the mesh,
    // or a value that is skipped.
    bool ReadItem(int depth)
    {
        // ReadItem and ReadBody call each other, and each nested object adds one to depth, so this
        // check bounds the recursion. Depth 64 is the last one accepted.
        if (depth > kXFileMaxDepth)
            return Fail("data objects are nested too deeply");
        const XToken& t = m_tokens[m_pos];
        // ReadBody and ReadMesh consume their own closing brace before they call here, so one that
        // arrives here stands at the top level of the file.
        if (t.kind == XTokenKind::Close)
            return Fail("a closing brace has no opening one");
        if (t.kind == XTokenKind::Open)
        {
            ++m_pos;
            return ReadBody(depth + 1);
        }
        if (t.kind != XTokenKind::Name)
        {
            ++m_pos;
            return true;
        }
        // "Type [name] {"
        const std::string_view type = t.text;
        size_t open = m_pos + 1;
        // Looks ahead without moving the cursor: "Mesh {" has its brace one token on, "Mesh Body
        // {" two tokens on.
        if (open < m_tokens.size() && m_tokens[open].kind == XTokenKind::Name)
            ++open;
        if (open >= m_tokens.size() || m_tokens[open].kind != XTokenKind::Open)
        {
            // Only one token is passed, because the following name may itself start an object. In
            // "Foo Mesh Body {", Foo is skipped here and the next call sees "Mesh Body {".
            ++m_pos; // a reference or a bare name
            return true;
        }
        m_pos = open + 1;
        if (type == "Mesh" && !m_found)
        {
            // Set before the body is read, so a Mesh nested inside this one goes through ReadBody
            // and cannot restart ReadMesh on the same data.
            m_found = true;
            return ReadMesh(depth + 1);
        }
        return ReadBody(depth + 1);
    }

    // After an opening brace: the items up to and past the closing brace.
    bool ReadBody(int depth)
    {
        // Leaves only at its own closing brace or on failure; running out of tokens counts as a
        // cut file. Nested objects consume their own braces through ReadItem, so a closing brace
        // seen here belongs to this body.
        while (true)
        {
            if (m_pos >= m_tokens.size())
                return Fail("the file ends inside a data object");
            if (m_tokens[m_pos].kind == XTokenKind::Close)
            {
                ++m_pos;
                return true;
            }
            if (!ReadItem(depth))
                return false;
        }
    }

    // Reads counts and also corner indices. valuesPerItem is the smallest number of tokens one
    // item takes; 0 turns that bound off for indices. On failure neither value nor the cursor
    // changes.
    bool ReadCount(uint32_t& value, size_t valuesPerItem, const char* what)
    {
        if (m_pos >= m_tokens.size())
            return Fail(std::string("the file ends before the ") + what);
        const XToken& t = m_tokens[m_pos];
        if (t.kind != XTokenKind::Number || !t.integer || t.number < 0)
            return Fail(std::string("the ") + what + " is not a count");
        // Each item needs at least this many further tokens: a count past them is a cut file.
        const size_t remaining = m_tokens.size() - m_pos - 1;
        // Callers allocate by this count right afterwards, so the bound keeps a short file from
        // requesting a huge allocation. With 300 tokens left and 3 per vertex, 100 vertices pass
        // and 101 are refused.
        if (valuesPerItem > 0 && t.number > static_cast<double>(remaining / valuesPerItem))
            return Fail(std::string("the ") + what + " runs past the end of the file");
        // Corner indices are not bounded by the tokens left; a number past 32 bits has no value here.
        if (t.number > static_cast<double>(std::numeric_limits<uint32_t>::max()))
            return Fail(std::string("the ") + what + " is out of range");
        value = static_cast<uint32_t>(t.number);
        ++m_pos;
        return true;
    }

    // Appends count values to out. The reservation relies on ReadCount having bounded the count
    // first. Integer spellings such as "0" are accepted as values too.
    bool ReadFloats(std::vector<float>& out, size_t count, const char* what)
    {
        out.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            if (m_pos >= m_tokens.size() || m_tokens[m_pos].kind != XTokenKind::Number)
                return Fail(std::string("a value of the ") + what + " is missing");
            out.push_back(static_cast<float>(m_tokens[m_pos++].number));
        }
        return true;
    }

    bool ReadFaces(std::vector<XMeshFace>& faces, uint32_t limit, const char* what)
    {
        uint32_t count = 0;
        // A face takes at least four tokens, its corner count and three indices, so 12 remaining
        // tokens allow three faces at most.
        if (!ReadCount(count, 4, what))
            return false;
        faces.resize(count);
        for (XMeshFace& face : faces)
        {
            uint32_t corners = 0;
            if (!ReadCount(corners, 1, what))
                return false;
            if (corners < 3)
                return Fail(std::string("a face of the ") + what + " has fewer than three corners");
            face.corners.resize(corners);
            for (uint32_t& corner : face.corners)
            {
                if (!ReadCount(corner, 0, what))
                    return false;
                // The loader later indexes positions and normals with these corners and does no
                // check of its own. With a limit of 8, corners 0 to 7 pass.
                if (corner >= limit)
                    return Fail(std::string("a face of the ") + what + " refers past its list");
            }
        }
        return true;
    }

    // Entered just after the Mesh's opening brace. The fixed part comes first, then child objects
    // in any order up to the closing brace.
    bool ReadMesh(int depth)
    {
        XMeshData& mesh = *m_mesh;
        uint32_t vertices = 0;
        // The order of this chain matters: each step starts where the previous one left the
        // cursor, and both later steps use the vertex count that the first one read.
        if (!ReadCount(vertices, 3, "vertex count") || !ReadFloats(mesh.positions, size_t(vertices) * 3, "vertices") ||
            !ReadFaces(mesh.faces, vertices, "faces"))
            return false;
        while (true)
        {
            if (m_pos >= m_tokens.size())
                return Fail("the file ends inside the Mesh");
            const XToken& t = m_tokens[m_pos];
            if (t.kind == XTokenKind::Close)
            {
                ++m_pos;
                return true;
            }
            size_t open = m_pos + 1;
            if (t.kind == XTokenKind::Name && open < m_tokens.size() && m_tokens[open].kind == XTokenKind::Name)
                ++open;
            // The same lookahead as in ReadItem, repeated here because the two child types below
            // need the mesh's own counts for their checks.
            const bool child = t.kind == XTokenKind::Name && open < m_tokens.size() && m_tokens[open].kind == XTokenKind::Open;
            // Only the first MeshNormals is used. A second one fails this test and reaches
            // ReadItem, which walks over it as plain data.
            if (child && t.text == "MeshNormals" && !mesh.hasNormals)
            {
                m_pos = open + 1;
                uint32_t normals = 0;
                // The final ReadBody passes over whatever follows the normal faces and takes the
                // closing brace, so the loop resumes at the next child.
                if (!ReadCount(normals, 3, "normal count") || !ReadFloats(mesh.normals, size_t(normals) * 3, "normals") ||
                    !ReadFaces(mesh.normalFaces, normals, "normal faces") || !ReadBody(depth + 1))
                    return false;
                if (mesh.normalFaces.size() != mesh.faces.size())
                    return Fail("the normals have another face count than the mesh");
                // Equal corner counts let the loader address a normal with the same face and
                // corner number as its position.
                for (size_t f = 0; f < mesh.faces.size(); ++f)
                    if (mesh.normalFaces[f].corners.size() != mesh.faces[f].corners.size())
                        return Fail("a face of the normals has another corner count than the mesh's");
                // Set only after all the checks, because the loader takes this flag as proof that
                // normalFaces can be indexed in step with faces.
                mesh.hasNormals = true;
                continue;
            }
            if (child && t.text == "MeshTextureCoords" && !mesh.hasTextureCoordinates)
            {
                m_pos = open + 1;
                uint32_t count = 0;
                if (!ReadCount(count, 2, "texture-coordinate count") ||
                    !ReadFloats(mesh.textureCoordinates, size_t(count) * 2, "texture coordinates") || !ReadBody(depth + 1))
                    return false;
                // Coordinates are looked up by position index, so there must be exactly one pair
                // per vertex.
                if (count != vertices)
                    return Fail("the texture coordinates do not match the vertex count");
                mesh.hasTextureCoordinates = true;
                continue;
            }
            // Any other child, a material list for instance, is walked and dropped; its braces
            // must still balance.
            if (!ReadItem(depth))
                return false;
        }
    }

    const std::vector<XToken>& m_tokens;
    size_t m_pos = 0;
    // Set by Read before any parsing and written through by ReadMesh.
    XMeshData* m_mesh = nullptr;
    bool m_found = false;
    std::string m_reason;
};

// A reference-counted mesh over one vertex and one index buffer. It takes over the creator's
// references to both buffers but adds its own to the device, and gives up all three on the last
// Release. The private destructor leaves Release as the way to destroy it.
class XMeshBuffer final : public ID3DXMesh
{
public:
    XMeshBuffer(IDirect3DDevice9* device, IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices,
                std::vector<D3DVERTEXELEMENT9> declaration, DWORD vertexCount, DWORD faceCount, DWORD stride,
                DWORD options)
        : m_device(device), m_vertices(vertices), m_indices(indices), m_declaration(std::move(declaration)),
          m_vertexCount(vertexCount), m_faceCount(faceCount), m_stride(stride), m_options(options)
    {
        m_device->AddRef();
    }

    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        // The count is kept in a local because the object may already be deleted when it is
        // returned.
        const ULONG left = --m_count;
        if (left == 0)
        {
            m_vertices->Release();
            m_indices->Release();
            m_device->Release();
            delete this;
        }
        return left;
    }

    // Under this fault the mesh claims one face more than its index buffer holds: 12 real faces
    // are reported as 13.
    DWORD GetNumFaces() override { return m_faceCount + (m_fault == D3D9StandIn::MeshFault::FacesPastIndices ? 1 : 0); }
    DWORD GetNumVertices() override { return m_vertexCount; }
    DWORD GetNumBytesPerVertex() override { return m_stride; }
    DWORD GetOptions() override { return m_options; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override
    {
        if (!declaration)
            return D3DERR_INVALIDCALL;
        // Copies the end marker as well. The loader builds at most four entries: position, normal,
        // texture coordinate and end.
        std::memcpy(declaration, m_declaration.data(), m_declaration.size() * sizeof(D3DVERTEXELEMENT9));
        // Size minus 2 is the last real element, just before the end marker. With a stride of 32
        // its offset becomes 28, so an 8-byte coordinate would end at 36. Only the caller's copy
        // is changed.
        if (m_fault == D3D9StandIn::MeshFault::ElementPastVertex && m_declaration.size() >= 2)
            declaration[m_declaration.size() - 2].Offset = static_cast<WORD>(m_stride - 4);
        return D3D_OK;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        // The caller receives a reference of its own and must release it; the two buffer getters
        // follow the same rule.
        m_device->AddRef();
        *device = m_device;
        return D3D_OK;
    }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override
    {
        if (!buffer)
            return D3DERR_INVALIDCALL;
        m_vertices->AddRef();
        *buffer = m_vertices;
        return D3D_OK;
    }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override
    {
        if (!buffer)
            return D3DERR_INVALIDCALL;
        m_indices->AddRef();
        *buffer = m_indices;
        return D3D_OK;
    }
    void SetFault(D3D9StandIn::MeshFault fault) { m_fault = fault; }

    // Offset 0 with size 0 means the whole buffer in Direct3D 9.
    HRESULT LockVertexBuffer(DWORD flags, void** data) override { return m_vertices->Lock(0, 0, data, flags); }
    HRESULT UnlockVertexBuffer() override { return m_vertices->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, void** data) override { return m_indices->Lock(0, 0, data, flags); }
    HRESULT UnlockIndexBuffer() override { return m_indices->Unlock(); }

private:
    ~XMeshBuffer() = default;

    // Starts at 1, the reference handed to whoever called the loader.
    std::atomic<ULONG> m_count{1};
    IDirect3DDevice9* m_device;
    IDirect3DVertexBuffer9* m_vertices;
    IDirect3DIndexBuffer9* m_indices;
    std::vector<D3DVERTEXELEMENT9> m_declaration;
    DWORD m_vertexCount;
    DWORD m_faceCount;
    DWORD m_stride;
    DWORD m_options;
    D3D9StandIn::MeshFault m_fault = D3D9StandIn::MeshFault::None;
};

// Logs why a file was turned down and hands the result code back, so that a caller can refuse in
// one return statement.
HRESULT XFileRefuse(const char16_t* fileName, HRESULT result, const std::string& reason)
{
    Win32::TraceEvent("x file refused", Win32::ToUtf8(fileName) + ": " + reason);
    return result;
}

// Creates one buffer and copies size bytes into it. Exactly one of vertices and indices is
// non-null, and that choice selects the buffer kind; indexFormat matters for index buffers only.
HRESULT XFileFill(IDirect3DDevice9* device, UINT size, DWORD usage, D3DPOOL pool, const void* bytes,
                  IDirect3DVertexBuffer9** vertices, IDirect3DIndexBuffer9** indices, D3DFORMAT indexFormat)
{
    void* target = nullptr;
    HRESULT hr = vertices ? device->CreateVertexBuffer(size, usage, 0, pool, vertices, nullptr)
                          : device->CreateIndexBuffer(size, usage, indexFormat, pool, indices, nullptr);
    if (FAILED(hr))
        return hr;
    hr = vertices ? (*vertices)->Lock(0, 0, &target, 0) : (*indices)->Lock(0, 0, &target, 0);
    if (SUCCEEDED(hr))
    {
        std::memcpy(target, bytes, size);
        vertices ? (*vertices)->Unlock() : (*indices)->Unlock();
        return D3D_OK;
    }
    // The buffer was created but could not be locked, so it is released here. After a failure the
    // caller must not use the pointer it got.
    vertices ? (*vertices)->Release() : (*indices)->Release();
    return hr;
}
}

// Reads and checks the file, merges its corners into distinct vertices, splits polygons into
// triangles, then fills the buffers and wraps them in an XMeshBuffer. On success the caller owns
// one reference to *mesh; on failure past the argument check *mesh is null.
HRESULT D3DXLoadMeshFromXW(const char16_t* fileName, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                           DWORD* materialCount, ID3DXMesh** mesh)
{
    if (!fileName || !device || !mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    // These outputs are optional and are only cleared: adjacency, materials and effects are not
    // produced, and the material count stays 0.
    for (ID3DXBuffer** unused : {adjacency, materials, effectInstances})
        if (unused)
            *unused = nullptr;
    if (materialCount)
        *materialCount = 0;

    std::string bytes;
    if (!Win32::ReadWholeFile(Win32::NativePath(fileName), bytes, kXFileMaxBytes))
        return XFileRefuse(fileName, D3DXFERR_FILENOTFOUND, "the file cannot be read");
    // The header is 16 bytes, as in "xof 0302txt 0032". Bytes 0 to 3 and 8 to 11 are examined, the
    // rest are not. The size check also keeps the substr calls below within the string.
    if (bytes.size() < 16 || bytes.compare(0, 4, "xof ") != 0)
        return XFileRefuse(fileName, D3DXERR_INVALIDDATA, "not an x file");
    const std::string_view format = std::string_view(bytes).substr(8, 4);
    if (format != "txt ")
        return XFileRefuse(fileName, D3DXFERR_BADFILETYPE,
                           "the " + std::string(format) + " form is not read; only the text form is");

    std::vector<XToken> tokens;
    std::string reason;
    // The tokens point into bytes, which therefore stays untouched until the reader is done.
    if (!XFileTokenize(std::string_view(bytes).substr(16), tokens, reason))
        return XFileRefuse(fileName, D3DXERR_INVALIDDATA, reason);
    XMeshData data;
    XFileReader reader(tokens);
    if (!reader.Read(data))
        return XFileRefuse(fileName, D3DXERR_INVALIDDATA, reader.Reason());

    // One output vertex per distinct (position, normal) pair, in order of first use.
    const DWORD stride = 12 + (data.hasNormals ? 12 : 0) + (data.hasTextureCoordinates ? 8 : 0);
    std::unordered_map<uint64_t, uint32_t> vertexOf;
    std::vector<float> vertexFloats;
    std::vector<uint32_t> triangleIndices;
    for (size_t f = 0; f < data.faces.size(); ++f)
    {
        const std::vector<uint32_t>& corners = data.faces[f].corners;
        std::vector<uint32_t> mapped(corners.size());
        for (size_t c = 0; c < corners.size(); ++c)
        {
            const uint32_t position = corners[c];
            const uint32_t normal = data.hasNormals ? data.normalFaces[f].corners[c] : 0;
            // Position 5 with normal 2 gives the key 0x0000000500000002. Without normals the low
            // half is 0, so each position yields one vertex.
            const uint64_t key = (uint64_t(position) << 32) | normal;
            // The map's size before insertion is the next free index. If the key already exists
            // nothing is inserted, and the iterator gives the index from its first use.
            auto [it, added] = vertexOf.emplace(key, static_cast<uint32_t>(vertexOf.size()));
            if (added)
            {
                // The order of the floats, position, normal, then texture coordinate, must match
                // the vertex declaration built below.
                vertexFloats.insert(vertexFloats.end(), &data.positions[size_t(position) * 3],
                                    &data.positions[size_t(position) * 3] + 3);
                if (data.hasNormals)
                    vertexFloats.insert(vertexFloats.end(), &data.normals[size_t(normal) * 3],
                                        &data.normals[size_t(normal) * 3] + 3);
                if (data.hasTextureCoordinates)
                    vertexFloats.insert(vertexFloats.end(), &data.textureCoordinates[size_t(position) * 2],
                                        &data.textureCoordinates[size_t(position) * 2] + 2);
            }
            mapped[c] = it->second;
        }
        // Splits the polygon into a fan around its first corner: a quad 0,1,2,3 gives (0,1,2) and
        // (0,2,3). A polygon of n corners gives n - 2 triangles.
        for (size_t c = 1; c + 1 < mapped.size(); ++c)
            triangleIndices.insert(triangleIndices.end(), {mapped[0], mapped[c], mapped[c + 1]});
    }
    const DWORD vertexCount = static_cast<DWORD>(vertexOf.size());
    const DWORD faceCount = static_cast<DWORD>(triangleIndices.size() / 3);
    // Every accepted face has at least three corners and so gives a triangle; this is reached only
    // when the face list was empty.
    if (faceCount == 0)
        return XFileRefuse(fileName, D3DXERR_INVALIDDATA, "the mesh has no faces");

    std::vector<D3DVERTEXELEMENT9> declaration;
    declaration.push_back({0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0});
    // The normal sits at 12. The texture coordinate follows at 24 with normals or at 12 without,
    // which gives strides of 32 and 20.
    WORD offset = 12;
    if (data.hasNormals)
    {
        declaration.push_back({0, offset, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0});
        offset += 12;
    }
    if (data.hasTextureCoordinates)
        declaration.push_back({0, offset, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0});
    declaration.push_back(D3DDECL_END_ELEMENT);

    // With 65535 vertices the highest index is 65534 and 16 bits suffice; from 65536 on, 32-bit
    // indices are used even if the caller did not ask for them.
    const bool wide = (options & D3DXMESH_32BIT) != 0 || vertexCount > 0xFFFF;
    std::vector<uint16_t> narrowIndices;
    if (!wide)
        narrowIndices.assign(triangleIndices.begin(), triangleIndices.end());
    const D3DPOOL pool = (options & D3DXMESH_MANAGED) ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    HRESULT hr = XFileFill(device, vertexCount * stride, 0, pool, vertexFloats.data(), &vertices, nullptr, D3DFMT_UNKNOWN);
    if (FAILED(hr))
        return hr;
    hr = wide ? XFileFill(device, faceCount * 3 * 4, 0, pool, triangleIndices.data(), nullptr, &indices, D3DFMT_INDEX32)
              : XFileFill(device, faceCount * 3 * 2, 0, pool, narrowIndices.data(), nullptr, &indices, D3DFMT_INDEX16);
    if (FAILED(hr))
    {
        // No mesh owns the vertex buffer yet, so it has to be released by hand.
        vertices->Release();
        return hr;
    }
    // Both buffer references pass to the mesh here. The options it reports include D3DXMESH_32BIT
    // whenever wide indices were chosen.
    auto* made = new XMeshBuffer(device, vertices, indices, std::move(declaration), vertexCount, faceCount, stride,
                                 options | (wide ? D3DXMESH_32BIT : 0));
    {
        D3D9StandIn::World& world = D3D9StandIn::World::Get();
        // The pending fault is taken and cleared under one lock, so it hits a single mesh. A load
        // that fails earlier leaves it pending for the next one.
        std::lock_guard<std::mutex> guard(world.lock);
        made->SetFault(world.meshFault);
        world.meshFault = D3D9StandIn::MeshFault::None;
    }
    *mesh = made;
    return D3D_OK;
}

namespace D3D9StandIn
{
// Arms the fault for the next mesh that loads successfully; a second call before then replaces the
// first.
void Control::SetNextMeshFault(MeshFault fault)
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    world.meshFault = fault;
}
}
