#pragma once
// C2DASource: the interface through which all game code reads a rule table, whether it is one GDA
// file (G2DA) or the merge of every GDA file that shares a name prefix (M2DA).
//
// Rows are addressed by row id (the integer of the "ID" column) or by row index (the position in
// the table); columns by the CRC-32 of the lower-cased column name or by column index. Every cell
// read is typed and reports success; a failed read leaves the caller's output as it was.

#include <cstddef>
#include <cstdint>

namespace YDBase
{
class YDString;
}

// The column types a table declares (or that its stored cells imply).
enum class C2DAColumnType : int32_t
{
    String = 0,
    Int = 1,
    Float = 2,
    Bool = 3,
};

class C2DASource
{
public:
    // The hash of the "ID" column that every mergeable table has first.
    static constexpr uint32_t IdColumnHash = 0x66FBC936u;

    virtual ~C2DASource() = default;

    virtual bool IsLoaded() const = 0;
    virtual bool Load() = 0;
    virtual bool Unload() = 0;
    virtual int32_t GetColumnCount() const = 0;
    virtual int32_t GetRowCount() const = 0;
    // -1 when absent.
    virtual int32_t GetColumnIndex(uint32_t columnHash) const = 0;
    // -1 when absent.
    virtual int32_t GetRowIndex(int32_t rowId) const = 0;

    // By row id and column hash: both must resolve.
    bool GetString(int32_t rowId, uint32_t columnHash, YDBase::YDString& out) const;
    bool GetFloat(int32_t rowId, uint32_t columnHash, float& out) const;
    bool GetInt(int32_t rowId, uint32_t columnHash, int32_t& out) const;
    bool GetBool(int32_t rowId, uint32_t columnHash, bool& out) const;

    virtual bool GetStringByIndex(int32_t rowIndex, int32_t columnIndex, YDBase::YDString& out) const = 0;
    virtual bool GetFloatByIndex(int32_t rowIndex, int32_t columnIndex, float& out) const = 0;
    virtual bool GetIntByIndex(int32_t rowIndex, int32_t columnIndex, int32_t& out) const = 0;
    virtual bool GetBoolByIndex(int32_t rowIndex, int32_t columnIndex, bool& out) const = 0;

    // By row index and column hash: only the column must resolve.
    bool GetStringAtRow(int32_t rowIndex, uint32_t columnHash, YDBase::YDString& out) const;
    bool GetFloatAtRow(int32_t rowIndex, uint32_t columnHash, float& out) const;
    bool GetIntAtRow(int32_t rowIndex, uint32_t columnHash, int32_t& out) const;
    bool GetBoolAtRow(int32_t rowIndex, uint32_t columnHash, bool& out) const;

    bool GetColumnType(int32_t rowId, uint32_t columnHash, int32_t& type) const;
    virtual bool GetColumnTypeByIndex(int32_t rowIndex, int32_t columnIndex, int32_t& type) const = 0;

    // The hash under which a column name is stored: CRC-32 of its UTF-16LE units, A-Z folded.
    // The units are folded on the way into the hash: no lower-cased copy is made.
    static uint32_t HashColumnName(const char16_t* name);
    static uint32_t HashColumnName(const char16_t* name, size_t length);

private:
    bool Resolve(int32_t rowId, uint32_t columnHash, int32_t& rowIndex, int32_t& columnIndex) const;
};
