#pragma once
// The member lookup policies of SmartData::Attribute (Attribute.h): what an attribute's members are,
// and so how a token path continues below it.
//
//   NoMemberLookup              leaf values: no members
//   NamedMemberLookup           an object's attribute table: members by the CRC of their names
//   PointerMemberLookup         a pointer to an object: the members of the object's table
//   IndexedMemberLookup         an array of attributes: the elements by index
//   IndexedPointerMemberLookup  an array of object pointers, or an indexed container of objects
//                               (IIndexedSmartObjects): the tables of the objects by index
//   ObjectIDMemberLookup        an object id: the members of that object's table, found afresh
//   ExplicitObjectIDMemberLookup  the member id is an object id: that object's table
//   ObjectIDArrayMemberLookup   an array of object ids: by index, the table of the object named there
//
// Each policy is a class template over the value type with static operations on the attribute
// (Self), which give the answers of the IAttribute member operations. Object ids are resolved
// through the resolver that the game layer installs (SetObjectIdResolver); without one, or for an
// id that names no object, a lookup behaves as an empty pointer.

#include "base/containers/YDDynArray.h"
#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeText.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/NullAttribute.h"

#include <cstdint>
#include <type_traits>

namespace SmartData
{
class SmartObject;

using MemberTable = YDBase::YDHashMap<uint32_t, IAttribute*, YDBase::YDHashParams<uint32_t>>;

// The attribute table of an object (the object seen as its table attribute); null for null.
IAttribute* AttributeTableOf(SmartObject* object);

// The object part of a published class. A class whose object part is not a base overloads this.
inline SmartObject* SmartObjectOf(SmartObject* object)
{
    return object;
}
template <class P>
SmartObject* SmartObjectOf(P* object)
    requires std::is_convertible_v<P*, SmartObject*>
{
    return object;
}

// An indexed container of objects: item locations and item views implement it.
class IIndexedSmartObjects
{
public:
    virtual ~IIndexedSmartObjects() = default;
    virtual int32_t GetSlotCount() const = 0;
    // The object in a slot below the count; null for an empty slot.
    virtual SmartObject* GetObjectInSlot(int32_t slot) const = 0;
};

// Object id to the attribute table of the game object with that id; installed by the game layer.
class IObjectIdResolver
{
public:
    virtual ~IObjectIdResolver() = default;
    // Null when no object has the id.
    virtual IAttribute* FindObjectAttributes(uint32_t objectId) = 0;
};

// Null uninstalls. The resolver is not owned.
void SetObjectIdResolver(IObjectIdResolver* resolver);
IObjectIdResolver* GetObjectIdResolver();
// Null without a resolver or an object.
IAttribute* FindObjectAttributes(uint32_t objectId);

// --- iterators ----------------------------------------------------------------------------------

class MapMemberIteratorImpl final : public MemberIteratorImpl
{
public:
    // The ids are taken when the walk starts; a member removed meanwhile reads as the NullAttribute.
    explicit MapMemberIteratorImpl(const MemberTable& table);
    void Next() override { ++m_position; }
    bool IsValid() override { return m_position < m_ids.Size(); }
    uint32_t CurrentId() override { return IsValid() ? m_ids.Data()[m_position] : 0; }
    IAttribute* Current() override;

private:
    const MemberTable& m_table;
    YDBase::YDDynArray<uint32_t> m_ids;
    int32_t m_position = 0;
};

// The element at an index, or past the end the shared default element of the class.
template <class E>
class ArrayMemberIteratorImpl final : public MemberIteratorImpl
{
public:
    explicit ArrayMemberIteratorImpl(YDBase::YDDynArray<E>& array) : m_array(array) {}
    void Next() override { ++m_position; }
    bool IsValid() override { return m_array.IsValidIndex(m_position); }
    uint32_t CurrentId() override { return static_cast<uint32_t>(m_position); }
    IAttribute* Current() override
    {
        return m_array.IsValidIndex(m_position) ? &m_array.Data()[m_position] : &DefaultElement();
    }

    static E& DefaultElement()
    {
        static E element{};
        return element;
    }

private:
    YDBase::YDDynArray<E>& m_array;
    int32_t m_position = 0;
};

// How the indexed pointer lookup sees its value: an array of object pointers, or a pointer to a
// container of objects (count 0 while the pointer is null).
template <class P>
int32_t SlotCount(const YDBase::YDDynArray<P*>& array)
{
    return array.Size();
}
template <class P>
SmartObject* SlotObject(const YDBase::YDDynArray<P*>& array, int32_t slot)
{
    P* object = array.Data()[slot];
    return object ? SmartObjectOf(object) : nullptr;
}
template <class C>
    requires std::is_base_of_v<IIndexedSmartObjects, C>
int32_t SlotCount(C* const& container)
{
    return container ? static_cast<const IIndexedSmartObjects*>(container)->GetSlotCount() : 0;
}
template <class C>
    requires std::is_base_of_v<IIndexedSmartObjects, C>
SmartObject* SlotObject(C* const& container, int32_t slot)
{
    return static_cast<const IIndexedSmartObjects*>(container)->GetObjectInSlot(slot);
}

template <class T>
class PointerArrayMemberIteratorImpl final : public MemberIteratorImpl
{
public:
    explicit PointerArrayMemberIteratorImpl(const T& slots) : m_slots(slots) {}
    void Next() override { ++m_position; }
    bool IsValid() override { return m_position >= 0 && m_position < SlotCount(m_slots); }
    uint32_t CurrentId() override { return static_cast<uint32_t>(m_position); }
    IAttribute* Current() override
    {
        return IsValid() ? AttributeTableOf(SlotObject(m_slots, m_position)) : nullptr;
    }

private:
    const T& m_slots;
    int32_t m_position = 0;
};

class ObjectIDArrayIteratorImpl final : public MemberIteratorImpl
{
public:
    explicit ObjectIDArrayIteratorImpl(const YDBase::YDDynArray<uint32_t>& ids) : m_ids(ids) {}
    void Next() override { ++m_position; }
    bool IsValid() override { return m_ids.IsValidIndex(m_position); }
    uint32_t CurrentId() override { return static_cast<uint32_t>(m_position); }
    IAttribute* Current() override;

private:
    const YDBase::YDDynArray<uint32_t>& m_ids;
    int32_t m_position = 0;
};

// --- policies -------------------------------------------------------------------------------------

// The decimal text of an index. Each call makes its own string, so names of several elements can
// be held at once and read from any thread.
inline YDBase::YDString IndexName(uint32_t id)
{
    YDBase::YDString name;
    FormatMemberIndex(id, name);
    return name;
}

// The answers of a lookup without members of its own; the indexed lookups share the ones for
// adding, removing and naming.
struct NoMembers
{
    static constexpr bool IsNamed = false;
    // A token path's step through the text of the token (IAttribute::GetTokenMember).
    template <class Self>
    static IAttribute* LookupTokenMember(Self& self, uint32_t crc, const char16_t* text, uint32_t length)
    {
        return self.IAttribute::GetTokenMember(crc, text, length);
    }
    template <class Self>
    static IAttribute* LookupMember(Self&, uint32_t)
    {
        return &NullAttribute::Get();
    }
    template <class Self>
    static bool LookupHas(Self&, uint32_t)
    {
        return false;
    }
    template <class Self>
    static void LookupAdd(Self&, uint32_t, IAttribute*)
    {
    }
    template <class Self>
    static void LookupRemove(Self&, uint32_t)
    {
    }
    template <class Self>
    static void LookupRegisterName(Self&, const YDBase::YDString&, uint32_t)
    {
    }
    template <class Self>
    static uint32_t LookupIdFromName(Self&, const YDBase::YDString&)
    {
        return 0;
    }
    template <class Self>
    static YDBase::YDString LookupName(Self&, uint32_t)
    {
        return EmptyName();
    }
    template <class Self>
    static int32_t LookupCount(Self&)
    {
        return 0;
    }
    template <class Self>
    static MemberIteratorImpl* LookupIterator(Self&)
    {
        return nullptr;
    }
    template <class Self>
    static SmartObject* LookupObject(Self&)
    {
        return nullptr;
    }
};

template <class T>
class NoMemberLookup : public NoMembers
{
};

// Members named by index: the text of a token is an integer literal, the name of an index its
// decimal text.
struct IndexedNames : NoMembers
{
    template <class Self>
    static uint32_t LookupIdFromName(Self&, const YDBase::YDString& text)
    {
        return ParseMemberIndex(text);
    }
    template <class Self>
    static YDBase::YDString LookupName(Self&, uint32_t id)
    {
        return IndexName(id);
    }
};

template <class T>
class NamedMemberLookup : public NoMembers
{
public:
    static constexpr bool IsNamed = true;
    template <class Self>
    static IAttribute* LookupMember(Self& self, uint32_t id)
    {
        IAttribute* const* found = self.Value().Find(id);
        return found ? *found : &NullAttribute::Get();
    }
    template <class Self>
    static IAttribute* LookupTokenMember(Self& self, uint32_t crc, const char16_t*, uint32_t)
    {
        return LookupMember(self, crc);
    }
    template <class Self>
    static bool LookupHas(Self& self, uint32_t id)
    {
        return self.Value().Contains(id);
    }
    template <class Self>
    static void LookupAdd(Self& self, uint32_t id, IAttribute* attribute)
    {
        self.MutableValue().Insert(id, attribute);
    }
    template <class Self>
    static void LookupRemove(Self& self, uint32_t id)
    {
        self.MutableValue().Remove(id);
    }
    template <class Self>
    static void LookupRegisterName(Self&, const YDBase::YDString& name, uint32_t id)
    {
        RegisterMemberNameGlobal(name, id);
    }
    template <class Self>
    static uint32_t LookupIdFromName(Self&, const YDBase::YDString& text)
    {
        return MemberIdOf(text);
    }
    template <class Self>
    static YDBase::YDString LookupName(Self&, uint32_t id)
    {
        return FindMemberName(id);
    }
    template <class Self>
    static int32_t LookupCount(Self& self)
    {
        return self.Value().Size();
    }
    template <class Self>
    static MemberIteratorImpl* LookupIterator(Self& self)
    {
        return new MapMemberIteratorImpl(self.Value());
    }
};

// Lookups that answer with the members of another attribute table (Target::Find gives it, or null
// when there is none; then they answer as a leaf does). Adding and removing act on that table.
template <class Target>
struct ForwardingLookup : NoMembers
{
    template <class Self>
    static IAttribute* LookupMember(Self& self, uint32_t id)
    {
        IAttribute* table = Target::Find(self);
        return table ? table->GetMember(id) : &NullAttribute::Get();
    }
    // The table names the member as it would for the text (without a table, no id names one).
    template <class Self>
    static IAttribute* LookupTokenMember(Self& self, uint32_t crc, const char16_t* text, uint32_t length)
    {
        IAttribute* table = Target::Find(self);
        return table ? table->GetTokenMember(crc, text, length) : &NullAttribute::Get();
    }
    template <class Self>
    static bool LookupHas(Self& self, uint32_t id)
    {
        IAttribute* table = Target::Find(self);
        return table && table->HasMember(id);
    }
    template <class Self>
    static void LookupAdd(Self& self, uint32_t id, IAttribute* attribute)
    {
        if (IAttribute* table = Target::Find(self))
            table->AddMember(id, attribute);
    }
    template <class Self>
    static void LookupRemove(Self& self, uint32_t id)
    {
        if (IAttribute* table = Target::Find(self))
            table->RemoveMember(id);
    }
    template <class Self>
    static void LookupRegisterName(Self& self, const YDBase::YDString& name, uint32_t id)
    {
        if (IAttribute* table = Target::Find(self))
            table->RegisterMemberName(name, id);
    }
    template <class Self>
    static uint32_t LookupIdFromName(Self& self, const YDBase::YDString& text)
    {
        IAttribute* table = Target::Find(self);
        return table ? table->MemberIdFromName(text) : 0;
    }
    template <class Self>
    static YDBase::YDString LookupName(Self& self, uint32_t id)
    {
        IAttribute* table = Target::Find(self);
        return table ? table->GetMemberName(id) : EmptyName();
    }
    template <class Self>
    static int32_t LookupCount(Self& self)
    {
        IAttribute* table = Target::Find(self);
        return table ? table->MemberCount() : 0;
    }
    template <class Self>
    static MemberIteratorImpl* LookupIterator(Self& self)
    {
        IAttribute* table = Target::Find(self);
        return table ? table->CreateMemberIterator() : nullptr;
    }
    template <class Self>
    static SmartObject* LookupObject(Self& self)
    {
        IAttribute* table = Target::Find(self);
        return table ? table->AsSmartObject() : nullptr;
    }
};

struct PointedTable
{
    template <class Self>
    static IAttribute* Find(Self& self)
    {
        auto* object = self.Value();
        return object ? AttributeTableOf(SmartObjectOf(object)) : nullptr;
    }
};

template <class T>
class PointerMemberLookup : public ForwardingLookup<PointedTable>
{
};

struct ObjectIdTable
{
    template <class Self>
    static IAttribute* Find(Self& self)
    {
        return FindObjectAttributes(self.Value());
    }
};

template <class T>
class ObjectIDMemberLookup : public ForwardingLookup<ObjectIdTable>
{
};

// Members that are the elements of an array value.
struct ArrayElements : IndexedNames
{
    template <class Self>
    static bool LookupHas(Self& self, uint32_t id)
    {
        return self.Value().IsValidIndex(id);
    }
    template <class Self>
    static int32_t LookupCount(Self& self)
    {
        return self.Value().Size();
    }
};

template <class T>
class IndexedMemberLookup : public ArrayElements
{
public:
    template <class Self>
    static IAttribute* LookupMember(Self& self, uint32_t id)
    {
        auto& array = self.MutableValue();
        return array.IsValidIndex(id) ? static_cast<IAttribute*>(&array.Data()[id]) : &NullAttribute::Get();
    }
    template <class Self>
    static MemberIteratorImpl* LookupIterator(Self& self)
    {
        return new ArrayMemberIteratorImpl<typename T::value_type>(self.MutableValue());
    }
};

template <class T>
class IndexedPointerMemberLookup : public IndexedNames
{
public:
    // An empty slot gives null, not the NullAttribute: the slot exists.
    template <class Self>
    static IAttribute* LookupMember(Self& self, uint32_t id)
    {
        const T& slots = self.Value();
        if (id >= static_cast<uint32_t>(SlotCount(slots)))
            return &NullAttribute::Get();
        return AttributeTableOf(SlotObject(slots, static_cast<int32_t>(id)));
    }
    template <class Self>
    static bool LookupHas(Self& self, uint32_t id)
    {
        return id < static_cast<uint32_t>(SlotCount(self.Value()));
    }
    template <class Self>
    static int32_t LookupCount(Self& self)
    {
        return SlotCount(self.Value());
    }
    template <class Self>
    static MemberIteratorImpl* LookupIterator(Self& self)
    {
        return new PointerArrayMemberIteratorImpl<T>(self.Value());
    }
};

template <class T>
class ExplicitObjectIDMemberLookup : public IndexedNames
{
public:
    template <class Self>
    static IAttribute* LookupMember(Self&, uint32_t id)
    {
        IAttribute* table = FindObjectAttributes(id);
        return table ? table : &NullAttribute::Get();
    }
    template <class Self>
    static bool LookupHas(Self&, uint32_t id)
    {
        return FindObjectAttributes(id) != nullptr;
    }
};

template <class T>
class ObjectIDArrayMemberLookup : public ArrayElements
{
public:
    template <class Self>
    static IAttribute* LookupMember(Self& self, uint32_t id)
    {
        const YDBase::YDDynArray<uint32_t>& ids = self.Value();
        IAttribute* table = ids.IsValidIndex(id) ? FindObjectAttributes(ids.Data()[id]) : nullptr;
        return table ? table : &NullAttribute::Get();
    }
    template <class Self>
    static MemberIteratorImpl* LookupIterator(Self& self)
    {
        return new ObjectIDArrayIteratorImpl(self.Value());
    }
};
}
