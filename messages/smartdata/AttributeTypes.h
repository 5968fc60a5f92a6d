/*
 * Builds the named attribute classes by combining a value type, a member lookup and a storage with
 * ObserverNotification. The lookup decides how a token path continues below the value, and the
 * storage decides where the value comes from. DeferredAttribute is the one class here with code of
 * its own, because its first read has to come before an observer is attached. The list at the end
 * is expanded twice, here into extern declarations and in AttributeTypes.cpp into definitions, so
 * the two sets of classes cannot drift apart.
 */
#pragma once
// The attribute classes that the engine base, the resource layer, the messages and the game layer
// publish, instantiated once in AttributeTypes.cpp. The classes of later subsystems are one-line
// aliases beside their owners.

#include "messages/smartdata/Attribute.h"
#include "messages/smartdata/SmartObject.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/tlk/TlkString.h"

namespace SmartData
{
// A value without members: GetMember answers with the NullAttribute and a walk over it is never
// valid. This holds for array values too. IntListValueAttribute publishes its array as one value
// with no reachable elements, while member 2 of an IntArrayAttribute is the attribute at index 2,
// provided the array has at least three elements.
template <class T>
using LeafAttribute = Attribute<T, NoMemberLookup, InternalStorage, ObserverNotification>;
// An array of attributes, reached by index.
template <class E>
using AttributeArray = Attribute<YDBase::YDDynArray<E>, IndexedMemberLookup, InternalStorage, ObserverNotification>;
// An array of object pointers, reached by index; the array does not own the objects.
template <class P>
using ObjectArrayAttribute =
    Attribute<YDBase::YDDynArray<P*>, IndexedPointerMemberLookup, InternalStorage, ObserverNotification>;
// Members are looked up through the pointer on each request, so they follow it when it is set to
// another object, and a null pointer answers as a leaf does. P must convert to SmartObject* or
// have its own SmartObjectOf overload. Text cannot set the pointer, since ReadText returns false
// for it.
template <class P>
using ObjectPointerAttribute = Attribute<P*, PointerMemberLookup, InternalStorage, ObserverNotification>;

using StringAttribute = LeafAttribute<YDBase::YDString>;
using IntAttribute = LeafAttribute<int32_t>;
using BoolAttribute = LeafAttribute<bool>;
using ShortAttribute = LeafAttribute<int16_t>;
using UShortAttribute = LeafAttribute<uint16_t>;
using UIntAttribute = LeafAttribute<uint32_t>;
using UCharAttribute = LeafAttribute<uint8_t>;
using FloatAttribute = LeafAttribute<float>;
using TlkStringAttribute = LeafAttribute<TlkString>;
using IntListValueAttribute = LeafAttribute<YDBase::YDDynArray<int32_t>>;
using StringListValueAttribute = LeafAttribute<YDBase::YDDynArray<YDBase::YDString>>;

using ExternalStringAttribute = Attribute<YDBase::YDString, NoMemberLookup, ExternalStorage, ObserverNotification>;
using CustomFloatAttribute = Attribute<float, NoMemberLookup, CustomStorage, ObserverNotification>;

// An attribute over DeferredStorage (AttributePolicies.h). An observer starts from the value as it
// stands, so the value is derived before the observer attaches; from then on the owner sets it at
// each change, and the observer hears each one.
template <class T>
class DeferredAttribute final : public Attribute<T, NoMemberLookup, DeferredStorage, ObserverNotification>
{
public:
    void Attach(Messages::Observer* observer) override
    {
        // The result is dropped because the read is made for its effect on the storage. Both calls
        // name their target for a reason: the base class depends on T, so a bare Value() would not
        // be looked up there, and an unqualified Attach(observer) would call this override again
        // without end.
        this->Value();
        Attribute<T, NoMemberLookup, DeferredStorage, ObserverNotification>::Attach(observer);
    }
};
using DeferredFloatAttribute = DeferredAttribute<float>;

using SmartObjectAttribute = RootAttribute;

using StringArrayAttribute = AttributeArray<StringAttribute>;
using IntArrayAttribute = AttributeArray<IntAttribute>;
using BoolArrayAttribute = AttributeArray<BoolAttribute>;
using ShortArrayAttribute = AttributeArray<ShortAttribute>;
using UIntArrayAttribute = AttributeArray<UIntAttribute>;
using FloatArrayAttribute = AttributeArray<FloatAttribute>;
using TlkStringArrayAttribute = AttributeArray<TlkStringAttribute>;

using SmartObjectArrayAttribute = ObjectArrayAttribute<SmartObject>;

using ObjectIdAttribute = Attribute<uint32_t, ObjectIDMemberLookup, InternalStorage, ObserverNotification>;
using ObjectIdArrayAttribute =
    Attribute<YDBase::YDDynArray<uint32_t>, ObjectIDArrayMemberLookup, InternalStorage, ObserverNotification>;
}

// One entry per combination; a repeated entry would define the same class twice and fail to
// compile. The value type is a macro argument, so a type with commas between its template
// arguments must come in under an alias, as MemberTable does for its YDHashMap. Lookup and storage
// are given without a namespace because both expansions put SmartData:: before them. A combination
// left out still works, but is then instantiated in each source file that uses it.
#define QM_SMARTDATA_ATTRIBUTE_CLASSES(X)                                                                             \
    X(YDBase::YDString, NoMemberLookup, InternalStorage)                                                              \
    X(int32_t, NoMemberLookup, InternalStorage)                                                                       \
    X(bool, NoMemberLookup, InternalStorage)                                                                          \
    X(int16_t, NoMemberLookup, InternalStorage)                                                                       \
    X(uint16_t, NoMemberLookup, InternalStorage)                                                                      \
    X(uint32_t, NoMemberLookup, InternalStorage)                                                                      \
    X(uint8_t, NoMemberLookup, InternalStorage)                                                                       \
    X(float, NoMemberLookup, InternalStorage)                                                                         \
    X(TlkString, NoMemberLookup, InternalStorage)                                                                     \
    X(YDBase::YDDynArray<int32_t>, NoMemberLookup, InternalStorage)                                                   \
    X(YDBase::YDDynArray<YDBase::YDString>, NoMemberLookup, InternalStorage)                                          \
    X(YDBase::YDString, NoMemberLookup, ExternalStorage)                                                              \
    X(float, NoMemberLookup, CustomStorage)                                                                           \
    X(float, NoMemberLookup, DeferredStorage)                                                                         \
    X(MemberTable, NamedMemberLookup, InternalStorage)                                                                \
    X(SmartObject*, PointerMemberLookup, InternalStorage)                                                             \
    X(YDBase::YDDynArray<StringAttribute>, IndexedMemberLookup, InternalStorage)                                      \
    X(YDBase::YDDynArray<IntAttribute>, IndexedMemberLookup, InternalStorage)                                         \
    X(YDBase::YDDynArray<BoolAttribute>, IndexedMemberLookup, InternalStorage)                                        \
    X(YDBase::YDDynArray<ShortAttribute>, IndexedMemberLookup, InternalStorage)                                       \
    X(YDBase::YDDynArray<UIntAttribute>, IndexedMemberLookup, InternalStorage)                                        \
    X(YDBase::YDDynArray<FloatAttribute>, IndexedMemberLookup, InternalStorage)                                       \
    X(YDBase::YDDynArray<TlkStringAttribute>, IndexedMemberLookup, InternalStorage)                                   \
    X(YDBase::YDDynArray<SmartObject*>, IndexedPointerMemberLookup, InternalStorage)                                  \
    X(uint32_t, ObjectIDMemberLookup, InternalStorage)                                                                \
    X(uint32_t, ExplicitObjectIDMemberLookup, InternalStorage)                                                        \
    X(YDBase::YDDynArray<uint32_t>, ObjectIDArrayMemberLookup, InternalStorage)

// Tells including files not to generate the class's non-inline members themselves but to link to
// the ones in AttributeTypes.cpp. An entry declared here without a definition there would leave
// unresolved symbols.
#define QM_SMARTDATA_EXTERN_ATTRIBUTE(T, L, S)                                                                        \
    extern template class SmartData::Attribute<T, SmartData::L, SmartData::S, SmartData::ObserverNotification>;
namespace SmartData
{
QM_SMARTDATA_ATTRIBUTE_CLASSES(QM_SMARTDATA_EXTERN_ATTRIBUTE)
}
