// The script a placed object runs for a signalled event: the rules table of event scripts names one
// for some event types, and that one wins over the event's own script name and the object's event
// script. The tables and scripts are read from a folder like any content.
#include "client/CClientExoApp.h"
#include "tests/support/FrozenWorldClock.h"
#include "client/GameLayerServices.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/data/CScriptEvent.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/FakeScriptImplementer.h"
#include "tests/support/ScriptAssembler.h"
#include "tests/support/ScriptFolder.h"
#include "world/objects/CCObject.h"

#include "base/objects/CGameObjectArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ObjectEventsRulesTestLocal
{
namespace
{
using namespace GdaTest;

struct Placed final : CCObject
{
    Placed() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
};

QmTest::FakeScriptImplementer* g_commands = nullptr;

void NoPause(uint32_t)
{
}

class ObjectEventRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGameObjectArray::Create();
        C2DAManager::SetSleepFunction(&NoPause);
        Client::GameLayerFactories factories;
        factories.aiMaster = [] {
            static AI::GameLayerAIWorld world;
            return std::make_unique<AI::CServerAIMaster>(world, &QmTest::FrozenBudgetClock, nullptr);
        };
        factories.engineCommands = [](CVirtualMachine& machine, IScriptGameLayer&) {
            auto commands = std::make_unique<QmTest::FakeScriptImplementer>(&machine);
            g_commands = commands.get();
            return std::unique_ptr<CVirtualMachineCmdImplementer>(std::move(commands));
        };
        Client::RegisterGameLayerFactories(factories);

        // Event scripts: type 5 has its own script, type 6 a row with no name, type 7 no row.
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(114), S(u"eventscripts")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        Table scripts;
        scripts.columns = {{H(u"ID"), Kind::Int}, {H(u"script"), Kind::String}};
        scripts.rows = {{I(5), S(u"rule_script")}, {I(6), S(u"")}};
        folder.Add("eventscripts.gda", AsString(Write(scripts)));
        for (const auto& [name, mark] : {std::pair{"rule_script", 1}, {"named_script", 2}, {"own_script", 3}})
            folder.Add(std::string(name) + ".ncs", QmTest::ScriptAssembler().Int(mark).Command(0, 1).Return().File());

        CClientExoApp::CreateInstance();
        ASSERT_TRUE(CClientExoApp::GetInstance()->Initialize());
        ASSERT_NE(g_commands, nullptr);
        ASSERT_EQ(CRules::GetInstance()->Get2DARowIndex(114, 5), 0) << "the game layer read the event scripts";
    }
    void TearDown() override
    {
        if (auto* master = static_cast<AI::CServerAIMaster*>(CClientExoApp::GetInstance()->GetAIMaster()))
            master->ClearEvents();
        CClientExoApp::GetInstance()->Shutdown();
        CClientExoApp::DestroyInstance();
        g_commands = nullptr;
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        C2DAManager::SetSleepFunction(nullptr);
        CGameObjectArray::Destroy();
    }

    QmTest::ScriptFolder folder;
};

TEST_F(ObjectEventRules, TheRulesTableScriptWinsOverTheEventsAndTheObjectsOwn)
{
    Placed object;
    object.SetEventScript(YDBase::YDString(u"own_script"));
    struct Case
    {
        int32_t type;
        const char16_t* eventScript;
        int32_t ran; // the script's mark
    };
    const Case cases[] = {
        {5, u"named_script", 1}, {5, u"", 1},        // the table names a script
        {6, u"named_script", 2}, {6, u"", 3},        // its row names none
        {7, u"named_script", 2}, {7, u"", 3},        // no row for the type
    };
    for (const Case& c : cases)
    {
        g_commands->recorded.clear();
        auto* event = new CScriptEvent();
        event->SetEventType(c.type);
        event->SetScriptName(YDBase::YDString(c.eventScript));
        object.SignalEvent(event);
        EXPECT_EQ(g_commands->recorded, std::vector<int32_t>{c.ran}) << c.type << " " << (c.eventScript[0] ? "named" : "");
    }

    // A switched-off type runs nothing, whichever script the table names.
    g_commands->recorded.clear();
    object.SetEventEnabled(5, false);
    auto* event = new CScriptEvent();
    event->SetEventType(5);
    object.SignalEvent(event);
    EXPECT_TRUE(g_commands->recorded.empty());
}
}
}
