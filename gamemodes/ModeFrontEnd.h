#pragma once
// What the start-menu, GUI and character-generation modes ask of the interface, the audio director
// and the movie player beyond the bare GUI system: the screen stack, dialog boxes, a screen's own
// frame, interface functions, the menu music and the movie player's scaling. The interface and the
// audio director install their answers when they are built; until then the defaults go to the
// GUI system's screens where it has them and do nothing otherwise.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>

namespace GUI
{
struct DialogBoxDescription;
}

class ModeFrontEnd : public InstalledService<ModeFrontEnd>
{
public:
    virtual ~ModeFrontEnd() = default;

    // --- the GUI system ---
    // Closes the screen stack down to its base.
    virtual void CloseScreensToBase();
    // Puts the screen on top of the stack (shown).
    virtual void PushScreen(int32_t screen);
    virtual void ShowScreen(int32_t screen);
    virtual void HideScreen(int32_t screen);
    virtual bool IsScreenVisible(int32_t screen) const;
    // The screen's own per-frame update (inventory, character creator, character record), through
    // the update the game GUI installs; nothing before it does.
    virtual void UpdateScreen(int32_t screen, float frameSeconds);
    using ScreenUpdate = void (*)(int32_t screen, float frameSeconds);
    static void SetScreenUpdate(ScreenUpdate update);
    virtual void ShowDialogBox(const GUI::DialogBoxDescription& dialog);
    // The next queued dialog box once the open one was closed.
    virtual void ShowNextQueuedDialog();
    // The character the interface shows: the pending one, else the player's creature.
    virtual void ChooseShownCharacter();
    virtual void SetSelectedCharacter(ObjectId creature);
    virtual ObjectId GetSelectedCharacter() const;
    // Calls an interface function of a screen's movie with a text argument (none when empty).
    virtual void CallInterfaceFunction(const YDBase::YDString& /*movie*/, int32_t /*screen*/,
                                       const YDBase::YDString& /*function*/, const YDBase::YDString& /*argument*/)
    {
    }
    // The credits screen's file.
    virtual void SetCreditsFile(const YDBase::YDString& file);
    // The character creator's paperdoll and hero caches go.
    virtual void ReleaseCharGenCaches() {}

    // --- audio and movies ---
    // The music theme of the menus, through the audio director.
    virtual void PlayMusic(const YDBase::YDString& name);
    // Which music the credits play (the pre-game list's choice).
    virtual void SetAddInCredits(bool addIn);
    // Stops the movie player and crops movies to fill the screen (on) or letterboxes them (off).
    virtual void StopMovies(bool /*fillScreen*/) {}
};
