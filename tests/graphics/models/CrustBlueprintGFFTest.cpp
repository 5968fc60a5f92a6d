// Crusts read from model files and built through the model manager: a host files its crust nodes
// by hook id; a crust object built over it gets a group node with one instance (and one copy of
// the subtree) per hook filed under its id, ties to the host's hooks through its crust map and
// follows them; maps whose shared lists differ in length refuse to tie; either object may go first.

#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectDependencies.h"
#include "graphics/scene/ObjectNodeCrust.h"
#include "resources/xml/XMLResourceRequest.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// Takes the bytes by value and owns them, so what GetData returns stays valid for as long as the
// hold lives, even if the map entry it was copied from is replaced.
class CrustBytesHold final : public XMLParser2::IResourceHold
{
public:
    explicit CrustBytesHold(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return m_bytes.data(); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

// Each character is narrowed to one char. The names in these tests are plain ASCII, so nothing is
// lost; a wider character would not survive the conversion.
std::string CrustText(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}

// A manager reading the fixture files it is given, with the real model readers.
class CrustModels
{
public:
    // The lambda keeps `this` and looks into `files` at the moment of each request, so files added
    // after construction are still found. A copied or moved CrustModels would leave the lambda
    // pointing at the old one.
    CrustModels()
        : manager(
              [this](const YDBase::YDString& name, uint32_t) -> std::unique_ptr<XMLParser2::IResourceHold>
              {
                  // A name with no entry gives a null hold, which is how the manager learns that a
                  // resource does not exist. The priority argument is ignored here.
                  const auto found = files.find(CrustText(name));
                  return found == files.end() ? nullptr : std::make_unique<CrustBytesHold>(found->second);
              })
    {
    }
    void Add(const std::vector<Fixtures::ModelSetFile>& set)
    {
        // A file whose name is already there replaces the earlier one, so the set added last wins.
        for (const Fixtures::ModelSetFile& file : set)
            files[file.name] = file.bytes;
    }
    // Gives the caller sole ownership as an Object. The downcast is unchecked and relies on the
    // manager building Objects; a null result passes through as null, so callers test for it.
    std::unique_ptr<Object> Build(const char16_t* model)
    {
        ObjectConstructionRequest request;
        request.modelName = model;
        return std::unique_ptr<Object>(static_cast<Object*>(manager.CreateObjectNow(request, -1).release()));
    }
    // `source` is the object whose hooks decide the instances. It is passed as a plain pointer and
    // stays owned by the caller; a null source goes to the manager as it is, which the refusal
    // checks below rely on.
    std::unique_ptr<Object> BuildCrust(const char16_t* model, Object* source)
    {
        ObjectConstructionRequest request;
        request.modelName = model;
        return std::unique_ptr<Object>(
            static_cast<Object*>(manager.CreateCrustObjectNow(request, source, -1).release()));
    }

    // Declared before the manager, so it is built first and destroyed last: the manager's fetch
    // reads this map and must not outlive it.
    std::map<std::string, std::vector<uint8_t>> files;
    GraphicsStructuresManager manager;
};

// The crust nodes below the crust object's root: its group node's instances.
std::vector<ObjectNodeCrust*> Instances(Object& crust)
{
    // Comes back empty both when there is no group node and when the group has no children, so a
    // test that needs instances checks the size before it indexes.
    std::vector<ObjectNodeCrust*> out;
    auto* group = dynamic_cast<ObjectNodeCrust*>(crust.GetRootNode()->FindNode(u"armour_crust"));
    if (!group)
        return out;
    // A child that is not a crust node is kept as a null entry rather than skipped, so the
    // positions in the result stay equal to the child positions in the group.
    for (ObjectNode* child : group->GetChildren())
        out.push_back(dynamic_cast<ObjectNodeCrust*>(child));
    return out;
}

// Compares the world position to within 1e-5 on each axis and leaves w alone. The node's name is
// printed on failure, because the failing line is the same for every caller.
void ExpectAt(ObjectNode& node, float x, float y, float z)
{
    Math::Vector4f at;
    node.GetWorldPosition(at);
    EXPECT_NEAR(at.x, x, 1e-5f) << CrustText(node.GetName());
    EXPECT_NEAR(at.y, y, 1e-5f) << CrustText(node.GetName());
    EXPECT_NEAR(at.z, z, 1e-5f) << CrustText(node.GetName());
}

TEST(CrustBlueprintGFF, AHostFilesItsCrustNodesByHookIdAndAMissingIdIsZero)
{
    // This test reads the model from memory with the builder itself, without a manager, so it
    // covers the node data and the registry on their own.
    Fixtures::ModelFile file = Fixtures::FixtureCrustHostModel("body", 3);
    Fixtures::ModelFileNode unmarked;
    unmarked.type = "crst";
    unmarked.name = "unmarked";
    unmarked.full = false;  // no 6235: hook id 0, not the constructed -1
    // Appended after the three hooks under the same root, so it must not disturb their order or
    // their count in the registry.
    file.nodes[0].children.push_back(unmarked);
    const std::vector<uint8_t> bytes = Fixtures::WriteModelFile(file);
    ModelHierarchyBuilderGFF builder(nullptr);
    ASSERT_TRUE(builder.ReadFromMemory(bytes.data(), bytes.size()));
    const std::shared_ptr<ObjectBlueprint> model = builder.GetBlueprint();
    // The last of the three hooks. The number in its name is its place in the file, counted from
    // 0; its hook id is 1, like that of the other two.
    const ObjectNodeBlueprint* hook = model->FindNode(u"body_hook2");
    ASSERT_NE(hook, nullptr);
    ASSERT_NE(hook->AsCrustBlueprint(), nullptr);
    EXPECT_TRUE(hook->IsCrust());
    EXPECT_EQ(hook->AsCrustBlueprint()->GetHookID(), 1);
    EXPECT_EQ(hook->GetNodeSize(), sizeof(ObjectNodeCrust));
    EXPECT_EQ(model->FindNode(u"unmarked")->AsCrustBlueprint()->GetHookID(), 0);

    std::unique_ptr<Object> body(model->CreateObject(u"body", 0, 0, 0));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->HasCrust());
    const ObjectCrustMap* map = body->GetCrustRegistry();
    ASSERT_NE(map, nullptr);
    // Nodes are grouped by id: three hooks under 1, the unmarked node under 0, and an id that
    // nothing uses counts zero rather than failing.
    EXPECT_EQ(map->Count(1), 3);
    EXPECT_EQ(map->Count(0), 1);
    EXPECT_EQ(map->Count(7), 0);
    for (int32_t k = 0; k < 3; ++k)
    {
        // Find returns a pointer to the list filed under one id, so k runs over the nodes that
        // share id 1 and not over the ids.
        auto* node = dynamic_cast<ObjectNodeCrust*>((*map->Find(1))[k]);
        ASSERT_NE(node, nullptr) << k;
        EXPECT_EQ(CrustText(node->GetName()), "body_hook" + std::to_string(k)) << "filed in the tree's order";
        EXPECT_EQ(node->GetHookID(), 1);
        EXPECT_EQ(node->GetKind(), ObjectNode::kKindPlain);
        EXPECT_EQ(node->GetCrustNodeType(), 13u);
    }
    // The lookups by id must agree with the list itself: the first node is entry 0, and a name
    // picks its entry among those of the same id, here entry 1.
    EXPECT_EQ(body->GetFirstCrustNode(1), (*map->Find(1))[0]);
    EXPECT_EQ(body->FindCrustNode(1, u"body_hook1"), (*map->Find(1))[1]);
}

TEST(CrustBlueprintGFF, ACrustObjectHasOneInstancePerHookAndFollowsTheHooksItIsTiedTo)
{
    CrustModels models;
    models.Add(Fixtures::FixtureCrustHostModelFiles("body", 3));
    models.Add(Fixtures::FixtureCrustModelFiles("armour"));
    std::unique_ptr<Object> body = models.Build(u"body");
    ASSERT_NE(body, nullptr);
    // Moved away from the origin so that a piece following its hook can be told from one left at
    // its own place. Hook k sits at x = 1 + k in the body, so it is now at 11 + k in the world.
    body->SetPosition(Math::Vector4f(10.0f, 0.0f, 0.0f, 1.0f));
    std::unique_ptr<Object> armour = models.BuildCrust(u"armour", body.get());
    ASSERT_NE(armour, nullptr);
    EXPECT_TRUE(armour->IsCrustObject());

    auto* group = dynamic_cast<ObjectNodeCrust*>(armour->GetRootNode()->FindNode(u"armour_crust"));
    ASSERT_NE(group, nullptr);
    // The group carries a reserved id instead of the hook id 1 of its instances. That keeps it
    // apart from the nodes that are to be tied.
    EXPECT_EQ(group->GetHookID(), ObjectNodeCrust::kGroupHookId);
    const std::vector<ObjectNodeCrust*> instances = Instances(*armour);
    ASSERT_EQ(instances.size(), 3u);
    for (ObjectNodeCrust* instance : instances)
    {
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetHookID(), 1);
        ASSERT_EQ(instance->GetChildCount(), 1u) << "each instance has its own subtree";
        EXPECT_EQ(CrustText(instance->GetChild(0)->GetName()), "armour_mesh");
    }
    const ObjectCrustMap* map = armour->GetCrustRegistry();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Count(1), 3) << "the instances are filed, the group is not";
    EXPECT_EQ(map->Count(ObjectNodeCrust::kGroupHookId), 0);
    // Without a source the size is that of one plain subtree. With the body as source it is one
    // subtree for each of the three matching hooks plus the group node, hence 3 * subtree +
    // sizeof(ObjectNodeCrust).
    const ObjectNodeBlueprint* crustBlueprint = group->GetBlueprint();
    const uint32_t subtree = crustBlueprint->GetTreeNodeSize(nullptr);
    EXPECT_EQ(crustBlueprint->GetTreeNodeSize(body.get()), 3 * subtree + sizeof(ObjectNodeCrust));

    // The call is made on the host and the crust is the argument. The result shows on the crust's
    // side: its map now names the body as its owner.
    EXPECT_TRUE(body->AttachToObject(armour.get()));
    EXPECT_EQ(map->GetOwner(), body.get());
    // The ties take effect in a transform pass, so the crust is marked and updated before any
    // position is read.
    armour->MarkForUpdate();
    armour->UpdateTransform(nullptr);
    for (int32_t k = 0; k < 3; ++k)
    {
        // The hook is looked up by name, independently of the map, so the next check proves that
        // instance k is paired with hook k and not merely with some hook of the same id.
        ObjectNode* hook = body->FindCrustNode(1, YDBase::YDString(("body_hook" + std::to_string(k)).c_str()));
        EXPECT_EQ(map->FindMatch(instances[k]), hook);
        ASSERT_NE(instances[k]->GetHeldDependency(), nullptr);
        EXPECT_EQ(instances[k]->GetHeldDependency()->GetParentNode(), hook);
        // For k = 2 the hook is at 10 + 3 = 13, so the instance is expected at x = 13 and its mesh
        // at the same x, 0.5 higher in z. The child's check shows that the tie carries the whole
        // subtree.
        ExpectAt(*instances[k], 11.0f + k, 0.0f, 0.0f);
        ExpectAt(*instances[k]->GetChild(0), 11.0f + k, 0.0f, 0.5f);
    }

    // The host moves: the pieces follow at the next pass.
    body->SetPosition(Math::Vector4f(0.0f, 4.0f, 0.0f, 1.0f));
    armour->MarkForUpdate();
    armour->UpdateTransform(nullptr);
    // The body went from x = 10 to x = 0 and to y = 4, so the third piece goes from (13, 0, 0.5)
    // to (3, 4, 0.5).
    ExpectAt(*instances[2]->GetChild(0), 3.0f, 4.0f, 0.5f);

    // Detaching has to clear three places: the map's owner, the dependency held by each instance,
    // and the host's list of attachments. The instances themselves stay, since the armour owns
    // them.
    body->DetachFromObject(armour.get());
    EXPECT_EQ(map->GetOwner(), nullptr);
    EXPECT_EQ(instances[0]->GetHeldDependency(), nullptr);
    EXPECT_TRUE(body->GetParentAttachments().empty());
}

TEST(CrustBlueprintGFF, WhatASourceFilesDecidesTheInstancesAndUnequalListsRefuseToTie)
{
    CrustModels models;
    models.Add(Fixtures::FixtureCrustHostModelFiles("body", 3));
    models.Add(Fixtures::FixtureCrustHostModelFiles("child", 2));
    models.Add(Fixtures::FixtureMeshModelFiles("plain"));
    Fixtures::ModelFile other = Fixtures::FixtureCrustHostModel("other", 2);
    // Every hook of this model is moved to id 4, so it still files nodes but shares no id with the
    // armour, whose instances use 1.
    for (Fixtures::ModelFileNode& node : other.nodes[0].children)
        node.hookId = 4;
    // Filed under the name the manager will ask for when "other" is built. The model is written by
    // hand because its nodes had to be changed first.
    models.files["other.mmh"] = Fixtures::WriteModelFile(other);
    models.Add(Fixtures::FixtureCrustModelFiles("armour"));
    std::unique_ptr<Object> body = models.Build(u"body");
    std::unique_ptr<Object> child = models.Build(u"child");
    std::unique_ptr<Object> plain = models.Build(u"plain");
    std::unique_ptr<Object> elsewhere = models.Build(u"other");
    ASSERT_TRUE(body && child && plain && elsewhere);

    // A source that files nodes, none under the crust's id: the group node alone.
    std::unique_ptr<Object> bare = models.BuildCrust(u"armour", elsewhere.get());
    ASSERT_NE(bare, nullptr);
    ObjectNode* group = bare->GetRootNode()->FindNode(u"armour_crust");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetChildCount(), 0u);
    // With no instances there is nothing to file, and the registry is then null rather than an
    // empty map, so callers must test the pointer.
    EXPECT_EQ(bare->GetCrustRegistry(), nullptr);
    // A source that files none at all is refused, by the manager and by the blueprint's crust node.
    EXPECT_EQ(models.BuildCrust(u"armour", plain.get()), nullptr);
    EXPECT_EQ(models.BuildCrust(u"armour", nullptr), nullptr);
    // Found in the manager's weak cache because `bare` is still alive and keeps the armour's model
    // with it.
    const std::shared_ptr<ObjectBlueprint> armourModel = models.manager.FindBlueprint(u"armour");
    ASSERT_NE(armourModel, nullptr);
    // Going straight to the blueprint passes by the manager's refusal. The object is still built,
    // but its crust node is left out, group and all.
    std::unique_ptr<Object> none(armourModel->CreateCrustObject(u"none", plain.get(), 0, 0, 0));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetRootNode()->FindNode(u"armour_crust"), nullptr);

    // Three instances cannot tie to two hooks: nothing changes.
    std::unique_ptr<Object> armour = models.BuildCrust(u"armour", body.get());
    ASSERT_NE(armour, nullptr);
    ObjectCrustMap* map = armour->GetCrustMap();
    // The armour has three instances under id 1 and the child two hooks, so Connect returns false.
    // The checks that follow show it refuses as a whole: no owner, no attachment on the child and
    // no instance tied.
    EXPECT_FALSE(map->Connect(*child));
    EXPECT_EQ(map->GetOwner(), nullptr);
    EXPECT_TRUE(child->GetParentAttachments().empty());
    for (ObjectNodeCrust* instance : Instances(*armour))
        EXPECT_EQ(instance->GetHeldDependency(), nullptr);
    // Matches compares the lists of ids that both maps have. Id 1 with three against two fails;
    // ids 1 and 4 have nothing to compare and pass. True therefore means that no shared list
    // disagrees, not that there is anything to tie.
    EXPECT_FALSE(map->Matches(child->GetCrustRegistry()));
    EXPECT_TRUE(map->Matches(elsewhere->GetCrustRegistry())) << "no id in common";
    EXPECT_FALSE(map->Connect(*armour)) << "never to its own nodes";
}

TEST(CrustBlueprintGFF, EitherObjectMayGoFirstAndADetachFromAnotherObjectOnlyForgetsTheHost)
{
    CrustModels models;
    models.Add(Fixtures::FixtureCrustHostModelFiles("body", 2));
    models.Add(Fixtures::FixtureCrustModelFiles("armour"));

    // The host goes before the crust is detached: the crust forgets it and still updates.
    std::unique_ptr<Object> body = models.Build(u"body");
    std::unique_ptr<Object> armour = models.BuildCrust(u"armour", body.get());
    ASSERT_TRUE(body && armour);
    // Connect makes the tie from the crust's side, with the host as the argument, and the host
    // then lists the map among those it hosts.
    ASSERT_TRUE(armour->GetCrustMap()->Connect(*body));
    EXPECT_EQ(body->GetHostedCrustMaps().size(), 1u);
    // The host is destroyed while its hooks are still tied. The map's owner and each instance's
    // dependency must be cleared on the way, or they would point at freed nodes.
    body.reset();
    EXPECT_EQ(armour->GetCrustMap()->GetOwner(), nullptr);
    EXPECT_EQ(armour->GetCrustMap()->FindMatch(Instances(*armour)[0]), nullptr);
    for (ObjectNodeCrust* instance : Instances(*armour))
        EXPECT_EQ(instance->GetHeldDependency(), nullptr);
    // A pass after the host is gone has to run without reaching for its hooks; finishing it is the
    // check.
    armour->MarkForUpdate();
    armour->UpdateTransform(nullptr);
    armour.reset();

    // The crust goes first: the host's lists lose its ties and its map.
    body = models.Build(u"body");
    armour = models.BuildCrust(u"armour", body.get());
    ASSERT_TRUE(armour->GetCrustMap()->Connect(*body));
    // There is one attachment per tied instance, not one per crust object: two hooks make two.
    EXPECT_EQ(body->GetParentAttachments().size(), 2u);
    armour.reset();
    EXPECT_TRUE(body->GetParentAttachments().empty());
    EXPECT_TRUE(body->GetHostedCrustMaps().empty());

    // Detached from an object that is not its host, a map forgets the host and keeps its ties;
    // the host going later still unties them.
    std::unique_ptr<Object> stranger = models.Build(u"body");
    armour = models.BuildCrust(u"armour", body.get());
    ASSERT_TRUE(armour->GetCrustMap()->Connect(*body));
    // The stranger is built from the same model as the host but is a different object, so the map
    // cannot tell them apart by model and has to compare the objects.
    armour->GetCrustMap()->Disconnect(*stranger);
    EXPECT_EQ(armour->GetCrustMap()->GetOwner(), nullptr);
    EXPECT_TRUE(body->GetHostedCrustMaps().empty());
    // Here the two records part ways: the map has no owner and the body no longer lists it, yet
    // the instance is still tied. The untying when the body goes therefore cannot depend on the
    // hosted list, which is already empty.
    EXPECT_NE(Instances(*armour)[1]->GetHeldDependency(), nullptr);
    body.reset();
    EXPECT_EQ(Instances(*armour)[1]->GetHeldDependency(), nullptr);
    armour.reset();
}
}
