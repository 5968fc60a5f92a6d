#pragma once
// SmartData::SmartObject: the base of every object whose data the interface can see. It is a
// message observer (it can be sent messages and watch observables) and at once the attribute of
// its own attribute table, which maps the CRC of each published name to an attribute that the
// derived class holds as a member. The table does not own the attributes.
//
// A derived class declares each published attribute in its constructor (DeclareAttribute), and an
// object that the interface reaches by name registers itself as a root with the token manager.
// Its destruction removes every root that still names it, so no path reaches a dead object.

#include "messages/core/Observer.h"
#include "messages/smartdata/Attribute.h"

#include "base/hash/Crc32.h"

#include <span>

namespace SmartData
{
// A published name whose member id the compiler computes. A class that declares the same
// attributes in every instance keeps a table of these and registers its names once: the
// process-wide name table keeps a name for the rest of the run, so no instance needs to hash,
// copy or register it again.
struct DeclaredName
{
    consteval DeclaredName(const char16_t* text) : name(text), id(Crc32Wide(text)) {}
    const char16_t* name;
    uint32_t id;
};
// Registers every name in the process-wide table; true, for the static that calls it once.
bool RegisterDeclaredNames(std::span<const DeclaredName> names);

using MemberTableAttribute = Attribute<MemberTable, NamedMemberLookup, InternalStorage, ObserverNotification>;

class SmartObject : public Messages::MessageObserver, public MemberTableAttribute
{
    QM_DECLARE_RECEIVER_TYPE(SmartObject)

public:
    SmartObject() = default;
    // A fresh object: an empty table, no observers, nothing published.
    SmartObject(const SmartObject& other);
    SmartObject& operator=(const SmartObject&) = delete;
    ~SmartObject() override;

    SmartObject* Clone() const override;

    SmartObject* AsSmartObject() override { return this; }

    // Publishes `attribute` under `name`: the member id is the name's CRC; a name declared twice
    // keeps its first attribute.
    void DeclareAttribute(const YDBase::YDString& name, IAttribute& attribute);
    void DeclareAttribute(const char16_t* name, IAttribute& attribute);
    // The same for names already registered (RegisterDeclaredNames), name i for attribute i, in
    // their order; the lists are of one length.
    void DeclareAttributes(std::span<const DeclaredName> names, std::span<IAttribute* const> attributes);

    IAttribute* GetAttributeTable() { return this; }
    // The integer value of the member published under the name; 0 when there is none or it is
    // not an integer.
    int32_t GetIntByName(const YDBase::YDString& name);
};
}
