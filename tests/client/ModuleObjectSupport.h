#pragma once
// The module object's world: the module tests' folders and services, an object registry, and a
// game layer whose AI master and game-mode controller record what the module asks of them. One
// folder source per test ("MODULES:<test>\") holds the files a test writes; areas are stand-ins
// that load unless their name is "broken" and write their updates into the shared call list.

#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/manager/ResourceHandle.h"
#include "script/data/CScriptEvent.h"
#include "tests/support/IdleGameModeController.h"
#include "tests/client/ModuleTestSupport.h"
#include "tests/support/Gff32TestFiles.h"

#include <cstring>
#include <memory>

namespace ModuleObjectTest
{
using ModuleTest::Calls;
using ModuleTest::Narrow;

// Plain copies of an event's fields, since the event itself is freed as soon as it is recorded.
struct QueuedEvent
{
    int32_t eventType;
    ObjectId creator;
    ObjectId target;
    int32_t aiEvent;
};

struct AIMaster final : Client::IAIMaster
{
    // The vector belongs to the fixture and must outlive this object.
    explicit AIMaster(std::vector<QueuedEvent>* out) : queued(out) {}
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId, ObjectId, int32_t eventId, void* payload) override
    {
        // Takes over the payload, which must be a CScriptEvent, and frees it on return; the fields
        // are copied out before that.
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        queued->push_back({event->GetEventType(), event->GetCreator(), event->GetTarget(), eventId});
        return 1;
    }
    int32_t SendEventNow(ObjectId, ObjectId, int32_t, void*) override { return 0; }
    void ProcessDueEvents(bool) override {}
    void ClearEvents() override {}
    void Update() override {}
    void TraceScript(const YDBase::YDString&) override {}
    int32_t DeclareSaveStruct(GFF4Document& document) override
    {
        return document.AddStructDefinition(GFF4StructDefinition(YDBase::FourCC("AIMS")));
    }
    void SaveEvents(const GFF4Struct&) override {}
    int32_t LoadEvents(const GFF4Struct&) override { return 0; }
    std::vector<QueuedEvent>* queued;
};

struct ModeRequest
{
    int32_t mode;
    int32_t value;
    int16_t kind;
    std::vector<std::string> names;
    std::vector<int32_t> values;
};

struct GameModes final : QmTest::IdleGameModeController
{
    explicit GameModes(std::vector<ModeRequest>* out) : requests(out) {}
    void SetGameMode(int32_t mode, int32_t value, GameModeData* data) override
    {
        // Kind, names and values stay 0 and empty unless the data is loading data; a null pointer
        // fails the cast as well.
        ModeRequest request{mode, value, 0, {}, {}};
        if (auto* loading = dynamic_cast<GameModeLoadingData*>(data))
        {
            request.kind = loading->GetKind();
            for (int32_t i = 0; i < loading->names.Size(); ++i)
                request.names.push_back(Narrow(loading->names[i]));
            for (int32_t i = 0; i < loading->values.Size(); ++i)
                request.values.push_back(loading->values[i]);
        }
        // The controller owns the data it is handed, so it is freed here once copied; deleting
        // null does nothing.
        delete data;
        requests->push_back(request);
    }
    int32_t GetCurrentGameMode() const override { return -1; }
    GameModeLoadingData* GetLoadingData() const override { return loading; }
    std::vector<ModeRequest>* requests;
    // The loading mode's current work, as a test sets it.
    GameModeLoadingData* loading = nullptr;
};

// Counts its living instances and logs its updates, so a test can tell both which areas ran and
// whether they were destroyed.
class Area final : public Client::IModuleArea
{
public:
    // InvalidObjectId asks for a fresh id; any other is taken as given.
    Area(const YDBase::YDString& name, ObjectId id) : m_name(Narrow(name)), m_id(id == InvalidObjectId ? NextId() : id)
    {
        ++Live();
    }
    ~Area() override { --Live(); }
    bool Load() override { return m_name != "broken"; }
    void Update() override { Calls().push_back("update " + m_name); }
    void StartObjects() override { Calls().push_back("start " + m_name); }
    void Detach() override { Calls().push_back("detach " + m_name); }
    ObjectId GetAreaId() const override { return m_id; }
    YDBase::YDString GetTag() const override { return Fixtures::WideText("Tag_" + m_name); }
    YDBase::YDString GetResourceName() const override { return Fixtures::WideText(m_name); }

    static int32_t& Live()
    {
        static int32_t live = 0;
        return live;
    }

private:
    static ObjectId NextId()
    {
        // Not reset between tests, so areas made in different tests of one run get different ids.
        static ObjectId next = 0x7F000000u;
        return next++;
    }
    std::string m_name;
    ObjectId m_id;
};

// Forwards to the module tests' recording services and makes stand-in areas.
struct AreaServices final : Client::IModuleServices
{
    explicit AreaServices(ModuleTest::Services& recorder) : base(recorder) {}
    bool ShowDialogBox(const GUI::DialogBoxDescription& description) override { return base.ShowDialogBox(description); }
    int32_t RunScript(const YDBase::YDString& name, ObjectId caller, int32_t value, int32_t eventType) override
    {
        return base.RunScript(name, caller, value, eventType);
    }
    int32_t RunClientScript(const YDBase::YDString& name, ObjectId caller) override
    {
        return base.RunClientScript(name, caller);
    }
    Client::IModuleArea* CreateArea(const YDBase::YDString& name, ObjectId id) override
    {
        // Logs the id as requested, in signed form, before the area may pick its own.
        Calls().push_back("create " + Narrow(name) + " " + std::to_string(static_cast<int32_t>(id)));
        return new Area(name, id);
    }
    ModuleTest::Services& base;
};

inline uint32_t FloatBits(float value)
{
    // Copies the bytes because description fields and mode requests carry floats as raw words:
    // 2.0f gives 0x40000000.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class ModuleWorld : public ModuleTest::ModuleFixture
{
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        CGameObjectArray::Create();
        Client::GameLayerFactories factories;
        // Both factories capture the fixture, which is why TearDown replaces them with empty ones
        // before it goes away.
        factories.aiMaster = [this] { return std::make_unique<AIMaster>(&queued); };
        factories.gameModeController = [this] { return std::make_unique<GameModes>(&modeRequests); };
        Client::RegisterGameLayerFactories(factories);
        CClientExoApp::CreateInstance();
        app = CClientExoApp::GetInstance();
        app->Initialize();
        Client::RegisterModuleServices(&areaServices);
        YDResMan::SetSynchronousRequestCheck([] { return true; });
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Both names lead to the same folder: this is the path files are written to, sourceName
        // the name it is mounted under.
        folder = std::string("install/modules/") + test->test_suite_name() + "_" + test->name() + "/";
        std::filesystem::create_directories(ModuleTest::Folders() / folder);
        sourceName = u"MODULES:" + Fixtures::WideText(std::string(test->test_suite_name()) + "_" + test->name()) + u"\\";
        // Drops what initialization may have recorded, so a test sees only its own events and
        // requests.
        queued.clear();
        modeRequests.clear();
    }

    void TearDown() override
    {
        app->UnloadModule();
        app->Shutdown();
        CClientExoApp::DestroyInstance();
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        CGameObjectArray::Destroy();
        YDResMan::SetSynchronousRequestCheck(nullptr);
        for (YDResMan::ResourceSource* source : Manager().GetSources())
        {
            if (source->IsDisabled())
                continue;
            // DeleteSource follows with one reference left: a source still held three times is
            // released twice here.
            while (source->GetRefCount() > 1)
                source->Release();
            Manager().DeleteSource(source);
        }
        Manager().Update(0);
        ModuleFixture::TearDown();
    }

    // Writes a file into the test's folder; the folder is listed as a source by Mount, which
    // sees every file written before it.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ModuleTest::WriteBytes(folder + name, bytes);
    }
    void Mount() { Manager().AddSource(sourceName, YDResMan::SourceKindFolder, 100); }
    // A source of its own under that name (a category-prefixed folder below the program folder).
    void MountFolder(const std::string& relative, const YDBase::YDString& name)
    {
        std::filesystem::create_directories(ModuleTest::Folders() / relative);
        Manager().AddSource(name, YDResMan::SourceKindFolder, 90);
    }

    std::vector<QueuedEvent> queued;
    std::vector<ModeRequest> modeRequests;
    // Binds to the base class's moduleServices, which is constructed before the members here.
    AreaServices areaServices{moduleServices};
    CClientExoApp* app = nullptr;
    std::string folder;
    YDBase::YDString sourceName;
};
}
