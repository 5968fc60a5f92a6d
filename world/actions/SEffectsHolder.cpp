#include "world/actions/SEffectsHolder.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/CGameEffect.h"

namespace
{
constexpr uint32_t EffectStructType = YDBase::FourCC("GME1");

bool Matches(int32_t wanted, int32_t value)
{
    return wanted == 0 || wanted == -1 || wanted == value;
}
}

EffectList::EffectList() = default;
EffectList::~EffectList() = default;

CGameEffect* EffectList::At(int32_t i) const
{
    return i >= 0 && i < Count() ? m_effects[static_cast<size_t>(i)].get() : nullptr;
}

void EffectList::Add(std::unique_ptr<CGameEffect> effect)
{
    if (effect)
        m_effects.push_back(std::move(effect));
}

void EffectList::RemoveById(int32_t effectId)
{
    std::erase_if(m_effects, [&](const std::unique_ptr<CGameEffect>& effect) { return effect->GetId() == effectId; });
}

void EffectList::Clear()
{
    m_effects.clear();
}

void SEffectsHolder::UpdateEffects() {}

void SEffectsHolder::OnEffectApplied(CGameEffect&) {}
void SEffectsHolder::SignalEventForEffects(CScriptEvent&) {}
void SEffectsHolder::PlayAnimationForEffect(int32_t) {}
void SEffectsHolder::DestroyVisualEffect(int32_t, int32_t) {}
void SEffectsHolder::SetVisible(bool) {}
void SEffectsHolder::SetFadeMultiplier(float) {}

IAnimatedModel* SEffectsHolder::GetModelForEffects()
{
    return nullptr;
}

int32_t SEffectsHolder::GetModelStateIndex()
{
    return -1;
}

bool SEffectsHolder::CanReceiveEffects()
{
    return true;
}

bool SEffectsHolder::IsActiveForEffects()
{
    return true;
}

void SEffectsHolder::ApplyEffect(std::unique_ptr<CGameEffect> effect)
{
    EffectList* list = GetEffectList();
    if (!list || !effect)
        return;
    CGameEffect& applied = *effect;
    list->Add(std::move(effect));
    OnEffectApplied(applied);
}

uint32_t SEffectsHolder::CollectEffectFlags()
{
    uint32_t flags = 0;
    if (const EffectList* list = GetEffectList())
    {
        for (int32_t i = 0; i < list->Count(); ++i)
        {
            const CGameEffect* effect = list->At(i);
            if (!effect->IsMarkedInvalid())
                flags |= static_cast<uint32_t>(effect->GetFlags());
        }
    }
    return flags;
}

void SEffectsHolder::FindEffects(std::vector<CGameEffect*>& out, int32_t type, ObjectId creator, int32_t ability,
                                 int32_t effectId, int32_t durationType)
{
    const EffectList* list = GetEffectList();
    if (!list)
        return;
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        CGameEffect* effect = list->At(i);
        if (effect->IsMarkedInvalid())
            continue;
        if (Matches(type, effect->GetType()) && Matches(static_cast<int32_t>(creator), int32_t(effect->GetCreatorId())) &&
            Matches(ability, effect->GetAbilityId()) && Matches(effectId, effect->GetId()) &&
            Matches(durationType, effect->GetDurationType()))
            out.push_back(effect);
    }
}

void SEffectsHolder::DeclareEffectListField(GFF4StructDefinition& owner, GFF4Document& document)
{
    const int32_t index = document.AddStructDefinition(GFF4StructDefinition(EffectStructType));
    if (index >= 0)
        owner.AddField(EffectListField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index));
}

void SEffectsHolder::SaveEffectsToGff(GFF4Struct& data)
{
    GFF4List list = data.GetList(EffectListField);
    if (!list.IsEmpty())
        list.Resize(0);
}

void SEffectsHolder::LoadEffectsFromGff(const GFF4Struct&) {}
