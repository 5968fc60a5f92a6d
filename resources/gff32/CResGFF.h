#pragma once
// CResGFF: the reader of GFF V3.2 files, the older structured format in which the game's templates
// and descriptions (creature, item, placeable, trigger, sound, waypoint and store templates, the
// module description, areas and area lists) are stored. Fields are found by text labels of up to
// 16 characters in flat tables (layout in GFF32Format.h).
//
// The object opens its file from the resource manager when it is made and keeps the resource's
// handle for its whole life, so the tables can be read in place. Callers test IsLoaded and give up
// on the template when it is clear. Every reader answers with the caller's default and found =
// false for a missing field, a field of another type or a value that does not lie inside its
// table, so a damaged template reads as defaults instead of reading outside the file.
//
// Structs, fields and values can be appended in memory: the first write copies the tables into
// buffers of the object's own, so the resource's bytes are never changed. No V3.2 file is ever
// stored.
//
// Not thread-safe: one object is read and written by one thread at a time.

#include "resources/gff32/GFF32Format.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/resref/ResRef.h"
#include "resources/tlk/TlkString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A struct of a V3.2 file: its index in the struct table.
struct CResStruct
{
    uint32_t index = 0;
};

// A list field of a V3.2 file: the struct that owns it and the field's label. The list is looked
// up again on every use, because a write may move its block.
struct CResList
{
    uint32_t structIndex = 0;
    char label[GFF32::LabelSize] = {};
};

class CResGFF
{
public:
    // Opens "name.ext" (the extension of the resource type unless the name already ends in a dot
    // and three characters) from the resource manager. The file type is the first three
    // characters of fileType followed by a space; a file whose header differs is not loaded.
    CResGFF(int32_t resourceType, const char* fileType, const ResRef& resourceName);
    // Reads a file the caller holds in memory (tools, fuzzing); the bytes must outlive the
    // object. A null fileType accepts whatever file type the header names.
    CResGFF(const uint8_t* data, size_t size, const char* fileType);
    virtual ~CResGFF();

    CResGFF(const CResGFF&) = delete;
    CResGFF& operator=(const CResGFF&) = delete;

    // The file was found, its header matched and every table lies inside it.
    bool IsLoaded() const { return m_loaded; }
    // The tables are still the resource's bytes (nothing has been written).
    bool IsBorrowed() const { return m_borrowed; }
    // Why the file was not loaded (a short English text for tools and logs); null when loaded.
    const char* GetLoadFault() const { return m_loadFault; }
    // The four characters of the file type (not terminated).
    const char* GetFileType() const { return m_fileType; }
    const ResRef& GetResRef() const { return m_resRef; }
    uint32_t GetStructCount() const { return m_tables[GFF32::Structs].count; }

    // --- Structs and fields ---
    // Handle 0; false only for a null out argument.
    bool GetTopLevelStruct(CResStruct* out) const;
    // The struct's type id; -1 for a bad handle.
    int32_t GetStructType(CResStruct handle) const;
    // The number of fields the struct lists; 0 for a bad handle.
    uint32_t GetFieldCount(CResStruct handle) const;
    // The type id of the first field with the label, or of the field at a position; -1 when missing.
    int32_t GetFieldType(CResStruct handle, const char* label) const;
    int32_t GetFieldType(CResStruct handle, uint32_t position) const;
    // Copies the label of the field at a position into out (terminated, at most 16 characters);
    // false when the field or its label is missing.
    bool GetFieldLabel(CResStruct handle, uint32_t position, char (&out)[GFF32::LabelSize + 1]) const;

    // --- Typed reads (label cut to 16 characters; the first field with it counts) ---
    uint8_t ReadFieldBYTE(CResStruct handle, const char* label, bool& found, uint8_t defaultValue = 0) const;
    uint16_t ReadFieldWORD(CResStruct handle, const char* label, bool& found, uint16_t defaultValue = 0) const;
    int16_t ReadFieldSHORT(CResStruct handle, const char* label, bool& found, int16_t defaultValue = 0) const;
    uint32_t ReadFieldDWORD(CResStruct handle, const char* label, bool& found, uint32_t defaultValue = 0) const;
    int32_t ReadFieldINT(CResStruct handle, const char* label, bool& found, int32_t defaultValue = 0) const;
    float ReadFieldFLOAT(CResStruct handle, const char* label, bool& found, float defaultValue = 0.0f) const;
    // The stored bytes widened one by one (as YDString::AssignNarrowBytes does), up to a zero byte.
    YDBase::YDString ReadFieldString(CResStruct handle, const char* label, bool& found,
                                     const YDBase::YDString& defaultValue = YDBase::YDString()) const;
    // The first 32 stored characters, as stored (not lower-cased).
    ResRef ReadFieldResRef(CResStruct handle, const char* label, bool& found,
                           const ResRef& defaultValue = ResRef()) const;
    // The stored string id, and the first text when the file holds any (its language is not used).
    TlkString ReadFieldLocString(CResStruct handle, const char* label, bool& found,
                                 const TlkString& defaultValue = TlkString()) const;
    // Copies min(stored length, bufferSize) bytes into the buffer and returns it; null, and the
    // buffer untouched, when the field is not found.
    void* ReadFieldVOID(CResStruct handle, void* buffer, uint32_t bufferSize, const char* label, bool& found) const;
    // The stored length of a blob, so that a caller can size its buffer; 0 when not found.
    uint32_t GetFieldVOIDLength(CResStruct handle, const char* label, bool& found) const;

    // The struct held by a struct field; false when missing or when the index is not a struct.
    bool GetStruct(CResStruct* out, CResStruct handle, const char* label) const;
    // The struct held by the field at a position (for a label the struct holds more than once).
    bool GetStructAt(CResStruct* out, CResStruct handle, uint32_t position) const;
    // A list field; false when missing or when its block's count does not lie in the list table.
    bool GetList(CResList* out, CResStruct handle, const char* label) const;
    // The list's count, cut to the indices the list table holds (logged); 0 when missing.
    uint32_t GetListCount(const CResList& list) const;
    // Struct number i of the list; false when i is not below the count, the entry does not lie in
    // the list table or the index is not a struct.
    bool GetListElement(CResStruct* out, const CResList& list, uint32_t i) const;

    // --- In-memory writes: each adds a new field, also when the label is already there ---
    bool AddListField(CResList* out, CResStruct handle, const char* label);
    bool AddListElement(CResStruct* out, const CResList& list, uint32_t structType);
    bool AddStructField(CResStruct* out, CResStruct handle, const char* label, uint32_t structType);
    bool WriteFieldBYTE(CResStruct handle, uint8_t value, const char* label);
    bool WriteFieldWORD(CResStruct handle, uint16_t value, const char* label);
    bool WriteFieldDWORD(CResStruct handle, uint32_t value, const char* label);
    bool WriteFieldINT(CResStruct handle, int32_t value, const char* label);
    bool WriteFieldFLOAT(CResStruct handle, float value, const char* label);
    // The characters cut to their low byte (YDString::ToNarrow).
    bool WriteFieldString(CResStruct handle, const YDBase::YDString& text, const char* label);

protected:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    struct FieldEntry
    {
        uint32_t index = 0;
        uint32_t type = 0;
        uint32_t label = 0;
        uint32_t data = 0;
    };

    // Gives the object tables of its own; false when it has none to copy or memory ran out.
    bool MakeWritable();
    // Index of a new struct without fields; NoIndex on failure.
    uint32_t AddStruct(uint32_t structType);
    // Index of the label (reusing an identical one); NoIndex on failure.
    uint32_t AddLabel(const char* label);
    // Appends a field (data NoData) and links it into the struct; NoIndex on failure.
    uint32_t AddField(CResStruct handle, const char* label, uint32_t fieldType);
    // Position of the first field with the label in the struct's order; false when missing.
    bool FindFieldPosition(CResStruct handle, const char* label, uint32_t& position) const;
    // The field at a position of the struct; false when it does not lie in the tables.
    bool GetFieldAt(CResStruct handle, uint32_t position, FieldEntry& out) const;

private:
    struct TableData
    {
        // The table's bytes: the resource's, or own.get() once the object owns them.
        const uint8_t* data = nullptr;
        std::unique_ptr<uint8_t[]> own;
        // Elements (structs, fields, labels) or bytes (the other three).
        uint32_t count = 0;
        uint32_t capacity = 0;
        uint32_t growth = 0;
    };

    void InitFileType(const char* fileType);
    void Load(const uint8_t* data, size_t size, bool anyFileType);

    bool ReadStruct(uint32_t index, uint32_t& type, uint32_t& data, uint32_t& fieldCount) const;
    bool ReadField(uint32_t index, FieldEntry& out) const;
    // The first field with the label and of the type.
    bool FindTyped(CResStruct handle, const char* label, uint32_t fieldType, FieldEntry& out) const;
    // The bytes [offset, offset + count) of a table; null when they do not all lie inside it.
    const uint8_t* TableBytes(uint32_t table, uint64_t offset, uint64_t count) const;
    // A length-prefixed value in the field data: the bytes after the 32-bit length.
    const uint8_t* LengthPrefixed(uint32_t offset, uint32_t& length) const;
    // The list block of a list handle and the field that holds it.
    bool FindList(const CResList& list, FieldEntry& field, uint32_t& count) const;

    // Appends n zeroed elements to an own table; the index of the first, or NoIndex.
    uint32_t Append(uint32_t table, uint32_t n);
    uint8_t* Writable(uint32_t table, uint32_t elementOffset);
    bool WriteSmallField(CResStruct handle, const char* label, uint32_t fieldType, uint32_t value);

    char m_fileType[4] = {0, 0, 0, ' '};
    ResRef m_resRef;
    YDResMan::ResourceHandle m_handle;
    uint32_t m_header[GFF32::HeaderSize / 4] = {};
    TableData m_tables[GFF32::TableCount];
    bool m_loaded = false;
    bool m_borrowed = false;
    const char* m_loadFault = "not loaded";
};
