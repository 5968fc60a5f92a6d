/*
 * Takes a payload in SetData, acts on it in OnEnter and undoes the menu's set-up in OnExit, so
 * SetData has to come before OnEnter for the requested screen and dialog to appear. Between the
 * two, Update brings up queued dialogs and polls the global archives until it can raise the flag
 * the interface waits for. The credits run on two messages that share a file list: the refresh
 * fills it alongside the published names, and the show request picks from it by index, so nothing
 * can be shown before a refresh.
 */
#include "gamemodes/GameModePregame.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IResourceService.h"
#include "base/app/services/ISystems.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameModeData.h"
#include "client/SaveLoadProxy.h"
#include "client/module/ModuleServices.h"
#include "gamemodes/ModeFrontEnd.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "resources/manager/ResourceManager.h"

namespace
{
using YDBase::YDString;

constexpr const char16_t* kPregameInputContext = u"GameModePregame";
constexpr const char16_t* kMenuMusic = u"music/_menu";
constexpr const char16_t* kCoreCredits = u"qmk";
// The start menu shows its contents once none of these is loading any more.
constexpr const char16_t* kGlobalArchives[] = {u"global.rim", u"designerscripts.rim", u"guiglobal.rim",
                                               u"globalvfx.rim"};

// True as well when there is no application object. OnEnter shows the start menu's screen and
// OnExit hides it under this same test.
bool InteractiveStart()
{
    YDWinApp* app = YDWinApp::Get();
    return !app || app->GetStartFlag();
}
}

QM_DEFINE_RECEIVER_TYPE(GameModePregame, GameMode)

void GameModePregame::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GameModePregame, RefreshCreditEntriesMessage>(&GameModePregame::HandleMessage);
    Messages::RegisterMemberHandler<GameModePregame, ShowCreditsMessage>(&GameModePregame::HandleMessage);
}

GameModePregame::GameModePregame(GameCamera* rig) : GameMode(GameModeNumber::Pregame, rig, true, false)
{
    DeclareAttribute(u"ShowStartMenuContents", m_showStartMenuContents);
    DeclareAttribute(u"CreditEntryNames", m_creditEntryNames);
}

GameModePregame::~GameModePregame() = default;

bool GameModePregame::SetData(GameModeData& data)
{
    GameModePregameData* pregame = data.AsPregameData();
    if (!pregame)
    {
        // A payload of another kind is released and refused, leaving the stored screen and dialog
        // as they were.
        data.Release();
        return false;
    }
    m_screenToShow = pregame->firstScreen;
    m_dialog = std::move(pregame->dialog);
    return true;
}

void GameModePregame::OnEnter()
{
    // Lowered on every entry; a true left from an earlier visit would make Update return before it
    // looks at the archives.
    m_showStartMenuContents.SetValue(false);
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (app && app->GetModuleId() != InvalidObjectId)
        app->UnloadModule();
    GameMode::OnEnter();
    Ydrin::GetInput().SetActiveContext(0, YDString(kPregameInputContext));
    ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
    if (InteractiveStart())
        frontEnd.ShowScreen(StartMenuScreen);
    if (SaveLoadProxy* saveLoad = app ? app->GetSaveLoadProxy() : nullptr)
        saveLoad->ResetForMainMenu();
    frontEnd.StopMovies(true);
    frontEnd.PlayMusic(YDString(kMenuMusic));
    if (app && app->GetGUISystem())
    {
        if (m_dialog)
            frontEnd.ShowDialogBox(*m_dialog);
        // -1 means that no further screen was asked for.
        if (m_screenToShow != -1)
            frontEnd.PushScreen(m_screenToShow);
    }
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    // Saved at once, so the cleared option is already stored if the game ends without another
    // save.
    if (options.GetBool(u"FirstRun"))
    {
        options.SetBool(u"FirstRun", false);
        options.Save();
    }
}

void GameModePregame::Update(float frameSeconds)
{
    GameMode::Update(frameSeconds);
    ModeFrontEnd::Get().ShowNextQueuedDialog();
    if (m_showStartMenuContents.Value())
        return;
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    // One archive still loading ends the check for this frame, and the flag is raised only after a
    // full pass. The question is whether an archive is loading, not whether it was loaded, so one
    // that isn't being loaded holds nothing up.
    for (const char16_t* archive : kGlobalArchives)
    {
        if (resources.IsRIMLoading(YDString(archive)))
            return;
    }
    m_showStartMenuContents.SetValue(true);
}

void GameModePregame::OnExit(int32_t next)
{
    m_dialog.reset();
    ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
    frontEnd.StopMovies(false);
    if (InteractiveStart())
    {
        frontEnd.HideScreen(StartMenuScreen);
        frontEnd.CloseScreensToBase();
    }
    Ydrin::GetInput().ClearActiveContext(0, YDString(kPregameInputContext));
    GameMode::OnExit(next);
}

YDString GameModePregame::CreditsFileName(const YDString& name)
{
    YDString plain = name;
    // Blanks go before the check, so the text checked is the text used: "My Add In" with the
    // locale "en" gives "MyAddIn_en.cre". An empty locale is accepted and gives "MyAddIn_.cre".
    plain.ReplaceAll(u" ", u"");
    const YDString locale = Ydrin::GetOptions().GetString(u"Locale");
    // The add-in's name comes from its manifest and the locale from the player's options file:
    // either could otherwise name a file outside the resource folders.
    if (!YDFileAccess::IsSafePathComponent(plain) || (!locale.IsEmpty() && !YDFileAccess::IsSafePathComponent(locale)))
    {
        QM_LOG(Error, u"Credits: no credits file for \"%ls\" in the locale \"%ls\"", name.c_str(), locale.c_str());
        return {};
    }
    return plain + u"_" + locale + u".cre";
}

bool GameModePregame::HandleMessage(const RefreshCreditEntriesMessage&)
{
    // Names and files are added in pairs, so an index into one list fits the other. The core entry
    // comes first, and ShowCreditsMessage relies on that.
    YDBase::YDDynArray<YDString> names;
    m_creditFiles.Clear();
    CClientExoApp* app = CClientExoApp::GetInstance();
    const YDString core = CreditsFileName(YDString(kCoreCredits));
    if (!core.IsEmpty())
    {
        names.Add(app ? app->GetTalkTableString(CoreCreditsText) : YDString());
        m_creditFiles.Add(core);
    }
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    for (const Ydrin::IAddInsManager::Listing& addIn : Ydrin::GetAddIns().ListAddIns())
    {
        const YDString file = CreditsFileName(addIn.id);
        // Add-ins without a credits file are left out of both lists.
        if (file.IsEmpty() || !resources.ResourceExists(file))
            continue;
        names.Add(addIn.moduleName.IsEmpty() ? addIn.id : addIn.moduleName);
        m_creditFiles.Add(file);
    }
    m_creditEntryNames.SetValue(names);
    return true;
}

bool GameModePregame::HandleMessage(const ShowCreditsMessage& message)
{
    ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
    // The index comes from the interface: only an entry of the list is shown.
    const uint32_t index = message.index;
    CClientExoApp* app = CClientExoApp::GetInstance();
    IGUISystem* gui = app ? app->GetGUISystem() : nullptr;
    if (!gui || !gui->HasScreen(CreditsScreen))
        return true;
    // The index is unsigned, so this one comparison is enough: with three files 0 to 2 pass, while
    // 3 or a wrapped -1 is ignored.
    if (index >= static_cast<uint32_t>(m_creditFiles.Size()))
        return true;
    // File and add-in mark are set before the push, so both are in place when the screen opens.
    // Index 0 is the core game's entry.
    frontEnd.SetCreditsFile(m_creditFiles[static_cast<int32_t>(index)]);
    frontEnd.SetAddInCredits(index != 0);
    frontEnd.PushScreen(CreditsScreen);
    return true;
}
