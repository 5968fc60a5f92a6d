#include "messages/smartdata/TokenManager.h"

#include "base/hash/Crc32.h"
#include "messages/smartdata/TokenStringObserver.h"

namespace SmartData
{
namespace
{
TokenManager* g_instance = nullptr;

RootAttribute* AsOwnedRoot(IAttribute* attribute)
{
    return attribute && attribute->TypeId() == RootAttribute::StaticTypeId() ? static_cast<RootAttribute*>(attribute)
                                                                               : nullptr;
}
}

ParsedTokenPath::ParsedTokenPath(const YDBase::YDString& text, char16_t separator) : m_text(text)
{
    const uint32_t length = static_cast<uint32_t>(m_text.Length());
    uint32_t start = 0;
    for (uint32_t at = 0; at <= length; ++at)
    {
        if (at < length && m_text[at] != separator)
            continue;
        if (at > start)
        {
            if (m_count < MaxTokens)
                m_tokens[m_count++] = Token{start, at - start};
            else
                m_tooLong = true;
        }
        start = at + 1;
    }
    for (int32_t i = 0; i < m_count; ++i)
        m_crcs[i] = Crc32Wide(m_text.c_str() + m_tokens[i].start, m_tokens[i].length);
}

YDBase::YDString ParsedTokenPath::GetTokenText(int32_t index) const
{
    if (index < 0 || index >= m_count)
        return YDBase::YDString();
    return YDBase::YDString(m_text.c_str() + m_tokens[index].start, m_tokens[index].length);
}

IAttribute* IAttribute::GetTokenMember(uint32_t crc, const char16_t* text, uint32_t length)
{
    return IsNamedLookup() ? GetMember(crc) : GetMember(MemberIdFromName(YDBase::YDString(text, length)));
}

TokenManager& TokenManager::GetInstance()
{
    // Never destroyed: objects with static storage remove their roots while the process ends.
    static TokenManager* const instance = [] {
        g_instance = new TokenManager();
        return g_instance;
    }();
    return *instance;
}

TokenManager* TokenManager::GetExisting()
{
    return g_instance;
}

TokenManager::TokenManager() : m_placeholder(std::make_unique<SmartObject>())
{
    m_rootTables.Add(&m_rootTable);
}

const char16_t* TokenManager::GetName() const
{
    return u"TokenManager";
}

void TokenManager::SetRoot(uint32_t id, SmartObject* object)
{
    IAttribute* const* existing = m_rootTable.Value().Find(id);
    if (existing)
    {
        // Only a pointer root can be pointed elsewhere; the static roots keep what they are.
        if (RootAttribute* root = AsOwnedRoot(*existing))
            root->SetValue(object);
        return;
    }
    m_rootTable.AddMember(id, new RootAttribute(object));
}

void TokenManager::RegisterRoot(const YDBase::YDString& name, SmartObject* object)
{
    const uint32_t id = MemberIdOf(name);
    SetRoot(id, object);
    m_rootTable.RegisterMemberName(name, id);
}

void TokenManager::RegisterRoot(const char16_t* name, SmartObject* object)
{
    RegisterRoot(YDBase::YDString(name), object);
}

void TokenManager::RemoveRoot(uint32_t id)
{
    IAttribute* const* existing = m_rootTable.Value().Find(id);
    if (!existing)
        return;
    IAttribute* root = *existing;
    m_rootTable.RemoveMember(id);
    delete AsOwnedRoot(root);
}

IAttribute* TokenManager::GetRoot(uint32_t id)
{
    return m_rootTable.GetMember(id);
}

SmartObject* TokenManager::GetRootObject(uint32_t id)
{
    IAttribute* const* existing = m_rootTable.Value().Find(id);
    return existing ? (*existing)->AsSmartObject() : nullptr;
}

SmartObject* TokenManager::GetRootObject(const YDBase::YDString& name)
{
    return GetRootObject(m_rootTable.MemberIdFromName(name));
}

int64_t TokenManager::FindRootId(const SmartObject* object)
{
    // Roots that hold no object (the "Objects" root among them) name nothing to find.
    if (!object)
        return -1;
    for (const auto& entry : m_rootTable.Value())
        if (entry.value && entry.value->AsSmartObject() == object)
            return entry.key;
    return -1;
}

void TokenManager::ListRootMemberNames(YDBase::YDDynArray<YDBase::YDString>& names)
{
    for (IAttribute* table : m_rootTables)
    {
        for (MemberIterator it(table); it.IsValid(); it.Next())
            names.Add(it.CurrentName());
    }
}

IAttribute* TokenManager::Resolve(const YDBase::YDString& text, YDBase::YDDynArray<IAttribute*>* chain)
{
    return ResolveParsed(ParsedTokenPath(text), chain);
}

IAttribute* TokenManager::ResolveParsed(const ParsedTokenPath& path, YDBase::YDDynArray<IAttribute*>* chain)
{
    if (path.GetTokenCount() == 0)
        return nullptr;
    if (path.IsTooLong())
    {
        // Cutting the path would land reads and writes on a shallower attribute than written.
        if (chain)
            chain->Add(&NullAttribute::Get());
        return &NullAttribute::Get();
    }

    IAttribute* current = nullptr;
    for (IAttribute* table : m_rootTables)
    {
        current = table->GetMember(path.GetTokenCrc(0));
        if (!IsMissing(current))
            break;
    }
    if (IsMissing(current))
    {
        SetRoot(path.GetTokenCrc(0), m_placeholder.get());
        if (chain)
        {
            chain->Add(m_rootTable.GetMember(path.GetTokenCrc(0)));
            chain->Add(current);
        }
        return current;
    }

    for (int32_t i = 1; i < path.GetTokenCount() && !IsMissing(current); ++i)
    {
        if (chain)
            chain->Add(current);
        current = current->GetTokenMember(path.GetTokenCrc(i), path.GetTokenChars(i), path.GetTokenLength(i));
    }
    if (chain)
        chain->Add(current);
    return current;
}

void TokenManager::TickObservers(float frameTime)
{
    TokenStringObserver::TickAll(frameTime);
}
}
