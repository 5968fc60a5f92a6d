/*
 * Holds a GFF V4.0 file's header words and struct definitions, filled from bytes by LoadSchema or
 * declared through SetRootStructDefinition and AddStructDefinition, and turned back into bytes by
 * WriteSchema. Positions in m_definitions are the struct indexes that field types carry, so a
 * definition is replaced in place and never moved. Loaded layouts are kept as stored and checked
 * by FindUnsoundDefinition; declared ones get their offsets from LayOut and must pass
 * WouldEmbedCycle before they are stored. An embedded struct has to be registered before the
 * struct that embeds it, and a later change to it spreads upwards through ReLayOutEmbedders.
 */
#include "resources/gff4/GFF4Schema.h"

#include "base/binary/ByteReader.h"
#include "base/binary/ByteWriter.h"

#include <algorithm>
#include <unordered_set>

namespace
{
const GFF4StructDefinition& EmptyDefinition()
{
    // Static, so that the pointer GetStructDefAt gives out for an index out of range stays valid
    // for the rest of the program.
    static const GFF4StructDefinition empty;
    return empty;
}

// The struct index of each field that holds another struct inline.
template <class Visit>
void ForEachEmbedded(const GFF4StructDefinition& definition, Visit&& visit)
{
    // References and lists are passed over: their slots have a fixed size whatever they lead to,
    // so they neither change a struct's size nor close an embedding cycle.
    for (const GFF4FieldEntry& field : definition.GetFields())
        if (GFF4::IsEmbeddedStruct(field.typeAndFlags))
            visit(GFF4::TypeIdOf(field.typeAndFlags));
}
}

GFF4Schema::GFF4Schema()
{
    // The root placeholder is never written: the first root definition set replaces it.
    GFF4StructDefinition root(0);
    root.SetStructSize(0xFFFFFFFFu);
    m_definitions.push_back(root);
}

// Magic, version, platform and file type keep their values. The next definition registered takes
// index 0, whichever of the two calls brings it.
void GFF4Schema::Clear()
{
    m_structCount = 0;
    m_dataOffset = 0;
    m_definitions.clear();
}

bool GFF4Schema::LoadSchema(const uint8_t* buffer, size_t length, const char** reason)
{
    // Set ahead of time so that both early returns below report it; the result of the soundness
    // check replaces it at the end, with null on success.
    if (reason)
        *reason = "struct definitions that do not fit in the file";
    const YDBase::ByteReader reader(buffer, length);
    if (!reader.Contains(0, GFF4::HeaderSize))
        return false;
    // From here on the old contents are overwritten and a refusal does not bring them back. Only a
    // buffer shorter than the header leaves the schema as it was.
    m_magic = reader.ReadAt<uint32_t>(GFF4::HeaderMagic, 0);
    m_version = reader.ReadAt<uint32_t>(GFF4::HeaderVersion, 0);
    m_platform = reader.ReadAt<uint32_t>(GFF4::HeaderPlatform, 0);
    m_fileType = reader.ReadAt<uint32_t>(GFF4::HeaderFileType, 0);
    m_fileTypeVersion = reader.ReadAt<uint32_t>(GFF4::HeaderFileTypeVersion, 0);
    m_structCount = reader.ReadAt<uint32_t>(GFF4::HeaderStructCount, 0);
    m_dataOffset = reader.ReadAt<uint32_t>(GFF4::HeaderDataOffset, 0);
    m_definitions.clear();

    // A struct index is 16 bits wide, so no sound file has more definitions than that.
    if (m_structCount > GFF4::TypeMask + 1 ||
        !reader.Contains(GFF4::HeaderSize, uint64_t(GFF4::DefinitionSize) * m_structCount))
        return false;
    m_definitions.reserve(m_structCount);
    for (uint32_t i = 0; i < m_structCount; ++i)
    {
        const uint64_t at = GFF4::HeaderSize + uint64_t(GFF4::DefinitionSize) * i;
        const uint32_t fieldCount = reader.ReadAt<uint32_t>(at + 4, 0);
        const uint32_t tableOffset = reader.ReadAt<uint32_t>(at + 8, 0);
        GFF4StructDefinition definition(reader.ReadAt<uint32_t>(at, 0));
        // The table size is worked out in 64 bits, so a huge stored field count cannot wrap round
        // to a small one. A definition that fails the test is still pushed below, which keeps the
        // struct indexes of those after it right.
        if (reader.Contains(tableOffset, uint64_t(GFF4::FieldEntrySize) * fieldCount))
        {
            definition.SetStructSize(reader.ReadAt<uint32_t>(at + 12, 0));
            for (uint32_t f = 0; f < fieldCount; ++f)
            {
                const uint64_t e = tableOffset + uint64_t(GFF4::FieldEntrySize) * f;
                definition.AppendFieldAt(reader.ReadAt<uint32_t>(e, 0), reader.ReadAt<uint32_t>(e + 4, 0),
                                         reader.ReadAt<uint32_t>(e + 8, 0));
            }
        }
        m_definitions.push_back(std::move(definition));
    }

    const char* problem = FindUnsoundDefinition();
    if (reason)
        *reason = problem;
    return problem == nullptr;
}

const char* GFF4Schema::FindUnsoundDefinition() const
{
    // Whatever is read through these definitions trusts their slots, so check them once here.
    const uint32_t count = GetDefinitionCount();
    std::vector<std::pair<uint64_t, uint64_t>> extents;
    for (const GFF4StructDefinition& definition : m_definitions)
    {
        const std::vector<GFF4FieldEntry>& fields = definition.GetFields();
        extents.clear();
        for (size_t f = 0; f < fields.size(); ++f)
        {
            const uint32_t t = fields[f].typeAndFlags;
            // One comparison with the previous label finds both faults: an equal label is a
            // duplicate, a smaller one is out of order.
            if (f > 0 && fields[f - 1].label >= fields[f].label)
                return "field labels out of order or declared twice";
            if ((t & ~(GFF4::FlagMask | GFF4::TypeMask)) != 0)
                return "bits set in the reserved part of a field type";
            if (GFF4::IsGeneric(t) && !GFF4::IsReference(t))
                return "a generic field that is not a reference";
            if (GFF4::IsStruct(t) && GFF4::TypeIdOf(t) >= count)
                return "a field of a missing struct";
            // For an embedded struct this is the size stored in its definition, with no descent
            // into its fields, so it can be asked before embedding cycles are ruled out below.
            const uint64_t size = GetFieldSize(t);
            if (uint64_t(fields[f].offset) + size > definition.GetStructSize())
                return "a field slot past the end of its struct";
            // An offset slot that shares bytes with another field would have the offset of its
            // child written over that field's value when the document is saved.
            if (size != 0)
                extents.emplace_back(fields[f].offset, fields[f].offset + size);
        }
        std::sort(extents.begin(), extents.end());
        // With the slots sorted by start, any overlap shows up between neighbours. Slots [0,4) and
        // [4,8) pass because 4 is not below 4; [0,8) and [4,8) are refused because 4 is below 8.
        for (size_t e = 1; e < extents.size(); ++e)
            if (extents[e].first < extents[e - 1].second)
                return "field slots that overlap";
    }
    for (uint32_t i = 0; i < count; ++i)
        if (WouldEmbedCycle(m_definitions[i], i))
            return "a struct that embeds itself";
    return nullptr;
}

GFF4StructDef GFF4Schema::GetStructDefAt(uint32_t index) const
{
    return GFF4StructDef(index < m_definitions.size() ? &m_definitions[index] : &EmptyDefinition());
}

int32_t GFF4Schema::FindStructIndex(uint32_t structType) const
{
    for (size_t i = 0; i < m_definitions.size(); ++i)
        if (m_definitions[i].GetStructType() == structType)
            return static_cast<int32_t>(i);
    return -1;
}

uint32_t GFF4Schema::GetStructTypeAt(uint32_t index) const
{
    return index < m_definitions.size() ? m_definitions[index].GetStructType() : 0xFFFFFFFFu;
}

// The list and reference tests come first because those flags can be combined with the struct
// flag, and then the slot holds an offset, not the struct. A missing struct counts as 1, never 0,
// since LayOut divides by the result.
uint32_t GFF4Schema::GetTypeAlignment(uint32_t typeAndFlags) const
{
    if (GFF4::IsList(typeAndFlags) || GFF4::IsReference(typeAndFlags))
        return 4;
    if (GFF4::IsStruct(typeAndFlags))
    {
        const GFF4StructDefinition* definition = GetDefinition(GFF4::TypeIdOf(typeAndFlags));
        return definition ? GetStructAlignment(*definition) : 1;
    }
    return GFF4::TypeAlignment(GFF4::TypeIdOf(typeAndFlags));
}

uint32_t GFF4Schema::GetFieldSize(uint32_t typeAndFlags) const
{
    if (GFF4::IsList(typeAndFlags))
        return 4;
    // A generic reference takes two words, the type of its target and then the offset; any other
    // reference has its type in the definition and needs the offset alone.
    if (GFF4::IsReference(typeAndFlags))
        return GFF4::IsGeneric(typeAndFlags) ? 8 : 4;
    if (GFF4::IsStruct(typeAndFlags))
    {
        const GFF4StructDefinition* definition = GetDefinition(GFF4::TypeIdOf(typeAndFlags));
        return definition ? definition->GetStructSize() : 0;
    }
    return GFF4::TypeSize(GFF4::TypeIdOf(typeAndFlags));
}

// LayOut puts the field with the largest alignment at offset 0, so that field speaks for the whole
// struct. It has to be searched for, because the fields are kept in label order afterwards.
// Embedded structs are followed down through GetTypeAlignment, which ends only while no struct
// embeds itself.
uint32_t GFF4Schema::GetStructAlignment(const GFF4StructDefinition& definition) const
{
    for (const GFF4FieldEntry& field : definition.GetFields())
        if (field.offset == 0)
            return GetTypeAlignment(field.typeAndFlags);
    return 1;
}

void GFF4Schema::FinishDefinition(GFF4StructDefinition& definition)
{
    std::vector<GFF4FieldEntry>& fields = definition.GetFields();
    // The sort is stable so that, of several fields with one label, the one declared first is the
    // one std::unique keeps.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const GFF4FieldEntry& a, const GFF4FieldEntry& b) { return a.label < b.label; });
    // A label names one field; a second declaration of it would make lookups ambiguous.
    fields.erase(std::unique(fields.begin(), fields.end(),
                             [](const GFF4FieldEntry& a, const GFF4FieldEntry& b) { return a.label == b.label; }),
                 fields.end());
    definition.SetFieldTableOffset(0);
    // A struct without fields comes out of the layout with size 0; one byte gives the elements of
    // a list of such structs different offsets.
    if (definition.GetStructSize() == 0)
        definition.SetStructSize(1);
}

bool GFF4Schema::LayOut(GFF4StructDefinition& definition, bool labelTieBreak) const
{
    std::vector<GFF4FieldEntry>& fields = definition.GetFields();
    // Later declarations of a label are dropped before anything gets a slot.
    std::vector<GFF4FieldEntry> unique;
    unique.reserve(fields.size());
    std::unordered_set<uint32_t> labels;
    for (const GFF4FieldEntry& field : fields)
        if (labels.insert(field.label).second)
            unique.push_back(field);
    fields.swap(unique);

    // Only inline structs must exist already, because their size is needed now. A reference or a
    // list may name a struct that is declared later.
    for (const GFF4FieldEntry& field : fields)
        if (GFF4::IsEmbeddedStruct(field.typeAndFlags) && GFF4::TypeIdOf(field.typeAndFlags) >= GetDefinitionCount())
            return false;

    // With the label tie-break, the same set of fields gets the same offsets in whatever order it
    // was declared. ReLayOutEmbedders relies on this, as it re-adds fields in label order.
    std::stable_sort(fields.begin(), fields.end(), [this, labelTieBreak](const GFF4FieldEntry& a, const GFF4FieldEntry& b) {
        const uint32_t aa = GetTypeAlignment(a.typeAndFlags);
        const uint32_t ba = GetTypeAlignment(b.typeAndFlags);
        if (aa != ba)
            return aa > ba;
        return labelTieBreak && a.label < b.label;
    });
    uint64_t size = 0;
    for (GFF4FieldEntry& field : fields)
    {
        const uint64_t alignment = GetTypeAlignment(field.typeAndFlags);
        // Rounds up to the next multiple of the alignment: 5 with alignment 4 gives (5 + 3) / 4 *
        // 4 = 8.
        size = (size + alignment - 1) / alignment * alignment;
        if (size > 0xFFFFFFFFu)
            return false;
        field.offset = static_cast<uint32_t>(size);
        size += GetFieldSize(field.typeAndFlags);
    }
    if (!fields.empty())
    {
        // The front field still has the largest alignment here, before FinishDefinition sorts by
        // label. Rounding the end keeps the next list element aligned: slots of 4, 2 and 1 bytes
        // lie at 0, 4 and 6, and the size 7 becomes 8.
        const uint64_t alignment = GetTypeAlignment(fields.front().typeAndFlags);
        size = (size + alignment - 1) / alignment * alignment;
    }
    if (size > 0xFFFFFFFFu)
        return false;
    definition.SetStructSize(static_cast<uint32_t>(size));
    FinishDefinition(definition);
    return true;
}

// Walks down from `definition`, which need not be stored yet, and fails on reaching `index`. If
// index 3 is to embed 5 and 5 embeds 3, the walk takes 5, meets 3 and returns true. Marking
// visited structs ends the walk even when others form a cycle among themselves, as unchecked
// loaded definitions may.
bool GFF4Schema::WouldEmbedCycle(const GFF4StructDefinition& definition, uint32_t index) const
{
    const uint32_t count = GetDefinitionCount();
    std::vector<uint8_t> seen(count + 1, 0);
    std::vector<uint32_t> pending;
    bool bad = false;
    auto push = [&](uint32_t j) {
        if (j == index || (j >= count))
            bad = true;
        else if (!seen[j])
        {
            seen[j] = 1;
            pending.push_back(j);
        }
    };
    ForEachEmbedded(definition, push);
    while (!bad && !pending.empty())
    {
        const uint32_t j = pending.back();
        pending.pop_back();
        ForEachEmbedded(m_definitions[j], push);
    }
    return bad;
}

int32_t GFF4Schema::SetRootStructDefinition(const GFF4StructDefinition& definition)
{
    GFF4StructDefinition laidOut = definition;
    // Everything that can refuse works on the copy, so the stored root is touched only after both
    // tests pass.
    if (!LayOut(laidOut, true) || WouldEmbedCycle(laidOut, 0))
        return -1;
    if (m_definitions.empty())
        m_definitions.push_back(laidOut);
    else
        m_definitions[0] = laidOut;
    ReLayOutEmbedders(0);
    return 0;
}

int32_t GFF4Schema::AddStructDefinition(const GFF4StructDefinition& definition)
{
    GFF4StructDefinition laidOut = definition;
    if (!LayOut(laidOut, true))
        return -1;
    // The definition count stands for "append" until one of the two searches below finds a place.
    // Type 0 skips the search by type, so structs of type 0 are matched only as a whole.
    uint32_t index = GetDefinitionCount();
    if (laidOut.GetStructType() != 0)
    {
        const int32_t same = FindStructIndex(laidOut.GetStructType());
        if (same >= 0)
            index = static_cast<uint32_t>(same);
    }
    if (index == GetDefinitionCount())
    {
        const auto identical = std::find(m_definitions.begin(), m_definitions.end(), laidOut);
        if (identical != m_definitions.end())
            index = static_cast<uint32_t>(identical - m_definitions.begin());
    }
    // The index must fit the 16 bits a field type has for it. The cycle test needs the final
    // index, so it has to follow both searches.
    if (index > GFF4::TypeMask || WouldEmbedCycle(laidOut, index))
        return -1;
    if (index == GetDefinitionCount())
        m_definitions.push_back(laidOut);
    else
        m_definitions[index] = laidOut;
    ReLayOutEmbedders(index);
    return static_cast<int32_t>(index);
}

// Direct embedders are rebuilt first, then theirs, by recursion. If B and C embed A and D embeds
// both, D is laid out once after B and again after C, and the last pass sees both new sizes.
void GFF4Schema::ReLayOutEmbedders(uint32_t index)
{
    // The schema has no embedding cycle, so this walk up the embedders ends.
    for (uint32_t d = 0; d < GetDefinitionCount(); ++d)
    {
        bool embeds = false;
        ForEachEmbedded(m_definitions[d], [&](uint32_t j) { embeds = embeds || j == index; });
        if (!embeds)
            continue;
        GFF4StructDefinition rebuilt(m_definitions[d].GetStructType());
        for (const GFF4FieldEntry& field : m_definitions[d].GetFields())
            rebuilt.AddField(field.label, field.typeAndFlags);
        if (LayOut(rebuilt, true))
        {
            m_definitions[d] = rebuilt;
            ReLayOutEmbedders(d);
        }
    }
}

// The struct count and data offset are written as the members hold them. Registering definitions
// does not change m_structCount, so it has to be brought up to date before this call for the
// header to match the table.
void GFF4Schema::WriteSchema(std::vector<uint8_t>& out) const
{
    out.clear();
    YDBase::ByteWriter writer(out);
    for (uint32_t word : {m_magic, m_version, m_platform, m_fileType, m_fileTypeVersion, m_structCount, m_dataOffset})
        writer.Write<uint32_t>(word);
    // Field tables follow the definitions without gaps, in the same order, so both loops must walk
    // m_definitions alike. With two definitions, the first of three fields, the tables start at 28
    // + 2 * 16 = 60 and 60 + 3 * 12 = 96.
    uint64_t tableOffset = GFF4::HeaderSize + uint64_t(GFF4::DefinitionSize) * m_definitions.size();
    for (const GFF4StructDefinition& definition : m_definitions)
    {
        writer.Write<uint32_t>(definition.GetStructType());
        writer.Write<uint32_t>(definition.GetFieldCount());
        writer.Write<uint32_t>(static_cast<uint32_t>(tableOffset));
        writer.Write<uint32_t>(definition.GetStructSize());
        tableOffset += uint64_t(GFF4::FieldEntrySize) * definition.GetFieldCount();
    }
    for (const GFF4StructDefinition& definition : m_definitions)
        for (const GFF4FieldEntry& field : definition.GetFields())
        {
            writer.Write<uint32_t>(field.label);
            writer.Write<uint32_t>(field.typeAndFlags);
            writer.Write<uint32_t>(field.offset);
        }
}
