// Tint, heraldry and gore on recorded mesh nodes, and the wielding kinds' weapons: placement from
// the rules tables, detaching, the fan-out of the body's calls to both weapons, detail-level swaps
// and the head kind's release on destruction.

#include "tests/animation/AnimModelFixture.h"

#include "graphics/scene/IWeaponTrailSwitch.h"
#include "graphics/scene/ObjectDependencies.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

namespace
{
// Create returns the base type, and the cast to the wielding type is unchecked, so the kind must
// be a wielding one. This file uses 2, 4 and 8. Ownership moves straight from one pointer to the
// other.
std::unique_ptr<AnimBaseWield> MakeWield(int32_t kind = 2)
{
    return std::unique_ptr<AnimBaseWield>(static_cast<AnimBaseWield*>(AnimBase::Create(kind).release()));
}

// Colour i of the record carries i in every channel, so the order the node gets is readable.
TintRecord NumberedTint(const char16_t* name)
{
    TintRecord tint;
    tint.name = name;
    for (int32_t i = 0; i < TintRecord::ColourCount; ++i)
    {
        const float value = static_cast<float>(i);
        tint.colours[static_cast<size_t>(i)] = Math::Vector4f(value, value, value, value);
    }
    return tint;
}

// A weapon-trail node that records its switch.
class RecordedTrail final : public RecordedMesh, public Graphics::IWeaponTrailSwitch
{
public:
    using RecordedMesh::RecordedMesh;
    uint32_t GetNodeType() override { return Graphics::IRenderableNode::kTypeWeaponTrail; }
    bool IsTrailOn() const override { return on; }
    void SetTrailEnabled(bool value, bool arcFill) override
    {
        on = value;
        arc = arcFill;
        // Counts each call, including one that changes nothing, so a test can see whether a trail
        // that is already on was switched again.
        ++switches;
    }
    bool on = false;
    bool arc = false;
    int32_t switches = 0;
};

struct AttachmentFixture : ModelSetFixture
{
    AttachmentFixture()
    {
        // The number in a name is the detail level. Hero and sword exist at levels 0 and 2, which
        // the level swap needs; the shield exists at level 0 alone.
        ExistingModels() = {"hero_0.mmh", "hero_2.mmh", "sword_0.mmh", "sword_2.mmh", "shield_0.mmh"};
        // Attachment point 7 hangs on "Hand_R" pushed forward; point 8 on "Hand_L" without offset.
        rules.strings[{AnimBaseWield::AttachmentPointTable, 7, AnimBaseWield::AttachNodeColumn}] = u"Hand_R";
        rules.bools[{AnimBaseWield::AttachmentPointTable, 7, AnimBaseWield::OffsetColumn}] = true;
        rules.strings[{AnimBaseWield::AttachmentPointTable, 8, AnimBaseWield::AttachNodeColumn}] = u"Hand_L";
        rules.bools[{AnimBaseWield::AttachmentPointTable, 8, AnimBaseWield::OffsetColumn}] = false;
        // LoadHero adds no "Tail" bone, so point 9 has a table row but no node to hang on.
        rules.strings[{AnimBaseWield::AttachmentPointTable, 9, AnimBaseWield::AttachNodeColumn}] = u"Tail";
        // The three offsets differ in size, so a missing or doubled one changes the sum: 0.1 + 0.5
        // + 0.03 = 0.63.
        rules.floats[{AnimBaseWield::WeaponTypeTable, 4, AnimBaseWield::OffsetColumn}] = 0.5f;
        rules.floats[{AnimBaseWield::OffsetItemTable, 20, AnimBaseWield::OffsetColumn}] = 0.1f;
        rules.floats[{AnimBaseWield::OffsetItemTable, 21, AnimBaseWield::OffsetColumn}] = 0.03f;
    }
    // The hand bones are added after the load, because the attachment points refer to them by
    // name. The returned reference is to the object now shown; after a release or a level swap it
    // has to be fetched again.
    ModelObject& LoadHero(AnimBase& model)
    {
        EXPECT_TRUE(model.LoadModel(u"hero", 5, 0, 0, Origin, Identity, false));
        ModelObject& body = *Shown(model);
        body.AddBone(u"Hand_R");
        body.AddBone(u"Hand_L");
        return body;
    }
    static GraphicsStructures::ObjectAttachDependency* AttachmentOf(Graphics::IBaseObject* weapon)
    {
        auto* object = dynamic_cast<Object*>(weapon);
        // Exactly one attachment is required, so a non-null answer also proves that an earlier
        // attachment was undone. A null weapon ends here too, since the cast of null is null.
        if (!object || object->GetChildAttachments().size() != 1)
            return nullptr;
        return dynamic_cast<GraphicsStructures::ObjectAttachDependency*>(object->GetChildAttachments().front());
    }

    ObjectFakes::TableRules rules;
    RecordingScene scene;
};
}

TEST_F(ModelSetFixture, TintsReachTheNodesTheyNameInTheShadersColourOrder)
{
    ExistingModels() = {"hero_0.mmh"};
    struct Case
    {
        const char* what;
        std::vector<const char16_t*> nodes;
        std::vector<const char16_t*> tints;
        std::vector<std::string> tinted;
    };
    // In the armour case the clothes and the robe are added first, so the armour wins by its rank
    // and not by its place among the nodes.
    const std::vector<Case> cases = {
        {"the chest falls to the robe", {u"RobeM1", u"ClothesM1"}, {u"<chest>"}, {"RobeM1"}},
        {"armour comes first", {u"ClothesM1", u"RobeM1", u"ArmorM1"}, {u"<chest>"}, {"ArmorM1"}},
        {"the chest name is case-sensitive", {u"ArmorM1"}, {u"<Chest>"}, {}},
        {"names go to their own node, unknown ones nowhere", {u"HairM1", u"BootsM1"}, {u"BootsM1", u"Cape"},
         {"BootsM1"}},
    };
    for (const Case& c : cases)
    {
        // A fresh model for each case keeps nodes and tints of the previous one out of the result.
        std::unique_ptr<AnimBase> model = MakeBase();
        ASSERT_TRUE(model->LoadModel(u"hero", 1, 0, 0, Origin, Identity, false));
        for (const char16_t* node : c.nodes)
            Shown(*model)->AddMesh(node);
        std::vector<TintRecord> tints;
        for (const char16_t* name : c.tints)
            tints.push_back(NumberedTint(name));
        // True even where no node takes the tint, as with "<Chest>", so the answer alone does not
        // show that something was coloured.
        EXPECT_TRUE(model->ApplyTints(tints));
        EXPECT_EQ(TintedNodes(*Shown(*model)), c.tinted) << c.what;
    }

    std::unique_ptr<AnimBase> model = MakeBase();
    ASSERT_TRUE(model->LoadModel(u"hero", 1, 0, 0, Origin, Identity, false));
    ModelObject& object = *Shown(*model);
    RecordedMesh* first = object.AddMesh(u"BootsM1");
    object.AddMesh(u"BootsM2");
    // BootsM3 is left out on purpose: the series that starts at BootsM1 colours 1 and 2 and must
    // not jump to 4.
    object.AddMesh(u"BootsM4");
    EXPECT_TRUE(model->ApplyTintToNodes(u"BootsM1", NumberedTint(u"")));
    EXPECT_EQ(TintedNodes(object), (std::vector<std::string>{"BootsM1", "BootsM2"})) << "the series stops at its gap";
    EXPECT_TRUE(model->ApplyTintToNodes(u"GlovesM1", NumberedTint(u""))) << "a series without its first node";
    // Neither this name nor GlovesM1 has a node here, yet the answers differ: true for the
    // numbered name, false for the plain one.
    EXPECT_FALSE(model->ApplyTintToNodes(u"Gloves", NumberedTint(u"")));
    EXPECT_TRUE(model->ApplyTintToNodes(u"BootsM4", NumberedTint(u""))) << "a plain name ending in 4 is one node";

    // One array in all shows that the later call for BootsM4 did not colour the first node again.
    ASSERT_EQ(first->arrays.size(), 1u);
    const std::vector<Math::Vector4f>& colours = first->arrays.front().second;
    // Element i must hold colour order[i] of the record: element 2 takes colour 3 and element 3
    // takes colour 7. Each of the ten colours appears once, and since NumberedTint writes the
    // index into all channels, a wrong place shows as a wrong number.
    const std::vector<float> order = {0, 1, 3, 7, 4, 8, 5, 9, 2, 6};
    ASSERT_EQ(colours.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(colours[i], Math::Vector4f(order[i], order[i], order[i], order[i])) << "element " << i;
    // A null node is accepted and answered with true, so callers may pass on the result of a
    // failed lookup.
    EXPECT_TRUE(model->SetTintColours(nullptr, NumberedTint(u"")));
}

TEST_F(ModelSetFixture, HeraldryAndTintMasksGoToTheirNodesAndNowhereElse)
{
    ExistingModels() = {"hero_0.mmh"};
    std::unique_ptr<AnimBase> bare = MakeBase();
    EXPECT_TRUE(bare->SetHeraldryTexture(0, u"crest")) << "no object: nothing to do";

    std::unique_ptr<AnimBase> model = MakeBase();
    ASSERT_TRUE(model->LoadModel(u"hero", 1, 0, 0, Origin, Identity, false));
    ModelObject& object = *Shown(*model);
    // Loading a model may set textures of its own, so the records are emptied to leave just what
    // this test sets.
    for (RecordedMesh* mesh : object.meshes)
        mesh->textures.clear();
    // The fixture's model has two mesh nodes: index 2 is past them, 3 past the limit.
    for (const int32_t index : {1, 2, 3, -1})
        EXPECT_TRUE(model->SetHeraldryTexture(index, u"crest"));
    // Index 0 is a valid node, so it is the empty texture name that makes this call do nothing.
    model->SetHeraldryTexture(0, u"");
    EXPECT_TRUE(object.meshes[0]->textures.empty());
    EXPECT_EQ(object.meshes[1]->textures,
              (std::vector<std::pair<std::string, std::string>>{{"mml_tHeraldryMap", "crest"}}));

    model->SetTintMaskTexture(u"body", u"mask");
    model->SetTintMaskTexture(u"nothing", u"mask");
    // The glow node exists, so again the empty name is what is ignored. The node's one texture
    // below is still the heraldry set earlier.
    model->SetTintMaskTexture(u"glow", u"");
    EXPECT_EQ(object.meshes[0]->textures, (std::vector<std::pair<std::string, std::string>>{{"mml_tTintMask", "mask"}}));
    EXPECT_EQ(object.meshes[1]->textures.size(), 1u);
}

TEST_F(AttachmentFixture, AWeaponHangsAtTheTablesNodeAndOffsetAndComesOffAgain)
{
    std::unique_ptr<AnimBaseWield> model = MakeWield();
    ModelObject& body = LoadHero(*model);
    // Scene and colour are set before any weapon exists. The sword loaded later must take both
    // over, which the scene and tint checks on it show.
    model->AttachToScene(&scene);
    model->SetColour(Math::Vector3f(0.25f, 0.5f, 0.75f), true);
    // A quarter turn about Z: the model faces along -X.
    model->SetOrientation(Math::QuaternionFromEulerDegrees(90.0f, 0.0f, 0.0f));

    // Slots 3 and 4 are the hands; 5 is refused even though the model file exists.
    EXPECT_FALSE(model->LoadWeaponModel(u"sword", 5, 0, 0, 0));
    EXPECT_FALSE(model->AttachWeapon(3, 7, 4, 0, 20, 21)) << "no weapon loaded yet";
    ASSERT_TRUE(model->LoadWeaponModel(u"sword", 3, 0, 0, 0));
    auto* sword = dynamic_cast<ModelObject*>(model->GetHandAttachment(3));
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(Narrow(sword->GetName()), "weapon");
    EXPECT_EQ(sword->GetScene(), &scene);
    EXPECT_EQ(sword->GetTint().z, 0.75f);
    EXPECT_EQ(sword->meshes[0]->textures,
              (std::vector<std::pair<std::string, std::string>>{{"mml_tGoreMap", "Gore_Default"}}));
    EXPECT_TRUE(sword->meshes[0]->floats.empty()) << "weapons keep their gore threshold";

    struct Case
    {
        const char* what;
        int32_t point;
        int32_t offsetMode;
        float length;
        const char* node;
    };
    // The length is item 20's offset, the weapon type's base and item 21's offset. Mode 2 divides
    // just the base by five: 0.1 + 0.5 / 5 + 0.03 = 0.23. Point 8 has its offset flag off, so none
    // of the three counts and the length is 0.
    const std::vector<Case> cases = {
        {"the three offsets add up", 7, 0, 0.1f + 0.5f + 0.03f, "Hand_R"},
        {"mode 2 takes a fifth of the base", 7, 2, 0.1f + 0.1f + 0.03f, "Hand_R"},
        {"an offset flag that is off gives none", 8, 0, 0.0f, "Hand_L"},
    };
    for (const Case& c : cases)
    {
        // There is no detach between the cases, so each attach has to undo the one before by
        // itself.
        ASSERT_TRUE(model->AttachWeapon(3, c.point, 4, c.offsetMode, 20, 21)) << c.what;
        GraphicsStructures::ObjectAttachDependency* attachment = AttachmentOf(sword);
        ASSERT_NE(attachment, nullptr) << c.what << ": one attachment, the earlier one undone";
        ObjectNode* node = body.FindNode(YDBase::YDString(c.node));
        EXPECT_EQ(attachment->GetParentNode(), node) << c.what;
        Math::Quaternion nodeRotation;
        node->GetWorldRotation(nodeRotation);
        // The model's forward direction is +Y turned by its orientation, here -X in the world.
        const Math::Vector3f facing = Math::QuaternionRotate(model->GetOrientation(), Math::Vector3f(0.0f, 1.0f, 0.0f));
        // The offset is stored in the space of the node, so the world direction is turned back by
        // the node's own world rotation. Without this the weapon would be pushed along the bone's
        // axis and not the way the model faces.
        const Math::Vector3f expected = Math::QuaternionRotate(nodeRotation.Conjugate(), facing) * c.length;
        const Math::Vector4f& offset = attachment->GetOffsetPosition();
        EXPECT_NEAR(offset.x, expected.x, 1e-6f) << c.what;
        EXPECT_NEAR(offset.y, expected.y, 1e-6f) << c.what;
        EXPECT_NEAR(offset.z, expected.z, 1e-6f) << c.what;
        EXPECT_EQ(offset.w, 1.0f) << c.what;
        // The row reported for a slot is the attachment point it hangs on: 7, 7 and then 8.
        EXPECT_EQ(model->GetWeaponItemRow(3), c.point) << c.what;
    }

    EXPECT_FALSE(model->AttachWeapon(5, 7, 4, 0, 20, 21));
    EXPECT_FALSE(model->AttachWeapon(3, 9, 4, 0, 20, 21)) << "the body has no such node";
    EXPECT_FALSE(model->AttachWeapon(3, 99, 4, 0, 20, 21)) << "no table row";
    // The last case that succeeded hung the sword on point 8, so after three refusals it must
    // still be on Hand_L.
    EXPECT_EQ(AttachmentOf(sword)->GetParentNode(), body.FindNode(u"Hand_L")) << "a refused attach changes nothing";

    // No weapon has been loaded in slot 4, so there is nothing to take off.
    EXPECT_FALSE(model->DetachWeapon(4));
    EXPECT_TRUE(model->DetachWeapon(3));
    EXPECT_TRUE(sword->GetChildAttachments().empty());
    EXPECT_EQ(model->GetWeaponItemRow(3), -1);
    ASSERT_TRUE(model->AttachWeapon(3, 7, 4, 0, 20, 21)) << "attached again after the detach";

    // The creature's part calls: a load answers 1, a clear takes the weapon off and lets it go.
    EXPECT_EQ(model->LoadPartMesh(4, u"shield", nullptr, 1), 1);
    EXPECT_TRUE(model->AttachWeaponPart(4, 8, 4, 0, 20, 21));
    // Slot 2 is not a hand, so the same shield that slot 4 accepted is answered with 0 here.
    EXPECT_EQ(model->LoadPartMesh(2, u"shield", nullptr, 1), 0);
    model->ClearWeaponPart(4);
    EXPECT_EQ(model->GetHandAttachment(4), nullptr);
    EXPECT_EQ(model->GetWeaponItemRow(4), -1);
}

TEST_F(AttachmentFixture, TheBodysCallsReachBothWeaponsAndALevelSwapMovesAndRecoloursThem)
{
    std::unique_ptr<AnimBaseWield> model = MakeWield(8);
    // The number given to Create is not the one GetKind answers: 8 becomes 15 here, and 4 becomes
    // 7 in the head kind's test.
    ASSERT_EQ(model->GetKind(), 15);
    // Fixed before the load so that body and weapons start from their level 0 files and the later
    // change to 2 is a real swap.
    ASSERT_TRUE(model->ForceDetailLevel(0));
    LoadHero(*model);
    model->AttachToScene(&scene);
    ASSERT_TRUE(model->LoadWeaponModel(u"sword", 3, 0, 0, 0));
    ASSERT_TRUE(model->LoadWeaponModel(u"sword", 4, 0, 0, 0));
    ASSERT_TRUE(model->AttachWeapon(3, 7, 4, 0, 20, 21));
    ASSERT_TRUE(model->AttachWeapon(4, 8, 4, 0, 20, 21));
    // The trail is added to the sword of level 0, so all checks on it come before the swap
    // replaces that sword.
    auto* trail = static_cast<ModelObject*>(model->GetHandAttachment(3))->AddMesh<RecordedTrail>(u"trail");

    model->SetColour(Math::Vector3f(0.1f, 0.2f, 0.3f), false);
    model->SetModelFlags(0x100000);
    for (int32_t slot : {3, 4})
    {
        EXPECT_EQ(static_cast<Object*>(model->GetHandAttachment(slot))->GetTint().y, 0.2f) << slot;
        EXPECT_NE(static_cast<Object*>(model->GetHandAttachment(slot))->GetFlags() & 0x100000, 0u) << slot;
    }
    model->SetWeaponTrail(true);
    // Both calls ask for the trail to be on. The count of 1 below shows that the second found it
    // on and sent nothing.
    model->SetWeaponTrails(true);
    EXPECT_TRUE(trail->on);
    EXPECT_TRUE(trail->arc) << "a wielded weapon's swing is filled in along an arc";
    EXPECT_EQ(trail->switches, 1) << "a trail already on is not switched again";
    model->SetWeaponTrails(false);
    EXPECT_FALSE(trail->on);

    // The node switch holds only when the body and every weapon took it.
    EXPECT_FALSE(model->SetNodeSwitch(2));
    // The flag set here has to reach the weapons as well as the body, as the flag above did; then
    // the same switch succeeds.
    model->SetModelFlags(AnimBase::FlagSwitchAll);
    EXPECT_TRUE(model->SetNodeSwitch(2));
    EXPECT_EQ(model->QueryPhysicsLink(), 0);

    // These pointers serve for comparing addresses. After the swap the old objects must not be
    // read through them.
    Object* oldBody = Shown(*model);
    Object* oldSword = static_cast<Object*>(model->GetHandAttachment(3));
    EXPECT_FALSE(model->SetDetailLevel(0, false)) << "the same level changes nothing";
    EXPECT_EQ(Shown(*model), oldBody);
    EXPECT_EQ(model->GetHandAttachment(3), oldSword);

    ASSERT_TRUE(model->SetDetailLevel(2, false));
    ModelObject* body = Shown(*model);
    ASSERT_NE(body, oldBody);
    EXPECT_EQ(body->modelName, "hero_2");
    for (int32_t slot : {3, 4})
    {
        auto* weapon = dynamic_cast<ModelObject*>(model->GetHandAttachment(slot));
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->modelName, "sword_2") << slot;
        // The expected fourth component is the weapon's own, so this compares just the three
        // colour channels.
        EXPECT_EQ(weapon->GetTint(), Math::Vector4f(0.1f, 0.2f, 0.3f, weapon->GetTint().w)) << slot;
        EXPECT_EQ(weapon->GetScene(), &scene) << slot;
        // The swap has to hang each new weapon by itself; the test makes no further AttachWeapon
        // call.
        GraphicsStructures::ObjectAttachDependency* attachment = AttachmentOf(weapon);
        ASSERT_NE(attachment, nullptr) << slot;
        EXPECT_EQ(attachment->GetParentObject(), body) << slot << ": the weapon hangs on the new body";
    }
    EXPECT_EQ(body->GetTint().x, 0.1f);

    // Leaving the scene takes the weapons out before the body.
    scene.removed.clear();
    model->DetachFromScene();
    // The list was emptied just before the detach, so these three entries come from it alone and
    // their order can be checked by index.
    ASSERT_EQ(scene.removed.size(), 3u);
    EXPECT_EQ(scene.removed[0], model->GetHandAttachment(3));
    EXPECT_EQ(scene.removed[1], model->GetHandAttachment(4));
    EXPECT_EQ(scene.removed[2], body);
}

TEST_F(AttachmentFixture, TheHeadKindReleasesItsWeaponsOnceAndIsDestroyedCleanly)
{
    {
        // Created in an inner block so that its destructor runs before the last check, with a body
        // and a weapon loaded.
        std::unique_ptr<AnimBaseWield> model = MakeWield(4);
        EXPECT_EQ(model->GetKind(), 7);
        LoadHero(*model);
        model->AttachToScene(&scene);
        ASSERT_TRUE(model->LoadWeaponModel(u"sword", 3, 0, 0, 0));
        ASSERT_TRUE(model->AttachWeapon(3, 7, 4, 0, 20, 21));
        // One body and one sword. The count comes from the models themselves, so it shows both
        // leaks and double releases.
        EXPECT_EQ(models.live, 2);
        model->ReleaseModel();
        EXPECT_EQ(models.live, 0);
        EXPECT_EQ(model->GetHandAttachment(3), nullptr);
        // Releasing again with nothing loaded must change nothing; a count lowered twice would
        // show in the 2 expected after the reload.
        model->ReleaseModel();
        ASSERT_TRUE(model->LoadModel(u"hero", 5, 0, 0, Origin, Identity, false));
        // The reload uses the other hand, so between the release above and the destructor below
        // both slots are covered.
        ASSERT_TRUE(model->LoadWeaponModel(u"sword", 4, 0, 0, 0));
        EXPECT_EQ(models.live, 2);
    }
    EXPECT_EQ(models.live, 0) << "the destructors let go of body and weapon";
}

TEST_F(AttachmentFixture, TheWorldFindsTheBodysAndTheHeldWeaponsMaterialsThroughTheModel)
{
    std::unique_ptr<AnimBaseWield> model = MakeWield();
    EXPECT_TRUE(model->HasModelFlag(IAnimatedModel::HoldsWeaponsFlag));
    EXPECT_FALSE(model->HasModelFlag(IAnimatedModel::SecondObserverFlag));
    EXPECT_TRUE(model->GetObserverMaterials(0).empty()) << "nothing loaded yet";
    EXPECT_EQ(model->GetAttachmentModel(3), nullptr);
    ModelObject& body = LoadHero(*model);
    model->AttachToScene(&scene);
    // An empty hand answers the list query with an empty list and the single query below with
    // null, so callers need a null check just for the latter.
    EXPECT_EQ(model->GetAttachedMaterials(3), std::vector<IMaterialInstance*>()) << "an empty hand";
    EXPECT_EQ(model->GetPartMaterial(3), nullptr);
    ASSERT_TRUE(model->LoadWeaponModel(u"sword", 3, 0, 0, 0));
    ASSERT_TRUE(model->AttachWeapon(3, 7, 4, 0, 20, 21));
    auto* sword = static_cast<ModelObject*>(model->GetHandAttachment(3));

    // Only nodes with a material answer; the glow node of each object has none.
    Graphics::MaterialObjectInstance* bodyMaterial = body.meshes[0]->GetMaterialObjectInstance();
    Graphics::MaterialObjectInstance* swordMaterial = sword->meshes[0]->GetMaterialObjectInstance();
    // The sword is already in the hand, yet its material is not in this list: the observer query
    // covers the body alone.
    EXPECT_EQ(model->GetObserverMaterials(0), std::vector<IMaterialInstance*>{bodyMaterial});
    EXPECT_TRUE(model->GetObserverMaterials(1).empty()) << "the merged body has no second observer";
    EXPECT_EQ(model->GetAttachedMaterials(3), std::vector<IMaterialInstance*>{swordMaterial});
    EXPECT_EQ(model->GetPartMaterial(3), swordMaterial);
    EXPECT_EQ(model->GetPartMaterial(0), nullptr) << "the body keeps no per-part record";
    // Slot 4 is an empty hand while 2 and 5 are no hands at all; all three answer with an empty
    // list.
    for (int32_t slot : {2, 4, 5})
        EXPECT_TRUE(model->GetAttachedMaterials(slot).empty()) << slot;

    // The creature's gore pass reaches the body and the held weapon as one value.
    EXPECT_TRUE(CCCreature::ApplyGoreThreshold(model.get(), 0.75f));
    for (Graphics::MaterialObjectInstance* material : {bodyMaterial, swordMaterial})
    {
        const float* gore = material->GetFloatParameter(u"mml_fGoreThreshold");
        // An ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(gore, nullptr);
        EXPECT_EQ(*gore, 0.75f);
    }
    // And the tattoo read takes the weapon's array as the instance holds it.
    YDBase::YDDynArray<Math::VectorUA4f> tattoo;
    for (float v : {9.0f, 1.0f, 2.0f})
        tattoo.Add(Math::VectorUA4f(v, v, v, v));
    swordMaterial->SetVector4fArrayParameter(u"mml_vTattooParameters", &tattoo, false);
    TintRecord tint;
    CCCreature::ReadTattooParameters(model.get(), 3, tint);
    // The array holds 9, 1 and 2. Its first element is skipped: elements 1 and 2 go to colours 3
    // and 4, and colour 5 would need an element 3 that is not there, so it keeps the value the
    // record started with.
    EXPECT_EQ(tint.colours[3], Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(tint.colours[4], Math::Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
    EXPECT_EQ(tint.colours[5], Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f)) << "past the array: untouched";

    // The weapon's own model: what an item in the hand answers with, gone with the weapon.
    IAnimatedModel* held = model->GetAttachmentModel(3);
    ASSERT_NE(held, nullptr);
    // The held model and the hand attachment are two views of one object, not two copies.
    EXPECT_EQ(held->GetRenderObject(), static_cast<void*>(model->GetHandAttachment(3)));
    EXPECT_TRUE(held->IsLoaded());
    // This is the name of the model that was loaded; the scene object itself is called "weapon".
    EXPECT_EQ(Narrow(held->GetLoadedName()), "sword");
    EXPECT_EQ(model->GetAttachmentModel(4), nullptr);
    EXPECT_EQ(model->GetAttachmentModel(5), nullptr);
    // The pointer in held must not be used after this call, so the model is asked for again.
    model->ClearWeaponPart(3);
    EXPECT_EQ(model->GetAttachmentModel(3), nullptr);
    EXPECT_TRUE(model->GetAttachedMaterials(3).empty());
}

TEST_F(AttachmentFixture, AWeaponEquippedWhileTheBodyBuildsHangsOnItOnceItShows)
{
    // Point 10 names a node every built body has.
    rules.strings[{AnimBaseWield::AttachmentPointTable, 10, AnimBaseWield::AttachNodeColumn}] = u"glow";
    std::unique_ptr<AnimBaseWield> model = MakeWield();
    model->AttachToScene(&scene);
    ASSERT_TRUE(model->ForceDetailLevel(0));
    // The last argument is true here and false in the other tests: the body is not shown at once
    // but is built by the polls and the build step below.
    ASSERT_TRUE(model->LoadModel(u"hero", 5, 0, 0, Origin, Identity, true));
    ASSERT_TRUE(model->LoadWeaponModel(u"sword", 3, 0, 0, 0));
    ASSERT_TRUE(model->LoadWeaponModel(u"shield", 4, 0, 0, 0));
    // True means accepted, not hung: the item row is still -1 further down, and
    // HasPendingAttachment tells the two apart.
    EXPECT_TRUE(model->AttachWeapon(3, 10, 4, 0, 20, 21)) << "taken while the body builds";
    EXPECT_TRUE(model->AttachWeapon(4, 10, 4, 0, 20, 21));
    EXPECT_TRUE(model->HasPendingAttachment(3));
    model->DetachWeapon(4);
    EXPECT_FALSE(model->HasPendingAttachment(4)) << "a detach drops the waiting attachment";
    EXPECT_EQ(model->GetWeaponItemRow(3), -1);

    model->PollModelLoads();
    // The build is run by hand between two polls, which keeps the test in control of the moment
    // the body appears. After the second poll the body must show and the waiting attachment must
    // have been carried out.
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    ModelObject* body = Shown(*model);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(model->HasPendingAttachment(3));
    GraphicsStructures::ObjectAttachDependency* sword = AttachmentOf(model->GetHandAttachment(3));
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->GetParentNode(), body->FindNode(u"glow"));
    // The row changes from -1 to the requested point when the weapon is really hung.
    EXPECT_EQ(model->GetWeaponItemRow(3), 10);
    EXPECT_EQ(static_cast<Object*>(model->GetHandAttachment(3))->GetScene(), &scene);
    // The shield is still loaded, but its waiting attachment was dropped, so the body's arrival
    // must not hang it.
    EXPECT_EQ(AttachmentOf(model->GetHandAttachment(4)), nullptr);

    // Without a body on its way there is nothing to wait for.
    std::unique_ptr<AnimBaseWield> bare = MakeWield();
    // A weapon can be loaded without a body. It is the attach that needs a body shown or being
    // built, so it is refused here and nothing is kept for later.
    ASSERT_TRUE(bare->LoadWeaponModel(u"sword", 3, 0, 0, 0));
    EXPECT_FALSE(bare->AttachWeapon(3, 10, 4, 0, 20, 21));
    EXPECT_FALSE(bare->HasPendingAttachment(3));
}
