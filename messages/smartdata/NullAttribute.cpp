/*
 * Implements the inert attribute that stands for a missing member, together with the shared empty
 * name and the source test for change messages. A member lookup on it returns the attribute
 * itself, while its pointer, count and yes-or-no queries answer null, zero or false.
 */
#include "messages/smartdata/NullAttribute.h"

namespace SmartData
{
QM_DEFINE_MESSAGE_TYPE(AttributeChangedMessage, Messages::Message)

IAttribute* AttributeChangedMessage::SourceOf(const Messages::Message& message)
{
    // The type records must be the same object, which is what makes the cast below valid; a
    // message of another type gives null.
    if (&message.GetTypeRecord() != &StaticTypeRecord())
        return nullptr;
    return static_cast<const AttributeChangedMessage&>(message).GetSource();
}

const YDBase::YDString& EmptyName()
{
    static const YDBase::YDString* const empty = new YDBase::YDString();
    return *empty;
}

IAttribute* NullAttribute::GetMember(uint32_t)
{
    return this;
}

// False although GetMember returns an attribute, so a non-null result from GetMember does not
// prove that a member exists.
bool NullAttribute::HasMember(uint32_t)
{
    return false;
}

void NullAttribute::AddMember(uint32_t, IAttribute*) {}

void NullAttribute::RemoveMember(uint32_t) {}

void NullAttribute::RegisterMemberName(const YDBase::YDString&, uint32_t) {}

uint32_t NullAttribute::MemberIdFromName(const YDBase::YDString&)
{
    return 0;
}

YDBase::YDString NullAttribute::GetMemberName(uint32_t)
{
    return EmptyName();
}

bool NullAttribute::IsNamedLookup()
{
    return false;
}

void NullAttribute::NotifyChanged() {}

void NullAttribute::FromString(const YDBase::YDString&) {}

// Replaces what out held. The result is not blank, so a caller that wants blank text for a missing
// member must test IsMissing first.
YDBase::YDString& NullAttribute::ToString(YDBase::YDString& out)
{
    out = u"NULL (";
    out += m_name;
    out += u')';
    return out;
}

YDBase::YDString NullAttribute::ToString()
{
    YDBase::YDString text;
    ToString(text);
    return text;
}

float NullAttribute::AsFloat()
{
    return 0.0f;
}

const void* NullAttribute::TypeId()
{
    return nullptr;
}

bool NullAttribute::CopyFrom(IAttribute&)
{
    return false;
}

int32_t NullAttribute::MemberCount()
{
    return 0;
}

MemberIteratorImpl* NullAttribute::CreateMemberIterator()
{
    return nullptr;
}

Messages::IObservable* NullAttribute::GetObservable()
{
    return nullptr;
}

SmartObject* NullAttribute::AsSmartObject()
{
    return nullptr;
}

void NullAttribute::Refresh() {}
}
