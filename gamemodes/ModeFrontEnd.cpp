/*
 * Forwards the modes' front-end requests to the system that answers them: screens and the selected
 * character to the GUI system, music and the credits choice to the audio director, dialog boxes to
 * the module services. The GUI system is looked up on every call and not kept; without it the
 * screen calls do nothing and the queries answer false or InvalidObjectId. Per-frame screen
 * updates take a separate path, through a function pointer that SetScreenUpdate stores.
 */
#include "gamemodes/ModeFrontEnd.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/module/ModuleServices.h"

#include <atomic>

namespace
{
IGUISystem* FrontEndGUISystem()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGUISystem() : nullptr;
}

// Installed by the game GUI; the modes sit below the screens and reach them only through it.
std::atomic<ModeFrontEnd::ScreenUpdate> g_frontEndScreenUpdate{nullptr};
}

void ModeFrontEnd::SetScreenUpdate(ScreenUpdate update)
{
    // The pointer is shared by the whole program, not held per ModeFrontEnd object, and storing
    // null switches the updates off again.
    g_frontEndScreenUpdate.store(update);
}

void ModeFrontEnd::UpdateScreen(int32_t screen, float frameSeconds)
{
    // Loaded once into a local, so the pointer tested is the one called.
    if (const ScreenUpdate update = g_frontEndScreenUpdate.load())
        update(screen, frameSeconds);
}

void ModeFrontEnd::CloseScreensToBase()
{
    if (IGUISystem* gui = FrontEndGUISystem())
        gui->CloseAllScreens();
}

void ModeFrontEnd::PlayMusic(const YDBase::YDString& name)
{
    Ydrin::GetAudio().SetMusicTheme(name, false);
}

void ModeFrontEnd::SetCreditsFile(const YDBase::YDString& file)
{
    if (IGUISystem* gui = FrontEndGUISystem())
        gui->SetCreditsFileName(file);
}

void ModeFrontEnd::SetAddInCredits(bool addIn)
{
    Ydrin::GetAudio().SetCreditsChoice(addIn);
}

void ModeFrontEnd::PushScreen(int32_t screen)
{
    if (IGUISystem* gui = FrontEndGUISystem())
        gui->PushScreen(screen);
}

void ModeFrontEnd::ShowNextQueuedDialog()
{
    if (IGUISystem* gui = FrontEndGUISystem())
        gui->ShowPendingDialogBox();
}

void ModeFrontEnd::ChooseShownCharacter()
{
    if (IGUISystem* gui = FrontEndGUISystem())
        gui->SelectDefaultCharacter();
}

void ModeFrontEnd::SetSelectedCharacter(ObjectId creature)
{
    if (IGUISystem* gui = FrontEndGUISystem())
        gui->SetSelectedCharacter(creature);
}

ObjectId ModeFrontEnd::GetSelectedCharacter() const
{
    IGUISystem* gui = FrontEndGUISystem();
    return gui ? gui->GetSelectedCharacter() : InvalidObjectId;
}

void ModeFrontEnd::ShowScreen(int32_t screen)
{
    if (IGUISystem* gui = FrontEndGUISystem())
        gui->ShowScreen(screen);
}

void ModeFrontEnd::HideScreen(int32_t screen)
{
    if (IGUISystem* gui = FrontEndGUISystem())
        gui->HideScreen(screen);
}

bool ModeFrontEnd::IsScreenVisible(int32_t screen) const
{
    IGUISystem* gui = FrontEndGUISystem();
    return gui && gui->IsScreenShown(screen);
}

void ModeFrontEnd::ShowDialogBox(const GUI::DialogBoxDescription& dialog)
{
    Client::GetModuleServices().ShowDialogBox(dialog);
}
