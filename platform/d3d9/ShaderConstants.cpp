// The D3DX shader functions of D3DX9Shader.h: the constant-table reader, the missing compiler and
// opaque effects.

#include "platform/d3d9/D3DX9Shader.h"
#include "platform/d3d9/Objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace D3D9StandIn
{
namespace
{
// Shader code longer than this many words is taken as code without an end token.
constexpr size_t kShaderCtabLongestCode = 1u << 20;
// More constants and members than this in one table make it invalid (a table whose structures
// share their member records could otherwise describe an endless tree).
constexpr size_t kShaderCtabMostNodes = 4096;

// A constant or structure member. Nodes lie in one flat array and refer to each other by index,
// because the array may move its elements while it grows.
struct ShaderCtabNode
{
    std::string name;
    // The Name field stays null here; GetConstantDesc fills it in the caller's copy once the nodes
    // no longer move.
    D3DXCONSTANT_DESC desc{};
    std::vector<size_t> members;
};

// Reads and checks a "CTAB" body into nodes; any offset outside the body fails the whole read.
class ShaderCtabReader
{
public:
    // Keeps only the pointer. The body must outlive the reader and also the nodes, whose default
    // values point into it.
    ShaderCtabReader(const uint8_t* body, size_t size) : m_body(body), m_size(size) {}

    // Adds a node for each constant and lists its index in top; the nodes of structure members go
    // only into nodes. After a failure the outputs may be partly filled, so the caller has to drop
    // them.
    bool Read(std::string& creator, DWORD& version, std::vector<ShaderCtabNode>& nodes, std::vector<size_t>& top)
    {
        D3DXSHADER_CONSTANTTABLE header{};
        if (!Record(0, header) || header.Size != sizeof header || !String(header.Creator, creator))
            return false;
        std::string target;
        if (!String(header.Target, target))
            return false;
        version = header.Version;
        m_nodes = &nodes;
        for (DWORD i = 0; i < header.Constants; ++i)
        {
            D3DXSHADER_CONSTANTINFO info{};
            // Register sets run from 0 (bool) to 3 (sampler), so a larger number would make the
            // cast below meaningless. The record offset is summed in 64 bits so that a huge table
            // offset cannot wrap back into the body.
            if (!Record(uint64_t{header.ConstantInfo} + uint64_t{i} * sizeof info, info) || info.RegisterSet > 3)
                return false;
            const size_t at = NewNode();
            if (at == SIZE_MAX || !String(info.Name, nodes[at].name) ||
                !Type(info.TypeInfo, 0, static_cast<D3DXREGISTER_SET>(info.RegisterSet), info.RegisterIndex, at))
                return false;
            // This reference is taken only after Type has returned, because Type adds member nodes
            // and may move the array. The register count of the constant record then replaces the
            // one Type worked out from the shape.
            D3DXCONSTANT_DESC& desc = nodes[at].desc;
            desc.RegisterIndex = info.RegisterIndex;
            desc.RegisterCount = info.RegisterCount;
            if (info.DefaultValue != 0)
            {
                // A default value fills the constant's registers, 16 bytes each.
                if (uint64_t{info.DefaultValue} + uint64_t{info.RegisterCount} * 16 > m_size)
                    return false;
                // Points into the body instead of copying. With an offset of 200 and 4 registers,
                // the check above asks for a body of at least 264 bytes.
                desc.DefaultValue = m_body + info.DefaultValue;
            }
            top.push_back(at);
        }
        return true;
    }

private:
    template <class Value>
    bool Record(uint64_t offset, Value& out) const
    {
        // The offset is compared first, so the subtraction cannot wrap below zero.
        if (offset > m_size || sizeof(Value) > m_size - offset)
            return false;
        // Copying avoids any need for the record to be aligned within the body.
        std::memcpy(&out, m_body + offset, sizeof(Value));
        return true;
    }

    bool String(DWORD offset, std::string& out) const
    {
        if (offset >= m_size)
            return false;
        // The search is limited to the rest of the body, so a name without a terminating zero
        // fails the read instead of running on.
        const void* end = std::memchr(m_body + offset, 0, m_size - offset);
        if (!end)
            return false;
        out.assign(reinterpret_cast<const char*>(m_body + offset), static_cast<const char*>(end));
        return true;
    }

    size_t NewNode()
    {
        // SIZE_MAX tells the caller that the table is too large; both callers check it before
        // using the index.
        if (m_nodes->size() >= kShaderCtabMostNodes)
            return SIZE_MAX;
        m_nodes->emplace_back();
        return m_nodes->size() - 1;
    }

    // Fills the node's description from its type record and reads its members; the register count
    // of the node is what it takes in its register set.
    bool Type(DWORD typeOffset, uint32_t depth, D3DXREGISTER_SET set, UINT registerIndex, size_t at)
    {
        D3DXSHADER_TYPEINFO type{};
        // The depth limit ends the recursion for a structure that contains itself, while the node
        // limit bounds wide tables.
        if (depth > kMaxStructDepth || !Record(typeOffset, type))
            return false;
        // A plain value may be recorded with 0 elements, yet it still takes the space of one.
        const UINT elements = std::max<UINT>(1, type.Elements);
        {
            D3DXCONSTANT_DESC& desc = (*m_nodes)[at].desc;
            desc.RegisterSet = set;
            desc.RegisterIndex = registerIndex;
            desc.Class = static_cast<D3DXPARAMETER_CLASS>(type.Class);
            desc.Type = static_cast<D3DXPARAMETER_TYPE>(type.Type);
            desc.Rows = type.Rows;
            desc.Columns = type.Columns;
            desc.Elements = type.Elements;
            desc.StructMembers = type.StructMembers;
        }
        if (type.Class != D3DXPC_STRUCT)
        {
            D3DXCONSTANT_DESC& desc = (*m_nodes)[at].desc;
            // For a column-major matrix of 4 rows and 3 columns with one element this gives 48
            // bytes, and the branches below give 3 registers. In the bool set each component takes
            // a register of its own.
            desc.Bytes = 4 * UINT{type.Rows} * type.Columns * elements;
            if (set == D3DXRS_BOOL)
                desc.RegisterCount = UINT{type.Rows} * type.Columns * elements;
            else if (type.Class == D3DXPC_MATRIX_COLUMNS)
                desc.RegisterCount = UINT{type.Columns} * elements;
            else
                desc.RegisterCount = std::max<UINT>(1, type.Rows) * elements;
            return true;
        }
        // Running totals for one element of the structure; the register total also places the next
        // member.
        UINT registers = 0;
        UINT bytes = 0;
        for (WORD m = 0; m < type.StructMembers; ++m)
        {
            D3DXSHADER_STRUCTMEMBERINFO member{};
            if (!Record(uint64_t{type.StructMemberInfo} + uint64_t{m} * sizeof member, member))
                return false;
            const size_t child = NewNode();
            // Members inherit the register set and start where the previous one ended. Their
            // indices describe the first element of a structure array only.
            if (child == SIZE_MAX || !String(member.Name, (*m_nodes)[child].name) ||
                !Type(member.TypeInfo, depth + 1, set, registerIndex + registers, child))
                return false;
            (*m_nodes)[at].members.push_back(child);
            registers += (*m_nodes)[child].desc.RegisterCount;
            bytes += (*m_nodes)[child].desc.Bytes;
        }
        // The node is looked up again because the members added above may have moved the array. A
        // float4 and a 4-register matrix in a structure of 3 elements give (1 + 4) * 3 = 15
        // registers.
        D3DXCONSTANT_DESC& desc = (*m_nodes)[at].desc;
        desc.RegisterCount = registers * elements;
        desc.Bytes = bytes * elements;
        return true;
    }

    const uint8_t* m_body;
    size_t m_size;
    std::vector<ShaderCtabNode>* m_nodes = nullptr;
};

// Walks shader code from its version token to its end token: the code's length in words (0 for
// code that is not shader code or has no end token) and its "CTAB" body, when it has one.
size_t ShaderCtabWalk(const DWORD* function, const uint8_t** body, size_t* bodySize)
{
    // Only the body pointer is reset; the size is written just when a table is found, so the
    // caller has to initialise it.
    if (body)
        *body = nullptr;
    // The high half of the version token is 0xFFFE for vertex shaders and 0xFFFF for pixel
    // shaders.
    if (!function || ((function[0] >> 16) != 0xFFFE && (function[0] >> 16) != 0xFFFF))
        return 0;
    const DWORD major = D3DSHADER_VERSION_MAJOR(function[0]);
    size_t at = 1;
    while (at < kShaderCtabLongestCode)
    {
        const DWORD token = function[at];
        // The index is that of the end token, so adding one counts both it and the version token.
        if (token == D3DSIO_END)
            return at + 1;
        if ((token & 0xFFFF) == D3DSIO_COMMENT)
        {
            // Bits 16 to 30 hold the comment's length in words. The first of them is the tag, so
            // the table gets one word less, and the first table found is kept.
            const DWORD words = (token >> 16) & 0x7FFF;
            if (body && !*body && words >= 1 && function[at + 1] == D3DX_CONSTANT_TABLE_TAG)
            {
                *body = reinterpret_cast<const uint8_t*>(function + at + 2);
                *bodySize = size_t(words - 1) * sizeof(DWORD);
            }
            // Steps over the whole comment, whose contents could otherwise be mistaken for
            // instructions or for the end token. From model 2 on, the branch below steps by the
            // length in bits 24 to 27; model 1 code is walked word by word.
            at += 1 + words;
        }
        else if (major >= 2)
            at += 1 + ((token >> 24) & 0x0F);
        else
            ++at;
    }
    return 0;
}

// The reference count of the D3DX objects that belong to no device.
template <class Interface>
class ShaderCounted : public Interface
{
public:
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        // The result is held in a local because the object, and the count with it, may be gone
        // before the return.
        const ULONG left = --m_count;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ShaderCounted() = default;

private:
    // Starts at one: whoever creates the object owns that reference and gives it up through
    // Release.
    std::atomic<ULONG> m_count{1};
};

// Owns a copy of the table body and the nodes read from it. Handles are the addresses of nodes, so
// m_nodes must not change after Read, which has to succeed before the table is handed out.
class ShaderConstantTable final : public ShaderCounted<ID3DXConstantTable>
{
public:
    ShaderConstantTable(std::vector<uint8_t> body) : m_body(std::move(body)) {}

    bool Read()
    {
        // The reader works on the object's own copy, so default value pointers stay valid for as
        // long as the table lives.
        ShaderCtabReader reader(m_body.data(), m_body.size());
        return reader.Read(m_creator, m_version, m_nodes, m_top);
    }

    void* GetBufferPointer() override { return m_body.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(m_body.size()); }
    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = D3DXCONSTANTTABLE_DESC{m_creator.c_str(), m_version, static_cast<UINT>(m_top.size())};
        return D3D_OK;
    }
    HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) override
    {
        const ShaderCtabNode* node = Node(constant);
        if (!node)
            return D3DERR_INVALIDCALL;
        // A caller may pass a null desc, or a count of 0, to learn the number of descriptions
        // without receiving one. The name written here belongs to the table and ends with it.
        if (desc && (!count || *count >= 1))
        {
            *desc = node->desc;
            desc->Name = node->name.c_str();
        }
        if (count)
            *count = 1;
        return D3D_OK;
    }
    UINT GetSamplerIndex(D3DXHANDLE constant) override
    {
        const ShaderCtabNode* node = Node(constant);
        // Constants in other register sets get -1 too, because their register index is no sampler
        // number.
        if (!node || node->desc.RegisterSet != D3DXRS_SAMPLER)
            return static_cast<UINT>(-1);
        return node->desc.RegisterIndex;
    }
    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override
    {
        const std::vector<size_t>* list = List(parent);
        if (!list || index >= list->size())
            return nullptr;
        return Handle((*list)[index]);
    }
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) override
    {
        const std::vector<size_t>* list = List(parent);
        if (!list || !name)
            return nullptr;
        // Compares whole names, including case, and the first match in table order wins.
        for (size_t at : *list)
            if (m_nodes[at].name == name)
                return Handle(at);
        return nullptr;
    }

private:
    ~ShaderConstantTable() override = default;

    D3DXHANDLE Handle(size_t at) const { return reinterpret_cast<D3DXHANDLE>(&m_nodes[at]); }
    const ShaderCtabNode* Node(D3DXHANDLE handle) const
    {
        // Compares addresses without reading through the handle, so null or a pointer from
        // elsewhere simply finds nothing.
        for (const ShaderCtabNode& node : m_nodes)
            if (reinterpret_cast<D3DXHANDLE>(&node) == handle)
                return &node;
        return nullptr;
    }
    const std::vector<size_t>* List(D3DXHANDLE parent) const
    {
        // A null parent means the top-level constants; for a constant that is no structure the
        // list is empty.
        if (!parent)
            return &m_top;
        const ShaderCtabNode* node = Node(parent);
        return node ? &node->members : nullptr;
    }

    std::vector<uint8_t> m_body;
    std::string m_creator;
    DWORD m_version = 0;
    std::vector<ShaderCtabNode> m_nodes;
    std::vector<size_t> m_top;
};

class ShaderTextBuffer final : public ShaderCounted<ID3DXBuffer>
{
public:
    explicit ShaderTextBuffer(std::string text) : m_text(std::move(text)) {}
    void* GetBufferPointer() override { return m_text.data(); }
    // Counts the terminating zero, so the buffer can be used as a C string.
    DWORD GetBufferSize() override { return static_cast<DWORD>(m_text.size() + 1); }

private:
    ~ShaderTextBuffer() override = default;
    std::string m_text;
};
}

class EffectImpl final : public StandInObject<ID3DXEffect>
{
public:
    HRESULT GetDevice(IDirect3DDevice9** out) override
    {
        if (!out || !device)
            return D3DERR_INVALIDCALL;
        // The reference added here belongs to the caller, who has to release it.
        device->AddRef();
        *out = device;
        return D3D_OK;
    }
    std::vector<uint8_t> data;
};
}

// Leaves *table null on every failure after the first check. On success the caller holds the
// single reference, and the table no longer depends on the function's memory.
HRESULT D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** table)
{
    using namespace D3D9StandIn;
    if (!table)
        return D3DERR_INVALIDCALL;
    *table = nullptr;
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    if (!ShaderCtabWalk(function, &body, &bodySize) || !body)
        return D3DXERR_INVALIDDATA;
    auto* read = new ShaderConstantTable(std::vector<uint8_t>(body, body + bodySize));
    if (!read->Read())
    {
        // Drops the only reference, which deletes the object; its destructor is not accessible
        // from here.
        read->Release();
        return D3DXERR_INVALIDDATA;
    }
    *table = read;
    return D3D_OK;
}

// The size is in bytes, including the version and end tokens, and is 0 when the walk fails.
UINT D3DXGetShaderSize(const DWORD* function)
{
    return static_cast<UINT>(D3D9StandIn::ShaderCtabWalk(function, nullptr, nullptr) * sizeof(DWORD));
}

// Reports failure for any input. The outputs that were passed are still set, and the caller owns
// the message buffer.
HRESULT D3DXCompileShaderFromFileW(const char16_t*, const D3DXMACRO*, ID3DXInclude*, const char*, const char*, DWORD,
                                   ID3DXBuffer** shader, ID3DXBuffer** errorMessages,
                                   ID3DXConstantTable** constantTable)
{
    if (shader)
        *shader = nullptr;
    if (constantTable)
        *constantTable = nullptr;
    if (errorMessages)
        *errorMessages = new D3D9StandIn::ShaderTextBuffer("no shader compiler: only compiled shader code is read");
    return E_FAIL;
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT length, const D3DXMACRO*, ID3DXInclude*,
                         DWORD, ID3DXEffectPool*, ID3DXEffect** effect, ID3DXBuffer** compilationErrors)
{
    using namespace D3D9StandIn;
    if (compilationErrors)
        *compilationErrors = nullptr;
    if (!effect)
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    auto* owner = dynamic_cast<DeviceImpl*>(BaseOf(device));
    if (!owner || !data || length == 0)
        return D3DERR_INVALIDCALL;
    auto owned = std::make_unique<EffectImpl>();
    // Keeps a plain pointer because the move into Register leaves owned empty.
    EffectImpl* made = owned.get();
    made->device = owner;
    // The data is copied without being parsed, so the caller's memory is not needed after the
    // call.
    made->data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    ObjectRecord record;
    record.kind = ObjectKind::Effect;
    record.width = length;
    record.refCount = 1;
    record.deviceId = owner->id;
    World::Get().Register(std::move(owned), record);
    *effect = made;
    return D3D_OK;
}
