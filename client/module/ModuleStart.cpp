/*
 * Carries a module from the front end into play. StartModule checks that the module can be started
 * and requests the loading mode with a payload that names it; the ModuleStart steps then mount the
 * campaign, create and load the module, read its areas and place the player. The steps share no
 * state of their own: they find the module again through the application object, so CreateModule
 * has to run before the steps that use the module. A start that is refused returns false and
 * requests no mode.
 */
#include "client/module/ModuleStart.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IGameArea.h"
#include "client/IGameModeController.h"
#include "client/ModuleResourceManager.h"
#include "client/module/CCModule.h"
#include "client/module/CSAreaList.h"
#include "client/module/ModuleNames.h"
#include "client/module/ModuleServices.h"
#include "resources/manager/ResourceManager.h"

namespace
{
using YDBase::YDString;

constexpr uint32_t kModuleNotFoundText = 364729;
constexpr uint32_t kContentInstallingText = 404093;
constexpr uint32_t kOkLabel = 325484;
constexpr int32_t kCreditsScreen = 62;

// Tests by opening the file for reading, so a file that exists but cannot be read counts as
// absent.
bool CanOpen(const YDString& path)
{
    const PathCategories* categories = YDBase::GetPathCategories();
    const YDString expanded = categories ? categories->ExpandPath(path) : path;
    YDFileAccess::FileAccess file(expanded, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                  YDFileAccess::kHintSequential);
    return file.IsOpen();
}

// The talk-table text holds a place for the name; it is text, not a format: only its first "%s"
// or "%ls" takes the name and everything else stays as written.
YDString InsertName(const YDString& text, const YDString& name)
{
    const int wide = text.Find(u"%ls");
    const int narrow = text.Find(u"%s");
    if (wide < 0 && narrow < 0)
        return text;
    // The earlier placeholder wins. For "Module %ls missing" and the name "Foo", wide is 7 and
    // narrow is -1, so three characters are cut at 7 and the result is "Module Foo missing".
    const bool useWide = wide >= 0 && (narrow < 0 || wide < narrow);
    const int at = useWide ? wide : narrow;
    const size_t length = useWide ? 3 : 2;
    return text.Left(static_cast<size_t>(at)) + name + text.Mid(static_cast<size_t>(at) + length);
}
}

// --- the start menu's payload ---

GameModePregameData::GameModePregameData(int32_t firstScreen, std::unique_ptr<GUI::DialogBoxDescription> dialog)
    : firstScreen(firstScreen), dialog(std::move(dialog))
{
}

GameModePregameData::~GameModePregameData() = default;

// Frees the dialog ahead of the payload itself; a second call finds an empty pointer and does
// nothing.
void GameModePregameData::Release()
{
    dialog.reset();
}

// --- paths ---

YDString CClientExoApp::GetModulePath(const YDString& name, bool writable)
{
    return ModuleResourceManager::ModulePath(name, writable);
}

YDString CClientExoApp::GetPackagePath(const YDString& name)
{
    return ModuleResourceManager::PackagePath(name);
}

YDString CClientExoApp::GetModuleFolder(const YDString& category, bool writable) const
{
    if (!m_moduleResources)
        return {};
    const YDString root = GetModulePath(m_moduleResources->GetMountedCampaignName(), writable);
    const PathCategories* categories = YDBase::GetPathCategories();
    // Without a category or a path table the result is the module's root with a closing backslash,
    // so a file name can be appended directly.
    return root + (category.IsEmpty() || !categories ? YDString(u"\\") : categories->GetFolder(category));
}

YDString CClientExoApp::GetPackageFolder(const YDString& name, const YDString& category)
{
    const PathCategories* categories = YDBase::GetPathCategories();
    return GetPackagePath(name) + (category.IsEmpty() || !categories ? YDString(u"\\") : categories->GetFolder(category));
}

// --- front end and start ---

void CClientExoApp::StartFrontEnd()
{
    YDWinApp* app = YDWinApp::Get();
    const bool cutscene = app && app->IsRunCutscene();
    // PlayStartupMovies has to stay last in the condition because calling it starts the movies.
    // When it answers true the main menu must not be requested here as well.
    if (!cutscene && m_startupMovies != 0 && Client::GetModuleServices().PlayStartupMovies())
        return;
    StartMainMenuOrNewGame(false);
}

void CClientExoApp::StartMainMenuOrNewGame(bool showCredits)
{
    SetPaused(false, false);
    if (YDWinApp* app = YDWinApp::Get(); !app || app->GetStartFlag())
    {
        BuildModuleList(m_moduleInfoList);
        m_moduleInfoList.NotifyChanged();
    }
    if (YDWinApp* app = YDWinApp::Get(); app && !m_autoLoginTaken && !app->GetAutoLoginName().IsEmpty())
    {
        // The switch names one start, whatever comes of it.
        m_autoLoginTaken = true;
        // Only an accepted start returns; a refused one falls through to the main menu.
        if (StartModule(app->GetAutoLoginName(), false))
            return;
    }
    if (showCredits && m_gui)
        m_gui->SetCreditsFileName(GetCreditsFileName());
    // The content on offer is listed once a run, from the first main menu on.
    if (Ydrin::GetOptions().GetBool(u"EnableOnlineFeatures"))
        Ydrin::GetOnline().RequestOfferQuery();
    RequestGameMode(GameModeNumber::Pregame, 0, new GameModePregameData(showCredits ? kCreditsScreen : -1));
}

bool CClientExoApp::StartModule(const YDString& name, bool fromSave)
{
    // The download service writes the add-in folders while it installs: a module loaded now could
    // read them half written.
    if (!Ydrin::GetOnline().IsContentInstallIdle())
    {
        QM_LOG(QMDM, u"Modules: \"%ls\" waits until the content being installed is finished", name.c_str());
        Ydrin::GetContentManager().ShowInformationDialog(kContentInstallingText);
        return false;
    }
    bool found = false;
    // Checked before a path is built from the name. A refused name leaves found false and ends in
    // the same dialog as a missing campaign.
    if (ModuleNames::IsUsableFolderName(name, u"module"))
    {
        const YDString fileName = ModuleNames::CampaignFileName(name);
        const YDString readOnly = GetModulePath(name, false);
        // The first file that opens decides: the module's own file under the writable path, the
        // same file under the read-only path, then a plain campaign.cif there. For "My Mod" the
        // file is "mymod.cif", while GetModulePath receives the name unreduced.
        found = CanOpen(GetModulePath(name, true) + u"\\" + fileName) || CanOpen(readOnly + u"\\" + fileName) ||
                CanOpen(readOnly + u"\\campaign.cif");
    }
    if (!found)
    {
        QM_LOG(Error, u"Modules: no campaign file for the module \"%ls\"", name.c_str());
        // A save names its add-in campaigns by id; the player knows them by their display name.
        YDString shownName = name;
        YDBase::YDDynArray<SavedAddIn> addIns;
        if (fromSave && m_saveGame && m_saveGame->ReadAddInList(addIns))
        {
            // If no id matches, the dialog keeps the name that was asked for.
            for (const SavedAddIn& addIn : addIns)
            {
                if (addIn.id == name)
                    shownName = addIn.name;
            }
        }
        GUI::DialogBoxDescription dialog;
        dialog.text = InsertName(GetDialogText(kModuleNotFoundText), shownName);
        dialog.AddButton(GetDialogText(kOkLabel), YDString(u"CClientExoApp.GUIDialogResult"));
        Client::GetModuleServices().ShowDialogBox(dialog);
        return false;
    }
    // Reached only once a campaign file has been found, and asked for saves only. A false ends
    // this start before a payload is made.
    if (fromSave && !CheckSaveAddIns())
        return false;
    auto* data = new GameModeLoadingData(fromSave ? GameModeLoadingData::LoadSave : GameModeLoadingData::StartModule);
    data->values.Add(fromSave ? 1 : 0);
    // MountCampaign and CreateModule read the module's name from names[0], so it has to be the
    // first entry.
    data->names.Add(name);
    RequestGameMode(GameModeNumber::Loading, 1, data);
    if (m_pendingStart.proceedWithoutAddIns)
        Ydrin::GetOnline().SendTelemetry(TelemetryCode("GAME"), TelemetryCode("PAIF"), name, 0);
    // Cleared after each accepted start, once the telemetry above has read it, so that the next
    // start does not report it again.
    m_pendingStart.proceedWithoutAddIns = false;
    return true;
}

// --- loading steps ---

namespace ModuleStart
{
// Success is judged by whether the manager has a campaign mounted afterwards. A missing payload,
// name or manager gives the same error code as a failed mount.
int32_t MountCampaign(GameModeLoadingData* data)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    ModuleResourceManager* manager = app ? app->GetModuleResourceManager() : nullptr;
    if (!data || data->names.Size() == 0 || !manager)
        return 17;
    CampaignLoadRequest request;
    request.name = data->names[0];
    request.loadRules = true;
    request.refreshAtlases = true;
    manager->LoadCampaign(request);
    return manager->IsMounted() ? 1 : 17;
}

namespace
{
constexpr int32_t kAgain = 0;
constexpr int32_t kDone = 1;

// Looks the module up afresh for each step, so no step holds a pointer from an earlier frame; null
// when there is no application or no module.
CCModule* RunningModule()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetModule() : nullptr;
}
}

int32_t CreateModule(GameModeLoadingData* data)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (!app || !data || data->names.Size() == 0)
        return CCModule::kNoDescription;
    // The application keeps one module id. The old module has to be unloaded while that id still
    // names it, before SetModuleId overwrites it below.
    if (app->GetModuleId() != InvalidObjectId)
        app->UnloadModule();
    app->ResetTimeScale();
    app->MakeFactionTable();
    auto* module = new CCModule(data->names[0]);
    app->SetModuleId(module->GetId());
    module->FindCampaignFiles(data->names[0]);
    return kDone;
}

int32_t LoadModule(GameModeLoadingData*)
{
    CCModule* module = RunningModule();
    if (!module)
        return CCModule::kNoDescription;
    const int32_t result = module->LoadModule();
    // Translates the module's own success value into the mode's "done"; other results pass through
    // unchanged as the step's answer.
    return result == CCModule::kLoaded ? kDone : result;
}

int32_t LoadAreaList(GameModeLoadingData*)
{
    CCModule* module = RunningModule();
    if (!module)
        return CSAreaList::kAreaFailed;
    module->CreateAreaList(module->GetEntryPoint().areaList);
    // A list that could not be read is removed again before the failure is reported, so the module
    // is not left holding it.
    if (module->GetAreaList()->Load() == 0)
    {
        module->DeleteAreaList();
        return CSAreaList::kAreaFailed;
    }
    return kDone;
}

int32_t LoadAreas(GameModeLoadingData*)
{
    CCModule* module = RunningModule();
    // Has to be an error and not 0: the mode would take 0 as "again" and repeat the step with no
    // module to make progress.
    if (!module)
        return CSAreaList::kAreaFailed;
    // The module's step answers 0 while areas remain, which is also the mode's "again".
    return module->LoadAreas();
}

int32_t FinishLoading(GameModeLoadingData*)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = RunningModule();
    if (!app || !module)
        return CSAreaList::kAreaFailed;
    module->FinishLoading();
    app->LoadModuleGlobals();
    // Comes last and only starts the work on the entry area's archives; WaitForAreaArchives then
    // polls until they are in place.
    if (ModuleResourceManager* manager = app->GetModuleResourceManager())
        manager->ActivateArea(module->GetEntryPoint().area);
    return kDone;
}

int32_t PlacePlayer(GameModeLoadingData*)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = RunningModule();
    CSAreaList* list = module ? module->GetAreaList() : nullptr;
    Client::IAreaDirectory* areas = Client::GetAreaDirectory();
    const ObjectId creature = app ? app->GetPlayerCreatureId() : InvalidObjectId;
    // Having nothing to place is not an error, so loading goes on without a player creature, an
    // area list or an area directory.
    if (!list || !areas || creature == InvalidObjectId)
        return kDone;
    const CCModule::EntryPoint& entry = module->GetEntryPoint();
    // A new game names the area by resource name; a save's resume point by the area's tag.
    Client::IModuleArea* target = nullptr;
    // Entries whose area is not loaded are skipped. The loop does not stop at a match, so with
    // duplicate names the last loaded one is taken.
    for (const CSAreaList::Entry& listed : list->GetEntries())
    {
        if (listed.area && listed.resourceName.EqualsNoCase(entry.area))
            target = listed.area;
    }
    if (!target)
        target = list->FindAreaByTag(entry.area);
    // Last resort, run only while no target is found. If the first entry gives null and the second
    // an area, i reaches 1 and the second is taken.
    for (int32_t i = 0; !target && i < list->GetAreaCount(); ++i)
        target = list->GetAreaAt(i);
    // A failed placement is logged but the step still answers done, so it does not stop the load.
    if (!target || !areas->PlaceCreature(creature, target->GetAreaId(), entry.position))
        QM_LOG(Error, u"Loading: the player's creature could not be placed in \"%ls\"", entry.area.c_str());
    return kDone;
}

int32_t WaitForAreaArchives(float frameSeconds)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    ModuleResourceManager* manager = app ? app->GetModuleResourceManager() : nullptr;
    // Without a manager there is nothing to wait for; answering "again" here would never end.
    if (!manager)
        return kDone;
    // Each call also advances the manager by the frame's time, so the step has to be repeated
    // every frame until Update answers true.
    if (!manager->Update(frameSeconds))
        return kAgain;
    // The count tells a source left behind by a failed archive from a run without one.
    QM_LOG(General, u"Modules: the area archives are in place; %d resource sources are listed",
           static_cast<int32_t>(YDResMan::ResourceManager::Instance().GetSources().size()));
    return kDone;
}
}
