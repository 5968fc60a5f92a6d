/*
 * Splits token paths into hashed tokens and walks them from a root through the member tables to an
 * attribute. Roots live in one table: those made by SetRoot are pointer attributes that the
 * manager deletes, while others are added from elsewhere and stay untouched. The text and
 * pre-split forms of Resolve meet in ResolveSplit, which can also report the attributes it passed
 * so that observers can watch them.
 */
#include "messages/smartdata/TokenManager.h"

#include "base/hash/Crc32.h"
#include "messages/smartdata/TokenStringObserver.h"

namespace SmartData
{
namespace
{
TokenManager* g_instance = nullptr;

// The type id doubles as the ownership test: SetRoot changes and RemoveRoot deletes only what
// passes it. A root added from elsewhere must therefore have another type.
RootAttribute* AsOwnedRoot(IAttribute* attribute)
{
    return attribute && attribute->TypeId() == RootAttribute::StaticTypeId() ? static_cast<RootAttribute*>(attribute)
                                                                               : nullptr;
}
}

ParsedTokenPath::ParsedTokenPath(const YDBase::YDString& text, char16_t separator) : m_text(text)
{
    // Tokens are kept as offsets rather than pointers, so they still fit the text after the path
    // object is copied.
    SplitText(m_text.c_str(), static_cast<uint32_t>(m_text.Length()), separator, m_split);
}

// Appends to split, which must arrive fresh. For "Client.Paused" the separator at 6 closes token
// {0, 6} and the end at 13 closes {7, 6}.
void ParsedTokenPath::SplitText(const char16_t* text, uint32_t length, char16_t separator, Split& split)
{
    uint32_t start = 0;
    // Runs one step past the last character so that the end of the text closes the last token; the
    // length test comes first, so that position is never read.
    for (uint32_t at = 0; at <= length; ++at)
    {
        if (at < length && text[at] != separator)
            continue;
        if (at > start)
        {
            // A tenth token is not stored but sets tooLong, and the count stays at 9.
            if (split.count < MaxTokens)
                split.tokens[split.count++] = Token{start, at - start};
            else
                split.tooLong = true;
        }
        start = at + 1;
    }
    for (int32_t i = 0; i < split.count; ++i)
        split.crcs[i] = Crc32Wide(text + split.tokens[i].start, split.tokens[i].length);
}

YDBase::YDString ParsedTokenPath::GetTokenText(int32_t index) const
{
    if (index < 0 || index >= m_split.count)
        return YDBase::YDString();
    return YDBase::YDString(GetTokenChars(index), GetTokenLength(index));
}

IAttribute* IAttribute::GetTokenMember(uint32_t crc, const char16_t* text, uint32_t length)
{
    // Tables looked up by name take the hash already computed, without building a string. The
    // others must see the characters, since an index or object id cannot be recovered from a hash.
    return IsNamedLookup() ? GetMember(crc) : GetMember(MemberIdFromName(YDBase::YDString(text, length)));
}

TokenManager& TokenManager::GetInstance()
{
    // Never destroyed: objects with static storage remove their roots while the process ends.
    static TokenManager* const instance = [] {
        // Set once the constructor has returned, so GetExisting gives null until the manager is
        // complete.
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
    // An existing root is changed in place instead of being replaced, so observers attached to it
    // stay attached when the real object takes over from the placeholder.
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
    // The pointer is copied out before removal because existing points into the table's storage.
    // The root leaves the table before it is deleted, so no lookup can reach a deleted root; for a
    // root not owned here the delete receives null and does nothing.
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
    // Searches the map directly, so an unknown id gives null and not the NullAttribute.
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
    // Returns the first match only; an object with several roots needs a call after each removal,
    // as in the SmartObject destructor.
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
    return Resolve(text.c_str(), static_cast<uint32_t>(text.Length()), chain);
}

IAttribute* TokenManager::Resolve(const char16_t* text, uint32_t length, YDBase::YDDynArray<IAttribute*>* chain)
{
    ParsedTokenPath::Split split;
    ParsedTokenPath::SplitText(text, length, u'.', split);
    return ResolveSplit(text, split, chain);
}

IAttribute* TokenManager::ResolveParsed(const ParsedTokenPath& path, YDBase::YDDynArray<IAttribute*>* chain)
{
    return ResolveSplit(path.GetText().c_str(), path.m_split, chain);
}

IAttribute* TokenManager::ResolveSplit(const char16_t* text, const ParsedTokenPath::Split& path,
                                       YDBase::YDDynArray<IAttribute*>* chain)
{
    if (path.count == 0)
        return nullptr;
    if (path.tooLong)
    {
        // Cutting the path would land reads and writes on a shallower attribute than written.
        if (chain)
            chain->Add(&NullAttribute::Get());
        return &NullAttribute::Get();
    }

    IAttribute* current = nullptr;
    for (IAttribute* table : m_rootTables)
    {
        current = table->GetMember(path.crcs[0]);
        if (!IsMissing(current))
            break;
    }
    if (IsMissing(current))
    {
        // The new root serves later lookups; this call still returns the missing result. With a
        // chain, the root goes in before that result, so an observer of "Client.Paused" can watch
        // the Client root before any Client object exists.
        SetRoot(path.crcs[0], m_placeholder.get());
        if (chain)
        {
            chain->Add(m_rootTable.GetMember(path.crcs[0]));
            chain->Add(current);
        }
        return current;
    }

    // Each attribute joins the chain before the step that leaves it, and the last one joins after
    // the loop. The walk stops at the first missing member, which therefore appears once, at the
    // end.
    for (int32_t i = 1; i < path.count && !IsMissing(current); ++i)
    {
        if (chain)
            chain->Add(current);
        const ParsedTokenPath::Token& token = path.tokens[i];
        current = current->GetTokenMember(path.crcs[i], text + token.start, token.length);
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
