/*
 * Reads GFF V3.2 documents and can add structs, fields and list elements to them in memory. The
 * constructors pass the bytes to Load, which checks the header and points six tables straight into
 * them; reads then go from a struct to its fields and on to labels or data, with TableBytes
 * checking the bounds. The first write makes MakeWritable copy the tables, after which Append
 * grows them and may move their memory. Struct and list handles hold indices and labels rather
 * than pointers, so they outlast such moves. Writes fail on an object whose load failed.
 */
#include "resources/gff32/CResGFF.h"

#include "base/binary/ByteReader.h"
#include "base/binary/LittleEndian.h"
#include "base/log/Log.h"
#include "resources/types/ResourceTypes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace
{
using namespace GFF32;

// Template readers ask for their files at this priority.
constexpr uint32_t RequestPriority = 3;

// First growth steps of the six tables, sized for a typical template.
constexpr uint32_t InitialGrowth[TableCount] = {110, 646, 98, 1836, 4052, 4052};

// Past this the growth step stops doubling, so it can never wrap.
constexpr uint32_t MaxGrowth = 0x10000000u;

// The resource constructor recognises these faults by pointer, not by text, so Load has to store
// the entry itself in m_loadFault. The order is that of the table numbers.
const char* const TableFaults[TableCount] = {
    "the struct table lies outside the file", "the field table lies outside the file",
    "the label table lies outside the file",  "the field data lies outside the file",
    "the field indices lie outside the file", "the list indices lie outside the file"};

// A label as it is stored: up to 16 characters padded with zero bytes.
struct LabelKey
{
    // A label longer than 16 characters is cut, so two labels that agree in their first 16 are the
    // same key. A null label gives sixteen zero bytes.
    explicit LabelKey(const char* label)
    {
        if (!label)
            return;
        for (uint32_t i = 0; i < LabelSize && label[i] != 0; ++i)
            bytes[i] = label[i];
    }
    // The whole 16 bytes are compared, so the zero padding has to match too: "Tag" matches neither
    // "TagX" nor a stored "Tag" with stray bytes after its terminator.
    bool Matches(const uint8_t* stored) const { return std::memcmp(bytes, stored, LabelSize) == 0; }

    char bytes[LabelSize] = {};
};

// Every V3.2 template opened makes the engine's GFF messages noise, so they are silenced for the
// rest of the run.
void SilenceGffLog()
{
    if (YDBase::Log* log = YDBase::GetLog())
        log->DisableKind(static_cast<uint16_t>(YDBase::LogKind::GFF));
}

uint32_t Load32(const uint8_t* p)
{
    return YDBase::LoadLE<uint32_t>(p);
}

void Store32(uint8_t* p, uint32_t value)
{
    YDBase::StoreLE<uint32_t>(p, value);
}
}

// The file type is what the header must carry. The resource type only supplies an extension, so a
// name that already has a three-character one is requested as it stands.
CResGFF::CResGFF(int32_t resourceType, const char* fileType, const ResRef& resourceName)
{
    InitFileType(fileType);
    m_resRef.ToLower(resourceName);
    SilenceGffLog();

    YDBase::YDString name = m_resRef.ToString();
    if (!YDResMan::HasThreeCharExtension(name))
    {
        name += u".";
        name += YDResMan::GetExtension(resourceType);
    }
    m_handle = YDResMan::RequestContentAndWait(name, RequestPriority);
    if (m_handle.IsEmpty())
    {
        m_loadFault = "the file was not found";
        return;
    }
    // Load keeps pointers into these bytes, which is why the handle is a member of the reader and
    // not a local.
    Load(m_handle.GetData(), m_handle.GetSize(), false);
    // A file that is there and is not read (empty, cut before its header, of another type) is
    // named here; a table past the end has been named by the load.
    if (!m_loaded && std::find(std::begin(TableFaults), std::end(TableFaults), m_loadFault) == std::end(TableFaults))
        QM_LOG(Error, u"GFF V3.2 file '%s': %hs (file %I64d bytes)", name, m_loadFault, int64_t(m_handle.GetSize()));
}

// The bytes are not taken over: the tables point into them, so the caller keeps them alive and
// unchanged until the reader is finished with or a write has copied the tables. A null file type
// accepts any type.
CResGFF::CResGFF(const uint8_t* data, size_t size, const char* fileType)
{
    InitFileType(fileType);
    SilenceGffLog();
    Load(data, size, fileType == nullptr);
}

CResGFF::~CResGFF() = default;

void CResGFF::InitFileType(const char* fileType)
{
    for (uint32_t i = 0; i < GFF32::TableCount; ++i)
        m_tables[i].growth = InitialGrowth[i];
    // Three characters and a space: the extension of the resource type, as the header stores it.
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_fileType[i] = fileType ? fileType[i] : 0;
        if (m_fileType[i] == 0)
            break;
    }
    m_fileType[3] = ' ';
}

// Until the checks have passed, nothing changes but the fault text and, when any file type is
// accepted, the type bytes. A refused file therefore leaves no half-set tables.
void CResGFF::Load(const uint8_t* data, size_t size, bool anyFileType)
{
    const YDBase::ByteReader file(data, size);
    if (!data)
    {
        m_loadFault = "the file has no data";
        return;
    }
    if (!file.Contains(0, GFF32::HeaderSize))
    {
        m_loadFault = "too short for a GFF V3.2 header";
        return;
    }
    if (anyFileType)
        std::memcpy(m_fileType, data, sizeof(m_fileType));
    else if (std::memcmp(data, m_fileType, sizeof(m_fileType)) != 0)
    {
        m_loadFault = "the file type does not match";
        return;
    }
    if (Load32(data + GFF32::HeaderVersion) != GFF32::Version)
    {
        m_loadFault = "not a GFF V3.2 file";
        return;
    }
    uint32_t header[GFF32::HeaderSize / 4];
    for (uint32_t i = 0; i < GFF32::HeaderSize / 4; ++i)
        header[i] = Load32(data + 4 * i);

    // Every read checks its table's bounds, so a table that reaches past the end of the file would
    // let those checks pass over bytes that are not there: such a file is not loaded at all.
    for (uint32_t t = 0; t < GFF32::TableCount; ++t)
    {
        const uint32_t offset = header[GFF32::HeaderTables / 4 + 2 * t];
        // Multiplied in 64 bits: 0x40000000 labels of 16 bytes are 0x400000000 bytes, which 32
        // bits would cut to 0, and the table would then pass as empty.
        const uint64_t bytes = uint64_t(header[GFF32::HeaderTables / 4 + 2 * t + 1]) * GFF32::ElementSize(t);
        // An empty table may carry any offset: it is not checked, and the table gets a null
        // pointer below.
        if (bytes != 0 && !file.Contains(offset, bytes))
        {
            m_loadFault = TableFaults[t];
            QM_LOG(Error, u"GFF V3.2 file '%s': %hs (offset %u, %I64d bytes, file %I64d bytes)",
                   m_resRef.ToString().c_str(), TableFaults[t], offset, int64_t(bytes), int64_t(size));
            return;
        }
    }

    std::memcpy(m_header, header, sizeof(m_header));
    for (uint32_t t = 0; t < GFF32::TableCount; ++t)
    {
        TableData& table = m_tables[t];
        table.count = header[GFF32::HeaderTables / 4 + 2 * t + 1];
        table.capacity = table.count;
        table.data = table.count != 0 ? data + header[GFF32::HeaderTables / 4 + 2 * t] : nullptr;
    }
    m_loaded = true;
    m_borrowed = true;
    m_loadFault = nullptr;
}

// --- Table access ---

const uint8_t* CResGFF::TableBytes(uint32_t table, uint64_t offset, uint64_t count) const
{
    const TableData& t = m_tables[table];
    const uint64_t total = uint64_t(t.count) * GFF32::ElementSize(table);
    // The offset is checked first so that total - offset cannot wrap. In a 24-byte table, offset
    // 20 with count 8 fails because only 4 bytes are left. An empty table has no data, so even a
    // zero-byte request gives null.
    if (!t.data || offset > total || count > total - offset)
        return nullptr;
    return t.data + offset;
}

bool CResGFF::ReadStruct(uint32_t index, uint32_t& type, uint32_t& data, uint32_t& fieldCount) const
{
    const uint8_t* p = TableBytes(GFF32::Structs, uint64_t(index) * GFF32::StructEntrySize, GFF32::StructEntrySize);
    if (!p)
        return false;
    type = Load32(p);
    data = Load32(p + 4);
    fieldCount = Load32(p + 8);
    return true;
}

bool CResGFF::ReadField(uint32_t index, FieldEntry& out) const
{
    const uint8_t* p = TableBytes(GFF32::Fields, uint64_t(index) * GFF32::FieldEntrySize, GFF32::FieldEntrySize);
    if (!p)
        return false;
    out.index = index;
    out.type = Load32(p);
    out.label = Load32(p + 4);
    out.data = Load32(p + 8);
    return true;
}

bool CResGFF::GetFieldAt(CResStruct handle, uint32_t position, FieldEntry& out) const
{
    uint32_t type = 0;
    uint32_t data = 0;
    uint32_t fieldCount = 0;
    if (!ReadStruct(handle.index, type, data, fieldCount) || position >= fieldCount)
        return false;
    // A struct with one field stores that field's index directly; with more, data is a byte offset
    // to a run of 4-byte field indices. For data 40 and position 2 the index is read at byte 48.
    if (fieldCount == 1)
        return ReadField(data, out);
    const uint8_t* entry = TableBytes(GFF32::FieldIndices, uint64_t(data) + 4ull * position, 4);
    return entry && ReadField(Load32(entry), out);
}

// A linear scan in which the first match wins: when a struct carries a label twice, the later
// field can be reached by position but not by name.
bool CResGFF::FindFieldPosition(CResStruct handle, const char* label, uint32_t& position) const
{
    if (!label)
        return false;
    const LabelKey key(label);
    const uint32_t fieldCount = GetFieldCount(handle);
    FieldEntry field;
    // A field outside its tables ends the search: nothing after it can be trusted to be reached.
    for (uint32_t p = 0; p < fieldCount && GetFieldAt(handle, p, field); ++p)
    {
        const uint8_t* stored = TableBytes(GFF32::Labels, uint64_t(field.label) * GFF32::LabelSize, GFF32::LabelSize);
        if (!stored)
            return false;
        if (key.Matches(stored))
        {
            position = p;
            return true;
        }
    }
    return false;
}

// The type must match exactly, with no conversion: a field stored as WORD is not found by
// ReadFieldINT, whose caller then gets the default. On a type mismatch out has already been
// filled, so it counts only when this returns true.
bool CResGFF::FindTyped(CResStruct handle, const char* label, uint32_t fieldType, FieldEntry& out) const
{
    uint32_t position = 0;
    return FindFieldPosition(handle, label, position) && GetFieldAt(handle, position, out) && out.type == fieldType;
}

const uint8_t* CResGFF::LengthPrefixed(uint32_t offset, uint32_t& length) const
{
    const uint8_t* prefix = TableBytes(GFF32::FieldData, offset, 4);
    if (!prefix)
        return nullptr;
    const uint32_t stored = Load32(prefix);
    // Widened to 64 bits so that a damaged length cannot wrap: 4 + 0xFFFFFFFF is 0x100000003 here
    // and fails, where 32 bits would give 3 and could pass. The length is handed out only on
    // success.
    if (!TableBytes(GFF32::FieldData, offset, 4ull + stored))
        return nullptr;
    length = stored;
    return prefix + 4;
}

// --- Structs and fields ---

bool CResGFF::GetTopLevelStruct(CResStruct* out) const
{
    if (!out)
        return false;
    // The top-level struct is element 0 by position. Whether the table has one is not checked
    // here; a read through the handle fails in ReadStruct if it does not.
    out->index = 0;
    return true;
}

int32_t CResGFF::GetStructType(CResStruct handle) const
{
    uint32_t type = 0;
    uint32_t data = 0;
    uint32_t fieldCount = 0;
    return ReadStruct(handle.index, type, data, fieldCount) ? static_cast<int32_t>(type) : -1;
}

uint32_t CResGFF::GetFieldCount(CResStruct handle) const
{
    uint32_t type = 0;
    uint32_t data = 0;
    uint32_t fieldCount = 0;
    return ReadStruct(handle.index, type, data, fieldCount) ? fieldCount : 0;
}

int32_t CResGFF::GetFieldType(CResStruct handle, const char* label) const
{
    uint32_t position = 0;
    if (!FindFieldPosition(handle, label, position))
        return -1;
    return GetFieldType(handle, position);
}

int32_t CResGFF::GetFieldType(CResStruct handle, uint32_t position) const
{
    FieldEntry field;
    return GetFieldAt(handle, position, field) ? static_cast<int32_t>(field.type) : -1;
}

bool CResGFF::GetFieldLabel(CResStruct handle, uint32_t position, char (&out)[GFF32::LabelSize + 1]) const
{
    FieldEntry field;
    if (!GetFieldAt(handle, position, field))
        return false;
    const uint8_t* stored = TableBytes(GFF32::Labels, uint64_t(field.label) * GFF32::LabelSize, GFF32::LabelSize);
    if (!stored)
        return false;
    std::memcpy(out, stored, GFF32::LabelSize);
    out[GFF32::LabelSize] = 0;
    return true;
}

// --- Typed reads ---

uint8_t CResGFF::ReadFieldBYTE(CResStruct handle, const char* label, bool& found, uint8_t defaultValue) const
{
    FieldEntry field;
    found = FindTyped(handle, label, GFF32::TypeBYTE, field);
    // A small value sits in a whole 32-bit word and the cast keeps its low byte, so a stored 0x1FF
    // reads as 0xFF.
    return found ? static_cast<uint8_t>(field.data) : defaultValue;
}

uint16_t CResGFF::ReadFieldWORD(CResStruct handle, const char* label, bool& found, uint16_t defaultValue) const
{
    FieldEntry field;
    found = FindTyped(handle, label, GFF32::TypeWORD, field);
    return found ? static_cast<uint16_t>(field.data) : defaultValue;
}

int16_t CResGFF::ReadFieldSHORT(CResStruct handle, const char* label, bool& found, int16_t defaultValue) const
{
    FieldEntry field;
    found = FindTyped(handle, label, GFF32::TypeSHORT, field);
    return found ? static_cast<int16_t>(static_cast<uint16_t>(field.data)) : defaultValue;
}

uint32_t CResGFF::ReadFieldDWORD(CResStruct handle, const char* label, bool& found, uint32_t defaultValue) const
{
    FieldEntry field;
    found = FindTyped(handle, label, GFF32::TypeDWORD, field);
    return found ? field.data : defaultValue;
}

int32_t CResGFF::ReadFieldINT(CResStruct handle, const char* label, bool& found, int32_t defaultValue) const
{
    FieldEntry field;
    found = FindTyped(handle, label, GFF32::TypeINT, field);
    return found ? static_cast<int32_t>(field.data) : defaultValue;
}

float CResGFF::ReadFieldFLOAT(CResStruct handle, const char* label, bool& found, float defaultValue) const
{
    FieldEntry field;
    found = FindTyped(handle, label, GFF32::TypeFLOAT, field);
    // The word holds the float's own bits, so it is reinterpreted and not converted: 0x3F800000
    // gives 1.0f.
    return found ? std::bit_cast<float>(field.data) : defaultValue;
}

YDBase::YDString CResGFF::ReadFieldString(CResStruct handle, const char* label, bool& found,
                                          const YDBase::YDString& defaultValue) const
{
    // Stays false until the whole value has been checked, so a string that is cut short or too
    // long for YDString reports not found and gives the default, just as a missing field does.
    found = false;
    FieldEntry field;
    uint32_t length = 0;
    const uint8_t* chars = nullptr;
    if (!FindTyped(handle, label, GFF32::TypeString, field) || !(chars = LengthPrefixed(field.data, length)) ||
        length > YDBase::YDString::MaxLength)
        return defaultValue;
    found = true;
    return YDBase::YDString(reinterpret_cast<const char*>(chars), length);
}

ResRef CResGFF::ReadFieldResRef(CResStruct handle, const char* label, bool& found, const ResRef& defaultValue) const
{
    found = false;
    FieldEntry field;
    if (!FindTyped(handle, label, GFF32::TypeResRef, field))
        return defaultValue;
    // A name has a one-byte length, unlike the four-byte one that LengthPrefixed handles. The
    // prefix is checked by itself before it is read, then again together with its characters.
    const uint8_t* prefix = TableBytes(GFF32::FieldData, field.data, 1);
    if (!prefix || !TableBytes(GFF32::FieldData, field.data, 1ull + prefix[0]))
        return defaultValue;
    ResRef name;
    name.SetFromBytes(prefix + 1, prefix[0]);
    found = true;
    return name;
}

TlkString CResGFF::ReadFieldLocString(CResStruct handle, const char* label, bool& found,
                                      const TlkString& defaultValue) const
{
    found = false;
    FieldEntry field;
    uint32_t size = 0;
    const uint8_t* value = nullptr;
    if (!FindTyped(handle, label, GFF32::TypeLocString, field) || !(value = LengthPrefixed(field.data, size)) || size < 8)
        return defaultValue;
    // The texts must lie inside the size the value declares, not merely inside the field data:
    // reading on past it would take another field's bytes for text.
    TlkString text;
    text.SetStrRef(Load32(value));
    if (Load32(value + 4) != 0)
    {
        if (size < 16)
            return defaultValue;
        // Only the first text is read, whatever the count says; the word at offset 8 is skipped
        // and the length sits at 12. A size of 21 leaves 21 - 16 = 5 bytes for the text, so a
        // length of 6 gives the default.
        const uint32_t length = Load32(value + 12);
        if (length > size - 16)
            return defaultValue;
        text.SetText(YDBase::YDString(reinterpret_cast<const char*>(value + 16), length));
    }
    found = true;
    return text;
}

void* CResGFF::ReadFieldVOID(CResStruct handle, void* buffer, uint32_t bufferSize, const char* label, bool& found) const
{
    found = false;
    FieldEntry field;
    uint32_t length = 0;
    const uint8_t* bytes = nullptr;
    if (!FindTyped(handle, label, GFF32::TypeVOID, field) || !(bytes = LengthPrefixed(field.data, length)))
        return nullptr;
    // A buffer smaller than the value gets its first bytes, with found still true;
    // GetFieldVOIDLength gives the full length. With a null buffer the result is null even for a
    // field that exists, so test found and not the returned pointer.
    const uint32_t copied = buffer ? std::min(length, bufferSize) : 0;
    if (copied != 0)
        std::memcpy(buffer, bytes, copied);
    found = true;
    return buffer;
}

uint32_t CResGFF::GetFieldVOIDLength(CResStruct handle, const char* label, bool& found) const
{
    FieldEntry field;
    uint32_t length = 0;
    found = FindTyped(handle, label, GFF32::TypeVOID, field) && LengthPrefixed(field.data, length);
    return found ? length : 0;
}

bool CResGFF::GetStruct(CResStruct* out, CResStruct handle, const char* label) const
{
    FieldEntry field;
    // An index past the struct table is refused here, so a handle that is given out refers to a
    // struct that exists. On false, out is left alone.
    if (!out || !FindTyped(handle, label, GFF32::TypeStruct, field) || field.data >= GetStructCount())
        return false;
    out->index = field.data;
    return true;
}

bool CResGFF::GetStructAt(CResStruct* out, CResStruct handle, uint32_t position) const
{
    FieldEntry field;
    if (!out || !GetFieldAt(handle, position, field) || field.type != GFF32::TypeStruct ||
        field.data >= GetStructCount())
        return false;
    out->index = field.data;
    return true;
}

bool CResGFF::GetList(CResList* out, CResStruct handle, const char* label) const
{
    FieldEntry field;
    if (!out || !FindTyped(handle, label, GFF32::TypeList, field) || !TableBytes(GFF32::ListIndices, field.data, 4))
        return false;
    const LabelKey key(label);
    // The handle keeps the owning struct and the label, not the block's offset. AddListElement may
    // move the block, and a handle taken before that still finds it.
    out->structIndex = handle.index;
    std::memcpy(out->label, key.bytes, GFF32::LabelSize);
    return true;
}

bool CResGFF::FindList(const CResList& list, FieldEntry& field, uint32_t& count) const
{
    // The handle's label need not be terminated: a copy makes it a C string of at most 16.
    char label[GFF32::LabelSize + 1] = {};
    std::memcpy(label, list.label, GFF32::LabelSize);
    if (!FindTyped(CResStruct{list.structIndex}, label, GFF32::TypeList, field))
        return false;
    const uint8_t* block = TableBytes(GFF32::ListIndices, field.data, 4);
    if (!block)
        return false;
    // A damaged count must not send a reader through billions of elements: only the indices that
    // the list table really holds count.
    const TableData& t = m_tables[GFF32::ListIndices];
    // The subtraction cannot wrap, as the count word at field.data was just found inside the
    // table. In a 20-byte table with the block at 8, (20 - 8 - 4) / 4 gives 2 elements, so a
    // claimed count of 1000 becomes 2.
    const uint64_t held = (uint64_t(t.count) * GFF32::ElementSize(GFF32::ListIndices) - field.data - 4) / 4;
    count = Load32(block);
    if (count > held)
        count = static_cast<uint32_t>(held);
    return true;
}

uint32_t CResGFF::GetListCount(const CResList& list) const
{
    FieldEntry field;
    uint32_t count = 0;
    if (!FindList(list, field, count))
        return 0;
    // FindList has just succeeded with this offset, so block is not null. The mismatch is logged
    // here and not in FindList, so reading the elements one by one does not repeat the message.
    const uint8_t* block = TableBytes(GFF32::ListIndices, field.data, 4);
    if (Load32(block) != count)
    {
        char label[GFF32::LabelSize + 1] = {};
        std::memcpy(label, list.label, GFF32::LabelSize);
        QM_LOG(Error, u"GFF V3.2 list '%hs' claims %u elements; the file holds %u", label, Load32(block), count);
    }
    return count;
}

bool CResGFF::GetListElement(CResStruct* out, const CResList& list, uint32_t i) const
{
    FieldEntry field;
    uint32_t count = 0;
    if (!out || !FindList(list, field, count) || i >= count)
        return false;
    const uint8_t* entry = TableBytes(GFF32::ListIndices, uint64_t(field.data) + 4 + 4ull * i, 4);
    if (!entry || Load32(entry) >= GetStructCount())
        return false;
    out->index = Load32(entry);
    return true;
}

// --- In-memory writes ---

bool CResGFF::MakeWritable()
{
    if (!m_loaded)
        return false;
    if (!m_borrowed)
        return true;
    // All copies are made before any is installed, so running out of memory leaves the object
    // reading the resource's bytes as before.
    std::unique_ptr<uint8_t[]> copies[GFF32::TableCount];
    uint32_t capacities[GFF32::TableCount] = {};
    for (uint32_t t = 0; t < GFF32::TableCount; ++t)
    {
        const TableData& table = m_tables[t];
        const uint64_t capacity = uint64_t(table.count) + table.growth;
        if (capacity > 0xFFFFFFFFu)
            return false;
        copies[t].reset(new (std::nothrow) uint8_t[capacity * GFF32::ElementSize(t)]);
        if (!copies[t])
            return false;
        if (table.count != 0)
            std::memcpy(copies[t].get(), table.data, size_t(table.count) * GFF32::ElementSize(t));
        capacities[t] = static_cast<uint32_t>(capacity);
    }
    // Nothing from here on can fail. Reads go through data and writes through own, so the two are
    // set together.
    for (uint32_t t = 0; t < GFF32::TableCount; ++t)
    {
        m_tables[t].own = std::move(copies[t]);
        m_tables[t].data = m_tables[t].own.get();
        m_tables[t].capacity = capacities[t];
    }
    m_borrowed = false;
    return true;
}

// Adds n elements and gives the index of the first, or NoIndex. MakeWritable must have run. The
// table may move, so a pointer into it has to be fetched again afterwards, while indices and
// offsets stay good.
uint32_t CResGFF::Append(uint32_t table, uint32_t n)
{
    TableData& t = m_tables[table];
    const uint32_t elementSize = GFF32::ElementSize(table);
    const uint64_t newCount = uint64_t(t.count) + n;
    // The count stays below NoIndex, so the index of a real element cannot be mistaken for the
    // failure value.
    if (!t.own || newCount >= NoIndex)
        return NoIndex;
    if (newCount > t.capacity)
    {
        // The step doubles at each growth, which keeps copying rare. For a table full at 120 with
        // a step of 110, one more element makes 121 + 110 = 231 places, and the next step is 220.
        const uint64_t capacity = newCount + t.growth;
        if (capacity > 0xFFFFFFFFu)
            return NoIndex;
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity * elementSize]);
        if (!grown)
            return NoIndex;
        std::memcpy(grown.get(), t.own.get(), size_t(t.count) * elementSize);
        t.own = std::move(grown);
        t.data = t.own.get();
        t.capacity = static_cast<uint32_t>(capacity);
        t.growth = std::min(t.growth * 2, MaxGrowth);
    }
    const uint32_t first = t.count;
    // The allocation leaves its bytes unset, so fresh elements are zeroed here. AddListField
    // relies on this for the count of its new list.
    std::memset(t.own.get() + size_t(first) * elementSize, 0, size_t(n) * elementSize);
    t.count = static_cast<uint32_t>(newCount);
    return first;
}

// Checks no bounds: the offset must come from Append or be known to lie inside the table. In the
// field data and the two index tables an element is one byte, so there this is a byte offset.
uint8_t* CResGFF::Writable(uint32_t table, uint32_t elementOffset)
{
    return m_tables[table].own.get() + size_t(elementOffset) * GFF32::ElementSize(table);
}

uint32_t CResGFF::AddStruct(uint32_t structType)
{
    if (!MakeWritable())
        return NoIndex;
    const uint32_t index = Append(GFF32::Structs, 1);
    if (index == NoIndex)
        return NoIndex;
    uint8_t* entry = Writable(GFF32::Structs, index);
    Store32(entry, structType);
    Store32(entry + 4, GFF32::NoData);
    Store32(entry + 8, 0);
    return index;
}

uint32_t CResGFF::AddLabel(const char* label)
{
    if (!MakeWritable())
        return NoIndex;
    const LabelKey key(label);
    // From the last: the labels added by recent writes are the likeliest to be written again.
    for (uint32_t i = m_tables[GFF32::Labels].count; i-- > 0;)
    {
        if (key.Matches(Writable(GFF32::Labels, i)))
            return i;
    }
    const uint32_t index = Append(GFF32::Labels, 1);
    if (index != NoIndex)
        std::memcpy(Writable(GFF32::Labels, index), key.bytes, GFF32::LabelSize);
    return index;
}

// Adds a field without a value and links it to the struct; the callers then fill its data word.
// The label is not looked for in the struct, so writing it twice adds a second field, and reads by
// name keep finding the first.
uint32_t CResGFF::AddField(CResStruct handle, const char* label, uint32_t fieldType)
{
    uint32_t structType = 0;
    uint32_t structData = 0;
    uint32_t fieldCount = 0;
    if (!label || !MakeWritable() || !ReadStruct(handle.index, structType, structData, fieldCount))
        return NoIndex;
    // The struct's run must be whole before it is extended or copied.
    const uint64_t runBytes = 4ull * fieldCount;
    if (fieldCount == NoIndex || (fieldCount > 1 && !TableBytes(GFF32::FieldIndices, structData, runBytes)))
        return NoIndex;

    const uint32_t labelIndex = AddLabel(label);
    const uint32_t fieldIndex = labelIndex == NoIndex ? NoIndex : Append(GFF32::Fields, 1);
    if (fieldIndex == NoIndex)
        return NoIndex;
    uint8_t* entry = Writable(GFF32::Fields, fieldIndex);
    Store32(entry, fieldType);
    Store32(entry + 4, labelIndex);
    Store32(entry + 8, GFF32::NoData);

    uint32_t newData = fieldIndex;
    if (fieldCount == 1)
    {
        newData = Append(GFF32::FieldIndices, 8);
        if (newData == NoIndex)
            return NoIndex;
        // The struct's data was the lone field's index and becomes the first entry of a new run.
        // With old field 7 and new field 9 the run is 7, 9, and the struct then holds the run's
        // offset.
        Store32(Writable(GFF32::FieldIndices, newData), structData);
        Store32(Writable(GFF32::FieldIndices, newData + 4), fieldIndex);
    }
    else if (fieldCount > 1)
    {
        // A run that ends the table grows in place; any other is copied to the end and the old
        // run is left behind unused.
        const uint32_t runLength = static_cast<uint32_t>(runBytes);
        if (uint64_t(structData) + runBytes == m_tables[GFF32::FieldIndices].count)
        {
            if (Append(GFF32::FieldIndices, 4) == NoIndex)
                return NoIndex;
            newData = structData;
        }
        else
        {
            newData = runLength > NoIndex - 4 ? NoIndex : Append(GFF32::FieldIndices, runLength + 4);
            if (newData == NoIndex)
                return NoIndex;
            // Both pointers are taken after Append, which may have moved the table.
            std::memcpy(Writable(GFF32::FieldIndices, newData), Writable(GFF32::FieldIndices, structData), runLength);
        }
        Store32(Writable(GFF32::FieldIndices, newData + runLength), fieldIndex);
    }
    // The struct is changed last, so a failure above leaves it with its old fields and at most
    // some unused rows in the tables.
    uint8_t* structEntry = Writable(GFF32::Structs, handle.index);
    Store32(structEntry + 4, newData);
    Store32(structEntry + 8, fieldCount + 1);
    return fieldIndex;
}

bool CResGFF::WriteSmallField(CResStruct handle, const char* label, uint32_t fieldType, uint32_t value)
{
    const uint32_t field = AddField(handle, label, fieldType);
    if (field == NoIndex)
        return false;
    Store32(Writable(GFF32::Fields, field) + 8, value);
    return true;
}

bool CResGFF::WriteFieldBYTE(CResStruct handle, uint8_t value, const char* label)
{
    return WriteSmallField(handle, label, GFF32::TypeBYTE, value);
}

bool CResGFF::WriteFieldWORD(CResStruct handle, uint16_t value, const char* label)
{
    return WriteSmallField(handle, label, GFF32::TypeWORD, value);
}

bool CResGFF::WriteFieldDWORD(CResStruct handle, uint32_t value, const char* label)
{
    return WriteSmallField(handle, label, GFF32::TypeDWORD, value);
}

bool CResGFF::WriteFieldINT(CResStruct handle, int32_t value, const char* label)
{
    return WriteSmallField(handle, label, GFF32::TypeINT, static_cast<uint32_t>(value));
}

bool CResGFF::WriteFieldFLOAT(CResStruct handle, float value, const char* label)
{
    return WriteSmallField(handle, label, GFF32::TypeFLOAT, std::bit_cast<uint32_t>(value));
}

bool CResGFF::WriteFieldString(CResStruct handle, const YDBase::YDString& text, const char* label)
{
    const YDBase::YDStringNarrow bytes = text.ToNarrow();
    const uint32_t field = AddField(handle, label, GFF32::TypeString);
    if (field == NoIndex)
        return false;
    // The value is four bytes of length and then the characters with no terminator, as
    // LengthPrefixed expects: "abc" takes 7 bytes. The length is tested first so that 4 + Length()
    // cannot wrap.
    const uint32_t offset = bytes.Length() > NoIndex - 5 ? NoIndex : Append(GFF32::FieldData, 4 + bytes.Length());
    if (offset == NoIndex)
        return false;
    uint8_t* value = Writable(GFF32::FieldData, offset);
    Store32(value, bytes.Length());
    if (bytes.Length() != 0)
        std::memcpy(value + 4, bytes.data(), bytes.Length());
    Store32(Writable(GFF32::Fields, field) + 8, offset);
    return true;
}

bool CResGFF::AddStructField(CResStruct* out, CResStruct handle, const char* label, uint32_t structType)
{
    if (!out)
        return false;
    const uint32_t field = AddField(handle, label, GFF32::TypeStruct);
    const uint32_t index = field == NoIndex ? NoIndex : AddStruct(structType);
    if (index == NoIndex)
        return false;
    Store32(Writable(GFF32::Fields, field) + 8, index);
    out->index = index;
    return true;
}

bool CResGFF::AddListField(CResList* out, CResStruct handle, const char* label)
{
    if (!out)
        return false;
    const uint32_t field = AddField(handle, label, GFF32::TypeList);
    // Four zero bytes from Append are a complete empty list: a count of 0 and no indices.
    const uint32_t block = field == NoIndex ? NoIndex : Append(GFF32::ListIndices, 4);
    if (block == NoIndex)
        return false;
    Store32(Writable(GFF32::Fields, field) + 8, block);
    const LabelKey key(label);
    out->structIndex = handle.index;
    std::memcpy(out->label, key.bytes, GFF32::LabelSize);
    return true;
}

bool CResGFF::AddListElement(CResStruct* out, const CResList& list, uint32_t structType)
{
    FieldEntry field;
    uint32_t count = 0;
    if (!out || !MakeWritable() || !FindList(list, field, count))
        return false;
    // FindList limits count to what the table holds, so a larger stored count is replaced by the
    // held number plus one when the new count is written below.
    const uint64_t blockBytes = 4 + 4ull * count;
    if (count >= NoIndex / 4 - 2 || !TableBytes(GFF32::ListIndices, field.data, blockBytes))
        return false;
    // The field entry read above still describes the list after this: AddStruct appends to the
    // struct table and leaves fields and list blocks as they are.
    const uint32_t index = AddStruct(structType);
    if (index == NoIndex)
        return false;

    // As with field runs: the last block grows in place, any other moves to the end.
    const uint32_t blockLength = static_cast<uint32_t>(blockBytes);
    uint32_t block = field.data;
    // A block of two elements at offset 8 takes 4 + 8 = 12 bytes. If the table ends at 20 the
    // block grows in place, and the new index goes to offset 20.
    if (uint64_t(block) + blockBytes == m_tables[GFF32::ListIndices].count)
    {
        if (Append(GFF32::ListIndices, 4) == NoIndex)
            return false;
    }
    else
    {
        block = Append(GFF32::ListIndices, blockLength + 4);
        if (block == NoIndex)
            return false;
        std::memcpy(Writable(GFF32::ListIndices, block), Writable(GFF32::ListIndices, field.data), blockLength);
        // The field has to follow the moved block; the old block stays behind unused.
        Store32(Writable(GFF32::Fields, field.index) + 8, block);
    }
    Store32(Writable(GFF32::ListIndices, block), count + 1);
    Store32(Writable(GFF32::ListIndices, block + blockLength), index);
    out->index = index;
    return true;
}
