#pragma once
// GUI::GUIManager: the interface's process-wide helper, reached from anywhere. It plays and stops
// the interface sounds by category and name through rules table 152 (a row per category, a column
// per sound name, row 0 the fallback), plays sound events by name, reports the screen rectangle,
// and makes the interface's general messages known by name. Made on first use; the GUI system's
// shutdown destroys it, and a later use makes a new one.

#include "base/text/YDString.h"
#include "messages/core/GameMessageClass.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>

// The interface's own messages: the cursor a movie or the game asks for; a movie to play or stop by
// name (made only by the movie commands, for the movie manager). The screen push by name is one of
// the game's messages (messages/game/InterfaceMessages.h).
#define QM_GUI_MANAGER_MESSAGES(M0, M1, M2, M3, M4, M5)                                                             \
    M1(SetCursorMessage, YDBase::YDString, cursor)                                                                  \
    M1(PlayMovieMessage, YDBase::YDString, movieName)                                                               \
    M1(StopMovieMessage, YDBase::YDString, movieName)

namespace GUI
{
QM_DECLARE_GAME_MESSAGES(QM_GUI_MANAGER_MESSAGES)

// {left, top, width, height} in screen pixels.
struct ScreenRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ScreenRect& other) const = default;
};

class GUIManager final : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(GUIManager)

public:
    // The rules table of the interface sounds.
    static constexpr int32_t SoundTableId = 152;

    static GUIManager& GetInstance();
    // Deletes the instance if there is one; true.
    static bool Destroy();
    static bool Exists();

    GUIManager* Clone() const override { return new GUIManager(); }

    // Makes the interface's general messages known to the interface catalogue; true.
    bool Initialise();
    // {0, 0, width, height} of the graphics front end's resolution.
    ScreenRect GetScreenRect() const;
    // A negative category, no rules, no table or empty cells in the category's row and row 0:
    // silent, without a log line.
    void PlaySound(int32_t category, const YDBase::YDString& name);
    void StopSound(int32_t category, const YDBase::YDString& name);
    void PlaySoundEvent(const YDBase::YDString& eventName);

    // The sound event of the table's cell, or empty; the column is the name cut of blanks and
    // tabs at both ends and lower-cased (A to Z only).
    static YDBase::YDString FindSoundEvent(int32_t category, const YDBase::YDString& name);

private:
    GUIManager() = default;
};
}
