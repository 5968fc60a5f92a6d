/*
 * Parses a GFF list of models into a table from model file name to needed resource names, then
 * answers lookups from it. Read gathers everything in a local map and merges it at the end, so an
 * early return cannot leave the table half changed.
 */
#include "graphics/models/ModelDependencyLists.h"

#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"

namespace GraphicsStructures
{
namespace
{
std::u16string DependencyListKey(const YDBase::YDString& name)
{
    return std::u16string(name.c_str(), name.Length());
}

bool IsListOf(const GFF4ListView& list, uint32_t type, bool structs)
{
    // The type argument is ignored for struct lists, which is why the caller passes 0 there. An
    // empty list fails, so a file without models is refused.
    return !list.IsEmpty() && GFF4::IsStruct(list.GetElementType()) == structs &&
           (structs || GFF4::TypeIdOf(list.GetElementType()) == type);
}
}

bool ModelDependencyLists::Read(std::span<const uint8_t> bytes)
{
    if (bytes.size() <= GFF4::HeaderSize || !GFF4StructView::IsReadableFile(bytes.data(), bytes.size()))
        return false;
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    const GFF4ListView models = root.GetListByLabel(kModelListLabel);
    if (!IsListOf(models, 0, true))
        return false;
    std::unordered_map<std::u16string, std::vector<YDBase::YDString>> read;
    const uint32_t count = models.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView model = models.GetElement(i);
        if (model.IsEmpty())
            return false;
        std::vector<YDBase::YDString> needed;
        const GFF4ListView names = model.GetListByLabel(kNeededListLabel);
        // A model without needed names is still stored, so Find gives an empty list for it, not
        // null.
        if (!names.IsEmpty())
        {
            if (!IsListOf(names, GFF4::String, false))
                return false;
            const uint32_t nameCount = names.GetCount();
            for (uint32_t n = 0; n < nameCount; ++n)
            {
                const GFF4StructView slot = names.GetValueView(n);
                if (slot.IsEmpty())
                    return false;
                needed.push_back(model.GetStringChars(slot.ReadValue<uint32_t>(0, GFF4::NoOffset)));
            }
        }
        const GFF4FieldRef key = model.GetStructDef().FindField(kModelNameLabel);
        // The whole field is compared, flags included, so only a plain string can be the key.
        if (!key || key->typeAndFlags != GFF4::String)
            return false;
        read[DependencyListKey(model.GetStringField(key, YDBase::YDString()))] = std::move(needed);
    }
    for (auto& [key, list] : read)
        m_lists[key] = std::move(list);
    return true;
}

const std::vector<YDBase::YDString>* ModelDependencyLists::Find(const YDBase::YDString& modelFileName) const
{
    const auto found = m_lists.find(DependencyListKey(modelFileName));
    // Points into the table; a later Read with the same key changes the list behind it.
    return found == m_lists.end() ? nullptr : &found->second;
}
}
