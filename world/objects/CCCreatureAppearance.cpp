// What the creature's appearance answers and how its model is dressed: gender, race, whether it
// fights with humanoid animations, the animation of its current stance, the part nodes, weapon
// models and their attachment points, part visibility, head and eye positions, the animation banks
// and their switch between exploration and combat, and the animation layer weights; and the voice
// that goes with the look, its sound set.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "base/hash/Crc32.h"
#include "base/globals/WeaponStyles.h"
#include "base/math/CrtRandom.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/IMaterialInstance.h"
#include "world/objects/creature/AppearanceServices.h"
#include "world/objects/creature/SoundSetServices.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
// This and the other hexadecimal constants here are column keys passed straight to the table
// lookups. They are compared by value, so no compile error points out a wrong digit; the lookup
// simply misses.
constexpr uint32_t AnimationSetColumn = 0xde80b418u;
constexpr uint32_t SkeletonScaleColumns[3] = {0xa3977767u, 0xba8c4626u, 0x91a115e5u};
constexpr uint32_t BodyEffectsColumn = 0x423ad260u;
constexpr uint32_t AppearanceKindColumn = 0x98bfb469u;
// Base items: attachment points drawn in the main and the off hand, stowed for the off and the
// main hand, and the two idle animation banks.
constexpr uint32_t DrawnMainPointColumn = 0x7083f7d4u;
constexpr uint32_t DrawnOffPointColumn = 0xa4c2c80bu;
constexpr uint32_t StowedOffPointColumn = 0x9cc4a4afu;
constexpr uint32_t StowedMainPointColumn = 0x48859b70u;
// These two keys equal ItemSetColumns in CCCreatureAnimationSets.cpp, which layers the same cells
// as animation sets. A change here has to be made there too.
constexpr uint32_t FirstIdleBankColumn = 0x8bf8fc78u;
constexpr uint32_t SecondIdleBankColumn = 0x543cc507u;
// Animation kinds: which hand and which point a draw or stow uses.
constexpr int32_t AnimationKindTable = 95;
constexpr uint32_t DrawKindStowedColumn = 0x1bfdf3bcu;
constexpr uint32_t DrawKindMainHandColumn = 0x6dbfe040u;
constexpr int32_t PartVariationTable = 99;
constexpr uint32_t PartVariationColumn = 0x34312823u;
constexpr uint32_t AbilityBankColumn = 0x70f463fau;
constexpr int32_t GameValueTable = 105;
constexpr int32_t ArmourLayerWeightRow = 19;
constexpr int32_t GenderLayerWeightRow = 20;

// Sound sets: the kinds of entries with their chances, and the factor by which an entry's chance
// shrinks with the number of its lines.
constexpr int32_t SoundSetEntryTable = 138;
constexpr uint32_t EntryProbabilityColumn = 0xa3000eadu;
constexpr uint32_t EntryScaledColumn = 0x6ddd6b8bu;
constexpr int32_t SoundSetScaleTable = 281;
constexpr uint32_t ProbabilityModifierColumn = 0x29f4e2fbu;
// "sse_" rows: entry x 100 + variant, the line's event id in this column.
constexpr int32_t VariantsPerEntry = 100;
constexpr uint32_t VariantEventColumn = 0xd7bb7367u;

// Stands in for a measured head: GetHeadHeight returns it as a height and GetEyePosition uses it
// as the z of its last resort.
constexpr float DefaultHeadHeight = 1.75f;
constexpr uint32_t BankPriority = 15;
constexpr uint32_t HighBankPriority = 31;
constexpr int32_t LastBankPosition = 0x7fffffff;
// GetGender answers 0 for a creature without an appearance, so code that tests for this value
// treats such a creature like any other that is not female.
constexpr int32_t Female = 2;
// Model type of the humanoid body whose armour drives the layer-0 weight.
constexpr int32_t HumanoidModelType = 3;

// Built on the first call and then shared, so it does not depend on the order in which static
// objects of different source files are constructed.
const YDBase::YDString& BankExtension()
{
    static const YDBase::YDString extension(u".anb");
    return extension;
}

// The key is the CRC of the column's name, computed once. Both layer weight methods read their
// GameValueTable row through it.
uint32_t ValueColumn()
{
    static const uint32_t column = Crc32Wide(u"value");
    return column;
}

// The extension is matched without regard to case, so "walk.ANB" gives "walk". The length test
// keeps the subtraction from wrapping on short names. A name that is nothing but the extension
// comes back empty, which SwitchCombatAnimationSet treats as a missing bank.
YDBase::YDString WithoutBankExtension(const YDBase::YDString& name)
{
    const size_t length = BankExtension().Length();
    if (name.Length() >= length && name.TailEqualsNoCase(BankExtension(), length))
        return name.Left(name.Length() - length);
    return name;
}

// A missing part gives -1, which callers pass on as a table row or as an argument to the model, so
// they need no null test of their own.
int32_t PartBaseItem(const CAppearance& appearance, int32_t index)
{
    const AppearancePart* part = appearance.GetPart(index);
    return part ? part->baseItem : -1;
}

// Only a change of the hidden flag costs an occlusion update.
void SetNodeHidden(IModelNode& node, bool hide)
{
    const uint32_t flags = node.GetRenderFlags();
    // Only the hidden bit is set or cleared; the node's other render flags pass through unchanged.
    const uint32_t wanted = hide ? flags | IModelNode::HiddenFlag : flags & ~IModelNode::HiddenFlag;
    if (wanted == flags)
        return;
    node.SetRenderFlags(wanted);
    node.UpdateOcclusionFlags();
}

// The result tells whether the cell could be read. Callers start out at 0 and use it only when the
// result is true, so a real 0 in the table stays distinct from a missing cell.
bool ReadInt(int32_t table, int32_t row, uint32_t column, int32_t& out)
{
    return ItemRules::Get().GetInt(table, row, column, out);
}
// Animations of the stances.
constexpr uint32_t OneWeaponStance = 336;
constexpr uint32_t TwoHandedStance = 337;
constexpr uint32_t DualWeaponStance = 338;
}

int32_t CCCreature::GetGender() const
{
    return m_appearance ? m_appearance->GetGender() : 0;
}

// Does nothing without an appearance. For the party's hero the talk tables are reloaded on each
// call, even when the gender stays the same, so avoid calling it repeatedly.
void CCCreature::SetGender(int32_t gender)
{
    if (!m_appearance)
        return;
    m_appearance->SetGender(gender);
    // The hero's gender picks the talk tables' variants.
    if (AppearanceServices::Get().IsPartyHero(GetId()))
        AppearanceServices::Get().ReloadTalkTables(m_appearance->GetGender() == Female);
}

// The race is stored twice, in the appearance and in the stats, and each copy is written if its
// owner exists. GetRacialType reads only the appearance, so a creature with stats alone still
// answers -1 afterwards.
void CCCreature::SetRace(int32_t race)
{
    if (m_appearance)
        m_appearance->SetRace(race);
    if (CCCreatureStats* stats = GetStats())
        stats->SetRace(race);
}

int32_t CCCreature::GetRacialType() const
{
    return m_appearance ? m_appearance->GetRace() : -1;
}

bool CCCreature::HasHumanoidCombatAnimations() const
{
    if (!m_appearance)
        return false;
    const YDBase::YDString set =
        ItemRules::Get().StringOr(ItemRules::AppearanceTable, m_appearance->GetAppearanceType(), AnimationSetColumn);
    // A match anywhere in the set's name counts, so prefixes, suffixes and the extension do not
    // matter. Find reports a miss as a negative position.
    return set.Find(u"combat_humanoid") >= 0;
}

// The stance follows the weapon style id: 0 and 1 share animation 336, 2 gives 337 and 3 gives
// 338. Without a combat state the id is taken as -1, which falls to the default, so 0 means that
// there is no stance animation.
uint32_t CCCreature::GetStanceAnimation() const
{
    const int32_t stance = m_combatState ? m_combatState->GetWeaponStyleId() : -1;
    switch (stance)
    {
    case 0:
    case 1:
        return OneWeaponStance;
    case 2:
        return TwoHandedStance;
    case 3:
        return DualWeaponStance;
    default:
        return 0;
    }
}

// Part names are node names, except the token "<chest>", which names no node itself and is
// resolved by trying the known body coverings. Null covers a missing model, node set, part, name
// or node alike.
IModelNode* CCCreature::FindAppearancePartNode(const CAppearance& appearance, IAnimatedModel* model, int32_t part)
{
    if (!model || !model->HasNodeSet())
        return nullptr;
    const AppearancePart* entry = appearance.GetPart(part);
    if (!entry || entry->name.IsEmpty())
        return nullptr;
    if (!entry->name.EqualsNoCase(u"<chest>"))
        return model->FindNode(entry->name);
    // The chest is whichever body covering the model was built with.
    for (const char16_t* name : {u"ArmorM1", u"RobeM1", u"ClothesM1"})
    {
        // The first hit wins, so the order of the names matters: a model that holds both an armour
        // and a robe node yields the armour.
        if (IModelNode* node = model->FindNode(YDBase::YDString(name)))
            return node;
    }
    return nullptr;
}

void CCCreature::ApplyFacialHairColour(IAnimatedModel* model, const YDBase::YDString& nodeName, const TintRecord& tint)
{
    // Each step of the chain depends on the one before, so a model without this node, or a node
    // without its own material instance, leaves the tint unapplied without an error.
    IModelNode* node = model && model->HasNodeSet() ? model->FindNode(nodeName) : nullptr;
    IMaterialInstance* material = node ? node->GetMaterialInstance() : nullptr;
    if (!material)
        return;
    // Setting adds the parameter when the material lacks it.
    material->SetVector4fParameter(YDBase::YDString(u"g_vFacialHairColour"),
                                   tint.colours[TintRecord::FacialHairColour]);
}

// All three axes are read before the model is touched, so a row with a missing column never leaves
// the skeleton scaled on some axes only. The result speaks of the table, not the model: it is true
// even with a null model.
bool CCCreature::ApplySkeletonScale(const CAppearance& appearance, IAnimatedModel* model)
{
    float scale[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        if (!ItemRules::Get().GetFloat(ItemRules::AppearanceTable, appearance.GetAppearanceType(),
                                       SkeletonScaleColumns[i], scale[i]))
            return false;
    }
    if (model)
        model->SetSkeletonScale(scale[0], scale[1], scale[2]);
    return true;
}

// Takes the same column from two appearance rows and loads up to two banks, B placed next to A.
// Each name may first be swapped for its female variant. The high priority applies to bank B
// alone; A keeps the normal one.
bool CCCreature::LoadAnimationBanks(IAnimatedModel* model, int32_t rowA, int32_t rowB, uint32_t column,
                                    int32_t genderA, int32_t genderB, bool highPriority)
{
    if (!model)
        return false;
    YDBase::YDString names[2];
    const bool exists[2] = {
        ItemRules::Get().GetString(ItemRules::AppearanceTable, rowA, column, names[0]),
        ItemRules::Get().GetString(ItemRules::AppearanceTable, rowB, column, names[1]),
    };
    const int32_t genders[2] = {genderA, genderB};
    for (int i = 0; i < 2; ++i)
    {
        if (!exists[i] || names[i].IsEmpty() || genders[i] != Female)
            continue;
        // The name is cut at its first dot, so "run.anb" becomes "run_fem.anb", and "a.b.anb"
        // would become "a_fem.anb". A name without a dot keeps its original form, as does one
        // whose variant does not exist as a resource.
        const int dot = names[i].Find(u'.');
        if (dot < 0)
            continue;
        const YDBase::YDString female = names[i].Left(static_cast<size_t>(dot)) + u"_fem.anb";
        if (AppearanceServices::Get().ResourceExists(female))
            names[i] = female;
    }

    bool loaded = false;
    int32_t handleA = -1;
    const bool haveA = exists[0] && !names[0].IsEmpty();
    const bool haveB = exists[1] && !names[1].IsEmpty();
    // The names are compared after the female substitution. When both rows end up with the same
    // bank it is added once, through B, so that it gets B's priority.
    if (haveA && (!haveB || names[1] != names[0]))
    {
        handleA = model->AddAnimationBank(names[0], BankPriority);
        loaded = true;
    }
    if (haveB)
    {
        model->LoadAnimationBank(names[1], highPriority ? HighBankPriority : BankPriority);
        // The handle stays at -1 when A was skipped, and B then keeps the place the model gave it.
        if (handleA >= 0)
            model->MoveAnimationBankNextTo(names[1], handleA);
        loaded = true;
    }
    // True means that at least one bank name was handed to the model; what the model made of it is
    // not checked here.
    return loaded;
}

int32_t CCCreature::LoadModelParts(IAnimatedModel* model, const std::vector<YDBase::YDString>& names,
                                   IModelPartLoader* loader, int32_t argument, const CAppearance& appearance)
{
    if (!model)
        return 0;
    const int32_t result = model->LoadMeshes(names, loader, argument);
    // The loader's mode is applied only when the appearance ended up with the type that was asked
    // for. Otherwise the model keeps its own mode, as it does when the loader answers -1.
    if (loader && appearance.GetAppearanceType() == appearance.GetRequestedType())
    {
        const int32_t mode = loader->GetModelMode();
        if (mode != -1)
            model->SetModelMode(mode);
    }
    return result;
}

// Loads the weapon's mesh into the part, then applies tint and variation, and last ties it to its
// drawn attachment point. The mesh has to come first, since the later steps work on the loaded
// part.
bool CCCreature::AttachWeaponModel(int32_t part, const CAppearance& appearance, IAnimatedModel* model,
                                   IModelPartLoader* loader)
{
    const AppearancePart* entry = appearance.GetPart(part);
    if (!model || !entry)
        return false;
    // The model name comes from base item and variation, with "w_" in front. An empty name gets no
    // prefix and is still passed to LoadPartMesh, so it stays recognisable as empty.
    YDBase::YDString name = AppearanceServices::Get().GetItemModelName(entry->baseItem, entry->variation);
    if (!name.IsEmpty())
        name = u"w_" + name;
    const TintRecord tint = entry->tint;
    // Only a result of exactly 1 counts as loaded; with any other value the part gets no tint,
    // variation or attachment.
    if (model->LoadPartMesh(part, name, loader, 1) != 1)
        return false;
    model->ApplyPartTint(part, tint);

    SetPartVariation(model, part, entry->value);
    int32_t mainPoint = 0;
    int32_t offPoint = 0;
    // Both points must exist in the table, even though only one is used. If either is missing the
    // weapon stays where the mesh load put it, and the method still reports success.
    if (ReadInt(ItemRules::BaseItemTable, entry->baseItem, DrawnMainPointColumn, mainPoint) &&
        ReadInt(ItemRules::BaseItemTable, entry->baseItem, DrawnOffPointColumn, offPoint))
    {
        return SetWeaponAttachment(model, &appearance, part,
                                   part == CAppearance::MainHandPart ? mainPoint : offPoint);
    }
    return true;
}

bool CCCreature::SetPartVariation(IAnimatedModel* model, int32_t part, int32_t value)
{
    if (!model || !model->IsLoaded())
        return false;
    model->SetPartVariation(part, ItemRules::Get().StringOr(PartVariationTable, value, PartVariationColumn));
    return true;
}

bool CCCreature::SetWeaponAttachment(IAnimatedModel* model, const CAppearance* appearance, int32_t part,
                                     int32_t point)
{
    if (!model || !model->IsLoaded() || !appearance)
        return false;
    // Besides the part's own base item the model receives that of part 0, whichever part is being
    // attached. Either is -1 when the part is missing.
    return model->AttachWeaponPart(part, point, appearance->GetAppearanceType(), appearance->GetTypeRecord().flag,
                                   PartBaseItem(*appearance, 0), PartBaseItem(*appearance, part));
}

// Part flag 1 hides the body's nodes and shows those of the off hand; any other flag does the
// reverse. Without a node set nothing changes.
void CCCreature::UpdatePartVisibility(const CAppearance& appearance, IAnimatedModel* model)
{
    if (!model || !model->HasNodeSet())
        return;
    const bool hideBody = appearance.GetPartFlag() == 1;
    for (int32_t index = 0; index <= 5; ++index)
    {
        const AppearancePart* part = appearance.GetPart(index);
        if (!part || part->name.IsEmpty())
            continue;
        // The off-hand nodes show exactly when the body's numbered nodes are hidden.
        const bool hide = hideBody != (index == CAppearance::OffHandPart);
        // Drops the last character of the part's name, taken as its number, and tries 1 to 9 in
        // its place: "ArmorM1" gives "ArmorM", then "ArmorM1", "ArmorM2" and so on. The name was
        // checked to be non-empty, so the subtraction cannot wrap.
        const YDBase::YDString stem = part->name.Left(part->name.Length() - 1);
        for (char16_t k = u'1'; k <= u'9'; ++k)
        {
            YDBase::YDString name = stem;
            name += k;
            IModelNode* node = model->FindNode(name);
            // Numbers are expected without gaps. With nodes 1, 2 and 4 the search ends at 3, and
            // node 4 keeps its flags.
            if (!node)
                break;
            SetNodeHidden(*node, hide);
        }
    }
    // Part 5 may carry the "<chest>" token, from which the loop above would build names such as
    // "<chest1". FindAppearancePartNode resolves the token to the real node.
    if (IModelNode* node = FindAppearancePartNode(appearance, model, 5))
        SetNodeHidden(*node, hideBody);
}

// By default this is the height stored with the appearance. With exact set, or without an
// appearance, it is measured on the current pose as head minus model origin: a head at z 11.7 over
// an origin at 10.0 gives 1.7.
float CCCreature::GetHeadHeight(bool exact)
{
    if (!exact && m_appearance)
        return m_appearance->GetHeight();
    Math::Vector3f head;
    if (!GetHeadTransform(head))
        return DefaultHeadHeight;
    // No null test is needed here: GetHeadTransform has just succeeded, which requires a model.
    return head.z - GetAnimatedModel()->GetOrigin().z;
}

// Gives the head node's world position only, without rotation. On failure out is left untouched,
// so callers must check the result before using it.
bool CCCreature::GetHeadTransform(Math::Vector3f& out)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (!model || !model->HasSkeleton())
        return false;
    IModelNode* node = model->FindNode(YDBase::YDString(u"head"));
    if (!node)
        return false;
    out = node->GetWorldPosition();
    return true;
}

void CCCreature::GetEyePosition(Math::Vector3f& out)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (model)
    {
        for (const auto& pair : {std::pair{u"eye_Left", u"eye_Right"}, std::pair{u"LeftEye", u"RightEye"}})
        {
            IModelNode* left = model->FindNode(YDBase::YDString(pair.first));
            IModelNode* right = model->FindNode(YDBase::YDString(pair.second));
            // A pair counts only when both of its nodes exist; a model with a single eye node
            // moves on to the next naming and then to the head. The result is the midpoint, so
            // eyes at x 1.0 and 1.2 give 1.1.
            if (left && right)
            {
                const Math::Vector3f a = left->GetWorldPosition();
                const Math::Vector3f b = right->GetWorldPosition();
                out = Math::Vector3f((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
                return;
            }
        }
        if (IModelNode* head = model->FindNode(YDBase::YDString(u"Head")))
        {
            out = head->GetWorldPosition();
            return;
        }
    }
    out = Math::Vector3f(0.0f, 0.0f, DefaultHeadHeight);
}

bool CCCreature::MayShowBodyEffects() const
{
    // Effects are allowed unless the table says otherwise; a creature without an appearance keeps
    // this starting value.
    bool value = true;
    if (m_appearance)
        ItemRules::Get().GetBool(ItemRules::AppearanceTable, m_appearance->GetAppearanceType(), BodyEffectsColumn,
                                 value);
    return value;
}

int32_t CCCreature::GetAppearanceKind() const
{
    if (!m_appearance)
        return 0;
    return ItemRules::Get().IntOr(ItemRules::AppearanceTable, m_appearance->GetAppearanceType(), AppearanceKindColumn,
                                  0);
}

// Without an appearance out keeps its old content. With one it is overwritten even when the model
// name is empty, in which case the result is false.
bool CCCreature::HasAppearanceModelName(YDBase::YDString& out) const
{
    if (!m_appearance)
        return false;
    out = m_appearance->GetTypeRecord().modelName;
    return !out.IsEmpty();
}

uint8_t CCCreature::GetAppearanceTypeFlag() const
{
    return m_appearance ? m_appearance->GetTypeRecord().flag : 0;
}

// Makes a separate object, so later changes to the live appearance do not reach the copy. Calling
// it without an appearance discards an earlier copy.
void CCCreature::CopyAppearance()
{
    m_appearanceCopy = m_appearance ? std::make_unique<CAppearance>(*m_appearance) : nullptr;
}

void CCCreature::SwitchCombatAnimationSet(bool inCombat)
{
    // This must come before the two weight calls below, because both read the combat state from
    // m_movement to choose their weights.
    m_movement.SetInCombat(inCombat);
    SetArmourLayerWeight(3.0f);
    SetGenderLayerWeight();
    m_headTracking.flags = {false, !inCombat, !inCombat};

    IAnimatedModel* model = GetAnimatedModel();
    if (!m_appearance || !model)
        return;
    const AppearanceTypeRecord& record = m_appearance->GetTypeRecord();
    const YDBase::YDString exploration = WithoutBankExtension(record.explorationBank);
    const YDBase::YDString combat = WithoutBankExtension(record.combatBank);
    // Reordering needs both banks. When one is missing the combat state, layer weights and head
    // tracking flags have already changed; only the bank order and the animation stay as they
    // were.
    if (exploration.IsEmpty() || combat.IsEmpty())
        return;

    // Taken before any bank moves, since the order of banks can change which animation the model
    // answers with. The comparison at the end relies on it.
    const YDBase::YDString before = model->GetCurrentAnimationName();
    if (inCombat)
    {
        model->PutAnimationBankAhead(combat, exploration);
        if (!record.extraBank.IsEmpty())
            model->MoveAnimationBank(record.extraBank, LastBankPosition);
        if (const CCCreatureStats* stats = GetStats())
        {
            // Each bank is sent to position 0 in turn, so the bank of a later ability takes that
            // position from an earlier one. The order of the active abilities therefore matters.
            for (int32_t ability : stats->GetActiveAbilities())
            {
                const YDBase::YDString bank =
                    ItemRules::Get().StringOr(ItemRules::AbilityTable, ability, AbilityBankColumn);
                if (!bank.IsEmpty())
                    model->MoveAnimationBank(bank, 0);
            }
        }
    }
    else
    {
        // The order of these moves counts: exploration goes to position 0 first, then the extra
        // bank takes that position from it. In combat the extra bank is sent to the far end
        // instead.
        model->PutAnimationBankAhead(exploration, combat);
        model->MoveAnimationBank(exploration, 0);
        if (!record.extraBank.IsEmpty())
            model->MoveAnimationBank(record.extraBank, 0);
    }
    // Only a changed animation needs replaying: the same one would restart visibly.
    if (!model->GetCurrentAnimationName().EqualsNoCase(before))
        PlayAnimation(static_cast<int32_t>(model->GetCurrentAnimation()), 1.0f, 2.5f, 1);
}

void CCCreature::UpdateWeaponDraw(int32_t kind)
{
    // Both flags start out false, so a kind whose row is missing is handled as a drawn off-hand
    // weapon.
    bool stowed = false;
    bool mainHand = false;
    ItemRules::Get().GetBool(AnimationKindTable, kind, DrawKindStowedColumn, stowed);
    ItemRules::Get().GetBool(AnimationKindTable, kind, DrawKindMainHandColumn, mainHand);
    const int32_t part = mainHand ? CAppearance::MainHandPart : CAppearance::OffHandPart;

    int32_t point = 0;
    if (m_appearance)
    {
        const int32_t baseItem = PartBaseItem(*m_appearance, part);
        int32_t points[4] = {};
        const uint32_t columns[4] = {DrawnMainPointColumn, DrawnOffPointColumn, StowedOffPointColumn,
                                     StowedMainPointColumn};
        bool all = true;
        // ReadInt stands on the left so that all four cells are read even after one has failed. A
        // single missing column leaves point at 0, whichever of the four was needed.
        for (int i = 0; i < 4; ++i)
            all = ReadInt(ItemRules::BaseItemTable, baseItem, columns[i], points[i]) && all;
        // The array follows the order of columns, in which the stowed pair runs off hand first: a
        // stowed main hand takes points[3], a drawn one points[0].
        if (all)
            point = stowed ? (mainHand ? points[3] : points[2]) : (mainHand ? points[0] : points[1]);
    }
    SetWeaponAttachment(GetAnimatedModel(), m_appearance.get(), part, point);
    // Only kinds 3 and 4 bring in the weapon's banks. Kinds 5 and 6 pass false, so SwapIdleBanks
    // restores the creature's own banks while still naming the hand concerned.
    SwapIdleBanks(kind == 3 || kind == 4, kind);
}

void CCCreature::RefreshWeaponDraw(int32_t mode)
{
    if (!m_combatState || m_combatState->state == 0 || mode == 0 || mode == 1)
    {
        // Kind 0 names neither hand, so SetWeaponsDrawn gets 0 for its second argument, and the
        // creature's own idle banks come back.
        SwapIdleBanks(false, 0);
        return;
    }
    // One call for each hand, 3 for the main and 4 for the off hand, as SwapIdleBanks maps these
    // kinds.
    UpdateWeaponDraw(3);
    UpdateWeaponDraw(4);
}

void CCCreature::SwapIdleBanks(bool drawn, int32_t kind)
{
    if (!m_combatState)
        return;
    // The style's animation set and its overlay stand in for the idle banks.
    const WeaponStyle& style = m_combatState->GetWeaponStyle();
    YDBase::YDString stanceBanks[2] = {YDBase::YDString(style.baseBank), YDBase::YDString(style.overlayBank)};
    const CCItem* mainHand = GetEquipment() ? GetEquipment()->GetItemInSlot(Equipment::MainHand) : nullptr;
    const uint32_t itemColumns[2] = {FirstIdleBankColumn, SecondIdleBankColumn};
    for (int i = 0; i < 2; ++i)
    {
        // Decided for each bank by itself: a style with a base bank but no overlay keeps its base
        // bank and takes only the second one from the main-hand item.
        if (stanceBanks[i].IsEmpty() && mainHand)
            stanceBanks[i] = ItemRules::Get().StringOr(ItemRules::BaseItemTable, mainHand->GetBaseItem(),
                                                       itemColumns[i]);
    }
    // Kinds 3 and 5 draw the main hand, 4 and 6 the off hand, any other both.
    m_combatState->SetWeaponsDrawn(drawn, (kind == 3 || kind == 5) ? 1 : (kind == 4 || kind == 6) ? 2 : 0);

    IAnimatedModel* model = GetAnimatedModel();
    if (!model || !m_appearance)
        return;
    // The swap goes by name and in both directions. The stance names are worked out afresh on
    // every call, so undoing a draw finds the same banks only while the style and the main-hand
    // item are those of the draw. Refresh the banks before changing either.
    const auto& ownBanks = m_appearance->GetTypeRecord().idleBanks;
    for (int i = 0; i < 2; ++i)
    {
        if (drawn)
            model->ReplaceAnimationBank(ownBanks[static_cast<size_t>(i)], stanceBanks[i]);
        else
            model->ReplaceAnimationBank(stanceBanks[i], ownBanks[static_cast<size_t>(i)]);
    }
}

// Layer 0 is also faded to 0 by StartWeaponSetBlend, so the last of the two calls decides its
// weight. In combat, or without body armour, the weight is 0 for everyone.
void CCCreature::SetArmourLayerWeight(float blendTime)
{
    const CCItem* armour = GetEquipment() ? GetEquipment()->GetItemInSlot(Equipment::BodyArmour) : nullptr;
    const bool inCombat = m_movement.IsInCombat();
    float weight = 0.0f;
    if (m_appearance && m_appearance->GetTypeRecord().modelType == HumanoidModelType && GetGender() == Female)
    {
        if (!inCombat && armour)
        {
            const int32_t b = armour->GetBaseItem();
            // Base items below 9 give 0.1, 9 to 11 give 0.15, 12 gives 0.2 and anything above 0.1
            // again.
            weight = b < 9 ? 0.1f : b <= 11 ? 0.15f : b == 12 ? 0.2f : 0.1f;
        }
    }
    else if (armour && !inCombat &&
             !ItemRules::Get().StringOr(ItemRules::BaseItemTable, armour->GetBaseItem(), SecondIdleBankColumn).IsEmpty())
    {
        weight = ItemRules::Get().FloatOr(GameValueTable, ArmourLayerWeightRow, ValueColumn(), 0.1f);
    }
    SetModelLayerWeight(0, false, weight, blendTime);
}

void CCCreature::SetGenderLayerWeight()
{
    // Outside combat a humanoid of gender 1 takes its weight from the table, or 0.2 if the row is
    // missing. Every other gender value, including 0, gets 0.1. Other model types stay at 0.
    float weight = 0.0f;
    if (!m_movement.IsInCombat() && m_appearance && m_appearance->GetTypeRecord().modelType == HumanoidModelType)
        weight = GetGender() == 1 ? ItemRules::Get().FloatOr(GameValueTable, GenderLayerWeightRow, ValueColumn(), 0.2f)
                                  : 0.1f;
    SetModelLayerWeight(1, false, weight, -1.0f);
}

void CCCreature::SetModelLayerWeight(int32_t layer, bool flag, float weight, float blendTime)
{
    if (IAnimatedModel* model = GetAnimatedModel())
        model->SetLayerWeightByIndex(layer, flag, weight, blendTime);
}

// Makes the named set current and releases the one before it. An empty name just unloads: it ends
// with no current set and reports success.
bool CCCreature::LoadSoundSet(const YDBase::YDString& name, bool keepCopy)
{
    if (name == m_currentSoundSetName)
        return true;
    SoundSetServices& sounds = SoundSetServices::Get();
    if (!m_currentSoundSetName.IsEmpty())
        sounds.Release(m_currentSoundSetName);
    m_currentSoundSetName = name;
    // m_soundSetName changes only on request, so a set loaded without keepCopy can replace the
    // current one while the kept name survives.
    if (keepCopy)
        m_soundSetName = name;
    // The flag belongs to the set it was read from.
    m_soundSetAlwaysPlays = false;
    if (name.IsEmpty())
        return true;
    if (!sounds.Load(name))
        return false;
    int32_t disabled = 0;
    // The property must be found and be exactly 1. PlaySoundSetEntry then uses a chance of 1 in
    // place of the probability tables.
    m_soundSetAlwaysPlays = sounds.GetProperty(name, YDBase::YDString(u"VO"),
                                               YDBase::YDString(u"Disable2DAProbabilities"), disabled) &&
                            disabled == 1;
    // Each line's face is fetched ahead, so that it moves with the first word.
    std::vector<int32_t> events;
    sounds.GetColumnInts(YDBase::YDString(u"sse_") + name, VariantEventColumn, events);
    for (int32_t event : events)
    {
        YDBase::YDString file;
        file.AppendInt(event);
        // The file is named after the event id: event 1234 asks for "1234_m.fxe".
        sounds.Request(file + u"_m.fxe");
    }
    return true;
}

// Picks one line of the entry, then rolls whether it is heard. Forcing skips the test for a
// running facial animation and is passed on to PlayEvent, but it does not skip the roll.
void CCCreature::PlaySoundSetEntry(int32_t entry, float probability, bool forced)
{
    if (entry == AlwaysForcedSoundSetEntry)
        forced = true;
    if (!forced)
    {
        IAnimatedModel* model = GetAnimatedModel();
        if (model && model->IsFacialAnimationPlaying())
            return;
    }
    if (m_currentSoundSetName.IsEmpty())
        return;
    // Entries come from scripts and messages: one whose rows cannot be numbered has none.
    if (entry < 0 || entry > (INT32_MAX - VariantsPerEntry) / VariantsPerEntry)
        return;
    SoundSetServices& sounds = SoundSetServices::Get();
    const YDBase::YDString& set = m_currentSoundSetName;
    const YDBase::YDString variants = YDBase::YDString(u"sse_") + set;
    static const uint32_t countColumn = Crc32Wide(u"count");
    int32_t count = 0;
    sounds.GetTableInt(YDBase::YDString(u"sst_") + set, entry, countColumn, count);
    if (count <= 0)
        return;
    // Entry 3 owns rows 300 to 399. The limit above admits entries up to 21474835, whose last row,
    // 2147483599, still fits in 32 bits.
    const int32_t firstRow = entry * VariantsPerEntry;

    int32_t event = 0;
    if (count == 1)
    {
        sounds.GetTableInt(variants, firstRow, VariantEventColumn, event);
    }
    else if ((event = sounds.GetNextEvent(set, entry)) <= 0)
    {
        // The director deals out the lines once it has all of them; an entry with a line missing
        // plays only what it holds already.
        std::vector<int32_t> events;
        // Capped at 100 so that a larger count cannot run into the rows of the next entry.
        const int32_t lines = std::min(count, VariantsPerEntry);
        for (int32_t variant = 0; variant < lines; ++variant)
        {
            int32_t id = 0;
            if (!sounds.GetTableInt(variants, firstRow + variant, VariantEventColumn, id))
            {
                events.clear();
                break;
            }
            events.push_back(id);
        }
        if (!events.empty())
        {
            sounds.RegisterEvents(set, entry, events);
            // Asked again because the first request had nothing to deal out; now that the lines
            // are registered it can choose one.
            event = sounds.GetNextEvent(set, entry);
        }
    }
    if (event < 1)
        return;

    float chance = probability;
    // Exactly 0 asks for the tables' chance; any other value is used as given.
    if (chance == 0.0f)
    {
        const ItemRules& rules = ItemRules::Get();
        if (m_soundSetAlwaysPlays)
        {
            chance = 1.0f;
        }
        else
        {
            chance = rules.FloatOr(SoundSetEntryTable, entry, EntryProbabilityColumn, 0.0f);
            // The row is the full count of lines, not the capped one. With a base chance of 0.5
            // and a modifier of 0.6 the result is 0.3; a missing modifier leaves the chance
            // unchanged.
            if (rules.IntOr(SoundSetEntryTable, entry, EntryScaledColumn, 0) > 0)
                chance *= rules.FloatOr(SoundSetScaleTable, count, ProbabilityModifierColumn, 1.0f);
        }
    }
    // The roll runs from 0.01 to 1.00 in steps of 0.01. A chance of 1 therefore always passes, 0
    // never does, and 0.25 passes for 25 of the 100 values.
    const float roll = static_cast<float>(YDBase::CrtRandom::Next() % 100 + 1) / 100.0f;
    if (roll <= chance)
        sounds.PlayEvent(*this, event, forced);
}
