// Reads a creature appearance from outside data: a ".tnt" tint file (GFF V4.0, ten colour fields)
// and the appearance save structs "APC1", "APL1" and "APP1" (GFF V4.0, the file's root struct).
// Whatever was read must hold genders 0 to 3 and fades within 0 to 1, and must save into each of the
// three structs and read back the same.
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/objects/creature/Appearance.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void CheckRanges(const CAppearance& appearance)
{
    if (appearance.GetGender() > 3)
        std::abort();
    for (int32_t slot = 0; slot < CAppearance::ItemSlotCount; ++slot)
    {
        const float fade = appearance.GetItemSlotFade(slot);
        if (!(fade >= 0.0f && fade <= 1.0f))
            std::abort();
    }
}

void SaveAndReload(const CAppearance& appearance, uint32_t structType)
{
    GFF4Document document;
    if (document.SetRootStructDefinition(CAppearance::DefineGffStruct(structType)) != 0 || !document.ApplySchema())
        std::abort();
    GFF4Struct data = document.GetRootStruct();
    appearance.SaveToGff(data);
    CAppearance copy;
    copy.LoadFromGff(document.GetRootStruct());
    if (copy.GetOpacity() != appearance.GetOpacity() || copy.GetSavedFlag() != appearance.GetSavedFlag())
        std::abort();
    for (int32_t slot = 0; slot < CAppearance::ItemSlotCount; ++slot)
        if (copy.GetItemSlotHeraldry(slot) != appearance.GetItemSlotHeraldry(slot))
            std::abort();
    if (structType != CAppearance::CommonStructType &&
        (copy.GetAppearanceType() != (appearance.GetAppearanceType() & 0xFFFF) ||
         copy.GetGender() != (appearance.GetGender() == 0 ? 1 : appearance.GetGender())))
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TintRecord tint;
    CAppearance::ReadTintFile(data, size, tint);
    if (size < 8 || std::memcmp(data, "GFF V4.0", 8) != 0)
        return 0;
    GFF4Document document;
    if (!document.Load(data, size))
        return 0;
    CAppearance appearance;
    appearance.LoadFromGff(document.GetRootStruct());
    CheckRanges(appearance);
    for (uint32_t type : {CAppearance::CommonStructType, CAppearance::CreatureStructType, CAppearance::PlayerStructType})
        SaveAndReload(appearance, type);
    return 0;
}
