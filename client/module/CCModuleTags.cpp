// The module's index of objects by tag: one array of fixed-size entries sorted by tag (UTF-16
// code units), so a lookup is a bisection for the first entry not less than the tag and a short
// walk forward. An insertion goes before the entries of an equal tag, so the newest object of a
// tag is found first.
#include "client/module/CCModule.h"

#include "client/GameLayerServices.h"
#include "client/IGameArea.h"
#include "world/core/ObjectRegistry.h"

#include <algorithm>
#include <iterator>

namespace
{
int CompareTags(const char16_t* a, const char16_t* b)
{
    for (size_t i = 0;; ++i)
    {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0)
            return 0;
    }
}
}

void CCModule::MergeAddedTags() const
{
    if (m_addedTags.empty())
        return;
    const auto less = [](const TagEntry& a, const TagEntry& b) { return CompareTags(a.tag, b.tag) < 0; };
    // Newest first among equal tags: the added ones in reverse order, sorted stably, then ahead
    // of the older entries of their tag in the merge.
    std::reverse(m_addedTags.begin(), m_addedTags.end());
    std::stable_sort(m_addedTags.begin(), m_addedTags.end(), less);
    std::vector<TagEntry> merged;
    merged.reserve(m_tags.size() + m_addedTags.size());
    std::merge(m_addedTags.begin(), m_addedTags.end(), m_tags.begin(), m_tags.end(), std::back_inserter(merged), less);
    m_tags.swap(merged);
    m_addedTags.clear();
}

std::vector<CCModule::TagEntry>::const_iterator CCModule::LowerBound(const TagEntry& key) const
{
    MergeAddedTags();
    return std::lower_bound(m_tags.begin(), m_tags.end(), key,
                            [](const TagEntry& a, const TagEntry& b) { return CompareTags(a.tag, b.tag) < 0; });
}

namespace
{
// The tag as the index keeps it: at most 64 characters, terminated.
template <class Entry>
Entry MakeKey(const YDBase::YDString& tag, ObjectId id)
{
    Entry entry{};
    const size_t length = std::min<size_t>(tag.Length(), CCModule::kTagLength);
    std::copy(tag.c_str(), tag.c_str() + length, entry.tag);
    entry.tag[length] = 0;
    entry.id = id;
    return entry;
}
}

int32_t CCModule::AddObjectTag(const YDBase::YDString& tag, ObjectId id)
{
    m_addedTags.push_back(MakeKey<TagEntry>(tag, id));
    return 1;
}

int32_t CCModule::RemoveObjectTag(const YDBase::YDString& tag, ObjectId id)
{
    const TagEntry key = MakeKey<TagEntry>(tag, id);
    auto it = LowerBound(key);
    while (it != m_tags.end() && it->id != id)
        ++it;
    if (it == m_tags.end() || CompareTags(it->tag, key.tag) != 0)
        return 0;
    m_tags.erase(it);
    return 1;
}

ObjectId CCModule::GetObjectByTag(const YDBase::YDString& tag, int32_t index) const
{
    const TagEntry key = MakeKey<TagEntry>(tag, InvalidObjectId);
    const auto first = LowerBound(key);
    if (index < 0 || static_cast<size_t>(index) >= static_cast<size_t>(m_tags.end() - first))
        return InvalidObjectId;
    const TagEntry& entry = *(first + index);
    return CompareTags(entry.tag, key.tag) == 0 ? entry.id : InvalidObjectId;
}

ObjectId CCModule::GetObjectByTagAndType(const YDBase::YDString& tag, GameObjectType type, int32_t index) const
{
    const TagEntry key = MakeKey<TagEntry>(tag, InvalidObjectId);
    int32_t remaining = index;
    for (auto it = LowerBound(key); it != m_tags.end() && CompareTags(it->tag, key.tag) == 0; ++it)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(it->id, object) != 0 || !object || object->GetObjectType() != type)
            continue;
        if (remaining-- == 0)
            return it->id;
    }
    return InvalidObjectId;
}

ObjectId CCModule::GetWaypointByTag(const YDBase::YDString& tag) const
{
    return GetObjectByTagAndType(tag, GameObjectType::Waypoint, 0);
}

void CCModule::GetObjectsByTagInArea(const YDBase::YDString& tag, ObjectId areaId, std::vector<ObjectId>& out) const
{
    Client::IAreaDirectory* areas = Client::GetAreaDirectory();
    if (!areas || areaId == InvalidObjectId)
        return;
    const TagEntry key = MakeKey<TagEntry>(tag, InvalidObjectId);
    for (auto it = LowerBound(key); it != m_tags.end() && CompareTags(it->tag, key.tag) == 0; ++it)
    {
        if (areas->GetCreatureAreaId(it->id) == areaId)
            out.push_back(it->id);
    }
}
