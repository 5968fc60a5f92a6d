#include "client/CClientExoApp.h"

#include "base/app/IPlatform.h"
#include "base/app/YDWinApp.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "platform/win32/Window.h"

namespace
{
// The pre-game mode.
constexpr int32_t kPregameMode = 8;
constexpr int32_t kCutsceneMode = 5;

struct BuiltInText
{
    uint32_t id;
    const char16_t* text;
};

// Texts that stand in when the talk table has not got them.
constexpr BuiltInText kBuiltInTexts[] = {
    {407432, u"Quellmoor"},
    {408344, u"The physics system could not be started. Please reinstall the game."},
    {399578, u"The graphics system could not be started. Please check that your graphics card is supported."},
    {169426, u"Quellmoor"},
};
}

CClientExoApp::CClientExoApp() = default;

CClientExoApp::~CClientExoApp() = default;

bool CClientExoApp::Initialize()
{
    if (YDWinApp* app = YDWinApp::Get())
        app->LoadAddInsList(false);
    QM_LOG(General, u"Initialize - Game Rules");
    return true;
}

void CClientExoApp::StartFirstGameMode()
{
    YDWinApp* app = YDWinApp::Get();
    m_gameMode = app && app->IsRunCutscene() ? kCutsceneMode : kPregameMode;
}

void CClientExoApp::Shutdown()
{
    m_gameMode = -1;
}

void CClientExoApp::PrepareFailureTexts()
{
    YDWinApp* app = YDWinApp::Get();
    Ydrin::IPlatform* platform = app ? app->GetPlatform() : nullptr;
    if (platform && platform->GetWindowHandle())
        Win32::SetWindowText(platform->GetWindowHandle(), GetTalkTableString(407432).c_str());
}

YDBase::YDString CClientExoApp::GetTalkTableString(uint32_t stringId)
{
    for (const BuiltInText& text : kBuiltInTexts)
    {
        if (text.id == stringId)
            return YDBase::YDString(text.text);
    }
    return {};
}

bool CClientExoApp::SetGUISystem(IGUISystem* system)
{
    m_gui.reset(system);
    return true;
}
