/*
 * Lists the game's own PNG files from the screenshot folder and lets the movie select, describe,
 * delete and upload them. Show fills the parallel arrays from disk; the movie edits them and sends
 * messages, and the handlers walk the engine's own name list, using the arrays only for flags and
 * descriptions. Edited descriptions live only in memory until SaveChangedDescriptions writes them
 * into the files, so it has to run before anything empties or rebuilds the list. One index stands
 * for the same file in the name list and in every array.
 */
#include "gui/screens/GUIScreenshots.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/HttpRequest.h"
#include "base/app/services/ISystems.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "gamemodes/InterfaceServices.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUICommunityFeatures.h"
#include "messages/core/MessageHandler.h"
#include "resources/images/PNGFileAccess.h"
#include "resources/manager/FolderListing.h"

QM_DEFINE_GAME_MESSAGES(QM_SCREENSHOTS_SCREEN_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIScreenshots, GUIScene)

namespace
{
// Text numbers resolved through ScreenTalkText for the box shown when an upload is not queued.
constexpr uint32_t kScreenshotsOnlineOffText = 380829;
constexpr uint32_t kScreenshotsOkLabel = 325483;
}

GUIScreenshots::GUIScreenshots()
    : GUIScene(YDBase::YDString(u"GUIScreenshots"), YDBase::YDString(u"GUIScreenshots"), 5, 0, 34),
      m_member(u"GUIScreenshots", this)
{
    DeclareScreenshotsAttributes();
    InitClass();
    RegisterScreenMessage<DeleteScreenshotsMessage>();
    RegisterScreenMessage<UploadScreenshotsMessage>();
    RegisterScreenMessage<SelectNoneAllScreenshotsMessage>();
}

// The folder and the engine's name list are copied along with the arrays, so the indexes of the
// copy still lead to files without listing the folder again.
GUIScreenshots::GUIScreenshots(const GUIScreenshots& other)
    : GUIScene(other), m_screenshots(other.m_screenshots.Value()), m_selected(other.m_selected.Value()),
      m_descriptions(other.m_descriptions.Value()), m_online(other.m_online.Value()),
      m_descriptionChanged(other.m_descriptionChanged.Value()), m_selectAll(other.m_selectAll),
      m_folder(other.m_folder), m_listed(other.m_listed), m_member(other.m_member)
{
    DeclareScreenshotsAttributes();
}

void GUIScreenshots::DeclareScreenshotsAttributes()
{
    DeclareAttribute(u"Screenshots", m_screenshots);
    DeclareAttribute(u"Selected", m_selected);
    DeclareAttribute(u"Descriptions", m_descriptions);
    DeclareAttribute(u"Online", m_online);
    DeclareAttribute(u"DescriptionChanged", m_descriptionChanged);
}

void GUIScreenshots::RegisterMessageHandlers()
{
    using Self = GUIScreenshots;
    Messages::RegisterMemberHandler<Self, SelectNoneAllScreenshotsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DeleteScreenshotsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UploadScreenshotsMessage>(&Self::HandleMessage);
}

bool GUIScreenshots::Show()
{
    // The list is filled before the base class shows the scene, so the movie starts with the
    // current files.
    RebuildList();
    return GUIScene::Show();
}

void GUIScreenshots::Hide()
{
    // Saving needs the names, flags and texts that the next call throws away, so these two must
    // not change places.
    SaveChangedDescriptions();
    ClearArrays();
    GUIScene::Hide();
}

void GUIScreenshots::ClearArrays()
{
    m_listed.clear();
    // All the arrays are emptied before the first notification goes out, so an observer reacting
    // to one of them does not find old rows in another.
    SmartData::IAttribute* arrays[] = {&m_screenshots, &m_online, &m_selected, &m_descriptions, &m_descriptionChanged};
    m_screenshots.MutableValue().Clear();
    m_online.MutableValue().Clear();
    m_selected.MutableValue().Clear();
    m_descriptions.MutableValue().Clear();
    m_descriptionChanged.MutableValue().Clear();
    for (SmartData::IAttribute* array : arrays)
        array->NotifyChanged();
}

void GUIScreenshots::RebuildList()
{
    ClearArrays();
    m_folder = ScreenshotFolderOf(YDBase::YDString(u"SCREENSHOTS"));
    // Without a folder the list simply stays empty, since the arrays were cleared above.
    if (m_folder.IsEmpty())
        return;
    std::vector<YDFileAccess::FileListEntry> files;
    YDFileAccess::FindFiles(m_folder, YDBase::YDString(u"*.png"), files, true);
    for (const YDFileAccess::FileListEntry& entry : files)
    {
        if (entry.isFolder)
            continue;
        // The name is appended directly, so the folder text has to end with its separator; saving
        // and deleting build their paths the same way.
        YDFileAccess::PNGFileAccess file(m_folder + entry.name, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                         YDFileAccess::kHintSequential);
        if (!file.IsOpen())
        {
            QM_LOG(Warning, u"GUI: the screenshot \"%ls\" could not be read", entry.name.c_str());
            continue;
        }
        // A PNG that is not the game's own is passed over without a log line, unlike one that
        // cannot be opened.
        if (!file.IsOwnFile())
            continue;
        YDBase::YDString description;
        file.ReadText(YDBase::YDString(u"Description"), description);
        // From here on a row is added to the name list and to every array. Any reason to skip a
        // file must be tested above this point, or the indexes would drift apart.
        m_listed.push_back(entry.name);
        m_screenshots.MutableValue().Add(SmartData::StringAttribute(entry.name));
        m_screenshots.NotifyChanged();
        m_online.MutableValue().Add(SmartData::BoolAttribute(false));
        m_online.NotifyChanged();
        m_selected.MutableValue().Add(SmartData::BoolAttribute(false));
        m_selected.NotifyChanged();
        m_descriptions.MutableValue().Add(SmartData::StringAttribute(description));
        m_descriptions.NotifyChanged();
        m_descriptionChanged.MutableValue().Add(SmartData::BoolAttribute(false));
        m_descriptionChanged.NotifyChanged();
    }
}

// The published array may be shorter than the name list, so the length is checked first and a
// missing flag counts as not selected. With five files listed and three flags left, rows 3 and 4
// are never deleted or uploaded.
bool GUIScreenshots::IsEntrySelected(size_t index)
{
    return static_cast<int64_t>(index) < m_selected.Value().Size() &&
           m_selected.MutableValue()[static_cast<int64_t>(index)].Value();
}

void GUIScreenshots::SaveChangedDescriptions()
{
    for (size_t i = 0; i < m_listed.size(); ++i)
    {
        const auto index = static_cast<int64_t>(i);
        // Only rows marked as changed are written; a row whose mark is missing counts as
        // unchanged.
        if (index >= m_descriptionChanged.Value().Size() || !m_descriptionChanged.MutableValue()[index].Value())
            continue;
        // Listing opened the file for reading only, so it is opened again with write access. A
        // file that has since vanished or is no longer the game's own is skipped, and the
        // remaining rows are still saved.
        YDFileAccess::PNGFileAccess file(m_folder + m_listed[i], YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite,
                                         YDFileAccess::kOpenExisting, YDFileAccess::kHintRandom);
        if (!file.IsOpen() || !file.IsOwnFile())
            continue;
        const YDBase::YDString description =
            index < m_descriptions.Value().Size() ? m_descriptions.MutableValue()[index].Value() : YDBase::YDString();
        file.WriteText(YDBase::YDString(u"Description"), description);
    }
}

bool GUIScreenshots::HandleMessage(const SelectNoneAllScreenshotsMessage&)
{
    // The toggle holds the value the next message will apply. It starts as true, so the first
    // message selects every row and flips it to false, and the second clears every row and flips
    // it back.
    for (SmartData::BoolAttribute& entry : m_selected.MutableValue())
        entry.SetValue(m_selectAll);
    m_selected.NotifyChanged();
    m_selectAll = !m_selectAll;
    return true;
}

bool GUIScreenshots::HandleMessage(const DeleteScreenshotsMessage&)
{
    // The rebuild below reads descriptions back from the files, so edits to the rows that survive
    // would be lost without this save.
    SaveChangedDescriptions();
    for (size_t i = 0; i < m_listed.size(); ++i)
    {
        if (IsEntrySelected(i))
            YDFileAccess::DeleteFile(m_folder + m_listed[i]);
    }
    // The folder is read again instead of dropping the selected rows, so a file that could not be
    // deleted appears in the list again.
    RebuildList();
    return true;
}

bool GUIScreenshots::HandleMessage(const UploadScreenshotsMessage&)
{
    // Puts the edited text into the PNG itself before the request names that file.
    SaveChangedDescriptions();
    for (size_t i = 0; i < m_listed.size(); ++i)
    {
        if (!IsEntrySelected(i))
            continue;
        HttpRequest request;
        request.fileName = m_listed[i];
        request.folder = m_folder;
        const auto index = static_cast<int64_t>(i);
        if (index < m_descriptions.Value().Size())
            request.description = m_descriptions.MutableValue()[index].Value();
        request.resourceType = kUploadResourceType;
        request.kind = 0;
        // A result of -1 means the request was not queued. The loop goes on either way: with rows
        // 0 and 2 selected, a refusal of row 0 still leaves row 2 to be tried.
        if (InterfaceServices::Get().QueueOnlineRequest(std::move(request)) != -1)
            continue;
        // The GUI system refuses a second box while one is open.
        if (QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame())
        {
            DialogBoxDescription description;
            description.text = ScreenTalkText(kScreenshotsOnlineOffText);
            description.AddButton(ScreenTalkText(kScreenshotsOkLabel), YDBase::YDString(u"GUIScreenshots.GUIDialogResult"));
            game->ShowDialogBox(description);
        }
    }
    return true;
}
}
