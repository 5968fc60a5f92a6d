/*
 * Holds name and folder pairs in one vector sorted by name, and every lookup is a binary search
 * made under the list's lock. Add inserts at the position its search found, which keeps the order
 * the other searches rely on. Results are returned by value, so callers hold no reference into the
 * vector once the lock is released. The two path checks at the end use neither the list nor its
 * lock.
 */
#include "base/files/PathCategories.h"

#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"

#include <algorithm>

namespace
{
struct NameLess
{
    bool operator()(const std::pair<YDBase::YDString, YDBase::YDString>& entry, const YDBase::YDString& name) const
    {
        return entry.first.compare(name) < 0;
    }
};
}

PathCategories::PathCategories() : m_lock(std::make_unique<Multithreading::Mutex>(true))
{
}

// Defined here because the header only forward-declares Mutex, and unique_ptr needs the complete
// type to delete it.
PathCategories::~PathCategories() = default;

bool PathCategories::Add(const YDBase::YDString& name, const YDBase::YDString& folder)
{
    if (name.Length() == 0)
        return false;
    Multithreading::ScopedLock guard(*m_lock);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, NameLess());
    // The search gives the first entry not less than the name, which may be a different one, so
    // equality is tested separately.
    if (it != m_entries.end() && it->first == name)
        return false;
    m_entries.insert(it, {name, folder});
    return true;
}

bool PathCategories::Remove(const YDBase::YDString& name)
{
    if (name.Length() == 0)
        return false;
    Multithreading::ScopedLock guard(*m_lock);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, NameLess());
    if (it == m_entries.end() || it->first != name)
        return false;
    m_entries.erase(it);
    return true;
}

YDBase::YDString PathCategories::GetFolder(const YDBase::YDString& name) const
{
    if (name.Length() == 0)
        return YDBase::YDString();
    Multithreading::ScopedLock guard(*m_lock);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, NameLess());
    if (it == m_entries.end() || it->first != name)
        return YDBase::YDString();
    return it->second;
}

YDBase::YDString PathCategories::ExpandPath(const YDBase::YDString& path) const
{
    const int colon = path.Find(u':');
    if (path.Length() == 0 || colon < 0)
        return path;
    const YDBase::YDString category = path.Left(static_cast<uint32_t>(colon));
    YDBase::YDString result;
    {
        Multithreading::ScopedLock guard(*m_lock);
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), category, NameLess());
        if (it != m_entries.end() && it->first == category)
            result = it->second;
        else
            result = category + u":";
    }
    // No separator is added: with folder "data\", "OVERRIDE:Foo.DDS" becomes "data\foo.dds", while
    // "data" would give "datafoo.dds".
    result += path.Mid(static_cast<uint32_t>(colon) + 1).ToLower();
    return result;
}

int PathCategories::Count() const
{
    Multithreading::ScopedLock guard(*m_lock);
    return static_cast<int>(m_entries.size());
}

namespace YDFileAccess
{
bool IsSafePathComponent(const YDBase::YDString& name)
{
    const uint32_t n = name.Length();
    if (n == 0 || n > kMaxPathComponentLength || name == u"." || name == u"..")
        return false;
    size_t utf8Bytes = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const char16_t c = name.c_str()[i];
        if (c == 0 || c == u'\\' || c == u'/' || c == u':')
            return false;
        // Each surrogate counts 2, so a pair makes the 4 bytes of UTF-8. The character limit alone
        // is not enough: 86 three-byte characters already need 258 bytes.
        utf8Bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3;
    }
    // Linux takes at most 255 bytes for one name.
    return utf8Bytes <= 255;
}

bool StaysInsideFolder(const YDBase::YDString& rest)
{
    auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    if (rest.IsEmpty() || separator(rest[0]) || rest.Find(u':') >= 0)
        return false;
    const uint32_t length = rest.Length();
    uint32_t start = 0;
    // Runs one step past the last character so that the end closes the final component: in "a\.."
    // start is 2 and i reaches 4, which finds the "..".
    for (uint32_t i = 0; i <= length; ++i)
    {
        if (i < length && !separator(rest[i]))
            continue;
        if (i - start == 2 && rest[start] == u'.' && rest[start + 1] == u'.')
            return false;
        start = i + 1;
    }
    return true;
}
}
