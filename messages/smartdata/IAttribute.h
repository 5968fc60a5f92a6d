#pragma once
// SmartData::IAttribute: one typed, observable value that game code publishes for the interface.
// Every attribute can be read and written as text, read as a number, copied from another attribute
// of its own class, observed, and asked for its members. Members make the published data a tree:
// an object's attribute table has one member per published attribute, an array one per element, a
// pointer the members of the object it points to. Token paths (TokenManager.h) walk that tree.
//
// A member id is the CRC-32 of a member's UTF-16 name for named members, an index for arrays and
// item containers, and a game object id for object-id lookups.
//
// "Not found" is the NullAttribute (NullAttribute.h), compared by address; a null result means an
// empty element of a pointer array. Nothing here is locked: attributes live on the update thread.

#include "messages/core/Message.h"

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace Messages
{
class IObservable;
}

namespace SmartData
{
class IAttribute;
class MemberIteratorImpl;
class SmartObject;

class IAttribute
{
public:
    IAttribute() = default;
    IAttribute(const IAttribute&) = default;
    IAttribute& operator=(const IAttribute&) = default;

    virtual IAttribute* GetMember(uint32_t id) = 0;
    virtual ~IAttribute() = default;
    virtual bool HasMember(uint32_t id) = 0;
    // Inserts a member (an existing id keeps its member); notifies in every case.
    virtual void AddMember(uint32_t id, IAttribute* attribute) = 0;
    // Removes a member without deleting it; notifies in every case.
    virtual void RemoveMember(uint32_t id) = 0;
    virtual void RegisterMemberName(const YDBase::YDString& name, uint32_t id) = 0;
    // The member id that a path token stands for.
    virtual uint32_t MemberIdFromName(const YDBase::YDString& text) = 0;
    // The name of a member, as its own copy: names of several members can be held at once.
    virtual YDBase::YDString GetMemberName(uint32_t id) = 0;
    // True only for attribute tables: path resolution then uses a token's CRC directly.
    virtual bool IsNamedLookup() = 0;
    // One step of a token path: the member that the token (its characters and the CRC of them)
    // names. An attribute table takes the CRC; a pointer or object-id attribute hands the step to
    // the table it forwards to, so the token is not hashed again; the others turn the text into
    // a member id (MemberIdFromName) and take that member.
    virtual IAttribute* GetTokenMember(uint32_t crc, const char16_t* text, uint32_t length);
    virtual void NotifyChanged() = 0;
    virtual void FromString(const YDBase::YDString& text) = 0;
    virtual YDBase::YDString& ToString(YDBase::YDString& out) = 0;
    virtual YDBase::YDString ToString() = 0;
    virtual float AsFloat() = 0;
    // One marker per attribute class; null for the NullAttribute.
    virtual const void* TypeId() = 0;
    // Copies the other attribute's value when it is of the same class; false and nothing changed
    // otherwise.
    virtual bool CopyFrom(IAttribute& other) = 0;
    virtual int32_t MemberCount() = 0;
    // A new iterator over the members, owned by the caller; null when there is nothing to walk.
    virtual MemberIteratorImpl* CreateMemberIterator() = 0;
    virtual Messages::IObservable* GetObservable() = 0;
    virtual SmartObject* AsSmartObject() = 0;
    // A request to rebuild published values; only some objects' tables answer it.
    virtual void Refresh() = 0;
};

// What an attribute's observers receive: the attribute whose value changed.
class AttributeChangedMessage : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(AttributeChangedMessage)

public:
    explicit AttributeChangedMessage(IAttribute* source) : m_source(source) {}
    AttributeChangedMessage(const AttributeChangedMessage&) = default;
    AttributeChangedMessage& operator=(const AttributeChangedMessage&) = default;

    IAttribute* GetSource() const { return m_source; }

    // The changed attribute when the message is one of these, else null.
    static IAttribute* SourceOf(const Messages::Message& message);

private:
    IAttribute* m_source;
};

// Walks the members of one attribute. The position starts on the first member; the attribute must
// outlive the walk.
class MemberIteratorImpl
{
public:
    virtual ~MemberIteratorImpl() = default;
    virtual void Next() = 0;
    virtual bool IsValid() = 0;
    virtual uint32_t CurrentId() = 0;
    virtual IAttribute* Current() = 0;
};
}
