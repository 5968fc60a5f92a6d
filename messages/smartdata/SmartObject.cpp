/*
 * Publishes an object's attributes in its own member table and withdraws the object from the token
 * manager's roots when it dies. Declaring hashes a name to an id, files the attribute under that
 * id and records the name for display; lookups by name take the same route back.
 */
#include "messages/smartdata/SmartObject.h"

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"

namespace SmartData
{
QM_DEFINE_RECEIVER_TYPE(SmartObject, Messages::MessageObserver)

void SmartObject::RegisterMessageHandlers() {}

IAttribute* AttributeTableOf(SmartObject* object)
{
    return object ? object->GetAttributeTable() : nullptr;
}

// The member table starts empty because the other table points at attributes inside the other
// object; a derived copy must declare its own.
SmartObject::SmartObject(const SmartObject& other)
    : Messages::MessageObserver(other), MemberTableAttribute()
{
}

SmartObject::~SmartObject()
{
    if (TokenManager* tokens = TokenManager::GetExisting())
    {
        // One object may be published under several root names, so the search repeats until none
        // is left. The id is 64 bits wide so that -1 cannot collide with a 32-bit id.
        for (int64_t id = tokens->FindRootId(this); id != -1; id = tokens->FindRootId(this))
            tokens->RemoveRoot(static_cast<uint32_t>(id));
    }
}

SmartObject* SmartObject::Clone() const
{
    return new SmartObject(*this);
}

void SmartObject::DeclareAttribute(const YDBase::YDString& name, IAttribute& attribute)
{
    const uint32_t id = MemberIdOf(name);
    IAttribute& table = *this;
    table.AddMember(id, &attribute);
    table.RegisterMemberName(name, id);
}

void SmartObject::DeclareAttribute(const char16_t* name, IAttribute& attribute)
{
    DeclareAttribute(YDBase::YDString(name), attribute);
}

// Records no names, so RegisterDeclaredNames must have run for them to be shown. The loop ends
// with the shorter list.
void SmartObject::DeclareAttributes(std::span<const DeclaredName> names, std::span<IAttribute* const> attributes)
{
    IAttribute& table = *this;
    for (size_t i = 0; i < names.size() && i < attributes.size(); ++i)
        table.AddMember(names[i].id, attributes[i]);
}

bool RegisterDeclaredNames(std::span<const DeclaredName> names)
{
    for (const DeclaredName& name : names)
        RegisterMemberNameGlobal(YDBase::YDString(name.name), name.id);
    return true;
}

int32_t SmartObject::GetIntByName(const YDBase::YDString& name)
{
    IAttribute& table = *this;
    const uint32_t id = table.MemberIdFromName(name);
    // The cast gives null for a missing member as well as for one of another type, so both end as
    // 0.
    auto* value = dynamic_cast<IntAttribute*>(table.GetMember(id));
    return value ? value->Value() : 0;
}
}
