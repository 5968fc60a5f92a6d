#include "client/GameLayerServices.h"

#include "client/IGameModeController.h"
#include "platform/win32/NationalLanguage.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineCmdImplementer.h"

#include <chrono>

namespace Client
{
bool IAIMaster::QueueScriptEventNow(std::unique_ptr<CScriptEvent> event, ObjectId caller, ObjectId target)
{
    if (!event || AddEventDelayed(0, 0, caller, target, ScriptEventId, event.get()) == 0)
        return false;
    event.release();
    return true;
}

namespace
{
GameLayerFactories g_factories;
TickClock g_tickClock = nullptr;
LocalTimeClock g_localTimeClock = nullptr;

// A command set that knows no command: every script that calls the engine ends with -642. The
// engine and client command sets replace it once they are registered.
class PlaceholderCommands final : public CVirtualMachineCmdImplementer
{
public:
    void InitCommands() override {}
    int32_t RunCommand(int32_t, int32_t) override { return CVirtualMachine::ErrorCommand; }
    void OnScriptStarted(const YDBase::YDString&) override {}
    void ReportError(const YDBase::YDString&, int32_t) override {}
    void* CreateEngineStructure(int32_t) override { return nullptr; }
    void DestroyEngineStructure(int32_t, void*) override {}
    int32_t CompareEngineStructure(int32_t, void* a, void* b) override { return a == b ? 1 : 0; }
    void* CopyEngineStructure(int32_t, void*) override { return nullptr; }
    int32_t SaveEngineStructure(int32_t, void*, CResGFF*, CResStruct*) override { return 0; }
    int32_t LoadEngineStructure(int32_t, void** structure, CResGFF*, CResStruct*) override
    {
        if (structure)
            *structure = nullptr;
        return 0;
    }
    YDBase::YDString GetEngineStructureName(int32_t) override { return {}; }
    YDBase::YDString GetValueCategoryName(int32_t) override { return {}; }
    void GetEngineStructureDebugInfo(int32_t, void*, int32_t& count, YDBase::YDDynArray<YDBase::YDString>&,
                                     YDBase::YDDynArray<YDBase::YDString>&) override
    {
        count = 0;
    }
    void GetObjectDebugInfo(int32_t, int32_t& kind, YDBase::YDDynArray<YDBase::YDString>&,
                            YDBase::YDDynArray<YDBase::YDString>&) override
    {
        kind = -1;
    }
    int32_t DebuggerConnect() override { return 0; }
    void DebuggerDisconnect() override {}
    int32_t DebuggerSend(const uint8_t*, int32_t) override { return 0; }
    int32_t DebuggerReceive(uint8_t*, int32_t& length) override
    {
        length = 0;
        return 0;
    }
    void DebuggerIdle() override {}
};

template <class Result, class Factory>
Result Make(const Factory& factory)
{
    return factory ? factory() : Result();
}
}

void RegisterGameLayerFactories(const GameLayerFactories& factories)
{
    g_factories = factories;
}

const GameLayerFactories& GetGameLayerFactories()
{
    return g_factories;
}

std::unique_ptr<IGameModeController> MakeGameModeController()
{
    return Make<std::unique_ptr<IGameModeController>>(g_factories.gameModeController);
}

std::unique_ptr<IAIMaster> MakeAIMaster()
{
    return Make<std::unique_ptr<IAIMaster>>(g_factories.aiMaster);
}

std::unique_ptr<IPerFrameAI> MakePerFrameAI()
{
    return Make<std::unique_ptr<IPerFrameAI>>(g_factories.perFrameAI);
}

std::unique_ptr<IFactionTable> MakeFactionTable()
{
    return Make<std::unique_ptr<IFactionTable>>(g_factories.factionTable);
}

std::unique_ptr<IProjectileManager> MakeProjectileManager()
{
    return Make<std::unique_ptr<IProjectileManager>>(g_factories.projectileManager);
}

IPathfinder* GetPathfinder()
{
    return Make<IPathfinder*>(g_factories.pathfinder);
}

IFloatyManager* GetFloatyManager()
{
    return Make<IFloatyManager*>(g_factories.floatyManager);
}

std::unique_ptr<IWorldQuery> MakeWorldQuery()
{
    return Make<std::unique_ptr<IWorldQuery>>(g_factories.worldQuery);
}

std::unique_ptr<INetLayer> MakeNetLayer(INetApplication& application)
{
    return g_factories.netLayer ? g_factories.netLayer(application) : nullptr;
}

std::unique_ptr<IScreenFade> MakeScreenFade()
{
    return Make<std::unique_ptr<IScreenFade>>(g_factories.screenFade);
}

std::unique_ptr<IKeyboardLCD> MakeKeyboardLCD()
{
    return Make<std::unique_ptr<IKeyboardLCD>>(g_factories.keyboardLCD);
}

ITrainingState* GetTrainingState()
{
    return Make<ITrainingState*>(g_factories.trainingState);
}

IAreaDirectory* GetAreaDirectory()
{
    return Make<IAreaDirectory*>(g_factories.areas);
}

void ReadLookAtDistances(const CRules& rules)
{
    if (g_factories.readLookAtDistances)
        g_factories.readLookAtDistances(rules);
}

void ClearAbilityCaches()
{
    if (g_factories.clearAbilityCaches)
        g_factories.clearAbilityCaches();
}

namespace
{
std::unique_ptr<CVirtualMachineCmdImplementer> MakeCommands(const GameLayerFactories::CommandsFactory& factory,
                                                            CVirtualMachine& machine, IScriptGameLayer& gameLayer)
{
    if (factory)
        return factory(machine, gameLayer);
    return std::make_unique<PlaceholderCommands>();
}
}

std::unique_ptr<CVirtualMachineCmdImplementer> MakeEngineCommands(CVirtualMachine& machine, IScriptGameLayer& gameLayer)
{
    return MakeCommands(g_factories.engineCommands, machine, gameLayer);
}

std::unique_ptr<CVirtualMachineCmdImplementer> MakeClientCommands(CVirtualMachine& machine, IScriptGameLayer& gameLayer)
{
    return MakeCommands(g_factories.clientCommands, machine, gameLayer);
}

uint32_t GetTickCount()
{
    if (g_tickClock)
        return g_tickClock();
    // Wraps after 49.7 days, as every millisecond tick count does; users take differences.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void SetTickClock(TickClock clock)
{
    g_tickClock = clock;
}

LocalTime GetLocalTime()
{
    if (g_localTimeClock)
        return g_localTimeClock();
    const auto now = std::chrono::system_clock::now();
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    Win32::CalendarTime parts;
    // The present is always within the local clock's range; the fields stay 0 if it is not.
    Win32::GetLocalCalendarTime(seconds, parts);
    LocalTime time;
    time.year = parts.year;
    time.month = parts.month;
    time.day = parts.day;
    time.hour = parts.hour;
    time.minute = parts.minute;
    time.second = parts.second;
    time.millisecond = static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return time;
}

void SetLocalTimeClock(LocalTimeClock clock)
{
    g_localTimeClock = clock;
}
}
