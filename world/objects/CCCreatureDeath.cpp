// A dead creature's loot and corpse: the body bag placeable that holds the loot for the player
// (the creature's one loot container), whether the corpse may fade, hastening that fade, the
// corpse step that fades the body and hands its goods to the container, and the process-wide list
// of decaying corpses.

#include "world/objects/CCCreature.h"

#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "world/items/BodyBagServices.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "base/log/Log.h"
#include "world/actions/CGameEffect.h"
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

// The money of a looted corpse becomes one stack of these.
constexpr const char16_t* CoinStackTemplate = u"gen_im_copper";
constexpr int32_t CorpseListLimits[] = {5, 10, 15, 20};

// The corpse list holds more entries than its limit: the oldest listed corpses start their fade
// now and leave the list, each at most once in this call.
void TrimCorpseList(std::vector<ObjectId>& corpses, size_t limit)
{
    size_t passes = corpses.size();
    while (corpses.size() > limit && passes-- > 0)
    {
        const ObjectId oldest = corpses.front();
        corpses.erase(corpses.begin());
        if (CCCreature* corpse = CCCreature::Find(oldest))
            corpse->HastenCorpseFade(0);
    }
    if (corpses.size() > limit)
        QM_LOG(Warning, u"Creatures: the corpse list keeps %d entries over its limit of %d",
               static_cast<int32_t>(corpses.size()), static_cast<int32_t>(limit));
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
        if (m_lootContainerId == InvalidObjectId && !HasLoot())
            return;
    }
    const ObjectId area = GetAreaId();
    if (area == InvalidObjectId)
        return;

    BodyBagServices& bags = BodyBagServices::Get();
    CCObject* bag = nullptr;
    if (m_lootContainerId != InvalidObjectId)
        bag = LookupObject(m_lootContainerId);
    else
        bag = LookupObject(bags.CreateBodyBag(area, GetBodyBagTemplate(), GetPositionValue()));
    if (!bag || bag->GetObjectType() != GameObjectType::Placeable)
        return;

    ApplyInteractionEffect();
    m_lootContainerId = bag->GetId();
    bags.SetOwner(m_lootContainerId, GetId());
    bag->SetPosition(GetPositionValue(), false);
    const Math::Vector4f& facing = GetFacing();
    bag->SetOrientation({facing.x, facing.y, facing.z});
    bag->UpdateRoom();
    bags.Activate(m_lootContainerId, true);
    bag->SetPlot(true);
    bag->SetInteractive(true);
    bag->SetName(GetName());
}

void CCCreature::ReleaseBodyBag(bool forget)
{
    RemoveInteractionEffect();
    SetInteractive(false);
    if (forget)
        m_lootContainerId = InvalidObjectId;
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
    if (lifetime - m_deathTimerMs < CorpseFadeMs)
        return;
    // A script's delay can be anything: the sum is taken wide and held to what the timer can count.
    const int64_t deadTime = lifetime - CorpseFadeMs - static_cast<int64_t>(delay) - 1;
    m_deathTimerMs = static_cast<int32_t>(std::clamp<int64_t>(deadTime, INT32_MIN, INT32_MAX));
}

void CCCreature::SetMouseOver(bool over)
{
    CCObject::SetMouseOver(over);
    if (CCObject* bag = m_lootContainerId != InvalidObjectId ? LookupObject(m_lootContainerId) : nullptr)
        bag->SetMouseOver(over);
}

void CCCreature::SetHighlightRequest(bool request)
{
    CCObject::SetHighlightRequest(request);
    if (CCObject* bag = m_lootContainerId != InvalidObjectId ? LookupObject(m_lootContainerId) : nullptr)
        bag->SetHighlightRequest(request);
}

// --- the corpse step ------------------------------------------------------------------------------

int32_t CCCreature::GetCorpseListLimit()
{
    const int32_t option = CreatureServices::Get().GetCorpseCountOption();
    return option >= 0 && option < 4 ? CorpseListLimits[option] : 0;
}

void CCCreature::CorpseStep(int32_t frameMs)
{
    if (!IsDead())
        return;
    // Only a death that leaves a corpse to decay counts: the death pose's integer 3 says so.
    const CGameEffect* pose = GetDeathPose();
    if (!pose || pose->GetInt(DecayingCorpseInt) != 1)
        return;
    m_objectLink.SetRate(0.0f);
    if (!CanCorpseFade())
        return;

    std::vector<ObjectId>& corpses = GetDecayingCorpses();
    TrimCorpseList(corpses, static_cast<size_t>(GetCorpseListLimit()));

    // The corpse step alone advances the death timer; it stops at its end rather than wrapping.
    if (frameMs > 0)
        m_deathTimerMs = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_deathTimerMs) + frameMs, INT32_MAX));
    const int32_t lifetime = GetCorpseLifetime();
    if (m_deathTimerMs < lifetime)
    {
        const int32_t remaining = std::max(0, lifetime - m_deathTimerMs);
        if (remaining >= CorpseFadeMs)
        {
            if (std::find(corpses.begin(), corpses.end(), GetId()) == corpses.end())
                corpses.push_back(GetId());
            return;
        }
        SetOpacity(static_cast<float>(remaining) / static_cast<float>(CorpseFadeMs));
        if (remaining <= LootContainerMs)
            CreateLootContainer(false);
    }
    else
    {
        SetOpacity(0.0f);
        CreateLootContainer(true);
        if (m_poolEntry)
            SetActive(false);
    }
    corpses.erase(std::remove(corpses.begin(), corpses.end(), GetId()), corpses.end());
}

bool CCCreature::CreateLootContainer(bool final)
{
    if (m_lootDone || m_poolEntry)
        return false;
    if (m_lootContainerId == InvalidObjectId && m_deathTimerMs < LootContainerMinimumMs)
        return false;
    m_lootDone = true;
    ScheduleDestroy(final ? 0.0f : static_cast<float>(LootContainerMs));
    if (m_lootContainerId == InvalidObjectId)
        SpawnBodyBag(false);
    CCObject* container = m_lootContainerId != InvalidObjectId ? LookupObject(m_lootContainerId) : nullptr;
    if (!container)
        return true;
    MoveLootToContainer(*container);
    BodyBagServices::Get().TurnIntoBodyBag(m_lootContainerId, GetId());
    container->ApplyInteractionEffect();
    return true;
}

void CCCreature::MoveLootToContainer(CCObject& container)
{
    ItemPossessor* possessor = container.AsItemPossessor();
    ItemLocation* target = possessor ? possessor->GetDefaultItemLocation() : nullptr;
    if (!target)
    {
        QM_LOG(Error, u"Creatures: loot container %u holds no items; the goods stay on the corpse",
               static_cast<uint32_t>(container.GetId()));
        return;
    }
    std::vector<CCItem*> items;
    if (Equipment* equipment = GetEquipment())
    {
        equipment->CollectItems(items);
        for (CCItem* item : items)
            MoveItemToBackpack(*item);
        items.clear();
        // What could not leave its slot goes straight from there.
        equipment->CollectItems(items);
    }
    Inventory* inventory = GetInventory();
    if (inventory)
        inventory->CollectItems(items);
    for (CCItem* item : items)
    {
        if (item->IsDroppable())
            MoveItemTo(*item, *target);
    }

    if (!inventory)
        return;
    const int32_t money = inventory->GetMoney().GetTotal();
    if (money <= 0)
        return;
    std::unique_ptr<CCItem> coins = CCItem::CreateFromTemplate(ResRef(CoinStackTemplate), YDBase::YDString());
    if (!coins)
    {
        QM_LOG(Error, u"Creatures: no coin template \"%ls\"; the corpse keeps its money", CoinStackTemplate);
        return;
    }
    coins->SetMaxStackSize(std::max(coins->GetMaxStackSize(), money));
    coins->SetStackSize(money);
    if (target->AddItemAnywhere(std::move(coins)).Succeeded())
        inventory->GetMoney().Set(0);
}

bool CCCreature::IsDeadAndInteractive()
{
    return IsLootableBody() && IsDead() && m_selectable;
}
