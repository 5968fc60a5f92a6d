/*
 * Runs a real GUI system against recording doubles and in-memory files, so that tests can check
 * what the interface asks of graphics, audio and movies. The fixture registers the doubles as
 * application services before it constructs the system, and a test then calls Initialise, adds
 * screens and drives frames. UseSoundTable is optional and installs a small set of rules that the
 * fixture owns. On the way out the system is shut down first, while the services and rules it may
 * use are still in place, and the previous services are restored after that.
 */
#pragma once
// What the GUI framework's tests share: a graphics front end and an audio director that write down
// what the interface asks of them, interface movies held in memory for the kit, the interface
// sound table (rules table 152), and a GUI system initialised over all of them.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "gui/framework/GUIScene.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "platform/flash/GFx.h"
#include "platform/flash/StandIn.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace GUITest
{
using YDBase::YDString;

// The string is copied out of the temporary multi-byte text before that temporary is destroyed.
inline std::string Utf8(const YDString& text)
{
    return std::string(text.ToMultiByte().c_str());
}

class FrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    int32_t GetRenderWidth() const override { return width; }
    int32_t GetRenderHeight() const override { return height; }
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return driver; }
    bool IsLoadingScreenActive() const override { return loading; }
    bool IsMultiThreaded() const override { return multiThreaded; }
    void SetRenderActiveScene(bool on) override { calls.push_back(on ? "world on" : "world off"); }
    void AddGUIMovie(Renderer::IInterfaceMovie* movie, int32_t layer, Graphics::Texture*) override
    {
        // Null and a movie already in the set are ignored, so one reference is held per movie
        // however often it is added.
        if (!movie || !movies.insert(movie).second)
            return;
        movie->AddRef();
        calls.push_back("add movie " + std::to_string(layer));
    }
    void RemoveGUIMovie(Renderer::IInterfaceMovie* movie) override
    {
        // A movie is released just when it was in the set, which balances the reference taken on
        // adding; a repeated removal does nothing and is not recorded.
        if (movies.erase(movie) == 0)
            return;
        movie->Release();
        calls.push_back("remove movie");
    }
    void AddGameRenderOperation(IGameRenderOperation* operation) override { operations.insert(operation); }
    void RemoveGameRenderOperation(IGameRenderOperation* operation) override { operations.erase(operation); }

    int32_t width = 1280;
    int32_t height = 720;
    // None: the device is not open.
    Graphics::GraphicsDriver* driver = nullptr;
    bool loading = false;
    bool multiThreaded = false;
    std::vector<std::string> calls;
    std::set<Renderer::IInterfaceMovie*> movies;
    std::set<IGameRenderOperation*> operations;
};

class Audio final : public Ydrin::IAudioDirector
{
public:
    using Ydrin::IAudioDirector::PlaySound;
    // An override hides the base's other functions of the same name; the using declaration above
    // keeps them callable.
    void PlaySound(const YDString& eventName) override { calls.push_back("play " + Utf8(eventName)); }
    void StopSoundsByName(const YDString& eventName) override { calls.push_back("stop " + Utf8(eventName)); }
    std::vector<std::string> calls;
};

// Rules table 152: rows are categories, columns sound names.
inline std::vector<uint8_t> SoundTable()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"click"), Kind::String}, {H(u"close"), Kind::String}};
    // The rows cover the fallbacks: row 2 has a click but an empty close, row 5 is empty
    // throughout, and ids such as 1 or 7 have no row. Row 0 holds the defaults.
    table.rows = {{I(0), S(u"gui_click_default"), S(u"gui_close_default")},
                  {I(2), S(u"gui_click"), S(u"")},
                  {I(5), S(u""), S(u"")}};
    return Write(table);
}

// Returns at once, so a wait requested through C2DAManager's sleep function costs a test no time.
inline void NoRulesPause(uint32_t) {}

// Commands fired from a movie through the kit, and what they answered.
struct MovieCommandCaller
{
    void Command(const std::string& name, const std::string& argument)
    {
        FlashStandIn::Control::FireCommand(movie->View(), name, argument);
    }
    // "_root.fsc_retval", undefined when nothing was ever answered.
    FlashStandIn::Value Answer() const
    {
        KitValue value;
        // The variable is absent until something is answered, and a default value then stands for
        // undefined.
        if (!movie->View()->GetVariable(&value, "_root.fsc_retval"))
            return FlashStandIn::Value();
        return FlashStandIn::Value::From(value);
    }
    FlashStandIn::Value Call(const std::string& name, const std::vector<FlashStandIn::Value>& args)
    {
        return FlashStandIn::Control::FireExternalCall(movie->View(), name, args);
    }

    // Borrowed from the movie manager and used without a null check, so it has to be set before
    // the first command.
    GUI::ScaleformMovie* movie = nullptr;
};

// A GUI system over the doubles, its movie manager reading the movies added to the resource folder.
class GUIWorld : public ::testing::Test
{
protected:
    GUIWorld()
    {
        FlashStandIn::Control::ResetAll();
        previous = Ydrin::GetAppServices();
        // Starts as a copy of the services already registered, so everything but graphics and
        // audio stays as it was.
        Ydrin::AppServices services = previous;
        services.graphics = &frontEnd;
        services.audio = &audio;
        Ydrin::RegisterAppServices(services);
        for (const char* name : {"Inventory", "Journal", "BookBack", "Outro"})
            AddMovie(std::string(name) + ".gfx");
        gui = std::make_unique<GUI::GUISystem>();
    }
    ~GUIWorld() override
    {
        // A test may have destroyed the system itself to check its teardown.
        if (gui)
        {
            gui->Shutdown();
            gui.reset();
        }
        // The instance pointer is cleared before the rules object it names is destroyed along with
        // the fixture's members.
        CRules::SetInstance(nullptr);
        C2DAManager::SetSleepFunction(nullptr);
        Ydrin::RegisterAppServices(previous);
        FlashStandIn::Control::ResetAll();
    }

    void AddMovie(const std::string& fileName, const std::string& script = std::string())
    {
        Fixtures::InterfaceMovie movie;
        movie.width = 1024;
        movie.height = 768;
        movie.script = script;
        folder.Add(fileName, movie.Bytes());
    }

    void UseSoundTable()
    {
        using namespace GdaTest;
        C2DAManager::SetSleepFunction(&NoRulesPause);
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        // The master table maps the sound table's id to the worksheet name, and that name leads to
        // guisounds.gda. Both files must be in the folder before LoadTables runs.
        master.rows = {{I(GUI::GUIManager::SoundTableId), S(u"guisounds")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        folder.Add("guisounds.gda", AsString(SoundTable()));
        rules = std::make_unique<CRules>();
        rules->LoadTables();
        CRules::SetInstance(rules.get());
    }

    // A failed ASSERT leaves this helper and not the calling test, which carries on with the
    // failure recorded.
    void Initialise() { ASSERT_TRUE(gui->Initialise(YDString(u"en-us"))); }

    // A screen added under the id; the system owns it.
    GUI::GUIScene* AddScreen(int32_t id, const char16_t* name, int32_t layer = 3, uint32_t flags = 0,
                             uint32_t options = 0)
    {
        auto* screen = new GUI::GUIScene(YDString(name), YDString(name), layer, flags, options);
        EXPECT_TRUE(gui->AddScreen(id, screen));
        return screen;
    }

    GUI::ScaleformMovie* Movie(const char16_t* fileName) const
    {
        // Null before Initialise and after Shutdown, when there is no movie manager.
        return gui->GetMovieManager() ? gui->GetMovieManager()->FindMovie(YDString(fileName)) : nullptr;
    }

    FrontEnd frontEnd;
    Audio audio;
    QmTest::ScriptFolder folder;
    std::unique_ptr<CRules> rules;
    std::unique_ptr<GUI::GUISystem> gui;
    Ydrin::AppServices previous;
};
}
