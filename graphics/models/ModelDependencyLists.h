#pragma once
// The table of "modelhierarchies.fdl": for each model hierarchy file (its name with ".mmh", as
// stored, compared exactly), the resources it needs loaded before it is built. The file is GFF
// V4.0: the root's list 25000 holds one struct per model, its string 25001 the key and its list of
// strings 25002 the needed resource names. A key that comes again replaces the earlier list.
//
// Filled once before the manager is published and only read afterwards.

#include "base/text/YDString.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace GraphicsStructures
{
class ModelDependencyLists
{
public:
    static constexpr uint32_t kModelListLabel = 25000;
    static constexpr uint32_t kModelNameLabel = 25001;
    static constexpr uint32_t kNeededListLabel = 25002;

    // Reads the file's bytes over what the table holds. False, with the table left as it was, for
    // bytes that are not GFF V4.0 or whose list fields are not of their types.
    bool Read(std::span<const uint8_t> bytes);
    // Null for a model the table does not list.
    const std::vector<YDBase::YDString>* Find(const YDBase::YDString& modelFileName) const;
    size_t GetCount() const { return m_lists.size(); }

private:
    std::unordered_map<std::u16string, std::vector<YDBase::YDString>> m_lists;
};
}
