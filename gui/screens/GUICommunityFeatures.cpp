/*
 * Runs the community screen, which lists achievements and the player's screenshots and lets the
 * movie filter, select, edit, delete and upload the pictures. Show builds the filters and then the
 * screenshot list from the files on disk; Hide writes changed records back before freeing them.
 * Movie messages name an entry by its index, which holds until the list is next built. Metadata is
 * read from a picture on request and kept in its record, with infoChanged marking what still has
 * to be written. Uploads are queued, and OnUploadFinished later marks the picture as uploaded.
 */
#include "gui/screens/GUICommunityFeatures.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/HttpRequest.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/CClientOptions.h"
#include "gui/framework/GUIMessages.h"
#include "gamemodes/InterfaceServices.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "messages/core/MessageHandler.h"
#include "resources/images/JPGFileAccess.h"
#include "resources/manager/FolderListing.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

QM_DEFINE_GAME_MESSAGES(QM_COMMUNITY_SCREEN_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUICommunityFeatures, GUIScene)

namespace
{
// Four-character telemetry codes, read from the most significant byte down.
constexpr uint32_t kCommunityTelemetryGroup = 0x47414D45; // GAME
constexpr uint32_t kCommunityTelemetryScreenshot = 0x50534352; // PSCR
// The telemetry names the file, never its folder: the documents path carries the user's name.
constexpr YDBase::YDString::size_type kTelemetryNameLength = 15;

YDBase::YDString CommunityFileName(const YDBase::YDString& path)
{
    YDBase::YDString::size_type start = 0;
    for (YDBase::YDString::size_type i = 0; i < path.Length(); ++i)
    {
        if (path[i] == u'\\' || path[i] == u'/')
            start = i + 1;
    }
    return YDBase::YDString(path.c_str() + start, path.Length() - start);
}

// A key the file does not have gives an empty text, so callers need no test of their own.
YDBase::YDString CommunityMetadataText(const YDFileAccess::ImageMetadata& metadata, const char16_t* key)
{
    const auto found = metadata.find(YDBase::YDString(key));
    return found == metadata.end() ? YDBase::YDString() : found->second;
}

// Characters outside ASCII become '?', where strtod stops. "1.5x" gives 1.5, while an empty text
// or one that starts with no number gives 0.
float CommunityAspect(const YDBase::YDString& text)
{
    std::string narrow;
    for (YDBase::YDString::size_type i = 0; i < text.Length(); ++i)
        narrow += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    char* end = nullptr;
    const double value = std::strtod(narrow.c_str(), &end);
    return end == narrow.c_str() ? 0.0f : static_cast<float>(value);
}

bool FilterEverything(const GUIScreenshotInfo&) { return true; }
bool FilterAchievement(const GUIScreenshotInfo& record) { return record.category == ScreenshotAchievement; }
bool FilterUser(const GUIScreenshotInfo& record) { return record.category == ScreenshotUser; }
bool FilterStory(const GUIScreenshotInfo& record) { return record.category == ScreenshotStory; }

// The file of the record opened for its metadata: existing files only, so no folder is made.
bool CommunityOpenOwnFile(const YDBase::YDString& path, std::unique_ptr<YDFileAccess::JPGFileAccess>& file)
{
    if (path.IsEmpty())
        return false;
    file = std::make_unique<YDFileAccess::JPGFileAccess>(path, YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite,
                                                         YDFileAccess::kOpenExisting, YDFileAccess::kHintSequential);
    // When this is false the caller can still tell the cases apart by the pointer: null for an
    // empty path, not open for a file that failed, open for one that is not the game's own.
    // Loading a record logs the first two and stays quiet on the third.
    return file->IsOpen() && file->IsOwnFile();
}
}

// Without a client app the id itself becomes the text, so 12 gives "Message 12" and labels do not
// end up blank.
YDBase::YDString ScreenTalkText(uint32_t stringId)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetDialogText(stringId) : YDBase::YDString::Formatted(u"Message %u", stringId);
}

// The name is a key for the path categories, not a folder. An unknown category gives an empty key.
const char16_t* ScreenshotCategoryPath(int32_t category)
{
    switch (category)
    {
    case ScreenshotUser: return u"SCREENSHOTS_USER";
    case ScreenshotAchievement: return u"SCREENSHOTS_ACHIEVEMENT";
    case ScreenshotStory: return u"SCREENSHOTS_STORY";
    default: return u"";
    }
}

// Empty when the path categories are not there; RebuildScreenshotList skips a category whose
// folder is empty.
YDBase::YDString ScreenshotFolderOf(const YDBase::YDString& pathCategory)
{
    const PathCategories* categories = YDBase::GetPathCategories();
    return categories ? categories->GetFolder(pathCategory) : YDBase::YDString();
}

// The value goes into the kind of the upload request. A category without a case of its own gives
// 0.
int32_t ScreenshotUploadType(int32_t category)
{
    switch (category)
    {
    case ScreenshotUser: return 7;
    case ScreenshotAchievement: return 6;
    case ScreenshotStory: return 5;
    default: return 0;
    }
}

// path, category and loaded are not declared, as they serve this code alone. path matters most:
// fileName starts out equal to it but is emptied when the file cannot be read, while deletion and
// upload go on using path.
GUIScreenshotInfo::GUIScreenshotInfo()
{
    DeclareAttribute(u"Filename", fileName);
    DeclareAttribute(u"Title", title);
    DeclareAttribute(u"Description", description);
    DeclareAttribute(u"Date", date);
    DeclareAttribute(u"Hero", hero);
    DeclareAttribute(u"HeroClassID", heroClassId);
    DeclareAttribute(u"Status", status);
    DeclareAttribute(u"Type", type);
    DeclareAttribute(u"Aspect", aspect);
    DeclareAttribute(u"Online", online);
    DeclareAttribute(u"Selected", selected);
    DeclareAttribute(u"Display", display);
    DeclareAttribute(u"InfoChanged", infoChanged);
}

// The record takes its values from the entry once and does not follow it afterwards. That is why
// clearing the "new" flag has to change both m_shownEntry and the record on show.
GUICommunityFeatures::GUIAchievementInfo::GUIAchievementInfo(const Ydrin::IOnlineFeatures::AchievementEntry& entry)
    : id(entry.id), points(entry.points), title(entry.title), description(entry.description),
      requirement(entry.requirement), howToUnlock(entry.howToUnlock), icon(entry.icon), unlockedDate(entry.unlockedDate),
      unlocked(entry.unlocked), online(entry.online), isNew(entry.isNew), secret(entry.secret)
{
    DeclareAttribute(u"ID", id);
    DeclareAttribute(u"Points", points);
    DeclareAttribute(u"Title", title);
    DeclareAttribute(u"Description", description);
    DeclareAttribute(u"Requires", requirement);
    DeclareAttribute(u"HowToUnlock", howToUnlock);
    DeclareAttribute(u"Icon", icon);
    DeclareAttribute(u"UnlockedDate", unlockedDate);
    DeclareAttribute(u"Unlocked", unlocked);
    DeclareAttribute(u"Online", online);
    DeclareAttribute(u"New", isNew);
    DeclareAttribute(u"Secret", secret);
}

// The name is published for the movie to show; the predicate stays on this side and is run by
// ApplyFilter.
GUICommunityFeatures::tagFilterData::tagFilterData(const YDBase::YDString& name, Predicate test)
    : filterName(name), predicate(test)
{
    DeclareAttribute(u"sFilterName", filterName);
}

GUICommunityFeatures::GUICommunityFeatures()
    : GUIScene(YDBase::YDString(u"GUICommunityFeatures"), YDBase::YDString(u"GUICommunityFeatures"), 6, 0, 34),
      m_member(u"GUICommunityFeatures", this)
{
    // Made from the still default m_shownEntry, so that "AchievementInfo" points to a record
    // before the movie has asked for an achievement.
    m_achievementInfo.SetValue(new GUIAchievementInfo(m_shownEntry));
    DeclareCommunityAttributes();
    InitClass();
    // Each message registered here also has its handler in RegisterMessageHandlers. A new message
    // needs an entry in both places.
    RegisterScreenMessage<RetrieveAchievementListMessage>();
    RegisterScreenMessage<RetrieveAchievementInfoMessage>();
    RegisterScreenMessage<ClearAchievementStatusMessage>();
    RegisterScreenMessage<RetrieveScreenshotListMessage>();
    RegisterScreenMessage<SelectScreenshotMessage>();
    RegisterScreenMessage<UploadSelectedScreenshotsMessage>();
    RegisterScreenMessage<DeleteSelectedScreenshotsMessage>();
    RegisterScreenMessage<UnselectAllScreenshotsMessage>();
    RegisterScreenMessage<ScreenshotInfoChangedMessage>();
    RegisterScreenMessage<GUICanDeleteSSMessage>();
    RegisterScreenMessage<FilterScreenshotListMessage>();
    RegisterScreenMessage<LoadScreenshotInfoMessage>();
    m_secretIcon.SetValue(YDBase::YDString(u"SECRET"));
}

// The screenshots and filters are left out on purpose: both lists hold plain pointers that their
// screen deletes, so sharing them would delete each record twice. The achievement record is made
// anew for the same reason. A copy gets its lists when it is shown.
GUICommunityFeatures::GUICommunityFeatures(const GUICommunityFeatures& other)
    : GUIScene(other), Ydrin::ICommunityScreen(other), m_achievementCount(other.m_achievementCount.Value()),
      m_achievementRefresh(other.m_achievementRefresh.Value()), m_uploadProgress(other.m_uploadProgress.Value()),
      m_onlineDetails(other.m_onlineDetails.Value()), m_secretIcon(other.m_secretIcon.Value()),
      m_achievementIds(other.m_achievementIds), m_shownEntry(other.m_shownEntry), m_uploadPath(other.m_uploadPath),
      m_member(other.m_member)
{
    if (other.m_achievementInfo.Value())
        m_achievementInfo.SetValue(new GUIAchievementInfo(m_shownEntry));
    DeclareCommunityAttributes();
}

GUICommunityFeatures::~GUICommunityFeatures()
{
    // The attributes hold plain pointers and do not own what they point to, so the record and the
    // contents of both lists are deleted by hand.
    delete m_achievementInfo.Value();
    m_achievementInfo.SetValue(nullptr);
    ClearScreenshotList();
    ClearFilters();
}

void GUICommunityFeatures::DeclareCommunityAttributes()
{
    DeclareAttribute(u"AchievementCount", m_achievementCount);
    DeclareAttribute(u"AchievementInfo", m_achievementInfo);
    DeclareAttribute(u"AchievementRefresh", m_achievementRefresh);
    DeclareAttribute(u"ScreenshotCount", m_screenshotCount);
    DeclareAttribute(u"ScreenshotInfo", m_screenshots);
    DeclareAttribute(u"UploadProgressPercentage", m_uploadProgress);
    DeclareAttribute(u"OnlineDetails", m_onlineDetails);
    DeclareAttribute(u"ScreenshotFilters", m_filters);
    DeclareAttribute(u"SecretIcon", m_secretIcon);
}

void GUICommunityFeatures::RegisterMessageHandlers()
{
    using Self = GUICommunityFeatures;
    Messages::RegisterMemberHandler<Self, RetrieveAchievementListMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, RetrieveAchievementInfoMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ClearAchievementStatusMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, RetrieveScreenshotListMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectScreenshotMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UploadSelectedScreenshotsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DeleteSelectedScreenshotsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UnselectAllScreenshotsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ScreenshotInfoChangedMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GUICanDeleteSSMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, FilterScreenshotListMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, LoadScreenshotInfoMessage>(&Self::HandleMessage);
}

// --- showing and hiding ---

bool GUICommunityFeatures::Show()
{
    // Clearing first keeps a second Show from adding the four filters again. The filters must be
    // complete before RebuildScreenshotList, which ends by applying one of them.
    ClearFilters();
    for (int32_t i = 0; i < 4; ++i)
    {
        // Pairs with kFilterNames by position, so both must keep the same order: 0 everything, 1
        // achievements, 2 the user's, 3 story. The position is also what
        // FilterScreenshotListMessage and the "ScreenshotFilterOption" setting carry; it is not
        // the category number.
        static constexpr tagFilterData::Predicate kPredicates[4] = {FilterEverything, FilterAchievement, FilterUser,
                                                                    FilterStory};
        m_filters.MutableValue().Add(new tagFilterData(ScreenTalkText(kFilterNames[i]), kPredicates[i]));
    }
    m_filters.NotifyChanged();
    RebuildScreenshotList();
    UpdateOnlineDetails();
    return GUIScene::Show();
}

void GUICommunityFeatures::Hide()
{
    // Must come before the list is cleared, because unsaved changes live only in the records.
    WriteAllScreenshotInfo();
    ClearScreenshotList();
    GUIScene::Hide();
    ClearFilters();
}

// Safe to call on an empty list. The notification follows the clearing, so whoever reads the list
// then finds no deleted filter in it.
void GUICommunityFeatures::ClearFilters()
{
    for (tagFilterData* filter : m_filters.Value())
        delete filter;
    m_filters.MutableValue().Clear();
    m_filters.NotifyChanged();
}

// Shows the counts only when the locker gave them and the account is logged in; if either is
// missing, the text for being offline is shown instead.
void GUICommunityFeatures::UpdateOnlineDetails()
{
    const Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    int32_t stored = 0;
    int32_t maximum = 0;
    if (online.GetLockerFileCounts(stored, maximum) && online.IsAccountLoggedIn())
    {
        // The talk table's text is data: the checked formatter turns a conversion that does not
        // match its integer into text instead of reading past the arguments.
        const YDBase::YDString pattern = ScreenTalkText(kOnlineDetailsText);
        YDBase::YDString details;
        details.Format(pattern.c_str(), stored, maximum);
        m_onlineDetails.SetValue(details);
        m_onlineDetails.NotifyChanged();
        return;
    }
    m_onlineDetails.SetValue(ScreenTalkText(kNotOnlineDetailsText));
}

// --- achievements ---

bool GUICommunityFeatures::HandleMessage(const RetrieveAchievementListMessage&)
{
    if (!CClientExoApp::GetInstance())
        return true;
    // Starts over on each request, so asking twice does not list an achievement twice.
    m_achievementCount.SetValue(0);
    m_achievementIds.clear();
    for (const Ydrin::IOnlineFeatures::AchievementEntry& entry : Ydrin::GetOnline().GetAchievementEntries())
    {
        // Skipped entries make a list index differ from the position among the online entries.
        // With ids 10, 11 and 12, where 11 is not in the default set, m_achievementIds holds 10
        // and 12, and index 1 means 12.
        if (!entry.defaultSet || entry.disabled == -1)
            continue;
        m_achievementCount.SetValue(m_achievementCount.Value() + 1);
        m_achievementIds.push_back(entry.id);
    }
    return true;
}

void GUICommunityFeatures::ShowAchievement(const Ydrin::IOnlineFeatures::AchievementEntry& entry)
{
    // The attribute is set to null before the delete, so it does not point to a freed record at
    // any moment in between.
    if (GUIAchievementInfo* old = m_achievementInfo.Value())
    {
        m_achievementInfo.SetValue(nullptr);
        delete old;
    }
    m_shownEntry = entry;
    m_achievementInfo.SetValue(new GUIAchievementInfo(entry));
}

bool GUICommunityFeatures::HandleMessage(const RetrieveAchievementInfoMessage& message)
{
    // The index comes from the movie and counts within m_achievementIds. Until
    // RetrieveAchievementListMessage has filled that list, each index is out of range and the
    // message is refused.
    if (!CClientExoApp::GetInstance() || message.index < 0 ||
        message.index >= static_cast<int32_t>(m_achievementIds.size()))
        return false;
    ShowAchievement(Ydrin::GetOnline().GetAchievementEntry(m_achievementIds[message.index]));
    return true;
}

bool GUICommunityFeatures::HandleMessage(const ClearAchievementStatusMessage& message)
{
    if (!CClientExoApp::GetInstance() || message.index < 0 ||
        message.index >= static_cast<int32_t>(m_achievementIds.size()))
        return false;
    Ydrin::GetOnline().ClearAchievementNew(m_achievementIds[message.index]);
    // The movie clears the flag of whichever record it shows.
    m_shownEntry.isNew = false;
    if (GUIAchievementInfo* shown = m_achievementInfo.Value())
        shown->isNew.SetValue(false);
    return true;
}

// --- the screenshot list ---

GUIScreenshotInfo* GUICommunityFeatures::GetScreenshot(int32_t index) const
{
    // Message handlers take their index through here. A negative index or one past the end gives
    // null, which each caller has to test.
    if (index < 0 || index >= static_cast<int32_t>(m_screenshots.Value().Size()))
        return nullptr;
    return m_screenshots.Value()[index];
}

void GUICommunityFeatures::ClearScreenshotList()
{
    // The list owns its records. m_selectedCount counts the selected ones among them, so it goes
    // back to 0 together with the list.
    for (GUIScreenshotInfo* record : m_screenshots.Value())
        delete record;
    m_screenshots.MutableValue().Clear();
    m_screenshots.NotifyChanged();
    m_screenshotCount.SetValue(0);
    m_selectedCount = 0;
}

// Works in two passes: the first lists the files of each category and counts them, the second
// makes the records in category order. With 2, 0 and 3 files the count is 5, indexes 0 and 1
// belong to category 0, and 2 to 4 to category 2. Record pointers and indexes held from before are
// no longer valid, and changes not yet written are gone.
void GUICommunityFeatures::RebuildScreenshotList()
{
    ClearScreenshotList();
    struct Listing
    {
        YDBase::YDString folder;
        std::vector<YDFileAccess::FileListEntry> files;
    };
    Listing listings[3];
    int32_t count = 0;
    for (int32_t category = 0; category < 3; ++category)
    {
        listings[category].folder = ScreenshotFolderOf(YDBase::YDString(ScreenshotCategoryPath(category)));
        if (listings[category].folder.IsEmpty())
            continue;
        std::vector<YDFileAccess::FileListEntry>& files = listings[category].files;
        YDFileAccess::FindFiles(listings[category].folder, YDBase::YDString(u"*.jpg"), files, true);
        // A folder can also be named like "x.jpg" and match the pattern. It is dropped before
        // counting, so that the count equals the number of records.
        std::erase_if(files, [](const YDFileAccess::FileListEntry& entry) { return entry.isFolder; });
        count += static_cast<int32_t>(files.size());
    }
    m_screenshotCount.SetValue(count);
    for (int32_t category = 0; category < 3; ++category)
    {
        for (const YDFileAccess::FileListEntry& file : listings[category].files)
        {
            // The picture is not opened here. Its metadata stays empty until
            // LoadScreenshotInfoMessage asks for this index, which keeps building a long list
            // cheap.
            auto* record = new GUIScreenshotInfo();
            record->path = listings[category].folder + file.name;
            record->fileName.SetValue(record->path);
            record->category = category;
            m_screenshots.MutableValue().Add(record);
        }
    }
    m_screenshots.NotifyChanged();
    const CClientOptions* options = GetLiveClientOptions();
    // Without client options filter 0 applies, which shows everything.
    ApplyFilter(options ? options->GetInt(u"ScreenshotFilterOption") : 0);
}

void GUICommunityFeatures::ApplyFilter(int32_t filter)
{
    // An index outside the list changes nothing, neither what is displayed nor what is selected.
    if (filter < 0 || filter >= GetFilterCount())
        return;
    const tagFilterData::Predicate predicate = m_filters.Value()[filter]->predicate;
    for (GUIScreenshotInfo* record : m_screenshots.Value())
    {
        record->display.SetValue(predicate(*record));
        // Deletion and upload go by the selection and do not look at display. Dropping the
        // selection here keeps a picture the new filter hides from being deleted or sent.
        record->selected.SetValue(false);
    }
    m_selectedCount = 0;
}

bool GUICommunityFeatures::HandleMessage(const RetrieveScreenshotListMessage&)
{
    RebuildScreenshotList();
    return true;
}

bool GUICommunityFeatures::HandleMessage(const FilterScreenshotListMessage& message)
{
    ApplyFilter(message.index);
    return true;
}

bool GUICommunityFeatures::HandleMessage(const LoadScreenshotInfoMessage& message)
{
    GUIScreenshotInfo* record = GetScreenshot(message.index);
    // A record whose file could not be read has its name emptied and is not opened again.
    if (!record || record->loaded || record->fileName.Value().IsEmpty())
        return true;
    std::unique_ptr<YDFileAccess::JPGFileAccess> file;
    if (!CommunityOpenOwnFile(record->path, file))
    {
        if (!file || !file->IsOpen())
            QM_LOG(Warning, u"GUI: the screenshot \"%ls\" could not be read", record->path.c_str());
        record->fileName.SetValue(YDBase::YDString());
        return true;
    }
    const YDFileAccess::ImageMetadata& metadata = file->GetMetadata();
    record->hero.SetValue(CommunityMetadataText(metadata, u"Hero"));
    record->heroClassId.SetValue(CommunityMetadataText(metadata, u"HeroClassID"));
    record->date.SetValue(CommunityMetadataText(metadata, u"Date"));
    const YDBase::YDString status = CommunityMetadataText(metadata, u"Status");
    // The file has no flag of its own for this: a picture counts as online when its status text
    // equals the talk table's text for an uploaded one.
    record->online.SetValue(status == ScreenTalkText(kUploadedStatusText));
    record->title.SetValue(CommunityMetadataText(metadata, u"Title"));
    record->description.SetValue(CommunityMetadataText(metadata, u"Description"));
    record->type.SetValue(CommunityMetadataText(metadata, u"Type"));
    record->status.SetValue(status);
    record->aspect.SetValue(CommunityAspect(CommunityMetadataText(metadata, u"Aspect")));
    // From here on a repeated request returns early, so it cannot replace edits in the record with
    // the older values in the file.
    record->loaded = true;
    return true;
}

void GUICommunityFeatures::WriteScreenshotInfo(int32_t index)
{
    GUIScreenshotInfo* record = GetScreenshot(index);
    // Unchanged records are passed over, so writing the whole list touches just the files that
    // need it.
    if (!record || !record->infoChanged.Value())
        return;
    std::unique_ptr<YDFileAccess::JPGFileAccess> file;
    if (!CommunityOpenOwnFile(record->path, file))
        return;
    // Starts from what the file already holds, so keys that are not set below, such as "Aspect",
    // stay in the map that is written.
    YDFileAccess::ImageMetadata metadata = file->GetMetadata();
    metadata[YDBase::YDString(u"Hero")] = record->hero.Value();
    metadata[YDBase::YDString(u"HeroClassID")] = record->heroClassId.Value();
    metadata[YDBase::YDString(u"Date")] = record->date.Value();
    metadata[YDBase::YDString(u"Description")] = record->description.Value();
    metadata[YDBase::YDString(u"Title")] = record->title.Value();
    metadata[YDBase::YDString(u"Type")] = record->type.Value();
    metadata[YDBase::YDString(u"Status")] = record->status.Value();
    // The mark is dropped only after a successful write. After a failure it stays, and the next
    // ScreenshotInfoChangedMessage or Hide tries again.
    if (file->WriteMetadata(&metadata))
        record->infoChanged.SetValue(false);
}

void GUICommunityFeatures::WriteAllScreenshotInfo()
{
    for (int32_t i = 0; i < static_cast<int32_t>(m_screenshots.Value().Size()); ++i)
        WriteScreenshotInfo(i);
}

bool GUICommunityFeatures::HandleMessage(const ScreenshotInfoChangedMessage& message)
{
    WriteScreenshotInfo(message.index);
    return true;
}

// --- selection ---

bool GUICommunityFeatures::HandleMessage(const SelectScreenshotMessage& message)
{
    GUIScreenshotInfo* record = GetScreenshot(message.index);
    // Asking for the state a record already has is refused, which keeps m_selectedCount right:
    // selecting the same picture twice adds 1 once.
    if (!record || record->selected.Value() == message.selected)
        return false;
    record->selected.SetValue(message.selected);
    m_selectedCount += message.selected ? 1 : -1;
    return true;
}

bool GUICommunityFeatures::HandleMessage(const UnselectAllScreenshotsMessage&)
{
    for (GUIScreenshotInfo* record : m_screenshots.Value())
        record->selected.SetValue(false);
    m_screenshots.NotifyChanged();
    m_selectedCount = 0;
    return true;
}

// --- deletion ---

bool GUICommunityFeatures::HandleMessage(const DeleteSelectedScreenshotsMessage&)
{
    // Deletes nothing yet. The "yes" and "no" buttons send GUICanDeleteSS with 1 or 0, and its
    // handler does the work; with nothing selected a plain notice comes up instead.
    DialogBoxDescription description;
    if (m_selectedCount != 0)
    {
        description.text = ScreenTalkText(kConfirmDeleteText);
        description.AddButton(ScreenTalkText(kYesLabel), YDBase::YDString(u"GUICommunityFeatures.GUICanDeleteSS 1"));
        description.AddButton(ScreenTalkText(kNoLabel), YDBase::YDString(u"GUICommunityFeatures.GUICanDeleteSS 0"));
    }
    else
    {
        description.text = ScreenTalkText(kNothingSelectedText);
        description.AddButton(ScreenTalkText(kOkLabel), YDBase::YDString(u"GUI.DialogBoxClosed"));
    }
    if (QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame())
        game->ShowDialogBox(description);
    return true;
}

bool GUICommunityFeatures::HandleMessage(const GUICanDeleteSSMessage& message)
{
    if (QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame())
    {
        // The question's buttons address this screen and not the dialog, so the dialog is closed
        // from here. This happens for either answer, before the answer is looked at.
        const DialogBoxClosedMessage closed;
        Messages::MessageManager::GetInstance().Dispatch(*game, closed);
    }
    if (!message.confirmed)
        return true;
    for (const GUIScreenshotInfo* record : m_screenshots.Value())
    {
        if (record->selected.Value())
            YDFileAccess::DeleteFile(record->path);
    }
    // Lists the folders again instead of removing records one by one, so a file that could not be
    // deleted shows up again.
    RebuildScreenshotList();
    return true;
}

// --- uploads ---

void GUICommunityFeatures::ShowOneButtonDialog(uint32_t text)
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    if (!game)
        return;
    DialogBoxDescription description;
    description.text = ScreenTalkText(text);
    description.AddButton(ScreenTalkText(kOkLabel), YDBase::YDString(u"GUI.DialogBoxClosed"));
    game->ShowDialogBox(description);
}

bool GUICommunityFeatures::HandleMessage(const UploadSelectedScreenshotsMessage&)
{
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    if (!online.IsAccountLoggedIn())
    {
        ShowOneButtonDialog(kNotLoggedInText);
        return false;
    }
    int32_t stored = 0;
    int32_t maximum = 0;
    // The quota is checked only while the counts are known and the service is connected. Otherwise
    // the pictures are queued without this check.
    if (online.GetLockerFileCounts(stored, maximum) && online.IsServiceConnected())
    {
        // With room for 50 files and 48 stored, 2 selected pictures pass and 3 are refused. The
        // sum is taken in 64 bits, so large counts cannot wrap around and slip under the maximum.
        int64_t selected = 0;
        for (const GUIScreenshotInfo* record : m_screenshots.Value())
            selected += record->selected.Value() ? 1 : 0;
        // All or nothing: the part that would fit is not sent either.
        if (static_cast<int64_t>(maximum) < static_cast<int64_t>(stored) + selected)
        {
            ShowOneButtonDialog(kOverQuotaText);
            return false;
        }
    }
    for (const GUIScreenshotInfo* record : m_screenshots.Value())
    {
        if (!record->selected.Value())
            continue;
        HttpRequest request;
        request.fileName = record->path;
        request.kind = ScreenshotUploadType(record->category);
        request.description = record->description.Value();
        request.attributeFlag = true;
        const YDBase::YDString name = CommunityFileName(record->path);
        // At most 15 characters are sent: "screenshot_00012.jpg" becomes "screenshot_0001".
        online.SendTelemetry(kCommunityTelemetryGroup, kCommunityTelemetryScreenshot,
                             YDBase::YDString(name.c_str(), std::min(name.Length(), kTelemetryNameLength)), 0);
        // Only queues the request. The record keeps its status until OnUploadFinished marks it.
        InterfaceServices::Get().QueueOnlineRequest(std::move(request));
    }
    return true;
}

void GUICommunityFeatures::OnUploadFinished()
{
    // The finished upload is known by its path alone, compared without regard to case. No record
    // is found if the list was cleared in the meantime, for example by Hide; the file is then
    // updated directly through m_uploadPath.
    GUIScreenshotInfo* found = nullptr;
    for (GUIScreenshotInfo* record : m_screenshots.Value())
    {
        if (record->path.EqualsNoCase(m_uploadPath))
        {
            found = record;
            break;
        }
    }
    std::unique_ptr<YDFileAccess::JPGFileAccess> file;
    if (CommunityOpenOwnFile(found ? found->path : m_uploadPath, file))
    {
        YDFileAccess::ImageMetadata metadata = file->GetMetadata();
        const YDBase::YDString uploaded = ScreenTalkText(kUploadedStatusText);
        metadata[YDBase::YDString(u"Status")] = uploaded;
        // Only the type text for a user's picture has an uploaded form; other types keep theirs.
        if (CommunityMetadataText(metadata, u"Type") == ScreenTalkText(kUserTypeText))
            metadata[YDBase::YDString(u"Type")] = ScreenTalkText(kUploadedUserTypeText);
        if (!found)
            file->WriteMetadata(&metadata);
        else
        {
            // The file itself is rewritten with the record's other changes, by Hide at the latest.
            found->hero.SetValue(CommunityMetadataText(metadata, u"Hero"));
            found->heroClassId.SetValue(CommunityMetadataText(metadata, u"HeroClassID"));
            found->date.SetValue(CommunityMetadataText(metadata, u"Date"));
            found->title.SetValue(CommunityMetadataText(metadata, u"Title"));
            found->description.SetValue(CommunityMetadataText(metadata, u"Description"));
            found->type.SetValue(CommunityMetadataText(metadata, u"Type"));
            found->status.SetValue(uploaded);
            found->aspect.SetValue(CommunityAspect(CommunityMetadataText(metadata, u"Aspect")));
            found->online.SetValue(true);
            // The file still carries the old status at this point. Counting the record as loaded
            // stops a later load request from reading that status back over the new one.
            found->loaded = true;
            found->infoChanged.SetValue(true);
            m_screenshots.NotifyChanged();
        }
    }
    // Reached also when the file could not be opened, so a failed update does not leave the
    // progress or the path of a finished upload behind. The path is cleared last because the
    // search and the opening above depend on it.
    m_uploadProgress.SetValue(0.0f);
    m_uploadPath = YDBase::YDString();
}
}
