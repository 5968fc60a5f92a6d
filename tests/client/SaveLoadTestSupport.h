/*
 * Supplies the fixture that the save/load tests derive from, together with the doubles it
 * registers with the game layer. A test sends a message text through Send to the proxy and then
 * reads two logs: mode switches in the controller's requests, and sounds, screens and dialogs in
 * the shared Calls() list, in the order they came. The doubles answer from plain fields that the
 * test may change at any time. Saves come either from WriteSave, as files in slot folders, or from
 * WriteLoadableSave, as documents the storage can open. The registries are global and hold
 * pointers to the fixture's members, so SetUp and TearDown have to mirror each other.
 */
#pragma once
// The save/load model's world: a running game layer over a game-mode controller that records the
// switches it is asked for, a PLAYERS and a MODULES folder of the test's own, options that keep
// LastPlayedGame, texts that show talk-table ids, a GUI system that records sounds, screen flags
// and dialogs, and a player whose name the test chooses.

#include "GameLayerFixture.h"

#include "base/files/PathCategories.h"
#include "client/GameModeData.h"
#include "client/SaveGameGff.h"
#include "client/SaveLoadProxy.h"
#include "client/module/ModuleServices.h"
#include "client/saveload/SaveLoadTexts.h"
#include "client/saves/SaveParticipants.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "tests/support/IdleGameModeController.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TextOf.h"
#include "tools/fixtures/SaveLoadFixture.h"

#include <map>
#include <memory>
#include <string>

namespace SaveLoadTest
{
using GameLayerTest::Calls;
using GameLayerTest::Narrow;
using YDBase::YDString;

using QmTest::Wide;

// Records the switches asked for; the test sets the current mode and the loading mode's work.
struct Controller final : QmTest::IdleGameModeController
{
    // Writes one line per switch. A load of "testmod" becomes "mode 9 1 kind 2 'testmod' 1": mode,
    // value, kind, quoted names, then values. The current mode is not changed, so it stays what
    // the test has set.
    void SetGameMode(int32_t mode, int32_t value, GameModeData* data) override
    {
        // The data arrives as a raw pointer that this call must free. The owner lives to the end
        // of the function, so reading through data below stays valid.
        std::unique_ptr<GameModeData> owned(data);
        std::string entry = "mode " + std::to_string(mode) + " " + std::to_string(value);
        // For null or for data of another type the cast gives null, and the entry holds only mode
        // and value.
        if (auto* loading = dynamic_cast<GameModeLoadingData*>(data))
        {
            entry += " kind " + std::to_string(loading->GetKind());
            for (const YDString& name : loading->names)
                entry += " '" + Narrow(name) + "'";
            for (int32_t v : loading->values)
                entry += " " + std::to_string(v);
        }
        requests.push_back(entry);
    }
    int32_t GetCurrentGameMode() const override { return current; }
    bool HasPendingSwitch() const override { return pendingLoading; }
    // Only the loading mode can be pending here; for another mode the answer is false even while
    // pendingLoading is set.
    bool HasPendingSwitchTo(int32_t mode) const override { return pendingLoading && mode == GameModeNumber::Loading; }
    int32_t GetLoadingOperationKind() const override { return loadingKind; }

    int32_t current = GameModeNumber::Explore;
    bool pendingLoading = false;
    int32_t loadingKind = 0;
    std::vector<std::string> requests;
};

struct Texts final : SaveLoad::ITexts
{
    YDString GetString(uint32_t id) override
    {
        // An id the test has not set shows itself: 336243 gives "S336243". Expected texts can so
        // name the message that was asked for.
        const auto found = strings.find(id);
        return found != strings.end() ? Wide(found->second) : Wide("S" + std::to_string(id));
    }
    YDString DurationText(int32_t seconds) override { return SaveLoad::FormatDuration(YDString(u"[hh]h[mm]m[ss]s"), seconds); }
    // Keeps the raw stamp readable: 900 gives "D900".
    YDString DateText(int64_t stamp) override { return Wide("D" + std::to_string(stamp)); }
    std::map<uint32_t, std::string> strings;
};

struct RecordingGUI final : IGUISystem
{
    void PlaySound(int32_t row, const YDString& column) override
    {
        Calls().push_back("sound " + std::to_string(row) + " " + Narrow(column));
    }
    bool SetScreenFlag(int32_t screen, const YDString& name, bool value) override
    {
        Calls().push_back("screen " + std::to_string(screen) + " " + Narrow(name) + "=" + (value ? "1" : "0"));
        return true;
    }
    void ShowScreen(int32_t id) override { Calls().push_back("show " + std::to_string(id)); }
    void OnDialogBoxClosed() override { Calls().push_back("dialog closed"); }
};

struct Dialogs final : Client::IModuleServices
{
    // Gives "dialog text [label: message]" with one bracket per button. Nothing waits for an
    // answer; a test answers by sending a button's message itself.
    bool ShowDialogBox(const GUI::DialogBoxDescription& dialog) override
    {
        std::string entry = "dialog " + Narrow(dialog.text);
        for (int32_t i = 0; i < dialog.buttonCount; ++i)
            entry += " [" + Narrow(dialog.buttons[i].label) + ": " + Narrow(dialog.buttons[i].message) + "]";
        Calls().push_back(entry);
        return true;
    }
};

struct Options final : Ydrin::IClientOptions
{
    bool Exists() const override { return true; }
    YDString GetString(const char16_t* name) const override
    {
        const auto found = strings.find(Narrow(YDString(name)));
        // An option that was not set reads as an empty string, and an unset bool reads as false
        // below.
        return found == strings.end() ? YDString() : Wide(found->second);
    }
    // Writes go to the same map that the tests read and fill, so a change to LastPlayedGame can be
    // checked directly.
    void SetString(const char16_t* name, const YDString& value) override { strings[Narrow(YDString(name))] = Narrow(value); }
    bool GetBool(const char16_t* name) const override
    {
        const auto found = bools.find(Narrow(YDString(name)));
        return found != bools.end() && found->second;
    }
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> bools;
};

class SaveLoadWorld : public GameLayerTest::GameLayer
{
protected:
    // Replaces only the game-mode controller. The layer owns the object; the fixture keeps a plain
    // pointer, which is null until the factory runs and valid only while the layer keeps the
    // controller.
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = [this] {
            auto made = std::make_unique<Controller>();
            // Taken before the return hands ownership away.
            controller = made.get();
            return made;
        };
        return factories;
    }

    void SetUp() override
    {
        GameLayer::SetUp();
        // Send and the add-in tests build messages from text, which needs the message types to be
        // in the catalogue.
        MessageCatalogue::RegisterGameMessages();
        // Changes a copy of the present services, so those set by the base fixture stay
        // registered.
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.options = &options;
        Ydrin::RegisterAppServices(services);
        PathCategories* categories = YDBase::GetPathCategories();
        // Existing folders are removed first, so that only the scratch folders are searched.
        // WRITE_MODULES gets no replacement.
        for (const char16_t* category : {u"PLAYERS", u"MODULES", u"WRITE_MODULES"})
            categories->Remove(YDString(category));
        categories->Add(YDString(u"PLAYERS"), Wide(scratch / "Characters/"));
        categories->Add(YDString(u"MODULES"), Wide(scratch / "modules/"));
        std::filesystem::create_directories(scratch / "Characters");
        SaveLoad::RegisterTexts(&texts);
        Client::RegisterModuleServices(&dialogs);
        // Starts from empty participants, so the one hook set below is the only one.
        GetSaveParticipants() = SaveParticipants{};
        GetSaveParticipants().describePlayer = [this](SaveMetadataFacts& facts) {
            // The facts are copied when the hook is called, so a test can change player after
            // SetUp. The return value says whether there is a player at all.
            facts = player;
            return player.hasCreature;
        };
        app->SetGUISystem(new RecordingGUI());
        // Play reaches into the app's storage without a check, so the storage must exist before a
        // test calls it.
        app->NewSaveStorage();
        proxy = app->GetSaveLoadProxy();
        proxy->SetSavingAllowedByMode(true);
        proxy->UpdateSavingEnabled();
        // Whatever the set-up itself recorded is dropped, so a test sees only its own calls.
        Calls().clear();
    }

    void TearDown() override
    {
        // The hook holds a pointer to this fixture, and the dialogs and texts are its members. All
        // three are taken out here, before the fixture is destroyed.
        GetSaveParticipants() = SaveParticipants{};
        Client::RegisterModuleServices(nullptr);
        SaveLoad::RegisterTexts(nullptr);
        PathCategories* categories = YDBase::GetPathCategories();
        for (const char16_t* category : {u"PLAYERS", u"MODULES", u"WRITE_MODULES"})
            categories->Remove(YDString(category));
        // Comes last, the reverse of SetUp, where the base goes first.
        GameLayer::TearDown();
    }

    // The player being played: its name and the storage's hero folder.
    void Play(const std::string& name, const std::string& heroFolder)
    {
        player.hasCreature = true;
        player.creatureName = Wide(name);
        app->GetSaveGameGff()->SetHeroFolderName(Wide(heroFolder));
    }

    std::filesystem::path Players() const { return scratch / "Characters"; }

    bool WriteSave(const SaveLoadFixture::Save& save) { return SaveLoadFixture::WriteSave(Players(), save); }

    // A save the storage can open: module "testmod", the given add-ins, written by the storage
    // itself into the hero's slot. Its path.
    std::string WriteLoadableSave(const std::string& hero, int32_t slot, int32_t saveType,
                                  const std::vector<std::pair<std::string, std::string>>& addIns = {})
    {
        // A storage of its own, so writing the save leaves the app's current storage as it was.
        SaveGameGff storage;
        // EXPECT is used because this function returns a value, and the ASSERT macros can only
        // stand in functions returning void.
        EXPECT_TRUE(storage.NewSaveDocument());
        storage.GetModuleStruct().SetStringField(SaveGameGff::kModuleNameLabel, YDString(u"testmod"));
        GFF4List list = storage.GetRootStruct().GetList(SaveGameGff::kAddInsLabel);
        // The list must have its final size before elements are taken from it. Without add-ins it
        // is resized to 0 and the loop does not run.
        EXPECT_TRUE(list.Resize(static_cast<uint32_t>(addIns.size())));
        for (size_t i = 0; i < addIns.size(); ++i)
        {
            GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
            // Field 16420 takes the pair's first part, the id, and 16421 the second, the name
            // shown in dialogs: "dlc1" and "Northern Reach".
            element.SetStringField(16420, Wide(addIns[i].first));
            element.SetStringField(16421, Wide(addIns[i].second));
        }
        storage.SetHeroFolderName(Wide(hero));
        storage.BuildMetadata(YDString());
        EXPECT_TRUE(storage.WriteSaveFiles(slot, saveType, YDString(), YDString()));
        // The path is looked up after writing, in the engine's form with backslashes. It is the
        // form that LastPlayedGame is compared with.
        return Narrow(SaveGameGff::FindSaveFile(Wide(hero), slot, saveType));
    }

    bool Send(const std::string& text)
    {
        std::unique_ptr<Messages::Message> message(MessageCatalogue::GetInterfaceCatalogue().MessageFromText(Wide(text)));
        EXPECT_NE(message, nullptr) << text;
        // False means that the text gave no message, which has already failed the test, or that
        // the proxy refused it. Refused saves return false, while refused loads still return true.
        return message && Messages::Send(*message, proxy);
    }

    QmTest::ScratchFolder scratch;
    Options options;
    Texts texts;
    Dialogs dialogs;
    // Read by the describePlayer hook each time it is called. Play fills in the name, and the
    // tests set class, time and presence.
    SaveMetadataFacts player;
    Controller* controller = nullptr;
    SaveLoadProxy* proxy = nullptr;
};
}
