#pragma once
// GUI::GUICredits (screen 62): the scrolling credits. Shown, it reads its credits text (a UTF-16
// ".cre" resource with its byte-order mark), publishes the text and its number of line breaks
// under the token member "GUICredits" ("CreditsText", "CreditsNewlines"), and plays the credits
// music; hidden, it empties the text and gives the menu's music back. The read blocks the update
// thread until the resource has loaded, which the pause the credits make allows. A missing
// resource leaves both values as they were; a text without its mark is empty.
//
// GUI::GUIItemExamine (screen 58): one item in detail. ShowItemExamineMessage names the item by
// its interface token, the side of the screen and whether its requirements are checked, and pushes
// the screen, also when it is up already. The token is the movie's to resolve.

#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/core/GameMessageClass.h"

#include <cstddef>
#include <cstdint>

#define QM_CREDITS_SCREEN_MESSAGES(M0, M1, M2, M3, M4, M5)                                                            \
    M3(ShowItemExamineMessage, YDBase::YDString, itemToken, bool, rightSide, bool, checkRequirements)

QM_DECLARE_GAME_MESSAGES(QM_CREDITS_SCREEN_MESSAGES)

namespace GUI
{
// The text of a credits file and its CR LF pairs. Only a file above 2 bytes that starts with the
// little-endian byte-order mark has a text: the code units after it, an odd last byte dropped.
struct CreditsText
{
    YDBase::YDString text;
    uint32_t newlines = 0;
};
CreditsText ReadCreditsText(const uint8_t* data, size_t size);

class GUICredits final : public GUIScene, public ICreditsScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUICredits)

public:
    static constexpr uint32_t TextPriority = 3;

    GUICredits();
    GUICredits(const GUICredits& other);
    GUICredits* Clone() const override { return new GUICredits(*this); }

    void SetCreditsFileName(const YDBase::YDString& name) override { m_fileName = name; }
    const YDBase::YDString& GetCreditsFileName() const { return m_fileName; }

    bool Show() override;
    void Hide() override;

    const YDBase::YDString& GetCreditsText() const { return m_text.Value(); }
    uint32_t GetCreditsNewlines() const { return m_newlines.Value(); }

private:
    void DeclareCreditsAttributes();
    void LoadText();

    SmartData::StringAttribute m_text;
    SmartData::UIntAttribute m_newlines{0};
    YDBase::YDString m_fileName;
    ScreenTokenMember m_member;
};

class GUIItemExamine final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIItemExamine)

public:
    GUIItemExamine();
    GUIItemExamine(const GUIItemExamine& other);
    GUIItemExamine* Clone() const override { return new GUIItemExamine(*this); }

    bool HandleMessage(const ShowItemExamineMessage& message);

    const YDBase::YDString& GetItemToken() const { return m_itemToken.Value(); }
    bool IsRightSide() const { return m_rightSide.Value(); }
    bool IsCheckingRequirements() const { return m_checkRequirements.Value(); }

private:
    void DeclareExamineAttributes();

    SmartData::StringAttribute m_itemToken;
    SmartData::BoolAttribute m_rightSide{false};
    SmartData::BoolAttribute m_checkRequirements{false};
    ScreenTokenMember m_member;
};
}
