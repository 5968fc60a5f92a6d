#pragma once
// Names of the parts of a creature's appearance model, read by the creature appearance code and
// the animated model base. Every part name but the bracketed stand-ins ends in the suffix "M1".

#include "base/text/YDString.h"

#include <cstdint>

namespace Globals
{
inline constexpr char16_t PartSuffix[] = u"M1";
// Taken from the suffix itself so that the two can never disagree.
inline constexpr int32_t PartSuffixLength = static_cast<int32_t>(sizeof(PartSuffix) / sizeof(char16_t) - 1);

inline constexpr int32_t EquipmentPartCount = 7;
// By equipment part number. "<chest>" stands for the first of the chest names the model has.
inline constexpr const char16_t* EquipmentPartNames[EquipmentPartCount] = {
    u"<chest>", u"GlovesM1", u"BootsM1", u"<main_weapon>", u"<offhand_weapon>", u"HelmetM1", u"CloakM1",
};

inline constexpr int32_t ChestPartCount = 3;
// Tried in this order.
inline constexpr const char16_t* ChestPartNames[ChestPartCount] = {u"ArmorM1", u"RobeM1", u"ClothesM1"};

inline constexpr int32_t HeadPartCount = 6;
// By head part number.
inline constexpr const char16_t* HeadPartNames[HeadPartCount] = {
    u"FaceM1", u"EyesM1", u"HairM1", u"BeardM1", u"NeckM1", u"LashesM1",
};

// The name of an equipment part; empty for a number outside 0 to 6.
YDBase::YDString GetEquipmentPartName(int32_t part);

// The name of a head part into `name`; false, and `name` emptied, for a number outside 0 to 5.
bool GetHeadPartName(int32_t part, YDBase::YDString& name);

// Whether a model has a part of the given name.
using HasPartCheck = bool (*)(void* model, const char16_t* partName);
// The first chest name the model has; null when it has none of them.
const char16_t* FindChestPart(HasPartCheck hasPart, void* model);

// Whether a node name ends in the part suffix (exactly, as the model files write it).
bool EndsInPartSuffix(const YDBase::YDString& nodeName);
}
