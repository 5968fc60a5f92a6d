// The material parameters that finish a creature's look: tattoo vectors read into the tint record,
// the tint record written into the tint-mask colours, the gore threshold of the model's and the
// held weapons' materials, and the weapon parts re-attached for a new appearance.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "world/items/CCItem.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/objects/IMaterialInstance.h"
#include "world/objects/creature/AppearanceServices.h"

namespace
{
const YDBase::YDString& TattooParameters()
{
    // Built on the first call and kept, so later calls return the same string.
    static const YDBase::YDString name(u"mml_vTattooParameters");
    return name;
}

const YDBase::YDString& GoreThreshold()
{
    static const YDBase::YDString name(u"mml_fGoreThreshold");
    return name;
}

// Null entries in the list are passed over, and an empty list changes nothing.
void SetGoreOn(const std::vector<IMaterialInstance*>& materials, float gore)
{
    for (IMaterialInstance* material : materials)
    {
        if (material)
            material->SetFloatParameter(GoreThreshold(), gore);
    }
}

// These part numbers also serve as the slots passed to GetAttachedMaterials, so one loop variable
// can both hang a weapon and reach its materials.
constexpr int32_t HandParts[2] = {CAppearance::MainHandPart, CAppearance::OffHandPart};
}

// Without a model, a material or a readable parameter the record keeps the colours it came with.
void CCCreature::ReadTattooParameters(IAnimatedModel* model, int32_t part, TintRecord& tint)
{
    IMaterialInstance* material = model ? model->GetPartMaterial(part) : nullptr;
    std::vector<Math::Vector4f> tattoo;
    if (!material || !material->ReadVectorArray(TattooParameters(), tattoo))
        return;
    // Element 0 carries nothing of the tint; elements 1 to 4 feed these colours.
    constexpr size_t Colours[] = {3, 4, 5, 2};
    // Elements 1, 2, 3 and 4 go to colours 3, 4, 5 and 2. A shorter array fills what it reaches:
    // three vectors set colours 3 and 4 only.
    for (size_t element = 1; element <= 4 && element < tattoo.size(); ++element)
        tint.colours[Colours[element - 1]] = tattoo[element];
}

// Each index is checked by itself and the array is never grown: with nine entries, 0, 1 and 8 are
// written and 9 is skipped. The first two change only in w, so their x, y and z survive.
void CCCreature::WriteTintMaskColours(std::vector<Math::Vector4f>& colours, const TintRecord& tint)
{
    if (colours.size() > 0)
        colours[0].w = tint.colours[0].w;
    if (colours.size() > 1)
        colours[1].w = tint.colours[1].w;
    // Record colour 2 is the one ReadTattooParameters fills from element 4.
    if (colours.size() > 8)
        colours[8] = tint.colours[2];
    if (colours.size() > 9)
        colours[9] = tint.colours[6];
}

// The result is true on every path, a null model included, so it does not tell whether a material
// was changed.
bool CCCreature::ApplyGoreThreshold(IAnimatedModel* model, float gore)
{
    if (!model)
        return true;
    SetGoreOn(model->GetObserverMaterials(0), gore);
    if (model->HasModelFlag(IAnimatedModel::SecondObserverFlag))
        SetGoreOn(model->GetObserverMaterials(1), gore);
    if (model->HasModelFlag(IAnimatedModel::HoldsWeaponsFlag))
    {
        for (int32_t slot : HandParts)
            SetGoreOn(model->GetAttachedMaterials(slot), gore);
    }
    return true;
}

// Hiding gore yields 0 here and leaves the level stored in the appearance alone, so showing it
// again brings that level back.
float CCCreature::GetShownGoreLevel(const CAppearance& appearance)
{
    return AppearanceServices::Get().IsGoreShown() ? appearance.GetGoreLevel() : 0.0f;
}

void CCCreature::OnShowGoreChanged()
{
    if (IAnimatedModel* model = GetAnimatedModel())
        ApplyGoreThreshold(model, m_appearance ? GetShownGoreLevel(*m_appearance) : 0.0f);
}

bool CCCreature::ReattachWeaponParts(const CAppearance& appearance)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (!model || !model->HasModelFlag(IAnimatedModel::HoldsWeaponsFlag))
        return true;
    const auto setWeaponEffects = [this](bool on) {
        ForEachWeaponSetItem([on](CCItem& item) { ItemInterfaceServices::Get().SetHeldEffects(item, on); });
    };
    // The effects go off while the old weapon parts still hang, before the loop clears them.
    setWeaponEffects(false);

    const float oldGore = m_appearance ? GetShownGoreLevel(*m_appearance) : 0.0f;
    const float newGore = GetShownGoreLevel(appearance);
    for (int32_t part : HandParts)
    {
        // Cleared before the new entry is looked at, so a hand that holds nothing in the new
        // appearance ends up empty.
        model->ClearWeaponPart(part);
        const AppearancePart* entry = appearance.GetPart(part);
        // The m_appearance test comes last, so the weapon is attached even when there is no
        // appearance to correct after a failure.
        if (entry && entry->hasItem && !AttachWeaponModel(part, appearance, model, nullptr) && m_appearance)
            m_appearance->ForgetPartItem(part);
        if (oldGore != newGore)
            SetGoreOn(model->GetAttachedMaterials(part), newGore);
    }
    // Outside the world the effects stay off.
    if (IsInWorld())
        setWeaponEffects(true);
    return true;
}
