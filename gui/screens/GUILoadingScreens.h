#pragma once
// The screens that cover the game while it loads or changes state. They hold no loading logic: the
// loading and party-picker modes choose which one shows, and other code fills their texts. Every
// value lives between one Show and the next Hide, so a stale text never carries into the next load.
//
// GUI::GUILoading (14): "LoadingText" under "GUILoading", the story text the journal gives for
// the area being loaded; emptied on Hide.
// GUI::GUILightLoading (33): a scene only, publishing nothing.
// GUI::GUIFadeToBlackLoading (34): the fade flag, set by FadeCompleteMessage from the movie when
// its fade has ended and cleared on every Show, so a message before Show leaves no trace. The
// party picker waits on it through the GUI system's screen flag "FadeComplete".
// GUI::GUICustomLoading (35): "LoadingImage" under "GUICustomLoading", written by token path;
// emptied on Hide.

#include "gui/framework/GUIScene.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/core/GameMessageClass.h"
#include "resources/tlk/TlkString.h"

#define QM_LOADING_SCREEN_MESSAGES(M0, M1, M2, M3, M4, M5) M0(FadeCompleteMessage)

QM_DECLARE_GAME_MESSAGES(QM_LOADING_SCREEN_MESSAGES)

namespace GUI
{
class GUILoading final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUILoading)

public:
    GUILoading();
    GUILoading(const GUILoading& other);
    GUILoading* Clone() const override { return new GUILoading(*this); }

    void Hide() override;

    void SetLoadingText(const TlkString& text) { m_loadingText.SetValue(text); }
    const TlkString& GetLoadingText() const { return m_loadingText.Value(); }

private:
    SmartData::TlkStringAttribute m_loadingText;
    ScreenTokenMember m_member;
};

class GUILightLoading final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUILightLoading)

public:
    GUILightLoading();
    GUILightLoading* Clone() const override { return new GUILightLoading(*this); }
};

class GUIFadeToBlackLoading final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIFadeToBlackLoading)

public:
    static constexpr const char16_t* FadeCompleteFlag = u"FadeComplete";

    GUIFadeToBlackLoading();
    GUIFadeToBlackLoading(const GUIFadeToBlackLoading& other);
    GUIFadeToBlackLoading* Clone() const override { return new GUIFadeToBlackLoading(*this); }

    bool Show() override;
    bool HandleMessage(const FadeCompleteMessage& message);
    bool IsFadeComplete() const { return m_fadeComplete; }

    bool GetFlag(const YDBase::YDString& name, bool& value) override;
    bool SetFlag(const YDBase::YDString& name, bool value) override;

private:
    bool m_fadeComplete = false;
    ScreenTokenMember m_member;
};

class GUICustomLoading final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUICustomLoading)

public:
    GUICustomLoading();
    GUICustomLoading(const GUICustomLoading& other);
    GUICustomLoading* Clone() const override { return new GUICustomLoading(*this); }

    void Hide() override;
    const YDBase::YDString& GetLoadingImage() const { return m_loadingImage.Value(); }

private:
    SmartData::StringAttribute m_loadingImage;
    ScreenTokenMember m_member;
};
}
