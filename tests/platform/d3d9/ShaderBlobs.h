#pragma once
// Hand-built compiled shader code for tests: a version token, one comment block tagged "CTAB"
// holding a constant table in the published record layout, and the end token. The builder
// remembers where each record went, so that tests can break one offset at a time.

#include "platform/d3d9/D3DX9Shader.h"

#include <cstring>
#include <string>
#include <vector>

namespace ShaderBlobs
{
struct Type
{
    WORD typeClass = D3DXPC_SCALAR;
    WORD type = D3DXPT_FLOAT;
    WORD rows = 1;
    WORD columns = 1;
    WORD elements = 1;
    std::vector<std::pair<std::string, Type>> members;
};

struct Constant
{
    std::string name;
    WORD registerSet = D3DXRS_FLOAT4;
    WORD registerIndex = 0;
    WORD registerCount = 1;
    Type type;
    // Written as the default value when not empty (registerCount x 4 floats expected).
    std::vector<float> defaults;
};

inline Type Float(WORD columns = 1, WORD elements = 1)
{
    return Type{columns == 1 ? WORD(D3DXPC_SCALAR) : WORD(D3DXPC_VECTOR), D3DXPT_FLOAT, 1, columns, elements, {}};
}
inline Type Matrix(WORD typeClass, WORD rows = 4, WORD columns = 4)
{
    return Type{typeClass, D3DXPT_FLOAT, rows, columns, 1, {}};
}
inline Type Sampler()
{
    return Type{D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 1, {}};
}
inline Type Bool()
{
    return Type{D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 1, {}};
}

// The parameters the tests' shaders share: a column-major matrix, a float3, a float2[3], a float,
// a sampler, an int4 and a bool.
inline std::vector<Constant> CommonConstants()
{
    return {
        {"WorldViewProj", D3DXRS_FLOAT4, 0, 4, Matrix(D3DXPC_MATRIX_COLUMNS), {}},
        {"EyeDirection", D3DXRS_FLOAT4, 4, 1, Float(3), {}},
        {"Offsets", D3DXRS_FLOAT4, 5, 3, Float(2, 3), {}},
        {"Fade", D3DXRS_FLOAT4, 8, 1, Float(1), {}},
        {"Diffuse", D3DXRS_SAMPLER, 2, 1, Sampler(), {}},
        {"Steps", D3DXRS_INT4, 1, 1, Type{D3DXPC_VECTOR, D3DXPT_INT, 1, 4, 1, {}}, {}},
        {"UseFog", D3DXRS_BOOL, 3, 1, Bool(), {}},
    };
}

// The "CTAB" body and where its records lie.
struct Body
{
    std::vector<uint8_t> bytes;
    // Offset of constant i's CONSTANTINFO record.
    std::vector<size_t> constantInfo;
    // Offset of constant i's TYPEINFO record.
    std::vector<size_t> typeInfo;

    void PatchWord(size_t offset, DWORD value) { std::memcpy(bytes.data() + offset, &value, 4); }
};

class BodyWriter
{
public:
    Body Write(const std::vector<Constant>& constants, const std::string& creator, const std::string& target)
    {
        Body body;
        m_bytes.assign(sizeof(D3DXSHADER_CONSTANTTABLE) + constants.size() * sizeof(D3DXSHADER_CONSTANTINFO), 0);
        for (size_t i = 0; i < constants.size(); ++i)
            body.constantInfo.push_back(sizeof(D3DXSHADER_CONSTANTTABLE) + i * sizeof(D3DXSHADER_CONSTANTINFO));
        for (size_t i = 0; i < constants.size(); ++i)
        {
            const Constant& c = constants[i];
            D3DXSHADER_CONSTANTINFO info{};
            info.RegisterSet = c.registerSet;
            info.RegisterIndex = c.registerIndex;
            info.RegisterCount = c.registerCount;
            info.TypeInfo = WriteType(c.type);
            body.typeInfo.push_back(info.TypeInfo);
            info.Name = WriteString(c.name);
            if (!c.defaults.empty())
            {
                info.DefaultValue = static_cast<DWORD>(m_bytes.size());
                Append(c.defaults.data(), c.defaults.size() * sizeof(float));
            }
            std::memcpy(m_bytes.data() + body.constantInfo[i], &info, sizeof info);
        }
        D3DXSHADER_CONSTANTTABLE header{};
        header.Size = sizeof header;
        header.Creator = WriteString(creator);
        header.Version = 0xFFFE0300;
        header.Constants = static_cast<DWORD>(constants.size());
        header.ConstantInfo = sizeof header;
        header.Target = WriteString(target);
        std::memcpy(m_bytes.data(), &header, sizeof header);
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
        body.bytes = m_bytes;
        return body;
    }

private:
    DWORD Append(const void* data, size_t size)
    {
        const auto at = static_cast<DWORD>(m_bytes.size());
        m_bytes.insert(m_bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return at;
    }
    DWORD WriteString(const std::string& text) { return Append(text.c_str(), text.size() + 1); }
    DWORD WriteType(const Type& type)
    {
        D3DXSHADER_TYPEINFO info{type.typeClass, type.type, type.rows, type.columns, type.elements,
                                 static_cast<WORD>(type.members.size()), 0};
        const DWORD at = Append(&info, sizeof info);
        if (type.members.empty())
            return at;
        const DWORD members = Append(std::vector<uint8_t>(type.members.size() * 8).data(), type.members.size() * 8);
        for (size_t m = 0; m < type.members.size(); ++m)
        {
            D3DXSHADER_STRUCTMEMBERINFO member{};
            member.TypeInfo = WriteType(type.members[m].second);
            member.Name = WriteString(type.members[m].first);
            std::memcpy(m_bytes.data() + members + m * 8, &member, sizeof member);
        }
        info.StructMemberInfo = members;
        std::memcpy(m_bytes.data() + at, &info, sizeof info);
        return at;
    }

    std::vector<uint8_t> m_bytes;
};

inline Body MakeBody(const std::vector<Constant>& constants, const std::string& creator = "quellmoor tests",
                     const std::string& target = "vs_3_0")
{
    return BodyWriter().Write(constants, creator, target);
}

// Shader code of the version token (D3DVS_VERSION or D3DPS_VERSION) around the body: version,
// the comment block, one two-word instruction, the end token.
inline std::vector<DWORD> MakeCode(DWORD version, const Body& body)
{
    std::vector<DWORD> code{version};
    const auto words = static_cast<DWORD>(body.bytes.size() / 4 + 1);
    code.push_back(D3DSIO_COMMENT | (words << 16));
    code.push_back(D3DX_CONSTANT_TABLE_TAG);
    const size_t at = code.size();
    code.resize(at + body.bytes.size() / 4);
    std::memcpy(code.data() + at, body.bytes.data(), body.bytes.size());
    // A "mov"-like token with one parameter word: the walk steps over instructions by length.
    code.push_back(0x01000001);
    code.push_back(0x800F0000);
    code.push_back(D3DSIO_END);
    return code;
}

inline std::vector<DWORD> MakeCode(DWORD version, const std::vector<Constant>& constants)
{
    return MakeCode(version, MakeBody(constants));
}
}
