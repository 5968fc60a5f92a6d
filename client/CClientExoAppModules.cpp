// The main menu's module list, the credits file and loading a save, with the add-in dialogs that a
// start from a save may stop at and the answers that resume it.

#include "client/CClientExoApp.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "client/GUIDialogResultMessage.h"
#include "client/IGameModeController.h"
#include "client/SaveGameGff.h"
#include "client/module/CCModule.h"
#include "client/module/CampaignFileView.h"
#include "client/module/ModuleNames.h"
#include "client/module/ModuleServices.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/FolderListing.h"
#include "resources/manager/ResourceManager.h"

namespace
{
using YDBase::YDString;

// The text and label constants are string ids; GetDialogText turns them into text when a dialog is
// built.
constexpr uint32_t kSaveUnreadableText = 374423;
constexpr uint32_t kCloseLabel = 325483;
constexpr uint32_t kCancelLabel = 325484;
constexpr uint32_t kContinueLabel = 396029;
constexpr uint32_t kEnableLabel = 384702;
constexpr uint32_t kConfirmWithoutText = 404050;
constexpr int32_t kMainMenuScreen = 18;
constexpr int32_t kCampaignAddIn = 2;
// A campaign file's header, language table and strings are far below this.
constexpr int64_t kMaxCampaignFileSize = 64 * 1024 * 1024;

// These numbers also stand as text in the button commands below: "CClientExoApp.GUIDialogResult 2
// 0" arrives as ContinueWithout. Change a value here and the command strings must change with it.
enum DialogResult : int32_t
{
    EnableAndContinue = 1,
    ContinueWithout = 2,
    ConfirmedWithout = 3,
};

// For one locale, the two labels under which the root struct of a campaign file keeps its display
// name and description.
struct LanguageLabels
{
    const char16_t* locale;
    uint32_t displayName;
    uint32_t description;
};

// The locales are in capitals because ReadModuleInfo compares them with the upper-cased Locale
// option.
constexpr LanguageLabels kLanguageLabels[] = {
    {u"EN-US", 17106, 17115}, {u"FR-FR", 17107, 17116}, {u"DE-DE", 17108, 17117},
    {u"PL-PL", 17109, 17118}, {u"RU-RU", 17110, 17119}, {u"IT-IT", 17111, 17120},
    {u"ES-ES", 17112, 17121}, {u"HU-HU", 17113, 17122}, {u"CS-CZ", 17114, 17123},
};

// The campaign file's bytes; empty when it is missing, and, logged with its path, when it cannot be
// read whole or is damaged.
std::vector<uint8_t> ReadCampaignFile(const YDString& path)
{
    std::vector<uint8_t> bytes;
    YDFileAccess::FileAccess file(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                  YDFileAccess::kHintSequential);
    if (!file.IsOpen())
        return bytes;
    const int64_t size = file.GetSize();
    // The size is checked before the buffer is allocated, so an oversized file costs no memory;
    // bytes just stays empty.
    if (size > 0 && size <= kMaxCampaignFileSize)
    {
        bytes.resize(static_cast<size_t>(size));
        // A short read counts as a failure: half a file must not reach the parser.
        if (file.Read(bytes.data(), 1, bytes.size()) != bytes.size())
            bytes.clear();
    }
    // The order matters, since bytes is empty in the first two cases. A file of 100 MB is above
    // the 64 MB limit and is called too large, not unreadable; a file of zero bytes falls through
    // to FindFault, which judges it like any other content.
    const char* fault = size > kMaxCampaignFileSize ? "it is too large"
                        : bytes.empty() && size > 0 ? "it could not be read"
                                                    : CampaignFileView::FindFault(bytes.data(), bytes.size());
    if (fault)
    {
        QM_LOG(Error, u"Modules: the campaign file \"%ls\" is refused: %hs", path.c_str(), fault);
        bytes.clear();
    }
    return bytes;
}

// An empty result means there are no path categories; ModuleFolders takes an empty folder as one
// without modules.
YDString CategoryFolder(const char16_t* category)
{
    const PathCategories* categories = YDBase::GetPathCategories();
    return categories ? categories->GetFolder(YDString(category)) : YDString();
}

// The sub-folders of a module folder that may be modules: "single player" never is.
std::vector<YDString> ModuleFolders(const YDString& folder)
{
    std::vector<YDString> names;
    std::vector<YDFileAccess::FileListEntry> entries;
    if (folder.IsEmpty() || !YDFileAccess::FindFiles(folder, YDString(u"*"), entries, true))
        return names;
    for (const YDFileAccess::FileListEntry& entry : entries)
    {
        if (entry.isFolder && !entry.name.EqualsNoCase(u"single player"))
            names.push_back(entry.name);
    }
    return names;
}

void ShowDialog(const GUI::DialogBoxDescription& dialog)
{
    Client::GetModuleServices().ShowDialogBox(dialog);
}
}

// --- the module list ---

ModuleInfo* CClientExoApp::ReadModuleInfo(const YDString& folder, const YDString& name)
{
    // The file named after the module is tried first, then campaign.cif. As ReadCampaignFile
    // returns nothing for a damaged file too, damage in the first also leads to the second. With
    // neither usable the folder is no module and the result is null.
    const YDString base = folder + u"\\" + name + u"\\";
    std::vector<uint8_t> bytes = ReadCampaignFile(base + ModuleNames::CampaignFileName(name));
    if (bytes.empty())
        bytes = ReadCampaignFile(base + u"campaign.cif");
    if (bytes.empty())
        return nullptr;
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    // Upper-cased to match the table: "fr-fr" becomes "FR-FR" and selects the labels 17107 and
    // 17116. A locale outside the table leaves both texts empty.
    const YDString locale = Ydrin::GetOptions().GetString(u"Locale").ToUpper();
    YDString displayName;
    YDString description;
    for (const LanguageLabels& labels : kLanguageLabels)
    {
        if (locale == labels.locale && !root.IsEmpty())
        {
            displayName = root.GetStringByLabel(labels.displayName, YDString());
            description = root.GetStringByLabel(labels.description, YDString());
        }
    }
    // The caller takes ownership; BuildModuleList puts the entry in its list, and ClearModuleList
    // deletes it.
    auto* info = new ModuleInfo();
    info->name.SetValue(name);
    // Without a localized name the folder name is shown, so that an entry is not blank.
    info->displayName.SetValue(displayName.IsEmpty() ? name : displayName);
    info->description.SetValue(description);
    return info;
}

void CClientExoApp::ClearModuleList(SmartData::ObjectArrayAttribute<ModuleInfo>& list)
{
    // The list holds raw pointers that it owns, so the entries are deleted before Clear drops the
    // last pointers to them.
    for (ModuleInfo* info : list.MutableValue())
        delete info;
    list.MutableValue().Clear();
}

void CClientExoApp::RebuildModuleList()
{
    BuildModuleList(m_moduleInfoList);
    // One notice after the whole list is built, so that watchers of it need not deal with a list
    // half filled.
    m_moduleInfoList.NotifyChanged();
}

void CClientExoApp::BuildModuleList(SmartData::ObjectArrayAttribute<ModuleInfo>& list)
{
    ClearModuleList(list);
    YDBase::YDDynArray<ModuleInfo*>& entries = list.MutableValue();
    // The order of the sources is the order in the list: read-only modules, writable ones, then
    // add-ins.
    const YDString readOnly = CategoryFolder(u"MODULES");
    for (const YDString& name : ModuleFolders(readOnly))
    {
        if (ModuleInfo* info = ReadModuleInfo(readOnly, name))
            entries.Add(info);
    }
    const YDString writable = CategoryFolder(u"WRITE_MODULES");
    for (const YDString& name : ModuleFolders(writable))
    {
        // A writable module is left out when a listed one has the same name, whatever the case:
        // with "Alpha" in the read-only folder, a writable "alpha" is skipped without its campaign
        // file being read. The search ends before Add, which may move the entries.
        bool listed = false;
        for (const ModuleInfo* info : entries)
            listed = listed || info->name.Value().EqualsNoCase(name);
        if (listed)
            continue;
        if (ModuleInfo* info = ReadModuleInfo(writable, name))
            entries.Add(info);
    }
    for (const Ydrin::IAddInsManager::Listing& addIn : Ydrin::GetAddIns().ListAddIns())
    {
        if (!addIn.enabled || addIn.type != kCampaignAddIn)
            continue;
        // A campaign add-in is listed from the manager's record alone, under its id as name; no
        // campaign file is read for it.
        auto* info = new ModuleInfo();
        info->name.SetValue(addIn.id);
        info->displayName.SetValue(addIn.moduleName);
        entries.Add(info);
    }
}

YDString CClientExoApp::GetCreditsFileName() const
{
    // The name loses its capitals and spaces, the locale is kept as it is: "Single Player" with
    // the locale "en-us" gives "singleplayer_en-us.cre".
    auto creditsName = [](const YDString& name) {
        YDString file = name.ToLower();
        file.ReplaceAll(u" ", u"");
        return file + u"_" + Ydrin::GetOptions().GetString(u"Locale") + u".cre";
    };
    if (const CCModule* module = GetModule())
    {
        const YDString own = creditsName(module->GetModuleName());
        // The module's own credits count only if the resource exists; the general name below is
        // returned without such a check.
        if (YDResMan::ResourceManager::Instance().ResourceExists(own))
            return own;
    }
    return creditsName(YDString(u"qmk"));
}

// --- loading a save ---

bool CClientExoApp::LoadSave(const YDString& heroFolder, int32_t slot, int32_t saveType)
{
    // Read into an object of its own, so that a failed read leaves the current m_saveGame as it
    // was. The request keeps what is needed to repeat this very load after a dialog.
    auto fresh = std::make_unique<SaveGameGff>();
    const bool read = fresh->LoadFromSlot(heroFolder, slot, saveType);
    PendingStart request;
    request.heroFolder = heroFolder;
    request.slot = slot;
    request.saveType = saveType;
    return StartFromSave(read ? std::move(fresh) : nullptr, std::move(request));
}

bool CClientExoApp::LoadSaveFile(const YDString& path)
{
    auto fresh = std::make_unique<SaveGameGff>();
    const bool read = fresh->LoadFromFile(path);
    PendingStart request;
    // A saveFile that is not empty is what later tells ResumePendingStart to load by path instead
    // of by slot.
    request.saveFile = path;
    return StartFromSave(read ? std::move(fresh) : nullptr, std::move(request));
}

bool CClientExoApp::StartFromSave(std::unique_ptr<SaveGameGff> fresh, PendingStart request)
{
    // A save that could not be read arrives as null; one without a module name is treated the same
    // way and ends in the dialog below.
    const YDString moduleName = fresh ? fresh->PeekModuleName() : YDString();
    if (!moduleName.IsEmpty())
    {
        // The save being loaded is the storage while the module starts; the old one comes back
        // when the start stops at a dialog.
        std::unique_ptr<SaveGameGff> old = std::move(m_saveGame);
        m_saveGame = std::move(fresh);
        if (!StartModule(moduleName, true))
        {
            m_saveGame = std::move(old);
            // CheckSaveAddIns leaves its findings in m_pendingStart, which is about to be
            // overwritten. They are moved into the request first; otherwise the answer "enable"
            // would find no ids to enable.
            request.disabledNames = std::move(m_pendingStart.disabledNames);
            request.disabledIds = std::move(m_pendingStart.disabledIds);
            request.missingNames = std::move(m_pendingStart.missingNames);
            request.proceedWithoutAddIns = m_pendingStart.proceedWithoutAddIns;
            m_pendingStart = std::move(request);
            return false;
        }
    }
    else
    {
        GUI::DialogBoxDescription dialog;
        dialog.text = GetDialogText(kSaveUnreadableText);
        dialog.AddButton(GetDialogText(kCloseLabel), YDString(u"GUI.DialogBoxClosed"));
        ShowDialog(dialog);
    }
    // Reached with no save game when the read failed and none was there before: an empty storage
    // takes its place.
    if (!m_saveGame)
        NewSaveStorage();
    ClearPendingStart();
    return false;
}

// True lets the start go on; false means a dialog is open and OnGUIDialogResult takes over from
// there.
bool CClientExoApp::CheckSaveAddIns()
{
    // The player has already chosen to go on without the add-ins, or there is no save to compare
    // with.
    if (m_pendingStart.proceedWithoutAddIns || !m_saveGame)
        return true;
    YDBase::YDDynArray<SavedAddIn> records;
    m_saveGame->ReadAddInList(records);
    std::vector<Ydrin::IAddInsManager::SaveReference> needed;
    for (const SavedAddIn& record : records)
        needed.push_back({record.id, record.name});
    Ydrin::IAddInsManager::SaveComparison comparison;
    Ydrin::GetAddIns().CompareSaveAddIns(needed, comparison);
    m_pendingStart.missingNames = comparison.missingNames;
    m_pendingStart.disabledNames = comparison.disabledNames;
    m_pendingStart.disabledIds = comparison.disabledIds;
    if (comparison.missingNames.empty() && comparison.disabledNames.empty())
        return true;

    GUI::DialogBoxDescription dialog;
    // Missing add-ins take precedence, as enabling cannot bring them back. With one missing and
    // two disabled, the dialog names only the missing one and offers no button to enable.
    const bool missing = !comparison.missingNames.empty();
    dialog.text = GetDialogText(missing ? 364731 : 364730);
    for (const YDString& name : missing ? comparison.missingNames : comparison.disabledNames)
        dialog.text += u"\n" + name;
    dialog.AddButton(GetDialogText(kContinueLabel), YDString(u"CClientExoApp.GUIDialogResult 2 0"));
    if (!missing)
        dialog.AddButton(GetDialogText(kEnableLabel), YDString(u"CClientExoApp.GUIDialogResult 1 0"));
    dialog.AddButton(GetDialogText(kCancelLabel), YDString(u"CClientExoApp.GUIDialogResult"));
    ShowDialog(dialog);
    return false;
}

// Forgets the request and its lists but keeps proceedWithoutAddIns, which CheckSaveAddIns reads.
void CClientExoApp::ClearPendingStart()
{
    const bool proceed = m_pendingStart.proceedWithoutAddIns;
    m_pendingStart = PendingStart{};
    m_pendingStart.proceedWithoutAddIns = proceed;
}

void CClientExoApp::ResumePendingStart()
{
    if (m_pendingStart.saveFile.IsEmpty())
        LoadSave(m_pendingStart.heroFolder, m_pendingStart.slot, m_pendingStart.saveType);
    else
        LoadSaveFile(m_pendingStart.saveFile);
}

bool CClientExoApp::OnGUIDialogResult(const GUIDialogResultMessage& message)
{
    // The answered dialog is closed first, because the cases below may open the next one.
    if (m_gui)
        m_gui->OnDialogBoxClosed();
    switch (message.result)
    {
    case EnableAndContinue:
    {
        Ydrin::IAddInsManager& addIns = Ydrin::GetAddIns();
        // Done with the ids before ResumePendingStart, which replaces or clears m_pendingStart.
        // The list is saved and applied first too, so that the comparison of the repeated start
        // finds the add-ins enabled.
        for (const YDString& id : m_pendingStart.disabledIds)
            addIns.EnableAddIn(id, true, false);
        addIns.SaveList();
        addIns.ApplyList();
        ResumePendingStart();
        break;
    }
    case ContinueWithout:
    {
        // Going on without the add-ins takes a second confirmation; only its answer, 3, sets the
        // flag and resumes.
        GUI::DialogBoxDescription dialog;
        dialog.text = GetDialogText(kConfirmWithoutText);
        dialog.AddButton(GetDialogText(kContinueLabel), YDString(u"CClientExoApp.GUIDialogResult 3 0"));
        dialog.AddButton(GetDialogText(kCancelLabel), YDString(u"CClientExoApp.GUIDialogResult"));
        ShowDialog(dialog);
        break;
    }
    case ConfirmedWithout:
        // Set before resuming, so that CheckSaveAddIns lets the repeated start pass instead of
        // asking again.
        m_pendingStart.proceedWithoutAddIns = true;
        ResumePendingStart();
        break;
    default:
        break;
    }
    // Still before the game and without the main menu, the player would be left with no screen
    // once the dialog is gone.
    if (m_gui && GetGameMode() == GameModeNumber::Pregame && !m_gui->IsScreenShown(kMainMenuScreen))
        m_gui->ShowScreen(kMainMenuScreen);
    return true;
}
