#pragma once
// The in-memory form of a GFF V4.0 file's header and struct definitions. Programs declare here the
// structs they will write, and the schema decides each struct's byte layout: the offsets of its
// fields, its size and its alignment. It is the base of the editable document and of the one-pass
// builder; a struct has exactly the fields its definition declares, and nothing else is written.

#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/gff4/GFF4Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GFF4Schema
{
public:
    GFF4Schema();

    void SetFileType(uint32_t fileType, uint32_t fileTypeVersion)
    {
        m_fileType = fileType;
        m_fileTypeVersion = fileTypeVersion;
    }
    void SetPlatform(uint32_t tag) { m_platform = tag; }

    uint32_t GetMagic() const { return m_magic; }
    uint32_t GetVersion() const { return m_version; }
    uint32_t GetPlatform() const { return m_platform; }
    uint32_t GetFileType() const { return m_fileType; }
    uint32_t GetFileTypeVersion() const { return m_fileTypeVersion; }
    uint32_t GetStructCount() const { return m_structCount; }
    uint32_t GetDataOffset() const { return m_dataOffset; }

    // Struct count and data offset 0, and no definitions at all, not even the root placeholder.
    void Clear();

    // Copies a file's 28 header bytes and appends one definition per stored definition. A
    // definition whose field table lies outside the bytes is read as an empty one. False when the
    // definitions do not fit in the bytes or do not describe a sound layout: every label ascending
    // and unique, every slot inside its struct, every struct index in range, no struct embedding
    // itself, no two slots sharing a byte. The reason for a refusal goes to `reason` when given.
    bool LoadSchema(const uint8_t* buffer, size_t length, const char** reason = nullptr);
    // The reverse of LoadSchema: replaces `out` with the 28 header bytes, the definitions and
    // their field tables, so that the data may follow from the data offset on.
    void WriteSchema(std::vector<uint8_t>& out) const;

    uint32_t GetDefinitionCount() const { return static_cast<uint32_t>(m_definitions.size()); }
    const GFF4StructDefinition* GetDefinition(uint32_t index) const
    {
        return index < m_definitions.size() ? &m_definitions[index] : nullptr;
    }
    // A cursor over definition i, or over an empty definition (type 0, no fields, size 0).
    GFF4StructDef GetStructDefAt(uint32_t index) const;
    // The index of the first definition of that struct type, or -1.
    int32_t FindStructIndex(uint32_t structType) const;
    // The struct type of definition i, or -1 when there is none.
    uint32_t GetStructTypeAt(uint32_t index) const;

    uint32_t GetTypeAlignment(uint32_t typeAndFlags) const;
    uint32_t GetFieldSize(uint32_t typeAndFlags) const;
    uint32_t GetStructAlignment(const GFF4StructDefinition& definition) const;

    // Lays the definition out and puts it in place of definition 0 whatever its type, then lays
    // out again the structs that embed the root. Returns 0, or -1 when the definition would embed
    // itself, embeds an unknown struct or is too large; the old root is then kept.
    int32_t SetRootStructDefinition(const GFF4StructDefinition& definition);
    // Lays the definition out and registers it: it replaces the first definition of the same
    // non-zero type in place, else an identical definition is reused, else it is appended; the
    // structs that embed it are laid out again. Returns its index, or -1 when refused as above.
    int32_t AddStructDefinition(const GFF4StructDefinition& definition);

protected:
    // Gives every field its offset and the struct its size: fields by alignment, largest first;
    // equal alignments by label, or in declaration order for the builder. False when a field
    // embeds an unknown struct or the size does not fit in 32 bits.
    bool LayOut(GFF4StructDefinition& definition, bool labelTieBreak) const;
    // Whether putting `definition` at `index` would make a struct embed itself, directly or
    // through other structs, or embed a struct that does not exist.
    bool WouldEmbedCycle(const GFF4StructDefinition& definition, uint32_t index) const;
    void ReLayOutEmbedders(uint32_t index);
    // What makes the definitions unfit to read through, or null when they are sound.
    const char* FindUnsoundDefinition() const;
    // Sorts by label, drops later duplicates of a label and makes the size at least 1.
    static void FinishDefinition(GFF4StructDefinition& definition);

    uint32_t m_magic = GFF4::Magic;
    uint32_t m_version = GFF4::Version;
    uint32_t m_platform = GFF4::PlatformPC;
    uint32_t m_fileType = 0;
    uint32_t m_fileTypeVersion = 0;
    uint32_t m_structCount = 0;
    uint32_t m_dataOffset = 0;
    std::vector<GFF4StructDefinition> m_definitions;
};
