// A dead creature's loot and corpse: the body bag placeable that holds the loot for the player,
// whether the corpse may fade, and hastening that fade.

#include "world/objects/CCCreature.h"

#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "world/items/BodyBagServices.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>

namespace
{
// Appearance kinds: 0 leaves a fading corpse; 3 leaves no corpse to keep, so its fade is hastened
// whenever its loot is dealt with.
constexpr int32_t FadingAppearanceKind = 0;
constexpr int32_t VanishingAppearanceKind = 3;
constexpr int32_t VanishingFadeDelayMs = 1000;

YDBase::YDString& BodyBagTemplate()
{
    static YDBase::YDString name(u"gen_ip_bodybag");
    return name;
}

bool IsDroppable(const CCItem& item)
{
    return item.IsDroppable();
}
}

int32_t CCCreature::GetCorpseLifetime()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    return module ? module->GetCorpseDecayTime() : CCModule::kDefaultCorpseDecayMs;
}

const YDBase::YDString& CCCreature::GetBodyBagTemplate()
{
    return BodyBagTemplate();
}

void CCCreature::SetBodyBagTemplate(const YDBase::YDString& name)
{
    BodyBagTemplate() = name;
}

bool CCCreature::HasLoot()
{
    Inventory* inventory = GetInventory();
    if (inventory && inventory->GetMoney().GetTotal() > 0)
        return true;
    if (const Equipment* equipment = GetEquipment(); equipment && CountItemsWith(*equipment, IsDroppable) > 0)
        return true;
    return inventory && CountItemsWith(*inventory, IsDroppable) > 0;
}

void CCCreature::SpawnBodyBag(bool force)
{
    if (GetAppearanceKind() == VanishingAppearanceKind)
        HastenCorpseFade(VanishingFadeDelayMs);
    if (!force)
    {
        if (!IsDead() || m_poolEntry)
            return;
        if (m_bodyBagId == InvalidObjectId && !HasLoot())
            return;
    }
    const ObjectId area = GetAreaId();
    if (area == InvalidObjectId)
        return;

    BodyBagServices& bags = BodyBagServices::Get();
    CCObject* bag = nullptr;
    if (m_bodyBagId != InvalidObjectId)
        bag = LookupObject(m_bodyBagId);
    else
        bag = LookupObject(bags.CreateBodyBag(area, GetBodyBagTemplate(), GetPositionValue()));
    if (!bag || bag->GetObjectType() != GameObjectType::Placeable)
        return;

    ApplyInteractionEffect();
    m_bodyBagId = bag->GetId();
    bags.SetOwner(m_bodyBagId, GetId());
    bag->SetPosition(GetPositionValue(), false);
    const Math::Vector4f& facing = GetFacing();
    bag->SetOrientation({facing.x, facing.y, facing.z});
    bag->UpdateRoom();
    bags.Activate(m_bodyBagId, true);
    bag->SetPlot(true);
    bag->SetInteractive(true);
    bag->SetName(GetName());
}

void CCCreature::ReleaseBodyBag(bool forget)
{
    RemoveInteractionEffect();
    SetInteractive(false);
    if (forget)
        m_bodyBagId = InvalidObjectId;
    if (CanCorpseFade())
        HastenCorpseFade(0);
}

bool CCCreature::CanCorpseFade()
{
    if (m_corpseFadeForced)
        return true;
    if ((m_noPermDeath && !m_poolEntry) || m_combatant != 0)
        return false;
    if (CreatureServices::Get().IsInPartyPool(GetId()))
        return false;
    if (GetIndexedIntVariable(CorpseKeepVariable) > 0)
        return false;
    const int32_t kind = GetAppearanceKind();
    return kind == FadingAppearanceKind || kind == VanishingAppearanceKind;
}

void CCCreature::HastenCorpseFade(int32_t delay)
{
    m_corpseFadeForced = true;
    const int64_t lifetime = GetCorpseLifetime();
    if (lifetime - m_deadTime < CorpseFadeMs)
        return;
    // A script's delay can be anything: the sum is taken wide and held to what the timer can count.
    const int64_t deadTime = lifetime - CorpseFadeMs - static_cast<int64_t>(delay) - 1;
    m_deadTime = static_cast<int32_t>(std::clamp<int64_t>(deadTime, INT32_MIN, INT32_MAX));
}

void CCCreature::SetMouseOver(bool over)
{
    CCObject::SetMouseOver(over);
    if (CCObject* bag = m_bodyBagId != InvalidObjectId ? LookupObject(m_bodyBagId) : nullptr)
        bag->SetMouseOver(over);
}

void CCCreature::SetHighlightRequest(bool request)
{
    CCObject::SetHighlightRequest(request);
    if (CCObject* bag = m_bodyBagId != InvalidObjectId ? LookupObject(m_bodyBagId) : nullptr)
        bag->SetHighlightRequest(request);
}
