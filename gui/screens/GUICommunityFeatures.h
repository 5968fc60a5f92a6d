#pragma once
// GUI::GUICommunityFeatures (screen 56): the player's achievements and JPEG screenshots.
//
// The achievement half copies records of the online features' achievement table into SmartData
// objects the movie reads: the list is the ids of the "default" set that are not disabled, and one
// record at a time is shown in detail ("AchievementInfo").
//
// The screenshot half lists the files of the three screenshot folders (user, achievement, story,
// in that order), reads each file's metadata only when the movie asks for it, filters the list by
// category, and deletes or uploads the selected files. Every record keeps the path it was listed
// under on the engine side: "Filename" is the movie's to read, and the movie can write it, so no
// file operation ever takes its value. Changed metadata is written back when the movie says so and
// at the latest when the screen is hidden.

#include "base/app/services/CommunityScreen.h"
#include "base/app/services/ISystems.h"
#include "gui/framework/GUIScene.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/core/GameMessageClass.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <vector>

#define QM_COMMUNITY_SCREEN_MESSAGES(M0, M1, M2, M3, M4, M5)                                                          \
    M0(RetrieveAchievementListMessage)                                                                                \
    M1(RetrieveAchievementInfoMessage, int32_t, index)                                                                \
    M1(ClearAchievementStatusMessage, int32_t, index)                                                                 \
    M0(RetrieveScreenshotListMessage)                                                                                 \
    M2(SelectScreenshotMessage, int32_t, index, bool, selected)                                                       \
    M0(UploadSelectedScreenshotsMessage)                                                                              \
    M0(DeleteSelectedScreenshotsMessage)                                                                              \
    M0(UnselectAllScreenshotsMessage)                                                                                 \
    M1(ScreenshotInfoChangedMessage, int32_t, index)                                                                  \
    M1(GUICanDeleteSSMessage, bool, confirmed)                                                                        \
    M1(FilterScreenshotListMessage, int32_t, index)                                                                   \
    M1(LoadScreenshotInfoMessage, int32_t, index)

QM_DECLARE_GAME_MESSAGES(QM_COMMUNITY_SCREEN_MESSAGES)

namespace GUI
{
// The talk-table text of the id in the player's language; "Message <id>" without application.
YDBase::YDString ScreenTalkText(uint32_t stringId);

// Screenshot categories: the folder a file was found in.
enum ScreenshotCategory : int32_t
{
    ScreenshotUser = 0,
    ScreenshotAchievement = 1,
    ScreenshotStory = 2,
};
// The path category of the category's folder ("" for any other value) and its upload type code.
const char16_t* ScreenshotCategoryPath(int32_t category);
int32_t ScreenshotUploadType(int32_t category);
// The folder of the path category; empty for an unknown one and without core services.
YDBase::YDString ScreenshotFolderOf(const YDBase::YDString& pathCategory);

// One screenshot of the community screen's list.
class GUIScreenshotInfo final : public SmartData::SmartObject
{
public:
    GUIScreenshotInfo();
    GUIScreenshotInfo(const GUIScreenshotInfo&) = delete;
    GUIScreenshotInfo& operator=(const GUIScreenshotInfo&) = delete;

    SmartData::StringAttribute fileName;
    SmartData::StringAttribute title;
    SmartData::StringAttribute description;
    SmartData::StringAttribute date;
    SmartData::StringAttribute hero;
    SmartData::StringAttribute heroClassId;
    SmartData::StringAttribute status;
    SmartData::StringAttribute type;
    SmartData::FloatAttribute aspect{0.0f};
    SmartData::BoolAttribute online{false};
    SmartData::BoolAttribute selected{false};
    SmartData::BoolAttribute display{true};
    SmartData::BoolAttribute infoChanged{false};

    int32_t category = ScreenshotUser;
    bool loaded = false;
    // Where the file was listed; the only path the screen opens, deletes or uploads.
    YDBase::YDString path;
};

class GUICommunityFeatures final : public GUIScene, public Ydrin::ICommunityScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUICommunityFeatures)

public:
    class GUIAchievementInfo final : public SmartData::SmartObject
    {
    public:
        explicit GUIAchievementInfo(const Ydrin::IOnlineFeatures::AchievementEntry& entry);
        GUIAchievementInfo(const GUIAchievementInfo&) = delete;
        GUIAchievementInfo& operator=(const GUIAchievementInfo&) = delete;

        SmartData::IntAttribute id;
        SmartData::IntAttribute points;
        SmartData::StringAttribute title;
        SmartData::StringAttribute description;
        SmartData::StringAttribute requirement;
        SmartData::StringAttribute howToUnlock;
        SmartData::StringAttribute icon;
        SmartData::StringAttribute unlockedDate;
        SmartData::BoolAttribute unlocked;
        SmartData::BoolAttribute online;
        SmartData::BoolAttribute isNew;
        SmartData::BoolAttribute secret;
    };

    class tagFilterData final : public SmartData::SmartObject
    {
    public:
        using Predicate = bool (*)(const GUIScreenshotInfo& record);
        tagFilterData(const YDBase::YDString& name, Predicate test);
        tagFilterData(const tagFilterData&) = delete;
        tagFilterData& operator=(const tagFilterData&) = delete;

        SmartData::StringAttribute filterName;
        Predicate predicate;
    };

    // Talk-table strings the screen shows.
    static constexpr uint32_t kNotOnlineDetailsText = 397481;
    static constexpr uint32_t kOnlineDetailsText = 397482;
    static constexpr uint32_t kUploadedStatusText = 376832;
    static constexpr uint32_t kUserTypeText = 400316;
    static constexpr uint32_t kUploadedUserTypeText = 398835;
    static constexpr uint32_t kNotLoggedInText = 380829;
    static constexpr uint32_t kOverQuotaText = 374430;
    static constexpr uint32_t kNothingSelectedText = 380830;
    static constexpr uint32_t kConfirmDeleteText = 380831;
    static constexpr uint32_t kYesLabel = 325488;
    static constexpr uint32_t kNoLabel = 325489;
    static constexpr uint32_t kOkLabel = 325483;
    static constexpr uint32_t kFilterNames[4] = {398233, 398234, 398235, 398236};

    GUICommunityFeatures();
    // The screen owns its records, so a copy makes its own: the achievement list and the record
    // shown in detail. The screenshot list and the filters belong to a shown screen and stay.
    GUICommunityFeatures(const GUICommunityFeatures& other);
    GUICommunityFeatures& operator=(const GUICommunityFeatures&) = delete;
    ~GUICommunityFeatures() override;
    GUICommunityFeatures* Clone() const override { return new GUICommunityFeatures(*this); }

    bool Show() override;
    void Hide() override;

    void UpdateOnlineDetails() override;
    void RebuildScreenshotList();
    void ClearScreenshotList();
    void ApplyFilter(int32_t filter);
    void WriteScreenshotInfo(int32_t index);
    void WriteAllScreenshotInfo();
    // The online features' locker client: an upload of the file began, it moves on, it has been
    // stored.
    void SetUploadPath(const YDBase::YDString& path) override { m_uploadPath = path; }
    void SetUploadProgress(float fraction) override { m_uploadProgress.SetValue(fraction); }
    void OnUploadFinished() override;

    bool HandleMessage(const RetrieveAchievementListMessage& message);
    bool HandleMessage(const RetrieveAchievementInfoMessage& message);
    bool HandleMessage(const ClearAchievementStatusMessage& message);
    bool HandleMessage(const RetrieveScreenshotListMessage& message);
    bool HandleMessage(const SelectScreenshotMessage& message);
    bool HandleMessage(const UploadSelectedScreenshotsMessage& message);
    bool HandleMessage(const DeleteSelectedScreenshotsMessage& message);
    bool HandleMessage(const UnselectAllScreenshotsMessage& message);
    bool HandleMessage(const ScreenshotInfoChangedMessage& message);
    bool HandleMessage(const GUICanDeleteSSMessage& message);
    bool HandleMessage(const FilterScreenshotListMessage& message);
    bool HandleMessage(const LoadScreenshotInfoMessage& message);

    int32_t GetAchievementCount() const { return m_achievementCount.Value(); }
    const std::vector<int32_t>& GetAchievementIds() const { return m_achievementIds; }
    GUIAchievementInfo* GetAchievementInfo() const { return m_achievementInfo.Value(); }
    int32_t GetScreenshotCount() const { return m_screenshotCount.Value(); }
    int32_t GetSelectedCount() const { return m_selectedCount; }
    GUIScreenshotInfo* GetScreenshot(int32_t index) const;
    int32_t GetFilterCount() const { return static_cast<int32_t>(m_filters.Value().Size()); }
    const YDBase::YDString& GetOnlineDetails() const { return m_onlineDetails.Value(); }
    const YDBase::YDString& GetSecretIcon() const { return m_secretIcon.Value(); }
    float GetUploadProgress() const { return m_uploadProgress.Value(); }
    const YDBase::YDString& GetUploadPath() const { return m_uploadPath; }

private:
    void DeclareCommunityAttributes();
    void ClearFilters();
    void ShowAchievement(const Ydrin::IOnlineFeatures::AchievementEntry& entry);
    void ShowOneButtonDialog(uint32_t text);

    SmartData::IntAttribute m_achievementCount{0};
    SmartData::ObjectPointerAttribute<GUIAchievementInfo> m_achievementInfo{nullptr};
    SmartData::IntAttribute m_achievementRefresh{0};
    SmartData::IntAttribute m_screenshotCount{0};
    SmartData::ObjectArrayAttribute<GUIScreenshotInfo> m_screenshots;
    SmartData::FloatAttribute m_uploadProgress{0.0f};
    SmartData::StringAttribute m_onlineDetails;
    SmartData::ObjectArrayAttribute<tagFilterData> m_filters;
    SmartData::StringAttribute m_secretIcon;

    std::vector<int32_t> m_achievementIds;
    // What "AchievementInfo" was built from, so that a copy can build its own.
    Ydrin::IOnlineFeatures::AchievementEntry m_shownEntry;
    int32_t m_selectedCount = 0;
    YDBase::YDString m_uploadPath;
    ScreenTokenMember m_member;
};
}
