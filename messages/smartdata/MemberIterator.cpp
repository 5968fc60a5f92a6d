/*
 * Walks an attribute's members by passing each step to the iterator that its lookup creates.
 * MemberIterator owns that iterator but not the attribute, and turns a null member into the
 * NullAttribute. Object ids are resolved through one shared resolver pointer, asked afresh at each
 * lookup.
 */
#include "messages/smartdata/MemberIterator.h"

#include "messages/smartdata/MemberLookup.h"
#include "messages/smartdata/NullAttribute.h"

namespace SmartData
{
MapMemberIteratorImpl::MapMemberIteratorImpl(const MemberTable& table) : m_table(table)
{
    // Copying the ids keeps the position steady when the table changes during the walk; members
    // added after this point are not visited.
    m_ids.Reserve(table.Size());
    for (const auto& entry : table)
        m_ids.Add(entry.key);
}

IAttribute* MapMemberIteratorImpl::Current()
{
    if (!IsValid())
        return nullptr;
    IAttribute* const* found = m_table.Find(m_ids.Data()[m_position]);
    return found ? *found : &NullAttribute::Get();
}

IAttribute* ObjectIDArrayIteratorImpl::Current()
{
    IAttribute* table = IsValid() ? FindObjectAttributes(m_ids.Data()[m_position]) : nullptr;
    return table ? table : &NullAttribute::Get();
}

namespace
{
// Whoever installs a resolver must replace or uninstall it before destroying it, or the next
// lookup calls through a dangling pointer.
IObjectIdResolver* g_resolver = nullptr;
}

void SetObjectIdResolver(IObjectIdResolver* resolver)
{
    g_resolver = resolver;
}

IObjectIdResolver* GetObjectIdResolver()
{
    return g_resolver;
}

IAttribute* FindObjectAttributes(uint32_t objectId)
{
    return g_resolver ? g_resolver->FindObjectAttributes(objectId) : nullptr;
}

MemberIterator::MemberIterator(IAttribute* attribute)
    : m_attribute(attribute), m_impl(attribute ? attribute->CreateMemberIterator() : nullptr)
{
}

MemberIterator::~MemberIterator()
{
    delete m_impl;
}

void MemberIterator::Next()
{
    if (m_impl)
        m_impl->Next();
}

bool MemberIterator::IsValid() const
{
    return m_impl && m_impl->IsValid();
}

uint32_t MemberIterator::CurrentId() const
{
    return m_impl ? m_impl->CurrentId() : 0;
}

IAttribute* MemberIterator::Current() const
{
    IAttribute* current = m_impl ? m_impl->Current() : nullptr;
    return current ? current : &NullAttribute::Get();
}

YDBase::YDString MemberIterator::CurrentName() const
{
    return m_attribute ? m_attribute->GetMemberName(CurrentId()) : EmptyName();
}
}
