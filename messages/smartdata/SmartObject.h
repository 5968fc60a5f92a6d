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

namespace SmartData
{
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

    IAttribute* GetAttributeTable() { return this; }
    // The integer value of the member published under the name; 0 when there is none or it is
    // not an integer.
    int32_t GetIntByName(const YDBase::YDString& name);
};
}
