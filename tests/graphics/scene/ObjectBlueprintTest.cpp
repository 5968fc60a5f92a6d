// The model description objects are built from: names of unnamed objects, the box, the node tree
// with merged parts, the export table and what a build refuses.

#include "base/app/services/IGraphicsStructures.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// Bones answer as bones; everything else is a plain node.
class ModelBoneBlueprint final : public ObjectNodeBlueprint
{
public:
    explicit ModelBoneBlueprint(const char16_t* nodeName) : ObjectNodeBlueprint(nodeName) {}
    bool IsBone() const override { return true; }
};

std::string ModelNodeName(const ObjectNode& node)
{
    return std::string(node.GetName().begin(), node.GetName().end());
}

std::vector<std::string> ModelChildNames(const ObjectNode& node)
{
    std::vector<std::string> names;
    for (const ObjectNode* child : node.GetChildren())
        names.push_back(ModelNodeName(*child));
    return names;
}

template <class T>
T* AddModelNode(ObjectNodeBlueprint& parent, const char16_t* nodeName)
{
    auto child = std::make_unique<T>(nodeName);
    T* raw = child.get();
    parent.AddChild(std::move(child));
    return raw;
}

// A skeleton "root" with bones "spine" and "arm", the spine carrying a mesh "torso".
std::shared_ptr<ObjectBlueprint> MakeBody(const char16_t* modelName = u"body.mmh")
{
    auto blueprint = std::make_shared<ObjectBlueprint>();
    blueprint->name = modelName;
    blueprint->rootNode = std::make_unique<ModelBoneBlueprint>(u"root");
    auto* spine = AddModelNode<ModelBoneBlueprint>(*blueprint->rootNode, u"spine");
    AddModelNode<ObjectNodeBlueprint>(*spine, u"torso");
    AddModelNode<ModelBoneBlueprint>(*blueprint->rootNode, u"arm");
    blueprint->boundingBoxMin = Math::Vector4f(2.0f, 4.0f, 6.0f, 2.0f);
    blueprint->boundingBoxMax = Math::Vector4f(4.0f, 8.0f, 12.0f, 2.0f);
    blueprint->boneCount = 3;
    return blueprint;
}

void ExpectModelBox(Object& object, const Math::Vector3f& low, const Math::Vector3f& high)
{
    float minimum[3];
    float maximum[3];
    object.GetBounds(minimum, maximum, false);
    EXPECT_FLOAT_EQ(minimum[0], low.x);
    EXPECT_FLOAT_EQ(minimum[1], low.y);
    EXPECT_FLOAT_EQ(minimum[2], low.z);
    EXPECT_FLOAT_EQ(maximum[0], high.x);
    EXPECT_FLOAT_EQ(maximum[1], high.y);
    EXPECT_FLOAT_EQ(maximum[2], high.z);
}
}

TEST(ObjectBlueprintTest, UnnamedObjectsAreNumberedPerBlueprintAndNamesAreKept)
{
    auto chair = MakeBody(u"chair.v2.mmh");
    auto again = MakeBody(u"chair.v2.mmh");
    std::vector<std::unique_ptr<Object>> built;
    for (const char16_t* name : {u"", u"", u"Throne", u""})
        built.emplace_back(chair->CreateObject(name, 0, 0, 0));
    built.emplace_back(again->CreateObject(u"", 0, 0, 0));
    std::vector<std::string> names;
    for (const auto& object : built)
    {
        ASSERT_NE(object, nullptr);
        names.emplace_back(object->GetName().begin(), object->GetName().end());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"chair", "chair2", "Throne", "chair3", "chair"}));

    // A clone is a second object of the same blueprint.
    std::unique_ptr<Graphics::IBaseObject> clone(built[0]->Clone(u"Copy"));
    ASSERT_NE(clone, nullptr);
    auto* copy = static_cast<Object*>(clone.get());
    EXPECT_EQ(copy->GetAnimatableData()->get(), chair.get());
    EXPECT_EQ(ModelChildNames(*copy->GetRootNode()), (std::vector<std::string>{"spine", "arm"}));
}

TEST(ObjectBlueprintTest, UnnamedNamesStayDistinctAcrossThreads)
{
    auto blueprint = MakeBody(u"crate");
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::vector<std::string>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&blueprint, &taken, t] {
            for (int i = 0; i < kEach; ++i)
            {
                const YDBase::YDString name = blueprint->TakeUnnamedName();
                taken[t].emplace_back(name.begin(), name.end());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> all;
    for (const auto& names : taken)
        all.insert(names.begin(), names.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(all.count("crate"), 1u);
    EXPECT_EQ(all.count("crate800"), 1u);
}

TEST(ObjectBlueprintTest, BoxIsDividedByItsWAndWidenedByMergedParts)
{
    auto body = MakeBody();
    std::unique_ptr<Object> plain(body->CreateObject(u"plain", 0, 0, 0));
    ExpectModelBox(*plain, {1.0f, 2.0f, 3.0f}, {2.0f, 4.0f, 6.0f});

    body->boundingBoxMin = Math::Vector4f(-1.0f, -2.0f, -3.0f, 0.0f);
    std::unique_ptr<Object> unscaled(body->CreateObject(u"unscaled", 0, 0, 0));
    ExpectModelBox(*unscaled, {-1.0f, -2.0f, -3.0f}, {2.0f, 4.0f, 6.0f});

    // Armour: the same bones, a breastplate on the spine with a strap bone of its own, a cape.
    auto armour = std::make_shared<ObjectBlueprint>();
    armour->rootNode = std::make_unique<ModelBoneBlueprint>(u"root");
    auto* spine = AddModelNode<ModelBoneBlueprint>(*armour->rootNode, u"spine");
    auto* plate = AddModelNode<ObjectNodeBlueprint>(*spine, u"breastplate");
    AddModelNode<ModelBoneBlueprint>(*plate, u"strap");
    AddModelNode<ObjectNodeBlueprint>(*armour->rootNode, u"cape");
    armour->boundingBoxMin = Math::Vector4f(0.0f, -5.0f, 0.0f, 1.0f);
    armour->boundingBoxMax = Math::Vector4f(0.0f, 0.0f, 20.0f, 1.0f);
    auto helmet = std::make_shared<ObjectBlueprint>();
    helmet->rootNode = std::make_unique<ModelBoneBlueprint>(u"root");
    helmet->boundingBoxMax = Math::Vector4f(9.0f, 0.0f, 0.0f, 1.0f);
    // A part for another skeleton, and parts that cannot be merged at all.
    auto stranger = std::make_shared<ObjectBlueprint>();
    stranger->rootNode = std::make_unique<ModelBoneBlueprint>(u"pelvis");
    AddModelNode<ObjectNodeBlueprint>(*stranger->rootNode, u"skirt");
    stranger->boundingBoxMax = Math::Vector4f(100.0f, 100.0f, 100.0f, 1.0f);
    auto empty = std::make_shared<ObjectBlueprint>();

    std::unique_ptr<Object> dressed(
        body->CreateObject(u"dressed", 0, 0, 0, {armour, nullptr, stranger, empty, helmet}));
    ASSERT_NE(dressed, nullptr);
    ExpectModelBox(*dressed, {-1.0f, -5.0f, -3.0f}, {9.0f, 4.0f, 20.0f});
    const ObjectNode& root = *dressed->GetRootNode();
    EXPECT_EQ(ModelChildNames(root), (std::vector<std::string>{"spine", "arm", "cape"}));
    EXPECT_EQ(ModelChildNames(*root.GetChild(0)), (std::vector<std::string>{"torso", "breastplate"}));
    EXPECT_EQ(ModelChildNames(*root.GetChild(0)->GetChild(1)), (std::vector<std::string>{"strap"}));
    EXPECT_EQ(root.GetChild(2)->GetOwner(), dressed.get());

    // The object keeps the parts whose nodes it carries.
    const std::weak_ptr<ObjectBlueprint> kept = armour;
    armour.reset();
    EXPECT_FALSE(kept.expired());
    dressed.reset();
    EXPECT_TRUE(kept.expired());
}

TEST(ObjectBlueprintTest, ExportsFillTheTableFromNodesAndTheModel)
{
    auto body = MakeBody();
    body->exportCount = 6;
    body->useRemoteMaterial = true;
    body->remoteMaterialAlpha = 0.25f;
    body->rootNode->children[0]->exports = {
        {u"SpineTurn", ExportRecord::kQuaternion, 0, 0},
        {u"Stretch", ExportRecord::kVector3, 27, 1},
        {u"Past", ExportRecord::kQuaternion, 0, 4},
    };
    // The arm drives the same turn: it gets a copy of what the spine's entry receives.
    body->rootNode->children[1]->exports = {{u"SpineTurn", ExportRecord::kQuaternion, 0, 0}};
    body->exports = {
        {u"Place", ExportRecord::kVector3, 5, 1},
        {u"Grow", ExportRecord::kFloat32, 26, 2},
        // A vector aimed at the one-float scale would write past it.
        {u"Swell", ExportRecord::kVector3, 26, 3},
        {u"Beyond", ExportRecord::kFloat32, 26, 6},
        {u"Tint", ExportRecord::kColor4, 33, 4},
        {u"Fade", ExportRecord::kFloat32, 35, 5},
    };
    std::unique_ptr<Object> object(body->CreateObject(u"exported", 0, 0, 0));
    ASSERT_EQ(object->GetExportTableSize(), 6u);
    ASSERT_NE(object->GetDecalParameters(), nullptr);
    ObjectNode* spine = object->GetRootNode()->GetChild(0);
    ObjectNode* arm = object->GetRootNode()->GetChild(1);

    struct Case
    {
        uint32_t index;
        int32_t kind;
        void* target;
        const char16_t* name;
    };
    const Case cases[] = {
        {0, 2, spine->GetRotationPointer(), u"SpineTurn"},
        {1, 1, object->GetPropertyAddress(5), u"Place"},
        {2, 0, object->GetPropertyAddress(26), u"Grow"},
        {3, ParameterBinding::kUnbound, nullptr, nullptr},
        {4, 3, &object->GetDecalParameters()->colour, u"Tint"},
        {5, 0, &object->GetDecalParameters()->secondValue, u"Fade"},
    };
    for (const Case& c : cases)
    {
        const ParameterBinding& entry = *object->GetExportEntry(c.index);
        EXPECT_EQ(entry.kind, c.kind) << c.index;
        EXPECT_EQ(entry.target, c.target) << c.index;
        if (c.name)
        {
            EXPECT_EQ(YDBase::YDString(entry.name), YDBase::YDString(c.name)) << c.index;
        }
    }

    EXPECT_EQ(object->GetExportEntry(5)->rest[0], 0.25f) << "the entry starts from the model's alpha";

    spine->SetRotation(Math::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    object->SetTransformChanged(true);
    object->UpdateTransformCopies(0.0);
    EXPECT_EQ(arm->GetRotation(), Math::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(ObjectBlueprintTest, BlueprintsThatCannotBeBuiltGiveNoObject)
{
    ObjectBlueprint rootless;
    EXPECT_EQ(rootless.CreateObject(u"none", 0, 0, 0), nullptr);
    EXPECT_EQ(rootless.FindNode(u"root"), nullptr);

    auto huge = MakeBody();
    huge->boneCount = ObjectBlueprint::kMaxTableSize + 1;
    EXPECT_EQ(huge->CreateObject(u"bones", 0, 0, 0), nullptr);
    huge->boneCount = 3;
    huge->exportCount = 0x7FFFFFFF;
    EXPECT_EQ(huge->CreateObject(u"exports", 0, 0, 0), nullptr);
    huge->exportCount = ObjectBlueprint::kMaxTableSize;
    std::unique_ptr<Object> largest(huge->CreateObject(u"largest", 0, 0, 0));
    EXPECT_NE(largest, nullptr);

    EXPECT_EQ(huge->FindNode(u"torso")->name, YDBase::YDString(u"torso"));
    EXPECT_EQ(huge->FindNode(u"Torso"), nullptr) << "model node names compare exactly";
}

namespace
{
// Remembers the source object each build hands it and asks the object for a light sample.
class ModelCrustRootBlueprint final : public ObjectNodeBlueprint
{
public:
    explicit ModelCrustRootBlueprint(const char16_t* nodeName, uint32_t objectFlags = 0)
        : ObjectNodeBlueprint(nodeName), m_objectFlags(objectFlags)
    {
    }
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override
    {
        sources.push_back(sourceObject);
        if (m_objectFlags)
            object->SetFlags(m_objectFlags);
        return ObjectNodeBlueprint::CreateNode(counter, object, sourceObject, objectBlueprint, driver);
    }
    mutable std::vector<Object*> sources;

private:
    uint32_t m_objectFlags;
};

class ModelFaceActor final : public FaceActor
{
};

// Makes a face player for the one blueprint it knows and records what it gives back.
class ModelFaceServices final : public ObjectServices
{
public:
    FaceActor* CreateFaceActor(FacialAnimation::FacialAnimationBlueprint& blueprint) override
    {
        asked.push_back(&blueprint);
        return new ModelFaceActor();
    }
    void ReleaseFaceActor(FaceActor* actor) override
    {
        ++released;
        delete actor;
    }
    std::vector<FacialAnimation::FacialAnimationBlueprint*> asked;
    int released = 0;
};

// Lends numbered records and takes them back.
class ModelLightSamples final : public Graphics::IGraphicsStructuresManager
{
public:
    void* GetLightSample() override
    {
        ++lent;
        return &record;
    }
    void ReleaseLightSample(void*& holder) override
    {
        returned.push_back(holder);
        holder = nullptr;
    }
    int record = 0;
    int lent = 0;
    std::vector<void*> returned;
};
}

TEST(ObjectBlueprintTest, ABuildTakesAFacePlayerALightSampleAndSortsItsExportsWhenAsked)
{
    ModelFaceServices faces;
    ObjectServices::Install(&faces);
    ModelLightSamples samples;
    Graphics::IGraphicsStructuresManager::Install(&samples);

    auto blueprint = std::make_shared<ObjectBlueprint>();
    blueprint->name = u"head";
    blueprint->rootNode = std::make_unique<ModelCrustRootBlueprint>(u"root", ObjectBlueprint::kLightSampleFlag);
    blueprint->facialAnimationBlueprint = reinterpret_cast<FacialAnimation::FacialAnimationBlueprint*>(&faces);
    blueprint->exportCount = 4;
    blueprint->sortExports = true;
    blueprint->exports = {
        {u"Zoom", ExportRecord::kFloat32, 26, 0},
        {u"Place", ExportRecord::kVector3, 5, 2},
        {u"place", ExportRecord::kQuaternion, 4, 3},
    };
    {
        std::unique_ptr<Object> object(blueprint->CreateObject(u"face", 0, 0, 0));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(faces.asked.size(), 1u);
        EXPECT_NE(dynamic_cast<ModelFaceActor*>(object->GetFaceActor()), nullptr);
        EXPECT_EQ(object->GetLightSample(), &samples.record);

        // Code-unit order: the unbound entry (empty name) first, capitals before small letters.
        std::vector<std::u16string> names;
        for (uint32_t i = 0; i < object->GetExportTableSize(); ++i)
        {
            const ParameterBinding& entry = *object->GetExportEntry(i);
            names.emplace_back(entry.kind == ParameterBinding::kUnbound ? u"" : entry.name);
        }
        EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"Place", u"Zoom", u"place"}));
        EXPECT_EQ(object->GetExportEntry(1)->target, object->GetPropertyAddress(5));
    }
    EXPECT_EQ(faces.released, 1);
    EXPECT_EQ(samples.returned, std::vector<void*>{&samples.record});

    Graphics::IGraphicsStructuresManager::Install(nullptr);
    ObjectServices::Install(nullptr);
}

TEST(ObjectBlueprintTest, ACrustObjectIsBuiltOverItsSourceAlone)
{
    auto crust = std::make_shared<ObjectBlueprint>();
    crust->name = u"armour_crust";
    auto* root = new ModelCrustRootBlueprint(u"crust");
    crust->rootNode.reset(root);
    crust->useRemoteMaterial = true;
    crust->boundingBoxMin = Math::Vector4f(-2.0f, -2.0f, -2.0f, 2.0f);
    crust->boundingBoxMax = Math::Vector4f(2.0f, 2.0f, 2.0f, 2.0f);
    crust->exportCount = 1;
    crust->exports = {{u"Grow", ExportRecord::kFloat32, 26, 0}};
    crust->facialAnimationBlueprint = reinterpret_cast<FacialAnimation::FacialAnimationBlueprint*>(root);

    auto body = MakeBody();
    std::unique_ptr<Object> source(body->CreateObject(u"body", 0, 0, 0));
    source->AddCrustNode(3, source->GetRootNode()->GetChild(0));

    EXPECT_EQ(crust->CreateCrustObject(u"none", nullptr, 0, 0, 0), nullptr);
    std::unique_ptr<Object> first(crust->CreateCrustObject(u"", source.get(), 0, 0, 0));
    std::unique_ptr<Object> second(crust->CreateCrustObject(u"", source.get(), 0, 0, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(root->sources, (std::vector<Object*>{source.get(), source.get()}));
    EXPECT_EQ(std::u16string(first->GetName().c_str()), u"armour_crust");
    EXPECT_EQ(std::u16string(second->GetName().c_str()), u"armour_crust2");
    EXPECT_TRUE(first->IsCrustObject());
    EXPECT_FALSE(source->IsCrustObject());
    EXPECT_EQ(first->GetAnimatableData()->get(), crust.get());
    EXPECT_NE(first->GetDecalParameters(), nullptr);
    EXPECT_EQ(first->GetFaceActor(), nullptr) << "a crust object takes no face player";
    ExpectModelBox(*first, {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(first->GetExportEntry(0)->target, first->GetPropertyAddress(26));
}
