/*
 * Stores script parameters as seven optional lists, one per value type, and saves and loads them
 * in GFF V4.0 or V3.2. The int, float, bool and object lists sit in the record itself, while
 * strings, vectors and quaternions share a separately allocated block that exists only once
 * something needs it. An indexed write checks the index, makes the list if it is missing, grows it
 * and then stores; a string or vector read past the end gives a default. A missing list and an
 * empty one are different states in memory: Equals tells them apart, but neither file format does.
 */
#include "script/data/CDataArrays.h"

#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/Gff4Values.h"

#include <bit>
#include <cstring>
#include <utility>

namespace
{
constexpr uint32_t DataArraysStructType = YDBase::FourCC("DTA1");
// These ids tie the V4.0 save and load to the fields that DeclareGffStruct declares. They are
// written into files, so changing one would leave that list unfound in existing saves.
constexpr uint32_t IntLabel = 16641;
constexpr uint32_t FloatLabel = 16642;
constexpr uint32_t BoolLabel = 16643;
constexpr uint32_t ObjectLabel = 16644;
constexpr uint32_t StringLabel = 16645;
constexpr uint32_t VectorLabel = 16646;
constexpr uint32_t QuaternionLabel = 16647;

constexpr const char* V32StructLabel = "DataArray";
constexpr uint32_t V32ElementType = 13364;

// Vector and quaternion lists grow to capacity × 1.414, or 16 from nothing. A capacity of 1 or 2,
// which an indexed write can leave, would not grow at all by that rule, so an append always
// gains at least one place.
template <class T>
void AppendGrowing(YDBase::YDDynArray<T>& list, const T& value)
{
    const int32_t capacity = list.Capacity();
    if (list.Size() == capacity)
    {
        // From nothing the steps are 16, 22 (16 × 1.414 = 22.6, cut) and 31. For a capacity of 2
        // the product 2.8 is cut back to 2, so the next line makes it 3.
        int32_t grown = capacity == 0 ? 16 : static_cast<int32_t>(static_cast<double>(capacity) * 1.414);
        if (grown <= capacity)
            grown = capacity + 1;
        // Reserving may move the elements, so value must not refer into the list; the public
        // append methods pass a temporary copy for this reason.
        list.Reserve(grown);
    }
    list.Add(value);
}

// A copy keeps the source's capacity as well as its elements.
template <class T, class L>
ScriptData::OptionalList<T, L> CopyList(const ScriptData::OptionalList<T, L>& source, bool keepCapacity)
{
    if (!source || !keepCapacity)
        return source;
    ScriptData::OptionalList<T, L> copy;
    L& list = copy.Ensure();
    list.Reserve(source->Capacity());
    for (const T& value : *source)
        list.Add(value);
    return copy;
}

// One list's part of the equality: a list only one record has fails; lists of different sizes
// pass, which is how events have always compared and what scripts expect.
template <class T, class L>
bool ListPasses(const ScriptData::OptionalList<T, L>& a, const ScriptData::OptionalList<T, L>& b)
{
    // The negations turn presence into bools: missing against empty fails here, missing against
    // missing passes just below.
    if (!a != !b)
        return false;
    if (!a || a->Size() != b->Size())
        return true;
    // {1, 2} against {1, 3} fails at index 1, while {1, 2} against {1, 2, 3} never gets here. A
    // NaN in a float list is unequal even to itself.
    for (int32_t i = 0; i < a->Size(); ++i)
        if (!((*a)[i] == (*b)[i]))
            return false;
    return true;
}

// The pointer goes straight into the list's storage, so it must not be kept across a change of the
// list. The unsigned comparison also turns away a negative index, which arrives as a huge number.
template <class T, class L>
const T* At(const ScriptData::OptionalList<T, L>& list, uint32_t index)
{
    if (!list || index >= static_cast<uint32_t>(list->Size()))
        return nullptr;
    return list->Data() + index;
}

// An element takes 16 bytes for both types: a vector's fourth float is written as 0. The test on
// count keeps the loop from reading past a three-float array.
void WriteVectorElement(uint8_t* element, const float* values, int count)
{
    for (int i = 0; i < 4; ++i)
        YDBase::StoreLE<float>(element + 4 * i, i < count ? values[i] : 0.0f);
}

float ReadFloat(const uint8_t* bytes)
{
    return YDBase::LoadLE<float>(bytes);
}
}

CDataArrays::CDataArrays(const CDataArrays& other)
{
    // Most records carry one or two lists: the missing ones are left as they were made rather
    // than copied empty.
    const auto copy = [](auto& target, const auto& source, bool keepCapacity) {
        // Skipping is right only for a target just constructed; over a used record it would leave
        // old values behind, so assignment builds a temporary first.
        if (source)
            target = CopyList(source, keepCapacity);
    };
    // The lists of 4-byte values are copied straight in: a few values, in place.
    const auto copyValues = [](auto& target, const auto& source) {
        if (source)
            target = source;
    };
    copyValues(m_ints, other.m_ints);
    copyValues(m_floats, other.m_floats);
    copyValues(m_bools, other.m_bools);
    copyValues(m_objects, other.m_objects);
    if (other.m_wide)
    {
        // A block of its own, so that each record can change its wide lists alone. Only vectors
        // and quaternions keep their capacity, since their growth steps depend on it.
        m_wide = std::make_unique<WideLists>();
        copy(m_wide->strings, other.m_wide->strings, false);
        copy(m_wide->vectors, other.m_wide->vectors, true);
        copy(m_wide->quaternions, other.m_wide->quaternions, true);
    }
}

CDataArrays& CDataArrays::operator=(const CDataArrays& other)
{
    if (this != &other)
    {
        // Copying comes first and in full: if an allocation throws, this record still holds its
        // old lists. The moves then replace them, so a list that the source lacks disappears here
        // as well.
        CDataArrays copy(other);
        m_ints = std::move(copy.m_ints);
        m_floats = std::move(copy.m_floats);
        m_bools = std::move(copy.m_bools);
        m_objects = std::move(copy.m_objects);
        m_wide = std::move(copy.m_wide);
    }
    return *this;
}

CDataArrays::~CDataArrays() = default;

const CDataArrays::WideLists& CDataArrays::NoWideLists()
{
    static const WideLists none;
    return none;
}

CDataArrays::WideLists& CDataArrays::Wide()
{
    // Call this only when about to write, as it allocates the block when there is none. The
    // setters therefore reject a bad index before they come here.
    if (!m_wide)
        m_wide = std::make_unique<WideLists>();
    return *m_wide;
}

const YDBase::YDString& CDataArrays::SharedEmptyString()
{
    static const YDBase::YDString empty;
    return empty;
}

// Must pass before GrowTo is called. Index 4294967295 would otherwise turn into -1 there, need 0
// elements, grow nothing and leave the write outside the list.
bool CDataArrays::IndexAllowed(uint32_t index)
{
    if (index <= MaxIndex)
        return true;
    QM_LOG(Script, u"Script parameters: index %u lies beyond the largest list (%u); nothing written", index, MaxIndex);
    return false;
}

// Not an ordinary equality: a list {1} passes against both {1, 2} and {1, 3}, which fail against
// each other, so it cannot serve as the key comparison of a hashed or sorted container.
bool CDataArrays::Equals(const CDataArrays& other) const
{
    return ListPasses(m_bools, other.m_bools) && ListPasses(m_floats, other.m_floats) &&
           ListPasses(m_ints, other.m_ints) && ListPasses(m_objects, other.m_objects) &&
           ListPasses(Strings(), other.Strings()) && ListPasses(Vectors(), other.Vectors()) &&
           ListPasses(Quaternions(), other.Quaternions());
}

template <class L>
void CDataArrays::GrowTo(L& list, uint32_t index)
{
    // Index 4 in a list of two elements gives needed = 5: the resize adds elements 2 to 4, of
    // which the caller then sets only the last. A smaller index never shortens the list.
    const int32_t needed = static_cast<int32_t>(index) + 1;
    if (needed > list.Size())
        list.Resize(needed);
}

const YDBase::YDString& CDataArrays::GetString(uint32_t index) const
{
    const YDBase::YDString* value = At(Strings(), index);
    // Both branches are const lvalues of the same type, so no temporary is made and the returned
    // reference points at a lasting string: the list's own until the list changes, or the shared
    // empty one.
    return value ? *value : SharedEmptyString();
}

const Math::Vector3f& CDataArrays::GetVector(uint32_t index) const
{
    const Math::Vector3f* value = At(Vectors(), index);
    return value ? *value : Math::Vector3f::Zero();
}

// The index is checked before Ensure, so a refused write does not leave an empty list behind,
// which Equals would count as a difference from a record without one. The other setters keep the
// same order.
void CDataArrays::SetInt(uint32_t index, int32_t value)
{
    if (!IndexAllowed(index))
        return;
    auto& list = Ensure(m_ints);
    GrowTo(list, index);
    list[index] = value;
}

void CDataArrays::SetFloat(uint32_t index, float value)
{
    if (!IndexAllowed(index))
        return;
    auto& list = Ensure(m_floats);
    GrowTo(list, index);
    list[index] = value;
}

// The int is stored as given, not reduced to 0 or 1; both file formats keep only its low byte.
void CDataArrays::SetBool(uint32_t index, int32_t value)
{
    if (!IndexAllowed(index))
        return;
    auto& list = Ensure(m_bools);
    GrowTo(list, index);
    list[index] = value;
}

void CDataArrays::SetObjectId(uint32_t index, ObjectId value)
{
    if (!IndexAllowed(index))
        return;
    // Elements that the growth creates are 0, not the invalid id: saves hold them so.
    auto& list = Ensure(m_objects);
    GrowTo(list, index);
    list[index] = value;
}

void CDataArrays::SetString(uint32_t index, const YDBase::YDString& value)
{
    if (!IndexAllowed(index))
        return;
    YDBase::YDDynArray<YDBase::YDString>& list = Ensure(Wide().strings);
    if (index >= static_cast<uint32_t>(list.Size()))
    {
        // The value may be one of the list's own strings, which the growth moves.
        const YDBase::YDString copy(value);
        GrowTo(list, index);
        list[index] = copy;
        return;
    }
    list[index] = value;
}

void CDataArrays::SetVector(uint32_t index, const Math::Vector3f& value)
{
    if (!IndexAllowed(index))
        return;
    YDBase::YDDynArray<Math::Vector3f>& list = Ensure(Wide().vectors);
    // Taken before Reserve for the same reason as in SetString: value may refer to an element of
    // this list, and reserving may move it.
    const Math::Vector3f copy(value);
    // Room for exactly the elements needed; the skipped ones are zero vectors.
    list.Reserve(static_cast<int32_t>(index) + 1);
    GrowTo(list, index);
    list[index] = copy;
}

void CDataArrays::AppendVector(const Math::Vector3f& value)
{
    // The temporary holds the value through the growth, so a caller can append a vector that
    // already sits in this list.
    AppendGrowing(Ensure(Wide().vectors), Math::Vector3f(value));
}

void CDataArrays::AppendQuaternion(const Math::Quaternion& value)
{
    AppendGrowing(Ensure(Wide().quaternions), Math::Quaternion(value));
}

// --- GFF V4.0 -----------------------------------------------------------------------------------

int32_t CDataArrays::DeclareGffStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(DataArraysStructType);
    definition.AddField(IntLabel, GFF4::ListFlag | GFF4::Int32);
    definition.AddField(FloatLabel, GFF4::ListFlag | GFF4::Float);
    definition.AddField(BoolLabel, GFF4::ListFlag | GFF4::UInt8);
    definition.AddField(ObjectLabel, GFF4::ListFlag | GFF4::UInt32);
    definition.AddField(StringLabel, GFF4::ListFlag | GFF4::String);
    definition.AddField(VectorLabel, GFF4::ListFlag | GFF4::Vector3);
    definition.AddField(QuaternionLabel, GFF4::ListFlag | GFF4::Quaternion);
    return document.AddStructDefinition(definition);
}

void CDataArrays::SaveToGff(CResGFF* v32, CResStruct parent, const GFF4Struct& v4) const
{
    // V4.0 wins when both targets are given, and with neither nothing happens. The caller gets no
    // result, so a failed write shows at most in the log.
    if (!v4.IsEmpty())
        SaveToGffV4(v4);
    else if (v32)
        SaveToGffV32(*v32, parent);
}

void CDataArrays::LoadFromGff(const CResGFF* v32, CResStruct parent, const GFF4Struct& v4)
{
    // The V4.0 load replaces a list while the V3.2 load appends to it, so the two agree only for a
    // record that starts without values.
    if (!v4.IsEmpty())
        LoadFromGffV4(v4);
    else if (v32)
        LoadFromGffV32(*v32, parent);
}

namespace
{
// Writes one list field that the target declares, sized to the list (a missing list is an
// empty one); `write` fills element i.
template <class T, class L, class Write>
void SaveList(const GFF4Struct& target, uint32_t label, uint32_t typeId,
              const ScriptData::OptionalList<T, L>& source, Write write)
{
    const GFF4List list = ScriptDataGff4::ValueList(target, label, typeId);
    if (list.IsEmpty())
        return;
    const uint32_t count = source ? static_cast<uint32_t>(source->Size()) : 0;
    if (!ScriptDataGff4::ResizeValues(list, count))
    {
        QM_LOG(Script, u"Typed value list: list %u not saved", label);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        write(list, i, (*source)[i]);
}

// Replaces a list by the elements of a field that holds at least one; an absent or empty field
// leaves the list as it is. The list is asked of `target` only then, so that a record's wide
// lists are made only for a field with elements.
template <class Target, class Read>
void LoadList(const GFF4Struct& source, uint32_t label, uint32_t typeId, Target target, Read read)
{
    const GFF4List list = ScriptDataGff4::ValueList(source, label, typeId);
    const uint32_t count = ScriptDataGff4::ValueCount(list);
    if (count == 0)
        return;
    // Asking for the target may allocate the wide block. Ensure then makes the list and Clear
    // drops earlier values, so what follows adds from index 0.
    auto& into = target();
    into.Ensure().Clear();
    for (uint32_t i = 0; i < count; ++i)
        read(list, i, *into);
}
}

void CDataArrays::SaveToGffV4(const GFF4Struct& target) const
{
    if (target.IsEmpty())
        return;
    using namespace ScriptDataGff4;
    SaveList(target, IntLabel, GFF4::Int32, m_ints, [](const GFF4List& l, uint32_t i, int32_t v) {
        YDBase::StoreLE<int32_t>(ValueAt(l, i), v);
    });
    SaveList(target, FloatLabel, GFF4::Float, m_floats, [](const GFF4List& l, uint32_t i, float v) {
        YDBase::StoreLE<float>(ValueAt(l, i), v);
    });
    SaveList(target, BoolLabel, GFF4::UInt8, m_bools, [](const GFF4List& l, uint32_t i, int32_t v) {
        *ValueAt(l, i) = static_cast<uint8_t>(v);
    });
    SaveList(target, ObjectLabel, GFF4::UInt32, m_objects, [](const GFF4List& l, uint32_t i, ObjectId v) {
        YDBase::StoreLE<uint32_t>(ValueAt(l, i), v);
    });
    SaveList(target, StringLabel, GFF4::String, Strings(),
             [](const GFF4List& l, uint32_t i, const YDBase::YDString& v) { SetStringAt(l, i, v); });
    SaveList(target, VectorLabel, GFF4::Vector3, Vectors(), [](const GFF4List& l, uint32_t i, const Math::Vector3f& v) {
        const float values[3] = {v.x, v.y, v.z};
        WriteVectorElement(ValueAt(l, i), values, 3);
    });
    SaveList(target, QuaternionLabel, GFF4::Quaternion, Quaternions(),
             [](const GFF4List& l, uint32_t i, const Math::Quaternion& v) {
                 const float values[4] = {v.x, v.y, v.z, v.w};
                 WriteVectorElement(ValueAt(l, i), values, 4);
             });
}

void CDataArrays::LoadFromGffV4(const GFF4Struct& source)
{
    if (source.IsEmpty())
        return;
    using namespace ScriptDataGff4;
    LoadList(source, IntLabel, GFF4::Int32, [this]() -> auto& { return m_ints; }, [](const GFF4List& l, uint32_t i, auto& t) {
        t.Add(YDBase::LoadLE<int32_t>(ValueAt(l, i)));
    });
    LoadList(source, FloatLabel, GFF4::Float, [this]() -> auto& { return m_floats; }, [](const GFF4List& l, uint32_t i, auto& t) {
        t.Add(ReadFloat(ValueAt(l, i)));
    });
    LoadList(source, BoolLabel, GFF4::UInt8, [this]() -> auto& { return m_bools; }, [](const GFF4List& l, uint32_t i, auto& t) {
        t.Add(*ValueAt(l, i));
    });
    LoadList(source, ObjectLabel, GFF4::UInt32, [this]() -> auto& { return m_objects; },
             [](const GFF4List& l, uint32_t i, auto& t) {
                 t.Add(YDBase::LoadLE<uint32_t>(ValueAt(l, i)));
             });
    LoadList(source, QuaternionLabel, GFF4::Quaternion, [this]() -> auto& { return Wide().quaternions; },
             [](const GFF4List& l, uint32_t i, YDBase::YDDynArray<Math::Quaternion>& t) {
                 // AppendGrowing gives a loaded list the same capacities as one built by appends:
                 // 20 elements in a list that starts without capacity end with room for 22.
                 const uint8_t* e = ValueAt(l, i);
                 AppendGrowing(t, Math::Quaternion(ReadFloat(e), ReadFloat(e + 4), ReadFloat(e + 8), ReadFloat(e + 12)));
             });
    LoadList(source, VectorLabel, GFF4::Vector3, [this]() -> auto& { return Wide().vectors; },
             [](const GFF4List& l, uint32_t i, YDBase::YDDynArray<Math::Vector3f>& t) {
                 const uint8_t* e = ValueAt(l, i);
                 AppendGrowing(t, Math::Vector3f(ReadFloat(e), ReadFloat(e + 4), ReadFloat(e + 8)));
             });
    LoadList(source, StringLabel, GFF4::String, [this]() -> auto& { return Wide().strings; },
             [](const GFF4List& l, uint32_t i, YDBase::YDDynArray<YDBase::YDString>& t) { t.Add(StringAt(l, i)); });
}

// --- GFF V3.2 -----------------------------------------------------------------------------------

namespace
{
// Adds the list field with one element per value when the list has any; `write` fills an element.
template <class T, class L, class Write>
bool SaveV32List(CResGFF& gff, CResStruct owner, const char* label,
                 const ScriptData::OptionalList<T, L>& source, Write write)
{
    // An empty list writes no field and still counts as success, so on loading it comes back as
    // missing.
    if (!source || source->IsEmpty())
        return true;
    CResList list;
    if (!gff.AddListField(&list, owner, label))
        return false;
    bool written = true;
    for (const T& value : *source)
    {
        CResStruct element;
        // The old result stands last so that each element is added and filled even after an
        // earlier failure; if the element itself cannot be added, write is not called on it.
        written = gff.AddListElement(&element, list, V32ElementType) && write(element, value) && written;
    }
    return written;
}

// Appends one value per element of the list field, when the field is there.
template <class Read>
void LoadV32List(const CResGFF& gff, CResStruct owner, const char* label, Read read)
{
    CResList list;
    if (!gff.GetList(&list, owner, label))
        return;
    // The stored count is not checked against the file: a damaged one can claim billions of
    // elements, so the list ends at the first element that cannot be read.
    const uint32_t count = gff.GetListCount(list);
    for (uint32_t i = 0; i < count; ++i)
    {
        CResStruct element;
        if (!gff.GetListElement(&element, list, i))
        {
            QM_LOG(Script, u"DataArray: element %u of %u of a list cannot be read; the rest is skipped", i, count);
            return;
        }
        read(element);
    }
}
}

bool CDataArrays::SaveToGffV32(CResGFF& gff, CResStruct parent) const
{
    CResStruct owner;
    if (!gff.AddStructField(&owner, parent, V32StructLabel, 0))
    {
        QM_LOG(Script, u"Typed value list: the struct DataArray could not be added");
        return false;
    }
    CResGFF& g = gff;
    // Every list and field is written even after one fails, in field order: the file's layout
    // must not depend on which write failed.
    bool written = SaveV32List(g, owner, "BoolList", m_bools, [&g](CResStruct e, int32_t v) {
        return g.WriteFieldBYTE(e, static_cast<uint8_t>(v), "Value");
    });
    // The save stands left of && so that it always runs; with written in front, one failure would
    // skip all later lists.
    written = SaveV32List(g, owner, "FloatList", m_floats,
                          [&g](CResStruct e, float v) { return g.WriteFieldFLOAT(e, v, "Value"); }) &&
              written;
    written = SaveV32List(g, owner, "IntList", m_ints,
                          [&g](CResStruct e, int32_t v) { return g.WriteFieldINT(e, v, "Value"); }) &&
              written;
    written = SaveV32List(g, owner, "ObjectList", m_objects,
                          [&g](CResStruct e, ObjectId v) { return g.WriteFieldDWORD(e, v, "Value"); }) &&
              written;
    written = SaveV32List(g, owner, "QuatList", Quaternions(),
                          [&g](CResStruct e, const Math::Quaternion& v) {
                              bool ok = g.WriteFieldFLOAT(e, v.x, "x");
                              ok = g.WriteFieldFLOAT(e, v.y, "y") && ok;
                              ok = g.WriteFieldFLOAT(e, v.z, "z") && ok;
                              return g.WriteFieldFLOAT(e, v.w, "w") && ok;
                          }) &&
              written;
    written = SaveV32List(g, owner, "StringList", Strings(),
                          [&g](CResStruct e, const YDBase::YDString& v) { return g.WriteFieldString(e, v, "Value"); }) &&
              written;
    written = SaveV32List(g, owner, "VectorList", Vectors(),
                          [&g](CResStruct e, const Math::Vector3f& v) {
                              bool ok = g.WriteFieldFLOAT(e, v.x, "x");
                              ok = g.WriteFieldFLOAT(e, v.y, "y") && ok;
                              return g.WriteFieldFLOAT(e, v.z, "z") && ok;
                          }) &&
              written;
    if (!written)
        QM_LOG(Script, u"Typed value list: not every element of DataArray could be written");
    return written;
}

// The parameter which counts the struct fields named DataArray from 0, for a parent that holds
// several. If there are too few, the record stays as it is.
void CDataArrays::LoadFromGffV32(const CResGFF& gff, CResStruct parent, uint32_t which)
{
    CResStruct owner;
    bool located = false;
    if (which == 0)
        located = gff.GetStruct(&owner, parent, V32StructLabel);
    else
    {
        const uint32_t fields = gff.GetFieldCount(parent);
        // With fields DataArray, Name, DataArray and which = 1, position 0 raises seen to 1,
        // position 1 is skipped, and position 2 matches as seen equals which.
        for (uint32_t position = 0, seen = 0; position < fields && !located; ++position)
        {
            // One byte longer than a label and zeroed, so that a label of full length still ends
            // in a zero for strcmp.
            char label[GFF32::LabelSize + 1] = {};
            if (!gff.GetFieldLabel(parent, position, label) || std::strcmp(label, V32StructLabel) != 0 ||
                gff.GetFieldType(parent, position) != static_cast<int32_t>(GFF32::TypeStruct))
                continue;
            // The counter goes up for each match, wanted or not; GetStructAt runs only for the
            // wanted one, and if it fails, no later field can match.
            located = seen++ == which && gff.GetStructAt(&owner, parent, position);
        }
    }
    if (!located)
        return;
    // The reads take this flag, but nothing looks at it: an element without its field is meant to
    // add the 0 passed as fallback, which keeps later elements at their index.
    bool found = false;
    const CResGFF& g = gff;
    // Ensure sits inside the lambda, so the list is made at the first element; an absent or empty
    // field leaves it missing.
    LoadV32List(g, owner, "BoolList", [&](CResStruct e) { Ensure(m_bools).Add(g.ReadFieldBYTE(e, "Value", found, 0)); });
    LoadV32List(g, owner, "FloatList", [&](CResStruct e) { Ensure(m_floats).Add(g.ReadFieldFLOAT(e, "Value", found, 0)); });
    LoadV32List(g, owner, "IntList", [&](CResStruct e) { Ensure(m_ints).Add(g.ReadFieldINT(e, "Value", found, 0)); });
    LoadV32List(g, owner, "ObjectList", [&](CResStruct e) { Ensure(m_objects).Add(g.ReadFieldDWORD(e, "Value", found, 0)); });
    LoadV32List(g, owner, "QuatList", [&](CResStruct e) {
        AppendQuaternion(Math::Quaternion(g.ReadFieldFLOAT(e, "x", found, 0), g.ReadFieldFLOAT(e, "y", found, 0),
                                          g.ReadFieldFLOAT(e, "z", found, 0), g.ReadFieldFLOAT(e, "w", found, 0)));
    });
    LoadV32List(g, owner, "StringList", [&](CResStruct e) { Ensure(Wide().strings).Add(g.ReadFieldString(e, "Value", found)); });
    LoadV32List(g, owner, "VectorList", [&](CResStruct e) {
        AppendVector(Math::Vector3f(g.ReadFieldFLOAT(e, "x", found, 0), g.ReadFieldFLOAT(e, "y", found, 0),
                                    g.ReadFieldFLOAT(e, "z", found, 0)));
    });
}
