// How a creature turns its appearance into its model: applying an appearance at once or after the
// model builder has loaded its resources, collecting the resources by model type, assembling meshes,
// parts, tints and the head morph, and finishing the change (animation sets of the new type, the
// sound set, the weapon sets and the scale). The model builder's completions carry the creature's id
// only: a creature that is gone, or whose pending appearance was dropped, is left alone.

#include "world/objects/CCCreature.h"

#include "resources/rules/C2DASource.h"
#include "world/objects/PortraitRenderer.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "client/ILodRecycler.h"
#include "world/items/CCItem.h"
#include "world/items/CProjectileManager.h"
#include "world/items/Equipment.h"
#include "world/items/ItemRules.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/IModelBuilder.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/AppearanceServices.h"

#include <algorithm>
#include <array>

namespace
{
// The columns of table 2 whose animation sets follow the appearance type, the last one also
// resetting the model's blend; and the one applied to the model as a whole.
constexpr std::array<uint32_t, 7> TypeAnimationSetColumns = {0x500976ECu, 0x367842F0u, 0xEB48D02Au, 0xDE80B418u,
                                                             0x75F492ECu, 0x4375DAC6u, 0xD56E6E09u};
constexpr uint32_t ModelAnimationSetColumn = 0xC351732Au;

// The type's transition table: how its animations change into one another. A type that names
// none leaves the model without one.
void ApplyTypeTransitions(IAnimatedModel& model, int32_t type)
{
    static const uint32_t column = C2DASource::HashColumnName(u"TransitionTable");
    model.SetTransitionTable(ItemRules::Get().StringOr(ItemRules::AppearanceTable, type, column));
}

constexpr uint32_t HumanoidSetColumn = 0xDE80B418u;
// The coloured parts whose colour parameter the hair colour sets.
constexpr std::array<int32_t, 3> ColouredParts = {2, 3, 5};
// Body parts in the order their tint sets are applied.
constexpr std::array<int32_t, 6> TintedParts = {0, 1, 2, 3, 5, 4};
constexpr int32_t HeadPart = 1;
constexpr int32_t PlayerCharType = 1;
constexpr int32_t LoadingModeNumber = 9;

// Whether the hands of two appearances hold different items (the weapons hang apart from the body).
bool HandItemsDiffer(const CAppearance& a, const CAppearance& b)
{
    for (int32_t part : {CAppearance::MainHandPart, CAppearance::OffHandPart})
    {
        const AppearancePart* x = a.GetPart(part);
        const AppearancePart* y = b.GetPart(part);
        if (x->hasItem != y->hasItem || x->baseItem != y->baseItem || x->variation != y->variation ||
            x->heraldry != y->heraldry || x->material != y->material || x->tintIndex != y->tintIndex)
            return true;
    }
    return false;
}
constexpr int32_t CoarsestDetailLevel = 3;
// The model factory's kind for an appearance of no model type of its own.
constexpr int32_t PlainModelKind = 1;

const YDBase::YDString& MeshSlot()
{
    static const YDBase::YDString slot(u"mesh1");
    return slot;
}

bool TypeHasHumanoidCombat(int32_t type)
{
    return ItemRules::Get().StringOr(ItemRules::AppearanceTable, type, HumanoidSetColumn).Find(u"combat_humanoid") >= 0;
}

// The names a build of the appearance needs, by model type; false for a type that builds nothing.
bool CollectModelResources(CAppearance& appearance, bool asynchronous, std::vector<YDBase::YDString>& names)
{
    switch (appearance.GetModelTypeCode())
    {
    case CAppearance::WholeModel:
        names.push_back(appearance.GetPartModelName(0, false, asynchronous));
        return true;
    case CAppearance::HeadModel:
        appearance.GetHeadModelNames(names, asynchronous, false);
        for (int32_t slot : {1, 5})
            names.push_back(appearance.GetPartModelName(slot, false, asynchronous));
        return true;
    case CAppearance::PartModel:
    {
        std::vector<TintRecord> tints;
        appearance.GetItemSlotModelNames(names, tints);
        appearance.GetHeadModelNames(names, asynchronous, false);
        return true;
    }
    default:
        return false;
    }
}
}

// --- applying ---

int32_t CCCreature::SetAppearance(const CAppearance& appearance, bool asynchronous, bool keepBase, bool force)
{
    if (!m_appearance)
        return 1;
    IAnimatedModel* model = GetAnimatedModel();
    if (!model)
        return 0;
    const bool changed = force || appearance.GetAppearanceType() != m_appearance->GetAppearanceType() ||
                         appearance.GetGender() != m_appearance->GetGender();
    IModelBuilder* builder = IModelBuilder::Get();
    if (!builder)
    {
        // Nothing can be built, but the creature still takes the look: its type, size, sound set
        // and sets are what scripts and the rules see.
        m_pendingAppearance.reset();
        return FinishAppearanceChange(appearance, changed, keepBase, false) ? 1 : 0;
    }

    // The copy that is built: the pending appearance while the resources load.
    auto building = std::make_unique<CAppearance>(appearance);
    if (!keepBase)
    {
        PrepareModelForRebuild(*model);
        if (changed)
        {
            // Arrows stuck in the old model's hooks and the visuals on it go with it.
            if (CProjectileManager* projectiles = CProjectileManager::GetInstance())
                projectiles->DestroyProjectilesStuckIn(GetId());
            ClearVisualEffects();
            if (!TypeHasHumanoidCombat(appearance.GetAppearanceType()))
                ApplyWeaponAnimationSets(RemoveAnimationSetKind);
        }
        // A change still loading for an earlier appearance is dropped with it.
        builder->CancelRequests(GetId());
        if (asynchronous)
        {
            m_pendingAppearance = std::move(building);
            m_pendingChanged = changed;
            m_pendingKeepBase = keepBase;
        }
        CAppearance& target = asynchronous ? *m_pendingAppearance : *building;
        if (!BuildModel(target, *model, asynchronous, GetId()))
        {
            m_pendingAppearance.reset();
            return 0;
        }
    }
    if (!asynchronous || keepBase)
        return FinishAppearanceChange(building ? *building : appearance, changed, keepBase, !keepBase) ? 1 : 0;
    return 1;
}

void CCCreature::SetupModel()
{
    if (GetAnimatedModel() || !m_appearance)
        return;
    // An appearance that names no model parts gets no model: there would be nothing to build or
    // wait for.
    std::vector<YDBase::YDString> names;
    const bool builder = IModelBuilder::Get() != nullptr;
    if (!CollectModelResources(*m_appearance, true, names) ||
        std::all_of(names.begin(), names.end(), [](const YDBase::YDString& name) { return name.IsEmpty(); }))
        return;
    const int32_t type = m_appearance->GetModelTypeCode();
    const bool typed = type == CAppearance::WholeModel || type == CAppearance::HeadModel || type == CAppearance::PartModel;
    std::unique_ptr<IAnimatedModel> made = MakeAnimatedModel(typed ? type : PlainModelKind);
    if (!made)
        return;
    CreateAnimatedModel(std::move(made));
    const bool loading = WorldObjectServices::Get().GetGameMode() == LoadingModeNumber;
    SetLodLevel(WorldObjectServices::Get().GetPlayerCreatureId() == GetId() ? 0
                                                                            : ILodRecycler::Get().GetLevelFor(*this, loading));
    IAnimatedModel* model = GetAnimatedModel();
    if (!model)
        return;
    if (builder)
    {
        // The first body is assembled as every later change is, in the background. A first
        // build changes no type, so the type's own sets are added here.
        if (SetAppearance(*m_appearance, true, false, false) == 0)
            QM_LOG(Warning, u"Creature %u: its appearance builds no model", static_cast<uint32_t>(GetId()));
        AddAppearanceAnimationSets(*model, m_appearance->GetAppearanceType());
        return;
    }
    model->LoadModelParts(names, GetId(), GetPositionValue(), GetOrientation(), true);
    // No builder applies the appearance here: the model takes the type's sets itself (and its
    // weapons once the body shows, OnModelLoadFinished).
    AddAppearanceAnimationSets(*model, m_appearance->GetAppearanceType());
}

void CCCreature::AddAppearanceAnimationSets(IAnimatedModel& model, int32_t type)
{
    const ItemRules& rules = ItemRules::Get();
    for (uint32_t column : TypeAnimationSetColumns)
        ApplyAnimationSet(AddAnimationSetKind, rules.StringOr(ItemRules::AppearanceTable, type, column));
    const YDBase::YDString whole = rules.StringOr(ItemRules::AppearanceTable, type, ModelAnimationSetColumn);
    if (!whole.IsEmpty())
        model.AddAnimationSet(whole, 15, false);
    ApplyTypeTransitions(model, type);
}

void CCCreature::PrepareModelForRebuild(IAnimatedModel& model)
{
    IModelBuilder* builder = IModelBuilder::Get();
    if (!builder || builder->GetDetailLevel(model) >= 0)
        return;
    int32_t level = CoarsestDetailLevel;
    if (WorldObjectServices::Get().GetPlayerCreatureId() == GetId())
        level = 0;
    else if (WorldObjectServices::Get().GetGameMode() == LoadingModeNumber)
        level = builder->GetLoadingDetailLevel(model);
    else
    {
        // The coarsest level the model's resources offer.
        const uint32_t unavailable = builder->GetUnavailableDetailLevels(model);
        for (int32_t candidate = CoarsestDetailLevel; candidate >= 0; --candidate)
        {
            if ((unavailable & (1u << candidate)) == 0)
            {
                level = candidate;
                break;
            }
        }
    }
    builder->SetDetailLevel(model, level);
}

bool CCCreature::BuildModel(CAppearance& appearance, IAnimatedModel& model, bool asynchronous, ObjectId owner)
{
    IModelBuilder* builder = IModelBuilder::Get();
    if (!builder)
        return false;
    appearance.SetHeadMorphApplied(false);
    if (m_charType == PlayerCharType && !appearance.GetLoadedHeadMorph() &&
        appearance.GetAppearanceType() == appearance.GetBaseType())
    {
        std::vector<uint8_t> blob;
        if (AppearanceServices::Get().GetPlayerHeadMorph(blob) && !blob.empty())
            appearance.SetHeadMorph(builder->ParseHeadMorph(blob));
    }
    std::vector<YDBase::YDString> names;
    if (!CollectModelResources(appearance, asynchronous, names))
        return false;
    if (!builder->RequestResources(model, names, asynchronous, owner, &CCCreature::OnModelLoadedFor))
        return false;
    return asynchronous || AssembleModel(appearance, model);
}

bool CCCreature::BuildAppearanceModel(CAppearance& appearance, IAnimatedModel& model)
{
    IModelBuilder* builder = IModelBuilder::Get();
    std::vector<YDBase::YDString> names;
    if (!builder || !CollectModelResources(appearance, false, names) ||
        !builder->RequestResources(model, names, false, InvalidObjectId, nullptr) || !AssembleModel(appearance, model))
        return false;
    ApplySkeletonScale(appearance, &model);
    // The hands are dressed on their own: their weapons hang at attachment points, not in slots.
    for (int32_t part : {CAppearance::MainHandPart, CAppearance::OffHandPart})
        AttachWeaponModel(part, appearance, &model, nullptr);
    return true;
}

bool CCCreature::AssembleModel(CAppearance& appearance, IAnimatedModel& model)
{
    IModelBuilder* builder = IModelBuilder::Get();
    if (!builder)
        return false;
    const int32_t type = appearance.GetModelTypeCode();
    if (type == CAppearance::WholeModel)
    {
        if (!builder->BeginBuild(model, IModelBuilder::WholeModelKind) ||
            !builder->SetMesh(model, MeshSlot(), appearance.GetPartModelName(0, false, false)))
            return false;
    }
    else if (type == CAppearance::HeadModel || type == CAppearance::PartModel)
    {
        if (!builder->BeginBuild(model, type == CAppearance::HeadModel ? IModelBuilder::HeadModelKind
                                                                        : IModelBuilder::PartModelKind))
            return false;
        if (type == CAppearance::HeadModel)
        {
            // The model the head sits on, when the type names one.
            const YDBase::YDString mesh = appearance.GetPartModelName(0, false, false);
            if (!mesh.IsEmpty())
                builder->SetMesh(model, MeshSlot(), mesh);
        }
        if (type == CAppearance::PartModel)
        {
            // The part list first: each item slot's model in the slot of its name.
            for (int32_t slot = 0; slot < CAppearance::ItemSlotCount; ++slot)
            {
                const YDBase::YDString name = appearance.GetPartModelName(slot, false, false);
                if (!name.IsEmpty())
                    builder->SetMesh(model, CAppearance::GetItemSlotName(slot), name);
            }
        }
        if (const IHeadMorph* morph = appearance.GetHeadMorph(false))
        {
            builder->SetMorph(model, *morph);
            appearance.SetHeadMorphApplied(true);
        }
        else
        {
            std::vector<YDBase::YDString> parts;
            appearance.GetHeadModelNames(parts, false, true);
            // Body, the extra body part, the head (which fixes the head's anchor), then 2, 3 and 5.
            for (int32_t part : {0, 4, 1, 2, 3, 5})
            {
                const YDBase::YDString& name = parts[static_cast<size_t>(part)];
                if (!name.IsEmpty())
                    builder->SetPart(model, part, name, part == HeadPart);
            }
        }
        CollectTints(appearance, model);
    }
    else
    {
        return false;
    }
    builder->FixAnchors(model);
    builder->ApplyMaterials(model);
    return true;
}

void CCCreature::CollectTints(CAppearance& appearance, IAnimatedModel& model)
{
    IModelBuilder* builder = IModelBuilder::Get();
    if (!builder)
        return;
    using Kind = CAppearance::TintKind;
    // The body's set: its tint, then the skin over it; the head adds eyes, hair and tattoo.
    TintRecord body = CAppearance::MakeTintSet(CAppearance::GetItemSlotName(0));
    CAppearance::ApplyTint(Kind::Body, appearance.GetBodyTint(), body);
    CAppearance::ApplyTint(Kind::Skin, appearance.GetSkinTint(), body);
    TintRecord head = body;
    head.name = CAppearance::GetBodyPartName(0);
    CAppearance::ApplyTint(Kind::Eyes, appearance.GetEyesColour(), head);
    CAppearance::ApplyTint(Kind::Hair, appearance.GetHairColour(), head);
    CAppearance::ApplyTint(Kind::Tattoo, appearance.GetTattooTint(), head);
    appearance.GetTintColours() = head;
    for (int32_t part : TintedParts)
        builder->SetPartTint(model, part, part == HeadPart ? head : body);
    ApplyPartColour(appearance, model);
}

void CCCreature::ApplyPartColour(const CAppearance& appearance, IAnimatedModel& model)
{
    IModelBuilder* builder = IModelBuilder::Get();
    if (!builder)
        return;
    const Math::Vector4f& colour = appearance.GetTintColours().colours[TintRecord::FacialHairColour];
    for (int32_t part : ColouredParts)
        builder->SetPartColour(model, part, colour);
}

void CCCreature::OnModelLoadedFor(ObjectId owner, int32_t stage)
{
    if (CCCreature* creature = CCCreature::Find(owner))
        creature->OnModelLoaded(stage);
}

void CCCreature::OnModelLoaded(int32_t stage)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (stage == IModelBuilder::HeadMorphLoaded)
    {
        IModelBuilder* builder = IModelBuilder::Get();
        const IHeadMorph* morph = m_appearance ? m_appearance->GetHeadMorph(true) : nullptr;
        if (builder && model && morph && !m_appearance->IsHeadMorphApplied())
        {
            builder->SetMorph(*model, *morph);
            m_appearance->SetHeadMorphApplied(true);
        }
        return;
    }
    // Only the pending appearance's own load finishes it; a load for one that was dropped finds none.
    if (stage != IModelBuilder::ResourcesLoaded || !m_pendingAppearance)
        return;
    std::unique_ptr<CAppearance> pending = std::move(m_pendingAppearance);
    if (!model || !AssembleModel(*pending, *model))
        return;
    FinishAppearanceChange(*pending, m_pendingChanged, m_pendingKeepBase, true);
}

bool CCCreature::FinishAppearanceChange(const CAppearance& appearance, bool changed, bool keepBase, bool rebuilt)
{
    if (!m_appearance)
        return true;
    IAnimatedModel* model = GetAnimatedModel();
    if (!model)
        return false;
    const ItemRules& rules = ItemRules::Get();
    if (!keepBase)
    {
        model->SetPosition(GetPositionValue());
        ApplyRoomToModel();
        // The sets that follow the type go from the old type's to the new one's.
        const int32_t oldType = m_appearance->GetAppearanceType();
        const int32_t newType = appearance.GetAppearanceType();
        for (uint32_t column : TypeAnimationSetColumns)
        {
            const YDBase::YDString before = rules.StringOr(ItemRules::AppearanceTable, oldType, column);
            const YDBase::YDString after = rules.StringOr(ItemRules::AppearanceTable, newType, column);
            if (before == after && oldType == newType)
                continue;
            ApplyAnimationSet(RemoveAnimationSetKind, before);
            ApplyAnimationSet(AddAnimationSetKind, after);
        }
        const YDBase::YDString whole = rules.StringOr(ItemRules::AppearanceTable, newType, ModelAnimationSetColumn);
        if (!whole.IsEmpty())
            model->AddAnimationSet(whole, 15, false);
        if (oldType != newType)
            ApplyTypeTransitions(*model, newType);
    }
    // A rebuilt body lost what hung on it; otherwise only other items in the hands change them. A
    // first body still building takes them when it shows (OnModelLoadFinished): hung now they
    // would be refused, and the appearance would forget them.
    const bool rearm = rebuilt || HandItemsDiffer(appearance, *m_appearance);
    m_appearance->CopyFrom(appearance);
    if (rearm && model->IsLoaded())
        ReattachWeaponParts(*m_appearance);

    if (changed)
    {
        if (m_appearance->GetAppearanceType() == m_appearance->GetBaseType())
            LoadSoundSet(m_soundSetName, false);
        else
            LoadSoundSet(rules.StringOr(ItemRules::AppearanceTable, m_appearance->GetAppearanceType(),
                                        Crc32Wide(u"default_sound_set")),
                         false);
        Math::Vector3f ground = GetPositionValue();
        SnapToGround(ground);
        if (HasHumanoidCombatAnimations())
        {
            RefreshWeaponAnimationSets();
            ApplyWeaponAnimationSets(AddAnimationSetKind);
            StartWeaponSetBlend();
        }
    }
    if (!keepBase)
    {
        // The head turns on the new model's parts, and only while the creature lives.
        SetHeadTrackingEnabled(!IsDead());
        if (HeadTrackingController* tracking = FindHeadTrackingController())
            tracking->ResetParts();
        PlayAnimation(static_cast<int32_t>(model->GetBaseAnimation()), 1.0f, -1.0f, 0);
    }
    ApplyAppearanceToModel(*m_appearance);
    // The portrait shows the new look.
    if (m_portraitRenderer)
        m_portraitRenderer->Refresh(true, true, true);
    return true;
}

CAppearance CCCreature::DressedAppearance() const
{
    CAppearance dressed = *m_appearance;
    const Equipment* equipment = GetEquipment();
    if (!equipment)
        return dressed;
    for (int32_t slot = 0; slot < CAppearance::ItemSlotCount; ++slot)
        dressed.ForgetPartItem(slot);
    for (int32_t slot = 0; slot < Equipment::SlotCount; ++slot)
    {
        if (const CCItem* item = equipment->GetItemInSlot(slot))
            dressed.SetItemSlot(slot, *item);
    }
    return dressed;
}

void CCCreature::RefreshEquipmentAppearance()
{
    if (!m_appearance || !GetEquipment())
        return;
    const CAppearance dressed = DressedAppearance();
    if (dressed.Differs(*m_appearance))
        SetAppearance(dressed, true, false, false);
}

bool CCCreature::ApplyAppearanceToModel(const CAppearance& appearance)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (!model)
        return true;
    return ApplySkeletonScale(appearance, model);
}

void CCCreature::CollectModels(std::vector<void*>& out)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (!model)
        return;
    out.push_back(model->GetRenderObject());
    if (!model->HasModelFlag(IAnimatedModel::SecondObserverFlag))
        return;
    for (int32_t slot : {3, 4})
    {
        if (IAnimatedModel* attached = model->GetAttachmentModel(slot))
            out.push_back(attached->GetRenderObject());
    }
}
