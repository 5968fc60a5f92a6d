#pragma once
// A concrete placed object for the tests, the registry around it, a command node source that
// counts what comes back, a recording model and the save documents of the classes' field sets.

#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "tests/support/FrozenWorldClock.h"
#include "tests/support/ScriptedAnimation.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PlacedObjectTest
{
struct TestObject final : CCObject
{
    explicit TestObject(ObjectId requested = InvalidObjectId, bool playerCharacter_ = false)
        : CCObject(GameObjectType::Placeable, requested), playerCharacter(playerCharacter_)
    {
    }
    void UpdateHostility() override {}
    void AITick() override {}
    int32_t GetCurrentHealth() override { return health; }

    int32_t health = -1;
    bool playerCharacter;

protected:
    bool AcceptsPlayerTag() override { return playerCharacter; }
};

// Starts the front of the object's queue by hand, as the command handler would without its
// sub-actions; the started node, or null.
inline CommandNode* StartQueuedCommand(CCObject& object)
{
    CommandNode* node = object.GetCommandQueue().TakeAt(0);
    object.GetActionState()->SetCurrentCommand(node);
    return node;
}

struct CountingNodeSource final : ICommandNodeSource
{
    CountingNodeSource() { previous = SetCommandNodeSource(this); }
    ~CountingNodeSource() override { SetCommandNodeSource(previous); }
    CommandNode* NewCommandNode() override
    {
        auto* node = new CommandNode();
        node->SetId(++nextId);
        ++made;
        return node;
    }
    CommandNode* AcquireCommandNode() override
    {
        ++made;
        return new CommandNode();
    }
    void ReleaseCommandNode(CommandNode* node) override
    {
        if (!node)
            return;
        ++released;
        delete node;
    }

    ICommandNodeSource* previous = nullptr;
    uint16_t nextId = 0;
    int made = 0;
    int released = 0;
};

// A model that records what it is told; its alignment record is the real one, which follows the
// model's scripted animation.
struct RecordingModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return orientation; }
    uint32_t GetBaseAnimation() const override { return baseAnimation; }
    void SetBaseAnimation(uint32_t animation) override { baseAnimation = animation; }
    void StartAnimation(uint32_t animation, float speed, float blend, float start, const YDBase::YDString&,
                        const YDBase::YDString&, bool startNow) override
    {
        calls.push_back("start " + std::to_string(animation) + " " + std::to_string(speed) + " " +
                        std::to_string(blend) + " " + std::to_string(start) + (startNow ? " now" : ""));
    }
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 77; }
    void SetHidden(bool hidden) override { calls.push_back(hidden ? "hide" : "show"); }
    int32_t GetStateIndex() const override { return 4; }
    bool CanPlay(uint32_t) const override { return true; }

    QmTest::ScriptedAnimation animation;
    Math::Quaternion orientation;
    uint32_t baseAnimation = 0;
    std::vector<std::string> calls;
};

struct Registry : ::testing::Test
{
    void SetUp() override { CGameObjectArray::Create(); }
    void TearDown() override { CGameObjectArray::Destroy(); }
};

// Placed objects inside a running game layer whose main AI master is the real one, on the frozen
// budget clock.
struct GameLayerRegistry : Registry
{
    void SetUp() override
    {
        Registry::SetUp();
        Client::GameLayerFactories factories;
        factories.aiMaster = [] {
            static AI::GameLayerAIWorld world;
            return std::make_unique<AI::CServerAIMaster>(world, &QmTest::FrozenBudgetClock, nullptr);
        };
        Client::RegisterGameLayerFactories(factories);
        CClientExoApp::CreateInstance();
        ASSERT_TRUE(CClientExoApp::GetInstance()->Initialize());
        master = static_cast<AI::CServerAIMaster*>(CClientExoApp::GetInstance()->GetAIMaster());
        ASSERT_NE(master, nullptr);
    }
    void TearDown() override
    {
        if (master)
            master->ClearEvents();
        CClientExoApp::GetInstance()->Shutdown();
        CClientExoApp::DestroyInstance();
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        Registry::TearDown();
    }
    AI::CServerAIMaster* master = nullptr;
};

inline std::u16string Text(const YDBase::YDString& text)
{
    return std::u16string(text.c_str(), text.Length());
}

// The per-field declarations a class combines, by name.
enum Declaration : uint32_t
{
    Base = 1u << 0,
    Template = 1u << 1,
    Orientation = 1u << 2,
    Active = 1u << 3,
    Immortal = 1u << 4,
    Plot = 1u << 5,
    Flag16455 = 1u << 6,
    EventScript = 1u << 7,
    Commands = 1u << 8,
    Variables = 1u << 9,
    Effects = 1u << 10,
    Animation = 1u << 11,
    InteractRadius = 1u << 12,
    Name = 1u << 13,
    // Field 16255 as text in place of a talk string.
    NameAsText = 1u << 14,
};

constexpr uint32_t CreatureSet = Base | Template | Orientation | Active | Immortal | Plot | Flag16455 | EventScript |
                                 Commands | Variables | Effects | Animation | InteractRadius | Name;
constexpr uint32_t PlaceableSet = Base | Template | Orientation | Active | Immortal | Plot | Flag16455 | EventScript |
                                  Commands | Variables | Effects | Name | InteractRadius;
constexpr uint32_t ItemSet = Base | Template | Plot | Variables | Effects;
constexpr uint32_t TriggerSet = Base | Orientation | Template | Active | EventScript | Commands | Variables;
constexpr uint32_t SoundSet = Base;
constexpr uint32_t WaypointSet = Base | Orientation | Active;
constexpr uint32_t AreaOfEffectSet = Base | Orientation | EventScript;
constexpr uint32_t StoreSet = Base | Template | EventScript;

// A save document whose root is a placed object's struct of the given declarations.
struct SaveDocument
{
    std::unique_ptr<GFF4Document> doc = std::make_unique<GFF4Document>();

    // The root struct is of the struct type, as the object's own struct would be.
    explicit SaveDocument(uint32_t set, uint32_t structType = YDBase::FourCC("OBJ1"))
    {
        doc->SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
        GFF4StructDefinition root(structType);
        if (set & Base)
            CCObject::DeclareBaseFields(root);
        if (set & Template)
            CCObject::DeclareTemplateField(root);
        if (set & Orientation)
            CCObject::DeclareOrientationField(root);
        if (set & Active)
            CCObject::DeclareActiveField(root);
        if (set & Immortal)
            CCObject::DeclareImmortalField(root);
        if (set & Plot)
            CCObject::DeclarePlotField(root);
        if (set & Flag16455)
            CCObject::DeclareField16455(root);
        if (set & EventScript)
            CCObject::DeclareEventScriptField(root);
        if (set & Commands)
            CCObject::DeclareCommandFields(root, *doc);
        if (set & Variables)
            CCObject::DeclareVarTableField(root, *doc);
        if (set & Effects)
            CCObject::DeclareEffectsField(root, *doc);
        if (set & Animation)
            CCObject::DeclareAnimationField(root);
        if (set & InteractRadius)
            CCObject::DeclareInteractRadiusField(root);
        if (set & Name)
            CCObject::DeclareNameField(root);
        if (set & NameAsText)
            root.AddField(CCObject::NameField, GFF4::String);
        EXPECT_EQ(doc->SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc->ApplySchema());
    }

    GFF4Struct Root() const { return doc->GetRootStruct(); }

    // The document written to bytes and read back, as a later load of the save would see it.
    void Reload()
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(doc->Validate());
        ASSERT_TRUE(doc->Serialize(bytes));
        doc = std::make_unique<GFF4Document>();
        ASSERT_TRUE(doc->Load(bytes.data(), bytes.size()));
    }
};
}
