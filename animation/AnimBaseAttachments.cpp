// How a model is dressed and armed: tint colours, tint masks, heraldry and gore as material
// parameters of its mesh nodes, and the wielding kinds' two weapon models hung on body nodes.
// These run at loads and equipment changes, never per frame.

#include "animation/AnimBase.h"

#include "animation/AnimModelSet.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISceneInstance.h"
#include "base/containers/YDDynArray.h"
#include "base/log/Log.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/IWeaponTrailSwitch.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectServices.h"
#include "world/items/ItemRules.h"

#include <cmath>

namespace
{
// Sets tint, mask and heraldry parameters on the mesh nodes of a body or weapon, and hangs weapon
// models on body nodes. A weapon goes through LoadWeaponModel, which fills the slot's
// AnimModelSet, then AttachWeapon, which takes the node and offset from the item rules. If the
// body is still loading, the request waits in m_pendingAttachments until OnBodySwapped carries it
// out. The per-slot arrays are indexed by slot minus FirstWeaponSlot, and GetHandAttachment gives
// null for an empty slot or a foreign index. The overrides near the end pass a call for the body
// on to the weapons as well as to AnimBase.
const YDBase::YDString& HeraldryMapParameter()
{
    static const YDBase::YDString name(u"mml_tHeraldryMap");
    return name;
}

// The static string is built on the first call and kept, so a reference to it stays valid and no
// string is made per node.
const YDBase::YDString& TintMaskParameter()
{
    static const YDBase::YDString name(u"mml_tTintMask");
    return name;
}

const YDBase::YDString& TintMaskColoursParameter()
{
    static const YDBase::YDString name(u"mml_vTintMaskColours");
    return name;
}

// The shaders read the ten tint colours in this order of the record's storage.
constexpr std::array<size_t, TintRecord::ColourCount> TintShaderOrder = {0, 1, 3, 7, 4, 8, 5, 9, 2, 6};
// Heraldry goes only to the first three mesh nodes.
constexpr int32_t HeraldryNodeLimit = 3;
// Offsets no longer than this count as none, which spares AttachWeapon the rotation work.
constexpr float OffsetEpsilon = 1e-6f;

// The tint name that stands for the body's chest piece, and the nodes it may be, first found wins.
constexpr std::u16string_view ChestTintName = u"<chest>";
// The order is the priority: a body with both a RobeM1 and a ClothesM1 node has just RobeM1 tinted
// as its chest.
constexpr std::array<const char16_t*, 3> ChestNodeNames = {u"ArmorM1", u"RobeM1", u"ClothesM1"};
// A node name with this ending opens a numbered series.
constexpr std::u16string_view SeriesEnding = u"M1";

// Compares whole names and returns the first match, so of two mesh nodes with the same name the
// later one is not reached. Null means no such node.
Graphics::IRenderableNode* AttachmentMeshNode(Graphics::IBaseObject& object, const YDBase::YDString& name)
{
    for (Graphics::IRenderableNode* node : AnimBase::MeshNodesOf(object))
        if (node->GetName() == name)
            return node;
    return nullptr;
}

bool AttachmentEndsWith(const YDBase::YDString& text, std::u16string_view ending)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending. "ArmorM1" has 7 characters, so the last 2 start at 5 and match
    // "M1".
    const std::u16string_view view(text.c_str(), text.Length());
    return view.size() >= ending.size() && view.substr(view.size() - ending.size()) == ending;
}

// A null object casts to null, so callers need one test for both an empty slot and an object of
// another class.
GraphicsStructures::Object* AttachmentSceneObject(Graphics::IBaseObject* object)
{
    return dynamic_cast<GraphicsStructures::Object*>(object);
}

// What the world sees of a held weapon: the renderable object of the owner's weapon set, with the
// placement, visibility and fade of that object. It plays nothing; the owner's body animates.
class AttachmentWeaponModel final : public IAnimatedModel
{
public:
    // Keeps the owner and the slot number instead of the weapon object, so the same instance
    // follows whatever the slot shows after a reload, a level swap or a release.
    AttachmentWeaponModel(const AnimBaseWield& owner, int32_t slot) : m_owner(owner), m_slot(slot) {}

    Math::Quaternion GetOrientation() const override
    {
        Math::Quaternion orientation;
        if (Graphics::IBaseObject* weapon = Weapon())
            weapon->GetOrientation(orientation);
        return orientation;
    }
    Math::Vector3f GetOrigin() const override
    {
        // This stays the answer for an empty slot: the origin, not the place of the hand.
        Math::Vector4f position(0.0f, 0.0f, 0.0f, 1.0f);
        if (Graphics::IBaseObject* weapon = Weapon())
            weapon->GetPosition(position);
        return Math::Vector3f(position.x, position.y, position.z);
    }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDBase::YDString&, const YDBase::YDString&,
                        bool) override
    {
    }
    void* GetRenderObject() override { return Weapon(); }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    bool IsHidden() const override { return m_hidden; }
    int32_t GetStateIndex() const override { return 0; }
    bool IsLoaded() const override { return Weapon() != nullptr; }
    YDBase::YDString GetLoadedName() const override { return m_owner.GetWeaponName(m_slot); }
    void SetOpacity(float opacity) override
    {
        // An empty slot drops the opacity; nothing is stored for a weapon loaded later.
        if (Graphics::IBaseObject* weapon = Weapon())
            AnimBase::FadeObject(*weapon, opacity, false);
    }

private:
    // Looked up anew at each use. A pointer kept here would dangle once the slot's set is freed or
    // shows another object.
    Graphics::IBaseObject* Weapon() const { return m_owner.GetHandAttachment(m_slot); }

    // The owner creates this object and holds it in m_weaponModels, so the reference is good for
    // as long as the owner keeps it there.
    const AnimBaseWield& m_owner;
    int32_t m_slot;
    bool m_hidden = false;
};

// Undoes every node attachment the object hangs by.
void AttachmentDetachAll(GraphicsStructures::Object& object)
{
    // The loop walks this local vector, because detaching may change the object's own list of
    // attachments.
    const std::vector<GraphicsStructures::Dependency*> attachments = object.GetChildAttachments();
    for (GraphicsStructures::Dependency* dependency : attachments)
        if (dependency->IsAttachment())
            object.DetachFromNode(dependency->GetParentNode());
}
}

// ---- tint, heraldry and gore

bool AnimBase::SetHeraldryTexture(int32_t index, const YDBase::YDString& texture)
{
    Graphics::IBaseObject* model = GetModel();
    // Nothing to do counts as success. The test for a negative index has to come before the casts
    // to size_t below, where -1 would become a huge number.
    if (index < 0 || index >= HeraldryNodeLimit || texture.IsEmpty() || !model)
        return true;
    const std::vector<Graphics::IRenderableNode*> meshes = MeshNodesOf(*model);
    // The index counts mesh nodes in the order MeshNodesOf gives them: on a model with two meshes,
    // index 2 passes the limit above but finds no node here.
    if (static_cast<size_t>(index) < meshes.size())
        meshes[static_cast<size_t>(index)]->SetTextureParameterByName(HeraldryMapParameter(), texture);
    return true;
}

bool AnimBase::SetTintMaskTexture(const YDBase::YDString& node, const YDBase::YDString& texture)
{
    Graphics::IBaseObject* model = GetModel();
    // An empty texture name leaves the present mask in place; it does not clear it.
    if (texture.IsEmpty() || !model)
        return true;
    if (Graphics::IRenderableNode* mesh = AttachmentMeshNode(*model, node))
        mesh->SetTextureParameterByName(TintMaskParameter(), texture);
    return true;
}

// Matches records to nodes by name. A record whose node the model lacks is skipped without a log,
// since one list may name pieces this model does not wear.
bool AnimBase::ApplyTints(const std::vector<TintRecord>& tints)
{
    Graphics::IBaseObject* model = GetModel();
    if (!model)
        return true;
    for (const TintRecord& tint : tints)
    {
        Graphics::IRenderableNode* node = nullptr;
        if (std::u16string_view(tint.name.c_str(), tint.name.Length()) == ChestTintName)
        {
            // The assignment inside the condition leaves node at the first chest piece found, or
            // null when the model has none of them.
            for (const char16_t* chest : ChestNodeNames)
                if ((node = AttachmentMeshNode(*model, YDBase::YDString(chest))) != nullptr)
                    break;
        }
        else
            node = AttachmentMeshNode(*model, tint.name);
        if (node)
            SetTintColours(node, tint);
    }
    return true;
}

// Tints one node, or a numbered series when the name ends in "M1". "ArmorM1" tints ArmorM1,
// ArmorM2 and so on, while "ArmorM2" tints just that node.
bool AnimBase::ApplyTintToNodes(const YDBase::YDString& node, const TintRecord& tint)
{
    Graphics::IBaseObject* model = GetModel();
    if (!model)
        return false;
    if (!AttachmentEndsWith(node, SeriesEnding))
    {
        Graphics::IRenderableNode* mesh = AttachmentMeshNode(*model, node);
        // A single name that is not found gives false, unlike a series without members, which
        // gives true below.
        return mesh && SetTintColours(mesh, tint);
    }
    // Drops just the digit, so "ArmorM1" leaves the stem "ArmorM".
    const YDBase::YDString stem = node.Left(node.Length() - 1);
    bool all = true;
    for (int32_t number = 1;; ++number)
    {
        Graphics::IRenderableNode* mesh = AttachmentMeshNode(*model, stem + YDBase::YDString::Formatted(u"%d", number));
        // The first gap ends the series: with M1, M2 and M4 present, M4 keeps its colours.
        if (!mesh)
            break;
        // The call stands left of && so that a node is still tinted after an earlier one failed.
        all = SetTintColours(mesh, tint) && all;
    }
    return all;
}

// Writes the record's colours to the node as one array parameter. A null node counts as done.
bool AnimBase::SetTintColours(Graphics::IRenderableNode* node, const TintRecord& tint)
{
    if (!node)
        return true;
    YDBase::YDDynArray<Math::VectorUA4f> colours;
    // Position in the array is all the shader has to go by. Its third entry is colours[3], its
    // fourth colours[7], and colours[2] comes ninth.
    for (size_t index : TintShaderOrder)
        colours.Add(Math::VectorUA4f(tint.colours[index]));
    node->SetVector4fArrayParameter(TintMaskColoursParameter(), &colours);
    return true;
}

// Nodes without a material instance are left out, so a position in the result need not equal the
// position of the mesh node.
std::vector<IMaterialInstance*> AnimBase::MaterialsOf(Graphics::IBaseObject& object)
{
    std::vector<IMaterialInstance*> out;
    for (Graphics::IRenderableNode* node : MeshNodesOf(object))
        if (Graphics::MaterialObjectInstance* instance = node->GetMaterialObjectInstance())
            out.push_back(instance);
    return out;
}

std::vector<IMaterialInstance*> AnimBase::GetObserverMaterials(int32_t observer)
{
    Graphics::IBaseObject* model = GetModel();
    // Only observer 0 has materials here; another number gets an empty list.
    if (observer != 0 || !model)
        return {};
    return MaterialsOf(*model);
}

void AnimBase::OnWeaponSwapped(Graphics::IBaseObject* weapon, int32_t swapKind)
{
    // A weapon built for another level shows the body's colour and vector as the old one did.
    if (!weapon || swapKind != AnimModelSet::SwapLevel)
        return;
    // SetColour and SetModelVector reach the weapon shown at the time of the call, so its
    // replacement has to be given the present values here.
    weapon->SetTintColour(m_colour.x, m_colour.y, m_colour.z);
    weapon->SetNodeExtraVector(&m_modelVector.x);
}

// ---- the wielding kinds

AnimBaseWield::AnimBaseWield() : AnimBase(KindBase)
{
    // Adds to the kind given to AnimBase, so the object answers to both.
    AddKind(KindWield);
    for (std::unique_ptr<AnimModelSet>& set : m_weaponSets)
        set = std::make_unique<AnimModelSet>(*this, true);
    // Model i speaks for slot FirstWeaponSlot + i, the same mapping GetWeaponSet uses in reverse.
    // The two must change together.
    for (size_t i = 0; i < m_weaponModels.size(); ++i)
        m_weaponModels[i] = std::make_unique<AttachmentWeaponModel>(*this, FirstWeaponSlot + static_cast<int32_t>(i));
}

AnimBaseWield::~AnimBaseWield()
{
    // Runs while the weapon sets still exist, because releasing the model takes the weapons off
    // the body and frees them through those sets.
    AnimBaseWield::ReleaseModel();
    for (std::unique_ptr<AnimModelSet>& set : m_weaponSets)
    {
        set->Free();
        // From here the set is null, which is why WeaponObjects and ReleaseWeapons test the
        // pointer.
        set.reset();
    }
}

// The gate for slot numbers: an index outside the weapon slots gives null instead of reading past
// the array.
AnimModelSet* AnimBaseWield::GetWeaponSet(int32_t index) const
{
    return IsWeaponSlot(index) ? m_weaponSets[static_cast<size_t>(index - FirstWeaponSlot)].get() : nullptr;
}

// A result other than null also proves that the index is a weapon slot. Methods here rely on that
// when they subtract FirstWeaponSlot without a further check.
Graphics::IBaseObject* AnimBaseWield::GetHandAttachment(int32_t index) const
{
    AnimModelSet* set = GetWeaponSet(index);
    return set ? set->GetShown() : nullptr;
}

// Gives -1 both for a weapon that hangs on nothing and for an index that is no weapon slot.
int32_t AnimBaseWield::GetWeaponItemRow(int32_t index) const
{
    return IsWeaponSlot(index) ? m_weaponItemRows[static_cast<size_t>(index - FirstWeaponSlot)] : -1;
}

// Lists the weapons on show, in slot order. The list holds zero to as many objects as there are
// slots, and empty slots leave no gap.
std::vector<Graphics::IBaseObject*> AnimBaseWield::WeaponObjects() const
{
    std::vector<Graphics::IBaseObject*> out;
    for (const std::unique_ptr<AnimModelSet>& set : m_weaponSets)
        if (set && set->GetShown())
            out.push_back(set->GetShown());
    return out;
}

YDBase::YDString AnimBaseWield::GetWeaponName(int32_t index) const
{
    // m_weaponNames keeps a name even after its load failed or its weapon was freed, so the shown
    // object decides whether the name counts.
    return GetHandAttachment(index) ? m_weaponNames[static_cast<size_t>(index - FirstWeaponSlot)] : YDBase::YDString();
}

IMaterialInstance* AnimBaseWield::GetPartMaterial(int32_t part)
{
    const std::vector<IMaterialInstance*> materials = GetAttachedMaterials(part);
    return materials.empty() ? nullptr : materials.front();
}

std::vector<IMaterialInstance*> AnimBaseWield::GetAttachedMaterials(int32_t slot)
{
    Graphics::IBaseObject* weapon = GetHandAttachment(slot);
    return weapon ? MaterialsOf(*weapon) : std::vector<IMaterialInstance*>();
}

IAnimatedModel* AnimBaseWield::GetAttachmentModel(int32_t slot)
{
    return GetHandAttachment(slot) ? m_weaponModels[static_cast<size_t>(slot - FirstWeaponSlot)].get() : nullptr;
}

// Fills the slot with a model but does not hang it on the body; AttachWeapon does that afterwards.
// Returns false for an index that is no weapon slot and for a model that does not load.
bool AnimBaseWield::LoadWeaponModel(const YDBase::YDString& name, int32_t index, int32_t value1, int32_t value2,
                                    int32_t value3)
{
    AnimModelSet* set = GetWeaponSet(index);
    if (!set)
        return false;
    AnimModelSet::ConstructionValues values;
    values.objectName = YDBase::YDString(u"weapon");
    values.first = value1;
    values.second = value2;
    values.third = value3;
    const bool loaded = set->LoadSingle(name, values, false);
    // A new model hangs nowhere yet, so the row of the former weapon must not stay behind.
    m_weaponItemRows[static_cast<size_t>(index - FirstWeaponSlot)] = -1;
    m_weaponNames[static_cast<size_t>(index - FirstWeaponSlot)] = name;
    Graphics::IBaseObject* weapon = set->GetShown();
    if (!loaded || !weapon)
    {
        QM_LOG(Warning, u"Weapon \"%ls\": its model does not load", name.c_str());
        return false;
    }
    // Without a scene the weapon waits: AttachToScene or OnBodySwapped puts it in later.
    if (GetModelScene())
        AttachObjectToScene(weapon);
    ApplyGoreMap(*weapon, false);
    const Math::Vector3f& colour = GetColour();
    // SetColour skips the weapons when the colour does not change, so a new weapon would keep its
    // own tint unless it got the body's here.
    weapon->SetTintColour(colour.x, colour.y, colour.z);
    return true;
}

// Finds the body node named by the item row, works out an offset along the facing and hangs the
// weapon there. True means that the weapon hangs or that the request was stored for a body still
// loading.
bool AnimBaseWield::AttachWeapon(int32_t index, int32_t itemRow, int32_t weaponType, int32_t offsetMode,
                                 int32_t firstItemRow, int32_t secondItemRow)
{
    auto* weapon = AttachmentSceneObject(GetHandAttachment(index));
    Graphics::IBaseObject* model = GetModel();
    if (weapon && !model && IsLoading())
    {
        // Equipped while the body builds in the background: it hangs there once the body shows.
        PendingAttachment& pending = m_pendingAttachments[static_cast<size_t>(index - FirstWeaponSlot)];
        // A second request for the same slot replaces the first. The index is in range, since a
        // weapon was found for it.
        pending = {true, itemRow, weaponType, offsetMode, firstItemRow, secondItemRow};
        return true;
    }
    Graphics::IAnimatable* body = model ? model->GetAnimatable() : nullptr;
    if (!weapon || !body)
        return false;
    const ItemRules& rules = ItemRules::Get();
    YDBase::YDString nodeName;
    // This and the node lookup fail before anything is detached, so a bad row or node name leaves
    // the weapon where it hung.
    if (!rules.GetString(AttachmentPointTable, itemRow, AttachNodeColumn, nodeName) || nodeName.IsEmpty())
        return false;
    GraphicsStructures::ObjectNode* node = body->FindNode(nodeName);
    if (!node)
    {
        QM_LOG(Warning, u"Weapon \"%ls\": the body has no node \"%ls\" to hang it on", GetWeaponName(index).c_str(),
               nodeName.c_str());
        return false;
    }

    float length = 0.0f;
    bool forward = false;
    if (rules.GetBool(AttachmentPointTable, itemRow, OffsetColumn, forward) && forward)
    {
        // With a type offset of 0.5 in ShortOffsetMode the length is 0.5 * 0.2 = 0.1. A first item
        // of 0.1 and a second of 0.05 then give 0.1 + 0.1 + 0.05 = 0.25. The short mode scales the
        // type's share and not the items'.
        length = rules.FloatOr(WeaponTypeTable, weaponType, OffsetColumn, 0.0f);
        if (offsetMode == ShortOffsetMode)
            length *= 0.2f;
        length = rules.FloatOr(OffsetItemTable, firstItemRow, OffsetColumn, FirstItemDefaultOffset) + length +
                 rules.FloatOr(OffsetItemTable, secondItemRow, OffsetColumn, 0.0f);
    }
    // The offset is a point, hence w = 1; with a length near zero the weapon sits right on the
    // node.
    Math::Vector4f offset(0.0f, 0.0f, 0.0f, 1.0f);
    if (std::fabs(length) > OffsetEpsilon)
    {
        // Along the model's facing, in the frame of the node the weapon hangs on.
        Math::Quaternion nodeRotation;
        node->GetWorldRotationCurrent(nodeRotation);
        const Math::Vector3f facing = Math::QuaternionRotate(GetOrientation(), Math::Vector3f(0.0f, 1.0f, 0.0f));
        // The facing is a world direction while the offset is read in the node's frame, so the
        // conjugate undoes the node's rotation. If the node's x axis points along the facing,
        // local is (1, 0, 0) and a length of 0.25 gives the offset (0.25, 0, 0). It is worked out
        // once, from the pose at this moment.
        const Math::Vector3f local = Math::QuaternionRotate(nodeRotation.Conjugate(), facing);
        offset = Math::Vector4f(local.x * length, local.y * length, local.z * length, 1.0f);
    }
    // The old attachments go first, or the weapon would depend on two nodes at once.
    AttachmentDetachAll(*weapon);
    if (!weapon->AttachTo(body, node, nodeName, &offset, nullptr))
        return false;
    m_weaponItemRows[static_cast<size_t>(index - FirstWeaponSlot)] = itemRow;
    QM_LOG(Animation, u"Weapon \"%ls\" hangs on \"%ls\" %.3f along the facing", GetWeaponName(index).c_str(),
           nodeName.c_str(), static_cast<double>(length));
    return true;
}

bool AnimBaseWield::HasPendingAttachment(int32_t index) const
{
    return IsWeaponSlot(index) && m_pendingAttachments[static_cast<size_t>(index - FirstWeaponSlot)].pending;
}

// Carries out the requests that AttachWeapon stored while the body was loading. Swaps of other
// kinds are ignored.
void AnimBaseWield::OnBodySwapped(int32_t swapKind)
{
    if (swapKind != AnimModelSet::SwapLoad)
        return;
    for (int32_t index : {FirstWeaponSlot, SecondWeaponSlot})
    {
        PendingAttachment& pending = m_pendingAttachments[static_cast<size_t>(index - FirstWeaponSlot)];
        if (!pending.pending)
            continue;
        // Cleared before the attempt, so a request that fails is not tried again at the next swap.
        pending.pending = false;
        // The weapon may have been loaded when there was no scene to put it in, so it joins the
        // scene before it is hung.
        if (Graphics::IBaseObject* weapon = GetHandAttachment(index))
            AttachObjectToScene(weapon);
        AttachWeapon(index, pending.itemRow, pending.weaponType, pending.offsetMode, pending.firstItemRow,
                     pending.secondItemRow);
    }
}

// Takes the weapon off its node but keeps it loaded in the slot. Returns false when there is no
// weapon or no body to take it from.
bool AnimBaseWield::DetachWeapon(int32_t index)
{
    // Withdrawn before the early return below: while the body loads there is no model, yet the
    // waiting request must not hang the weapon later.
    if (IsWeaponSlot(index))
        m_pendingAttachments[static_cast<size_t>(index - FirstWeaponSlot)].pending = false;
    auto* weapon = AttachmentSceneObject(GetHandAttachment(index));
    Graphics::IBaseObject* model = GetModel();
    if (!weapon || !model || !model->GetAnimatable())
        return false;
    AttachmentDetachAll(*weapon);
    int32_t& row = m_weaponItemRows[static_cast<size_t>(index - FirstWeaponSlot)];
    // Only a weapon that AttachWeapon had hung is logged; detaching one that hangs nowhere still
    // returns true.
    if (row != -1)
        QM_LOG(Animation, u"Weapon \"%ls\" comes off", GetWeaponName(index).c_str());
    row = -1;
    return true;
}

void AnimBaseWield::ReleaseWeapons()
{
    DetachWeapon(FirstWeaponSlot);
    DetachWeapon(SecondWeaponSlot);
    for (std::unique_ptr<AnimModelSet>& set : m_weaponSets)
        if (set)
            set->Free();
}

void AnimBaseWield::ClearWeaponPart(int32_t part)
{
    AnimModelSet* set = GetWeaponSet(part);
    if (!set)
        return;
    DetachWeapon(part);
    // DetachWeapon returns early without a body and leaves the row as it was, so it is reset here
    // too.
    m_weaponItemRows[static_cast<size_t>(part - FirstWeaponSlot)] = -1;
    set->Free();
}

// Loads a weapon by part number with zeros for the three construction values. The loader and the
// last argument are ignored; the result is 1 for a loaded weapon, else 0.
int32_t AnimBaseWield::LoadPartMesh(int32_t part, const YDBase::YDString& name, IModelPartLoader*, int32_t)
{
    if (!IsWeaponSlot(part) || name.IsEmpty())
        return 0;
    return LoadWeaponModel(name, part, 0, 0, 0) ? 1 : 0;
}

// Gives the one record to each mesh node of the weapon, without the name matching that ApplyTints
// does for the body.
bool AnimBaseWield::ApplyWeaponTints(const TintRecord& tint, int32_t index)
{
    if (Graphics::IBaseObject* weapon = GetHandAttachment(index))
        for (Graphics::IRenderableNode* node : MeshNodesOf(*weapon))
            SetTintColours(node, tint);
    return true;
}

// HeraldryNodeLimit does not apply here: the texture goes to each mesh node of the weapon.
bool AnimBaseWield::SetWeaponHeraldry(int32_t index, const YDBase::YDString& texture)
{
    Graphics::IBaseObject* weapon = GetHandAttachment(index);
    if (weapon && !texture.IsEmpty())
        for (Graphics::IRenderableNode* node : MeshNodesOf(*weapon))
            node->SetTextureParameterByName(HeraldryMapParameter(), texture);
    return true;
}

void AnimBaseWield::SetWeaponTrails(bool on)
{
    // A trail already in the wanted state is left alone, so repeated calls do not switch it again.
    for (Graphics::IBaseObject* weapon : WeaponObjects())
        for (Graphics::IRenderableNode* node : NodesOf(*weapon, Graphics::IRenderableNode::kTypeWeaponTrail))
            if (auto* trail = dynamic_cast<Graphics::IWeaponTrailSwitch*>(node); trail && trail->IsTrailOn() != on)
                trail->SetTrailEnabled(on, true);
}

void AnimBaseWield::DetachWeaponsFromScene()
{
    Graphics::ISceneInstance* scene = GetModelScene();
    if (!scene)
        return;
    // The objects stay in their sets, so AttachToScene can add them again.
    for (Graphics::IBaseObject* weapon : WeaponObjects())
        scene->RemoveObject(weapon, false);
}

// ---- the body's calls reach the weapons, slot 3 first

void AnimBaseWield::AttachToScene(Graphics::ISceneInstance* scene)
{
    if (!scene)
        return;
    for (Graphics::IBaseObject* weapon : WeaponObjects())
        scene->AddObject(weapon, true);
    AnimBase::AttachToScene(scene);
}

void AnimBaseWield::DetachFromScene()
{
    // The weapons leave first, because DetachWeaponsFromScene asks GetModelScene for the scene and
    // does nothing once the body has none.
    DetachWeaponsFromScene();
    AnimBase::DetachFromScene();
}

void AnimBaseWield::ReleaseModel()
{
    // The weapons go while the body still exists; DetachWeapon takes nothing off when there is no
    // model.
    ReleaseWeapons();
    AnimBase::ReleaseModel();
}

bool AnimBaseWield::FadeOpacity(float opacity, bool keep)
{
    for (Graphics::IBaseObject* weapon : WeaponObjects())
        FadeObject(*weapon, opacity, keep);
    return AnimBase::FadeOpacity(opacity, keep);
}

void AnimBaseWield::SetColour(const Math::Vector3f& rgb, bool force)
{
    // Compared with the old colour, so this has to run before the base call below takes over the
    // new one. In the other order the weapons would miss the change.
    if (force || !(rgb == GetColour()))
        for (Graphics::IBaseObject* weapon : WeaponObjects())
            weapon->SetTintColour(rgb.x, rgb.y, rgb.z);
    AnimBase::SetColour(rgb, force);
}

void AnimBaseWield::SetAlpha(float alpha)
{
    for (Graphics::IBaseObject* weapon : WeaponObjects())
        weapon->SetTintAlpha(alpha);
    AnimBase::SetAlpha(alpha);
}

void AnimBaseWield::SetModelVector(const Math::Vector4f& value)
{
    // The same order as in SetColour: compare with the old vector first, then let the base take
    // the new one.
    if (!(value == GetModelVector()))
        for (Graphics::IBaseObject* weapon : WeaponObjects())
            weapon->SetNodeExtraVector(&value.x);
    AnimBase::SetModelVector(value);
}

// Sets bit 0 of the body's result when a weapon has a simulation object: a body result of 0
// becomes 1, and 2 becomes 3.
int32_t AnimBaseWield::QueryPhysicsLink()
{
    int32_t result = AnimBase::QueryPhysicsLink();
    for (Graphics::IBaseObject* weapon : WeaponObjects())
    {
        GraphicsStructures::Object* object = AttachmentSceneObject(weapon);
        result |= object && object->GetSimulationObject() ? 1 : 0;
    }
    return result;
}

bool AnimBaseWield::SetNodeSwitch(uint8_t value)
{
    bool all = true;
    for (Graphics::IBaseObject* weapon : WeaponObjects())
        all = SwitchNodesOf(*weapon, value) && all;
    // The base call stands left of && so that the body is switched even when a weapon failed.
    return AnimBase::SetNodeSwitch(value) && all;
}

void AnimBaseWield::SetModelState(int32_t value)
{
    for (Graphics::IBaseObject* weapon : WeaponObjects())
        weapon->SetSimulationValue(value);
    AnimBase::SetModelState(value);
}

void AnimBaseWield::PollModelLoadsOnce()
{
    AnimBase::PollModelLoadsOnce();
    // The sets are used without a null test: the constructor creates them and only the destructor
    // resets them.
    for (std::unique_ptr<AnimModelSet>& set : m_weaponSets)
        set->PollBuilds();
}

bool AnimBaseWield::SetDetailLevel(int32_t level, bool async)
{
    // When the body refuses the level, the weapons keep theirs. ShowLevel is not told the level,
    // so the base call has to come first.
    if (!AnimBase::SetDetailLevel(level, async))
        return false;
    for (std::unique_ptr<AnimModelSet>& set : m_weaponSets)
        set->ShowLevel(async);
    return true;
}

void AnimBaseWield::DropCachedLevel(int32_t level)
{
    AnimBase::DropCachedLevel(level);
    for (std::unique_ptr<AnimModelSet>& set : m_weaponSets)
        set->DropCachedLevel(level);
}

void AnimBaseWield::SetModelFlags(uint32_t bits)
{
    for (Graphics::IBaseObject* weapon : WeaponObjects())
        weapon->SetFlags(bits);
    AnimBase::SetModelFlags(bits);
}

void AnimBaseWield::ClearModelFlags(uint32_t bits)
{
    for (Graphics::IBaseObject* weapon : WeaponObjects())
        weapon->ClearFlags(bits);
    AnimBase::ClearModelFlags(bits);
}

void AnimBaseWield::SetLevelKept(int32_t level, bool keep, bool async)
{
    AnimBase::SetLevelKept(level, keep, async);
    for (std::unique_ptr<AnimModelSet>& set : m_weaponSets)
        set->SetLevelKept(level, keep, async);
}
