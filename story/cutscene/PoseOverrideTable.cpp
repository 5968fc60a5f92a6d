/*
 * Builds one process-wide map from creature tag to pose override and answers lookups against it.
 * The first Find reads the whole rules table through the caller's environment, later calls use the
 * cached map, and Clear empties it. Allows then tests one animation name against the lists
 * gathered for a tag.
 */
#include "story/cutscene/PoseOverrideTable.h"

#include "base/hash/Crc32.h"
#include "resources/rules/C2DASource.h"

namespace YD
{
namespace
{
struct Table
{
    bool filled = false;
    std::map<YDBase::YDString, PoseOverride> entries;
};

Table& TheTable()
{
    static Table table;
    return table;
}

void Fill(Cutscene::Environment& environment, Table& table)
{
    // Set before anything is read, so a missing rules table leaves an empty map that is not looked
    // for again until Clear.
    table.filled = true;
    const C2DASource* rules = environment.GetRulesTable(PoseOverrideTable::TableId);
    if (!rules)
        return;
    const uint32_t tagColumn = C2DASource::HashColumnName(u"tag");
    const uint32_t animationColumn = C2DASource::HashColumnName(u"animation");
    for (int32_t row = 0; row < rules->GetRowCount(); ++row)
    {
        YDBase::YDString tag;
        YDBase::YDString animationTable;
        YDBase::YDString pose;
        if (!rules->GetStringAtRow(row, tagColumn, tag) ||
            !rules->GetStringAtRow(row, PoseOverrideTable::AnimationTableColumn, animationTable) ||
            !rules->GetStringAtRow(row, PoseOverrideTable::PoseNameColumn, pose))
            continue;
        // A repeated tag shares one entry: the later row replaces the pose name but adds its
        // animations to the earlier ones.
        PoseOverride& entry = table.entries[tag];
        entry.poseName = pose;
        const C2DASource* animations = environment.GetRulesTableByName(animationTable);
        if (!animations)
            continue;
        for (int32_t a = 0; a < animations->GetRowCount(); ++a)
        {
            YDBase::YDString name;
            if (!animations->GetStringAtRow(a, animationColumn, name) || name.IsEmpty())
                continue;
            // "Walk*" is kept as the prefix "walk", while "Walk" becomes the exact name
            // "walk.ani".
            if (name[name.Length() - 1] == u'*')
            {
                entry.prefixes.push_back(name.Left(name.Length() - 1).ToLower());
                continue;
            }
            YDBase::YDString allowed = name.ToLower();
            allowed += u".ani";
            entry.animations.push_back(allowed);
        }
    }
}
}

bool PoseOverride::Allows(const YDBase::YDString& animation) const
{
    for (const YDBase::YDString& name : animations)
        if (animation == name)
            return true;
    for (const YDBase::YDString& prefix : prefixes)
        if (animation.Length() >= prefix.Length() && animation.HeadEquals(prefix, prefix.Length()))
            return true;
    return false;
}

const PoseOverride* PoseOverrideTable::Find(Cutscene::Environment& environment, const YDBase::YDString& lowerTag)
{
    Table& table = TheTable();
    if (!table.filled)
        Fill(environment, table);
    const auto found = table.entries.find(lowerTag);
    return found == table.entries.end() ? nullptr : &found->second;
}

void PoseOverrideTable::Clear()
{
    // Destroys the entries, so pointers handed out by Find must not be used afterwards.
    TheTable() = Table();
}
}
