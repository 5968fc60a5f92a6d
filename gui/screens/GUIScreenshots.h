#pragma once
// GUI::GUIScreenshots (screen 54): the player's PNG screenshots in the folder of the path category
// "SCREENSHOTS", as five parallel arrays ("Screenshots" the file names, "Descriptions",
// "Selected", "Online", "DescriptionChanged"). Only files that carry the game's marker chunk are
// listed; their "Description" text entries are the descriptions the player edits, saved back when
// the screen hides, before a delete and before an upload.
//
// The movie can rewrite "Screenshots", so the files are named on the engine side: the list keeps
// the names it found, and a changed entry of the array opens, deletes or uploads nothing.

#include "gui/framework/GUIScene.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/core/GameMessageClass.h"
#include "messages/smartdata/AttributeTypes.h"

#include <vector>

#define QM_SCREENSHOTS_SCREEN_MESSAGES(M0, M1, M2, M3, M4, M5)                                                        \
    M0(DeleteScreenshotsMessage)                                                                                      \
    M0(UploadScreenshotsMessage)                                                                                      \
    M0(SelectNoneAllScreenshotsMessage)

QM_DECLARE_GAME_MESSAGES(QM_SCREENSHOTS_SCREEN_MESSAGES)

namespace GUI
{
class GUIScreenshots final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIScreenshots)

public:
    // The upload's resource type: the file store keeps these as images.
    static constexpr int32_t kUploadResourceType = 3305;

    GUIScreenshots();
    GUIScreenshots(const GUIScreenshots& other);
    GUIScreenshots* Clone() const override { return new GUIScreenshots(*this); }

    bool Show() override;
    void Hide() override;

    // Lists the folder again; the arrays are emptied first.
    void RebuildList();
    void SaveChangedDescriptions();

    bool HandleMessage(const SelectNoneAllScreenshotsMessage& message);
    bool HandleMessage(const DeleteScreenshotsMessage& message);
    bool HandleMessage(const UploadScreenshotsMessage& message);

    int32_t GetCount() const { return static_cast<int32_t>(m_listed.size()); }
    SmartData::StringArrayAttribute& GetScreenshots() { return m_screenshots; }
    SmartData::StringArrayAttribute& GetDescriptions() { return m_descriptions; }
    SmartData::BoolArrayAttribute& GetSelected() { return m_selected; }
    SmartData::BoolArrayAttribute& GetOnline() { return m_online; }
    SmartData::BoolArrayAttribute& GetDescriptionChanged() { return m_descriptionChanged; }
    bool GetSelectAllToggle() const { return m_selectAll; }

private:
    void DeclareScreenshotsAttributes();
    void ClearArrays();
    bool IsEntrySelected(size_t index);

    SmartData::StringArrayAttribute m_screenshots;
    SmartData::BoolArrayAttribute m_selected;
    SmartData::StringArrayAttribute m_descriptions;
    SmartData::BoolArrayAttribute m_online;
    SmartData::BoolArrayAttribute m_descriptionChanged;
    bool m_selectAll = true;
    // The folder and the names found there, in list order.
    YDBase::YDString m_folder;
    std::vector<YDBase::YDString> m_listed;
    ScreenTokenMember m_member;
};
}
