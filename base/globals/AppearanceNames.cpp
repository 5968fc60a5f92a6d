/*
 * Looks up part names in the header's fixed tables by checked number, picks a model's chest part
 * through a caller's callback, and tests node names for the suffix.
 */
#include "base/globals/AppearanceNames.h"

namespace Globals
{
YDBase::YDString GetEquipmentPartName(int32_t part)
{
    if (part < 0 || part >= EquipmentPartCount)
        return YDBase::YDString();
    return YDBase::YDString(EquipmentPartNames[part]);
}

bool GetHeadPartName(int32_t part, YDBase::YDString& name)
{
    if (part < 0 || part >= HeadPartCount)
    {
        // Emptied so that a reused string does not keep an earlier part's name.
        name.clear();
        return false;
    }
    name = HeadPartNames[part];
    return true;
}

const char16_t* FindChestPart(HasPartCheck hasPart, void* model)
{
    if (!hasPart)
        return nullptr;
    for (const char16_t* name : ChestPartNames)
    {
        if (hasPart(model, name))
            return name;
    }
    return nullptr;
}

bool EndsInPartSuffix(const YDBase::YDString& nodeName)
{
    // The length test comes first, so TailEquals never sees a shorter name.
    return nodeName.Length() >= static_cast<uint32_t>(PartSuffixLength) &&
           nodeName.TailEquals(PartSuffix, static_cast<uint32_t>(PartSuffixLength));
}
}
