#pragma once
// CDataArrays: the engine's general parameter record, seven typed lists of values addressed by
// index (ints, floats, bools, object ids, strings, vectors, quaternions). Script events, effects,
// command nodes and timed events carry their parameters in one; engine commands read and write it
// by index.
//
// Each list exists only once something is written into it, and the lists of 4-byte values keep
// their first four elements in place, so a record that carries two ints costs nothing beyond
// itself. Reads out of range never fail: they give the list's default, and writes
// out of range grow the list. The vector and quaternion lists grow by a factor of 1.414 (16 for a
// first element) rather than YDDynArray's own rule, which keeps saved capacities and memory use
// as they always were.
//
// Save games store the record as the GFF V4.0 struct "DTA1"; templates and variable tables use the
// GFF V3.2 struct "DataArray".

#include "base/containers/SmallValueList.h"
#include "base/containers/YDDynArray.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <utility>

class CResGFF;
struct CResStruct;
class GFF4Document;
class GFF4Struct;

namespace ScriptData
{
// A list that may not exist: the list is held in place, so that a record and its copies pay
// nothing for the list's own frame, and for the 4-byte lists nothing at all up to four elements.
template <class T, class L = YDBase::YDDynArray<T>>
class OptionalList
{
public:
    using List = L;

    OptionalList() = default;
    OptionalList(const OptionalList&) = default;
    OptionalList(OptionalList&& other) noexcept
        : m_list(std::move(other.m_list)), m_present(std::exchange(other.m_present, false))
    {
    }
    OptionalList& operator=(const OptionalList&) = default;
    OptionalList& operator=(OptionalList&& other) noexcept
    {
        m_list = std::move(other.m_list);
        m_present = std::exchange(other.m_present, false);
        return *this;
    }

    explicit operator bool() const { return m_present; }
    List* get() { return m_present ? &m_list : nullptr; }
    const List* get() const { return m_present ? &m_list : nullptr; }
    List* operator->() { return &m_list; }
    const List* operator->() const { return &m_list; }
    List& operator*() { return m_list; }
    const List& operator*() const { return m_list; }

    // The list, made (empty, without capacity) when it does not exist.
    List& Ensure()
    {
        if (!m_present)
        {
            m_list = List();
            m_present = true;
        }
        return m_list;
    }
    void reset()
    {
        m_list = List();
        m_present = false;
    }

private:
    List m_list;
    bool m_present = false;
};
}

class CDataArrays
{
public:
    using ObjectId = uint32_t;
    static constexpr ObjectId InvalidObjectId = 0xFFFFFFFFu;
    // Writes at or beyond this index are refused: a script passing a stray index must not make
    // a list of billions of elements.
    static constexpr uint32_t MaxIndex = 0xFFFF;

    // Written out, not defaulted: `new CDataArrays()` would otherwise clear the whole record
    // before the members set their own (all of them have initialisers), a second pass over some
    // 230 bytes at every record a command, event or step makes.
    CDataArrays() {}
    // Deep copy: every list the source has, element by element.
    CDataArrays(const CDataArrays& other);
    CDataArrays& operator=(const CDataArrays& other);
    virtual ~CDataArrays();

    // Lists of different sizes pass (scripts compare events this way); see the .cpp.
    virtual bool Equals(const CDataArrays& other) const;
    virtual bool NotEquals(const CDataArrays& other) const { return !Equals(other); }

    // --- reads by index: the stored value, or the list's default ---
    // Inline: handlers read their parameters on every step.
    int32_t GetInt(uint32_t index) const { return StoredOr(m_ints, index, 0); }
    float GetFloat(uint32_t index) const { return StoredOr(m_floats, index, 0.0f); }
    int32_t GetBool(uint32_t index) const { return StoredOr(m_bools, index, 0); }
    // -1 out of range (but 0 for elements that a write further out created).
    ObjectId GetObjectId(uint32_t index) const { return StoredOr(m_objects, index, InvalidObjectId); }
    // The stored string, or one empty string shared by every reader.
    const YDBase::YDString& GetString(uint32_t index) const;
    // The stored vector, or one zero vector shared by every reader.
    const Math::Vector3f& GetVector(uint32_t index) const;

    // --- writes by index: create the list, grow it to index + 1, store ---
    void SetInt(uint32_t index, int32_t value);
    void SetFloat(uint32_t index, float value);
    // The value is kept whole; only saving cuts it to its low byte.
    void SetBool(uint32_t index, int32_t value);
    void SetObjectId(uint32_t index, ObjectId value);
    void SetString(uint32_t index, const YDBase::YDString& value);
    void SetVector(uint32_t index, const Math::Vector3f& value);

    // --- appends (loads), with the 1.414 growth of the vector and quaternion lists ---
    void AppendVector(const Math::Vector3f& value);
    void AppendQuaternion(const Math::Quaternion& value);

    // The lists themselves; null while a list does not exist.
    const YDBase::SmallValueList<int32_t>* GetIntList() const { return m_ints.get(); }
    const YDBase::SmallValueList<float>* GetFloatList() const { return m_floats.get(); }
    const YDBase::SmallValueList<int32_t>* GetBoolList() const { return m_bools.get(); }
    const YDBase::SmallValueList<ObjectId>* GetObjectList() const { return m_objects.get(); }
    const YDBase::YDDynArray<YDBase::YDString>* GetStringList() const { return Strings().get(); }
    const YDBase::YDDynArray<Math::Vector3f>* GetVectorList() const { return Vectors().get(); }
    const YDBase::YDDynArray<Math::Quaternion>* GetQuaternionList() const { return Quaternions().get(); }

    // --- GFF ---
    // Declares "DTA1" in the document's pending schema; its struct index, or -1 when refused.
    static int32_t DeclareGffStruct(GFF4Document& document);
    // The V4.0 form when `v4` is a struct, else the V3.2 form into `parent` when a V3.2 file is
    // given, else nothing.
    void SaveToGff(CResGFF* v32, CResStruct parent, const GFF4Struct& v4) const;
    void LoadFromGff(const CResGFF* v32, CResStruct parent, const GFF4Struct& v4);

    void SaveToGffV4(const GFF4Struct& target) const;
    void LoadFromGffV4(const GFF4Struct& source);
    // Adds the struct "DataArray" to `parent`; false when the file refused a write.
    bool SaveToGffV32(CResGFF& gff, CResStruct parent) const;
    // Appends the lists of the struct "DataArray" of `parent` to this record's lists; `which`
    // picks a later one where the parent holds several (the first is 0).
    void LoadFromGffV32(const CResGFF& gff, CResStruct parent, uint32_t which = 0);

protected:
    // The one empty string that reads of missing strings hand out.
    static const YDBase::YDString& SharedEmptyString();
    // Whether a write may grow a list to reach the index; logs the refusal.
    static bool IndexAllowed(uint32_t index);

private:
    template <class T>
    using ValueList = ScriptData::OptionalList<T, YDBase::SmallValueList<T>>;

    template <class T>
    static T StoredOr(const ValueList<T>& list, uint32_t index, T missing)
    {
        return list && index < static_cast<uint32_t>(list->Size()) ? list->Data()[index] : missing;
    }
    template <class T, class L>
    static L& Ensure(ScriptData::OptionalList<T, L>& list) { return list.Ensure(); }
    template <class L>
    static void GrowTo(L& list, uint32_t index);

    ValueList<int32_t> m_ints;
    ValueList<float> m_floats;
    ValueList<int32_t> m_bools;
    ValueList<ObjectId> m_objects;
    // Strings, vectors and quaternions are rarer than the 4-byte values: they live in a block of
    // their own, made at the first write to one of them, so that the common record is small and
    // its copy and teardown touch few cache lines.
    struct WideLists
    {
        ScriptData::OptionalList<YDBase::YDString> strings;
        ScriptData::OptionalList<Math::Vector3f> vectors;
        ScriptData::OptionalList<Math::Quaternion> quaternions;
    };
    static const WideLists& NoWideLists();
    const WideLists& Wide() const { return m_wide ? *m_wide : NoWideLists(); }
    WideLists& Wide();
    const ScriptData::OptionalList<YDBase::YDString>& Strings() const { return Wide().strings; }
    const ScriptData::OptionalList<Math::Vector3f>& Vectors() const { return Wide().vectors; }
    const ScriptData::OptionalList<Math::Quaternion>& Quaternions() const { return Wide().quaternions; }

    std::unique_ptr<WideLists> m_wide;
};
