#pragma once
// Messages that change the course of the game as a whole: game modes, pause, skipping, leaving to
// the start menu, credits, character creation steps, saves and heroes, options and screenshots.
// The module archive messages of this family live in the message core (RimMessages.h), since the
// resource layer handles them.
//
// Save types: 0 ordinary, 1 automatic, 2 quick, 3 post-campaign.

#include "messages/core/GameMessageClass.h"
#include "messages/core/RimMessages.h"

#define QM_GAME_FLOW_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                 \
    M1(SetGameModeMessage, int32_t, mode)                                                                             \
    M0(PauseMessage)                                                                                                  \
    M0(UnpauseMessage)                                                                                                \
    M0(UserTogglePauseMessage)                                                                                        \
    M0(SkipCutsceneMessage)                                                                                           \
    M0(SkipMovieMessage)                                                                                              \
    M0(ShutDownToStartMenuMessage)                                                                                    \
    M0(ExitToStartMenuMessage)                                                                                        \
    M0(DeathResurrectPartyMessage)                                                                                    \
    M0(RefreshCreditEntriesMessage)                                                                                   \
    M1(ShowCreditsMessage, uint32_t, index)                                                                           \
    M0(CharGenGoBackMessage)                                                                                          \
    M1(CharGenUpdateBeardMessage, float, value)                                                                       \
    /* A negative slot takes the first open one; copyPath names an extra copy (none when empty). */                  \
    M3(SaveGameMessage, int32_t, slot, int32_t, saveType, YDBase::YDString, copyPath)                                 \
    M2(LoadGameMessage, int32_t, slot, int32_t, saveType)                                                             \
    M0(ResumeGameMessage)                                                                                             \
    M1(LoadExternalSaveMessage, YDBase::YDString, path)                                                               \
    M2(DeleteSaveGameMessage, int32_t, slot, int32_t, saveType)                                                       \
    M1(SetSaveLoadModeMessage, int32_t, mode)                                                                         \
    M0(SaveKeyFrameMessage)                                                                                           \
    M0(RefreshHeroesMessage)                                                                                          \
    M0(RefreshHeroesForImportMessage)                                                                                 \
    M1(SelectHeroMessage, int32_t, hero)                                                                              \
    M1(DeleteHeroMessage, int32_t, hero)                                                                              \
    /* refreshSaves: 1 rebuilds the hero's save list first. */                                                        \
    M3(UpdateHeroAppearanceMessage, int32_t, hero, uint32_t, save, uint32_t, refreshSaves)                            \
    M2(ImportHeroMessage, int32_t, hero, uint32_t, save)                                                              \
    /* name: a member of the options object, or a section, a dot and a member of it. */                              \
    M2(SetClientOptionMessage, YDBase::YDString, name, YDBase::YDString, value)                                       \
    M0(CommitOptionsMessage)                                                                                          \
    /* section: index of the options file's section, 0 to 5. */                                                      \
    M1(RestoreDefaultsMessage, int32_t, section)                                                                      \
    M5(TakeScreenshotMessage, bool, flag, YDBase::YDString, title, YDBase::YDString, description, YDBase::YDString,   \
       kind, YDBase::YDString, number)

QM_DECLARE_GAME_MESSAGES(QM_GAME_FLOW_MESSAGES)
