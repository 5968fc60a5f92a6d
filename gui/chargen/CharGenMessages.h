#pragma once
// The messages the character generator and level-up movies send, by class name with their
// arguments in field order ("CharGenSelectRaceMessage 7 1 2 0"). Missing arguments leave a field
// at 0 or empty; a quoted text keeps its blanks. Three more that the screens handle are the game's
// own messages (messages/game/GameFlowMessages.h): UpdateHeroAppearanceMessage, ImportHeroMessage
// and CharGenUpdateBeardMessage. The pre-made heroes' two are the paperdoll's
// (gui/chargen/core/SeededCharacters.h) and catalogued with these.

#include "gui/chargen/core/SeededCharacters.h"
#include "messages/core/GameMessageClass.h"

#include <cstdint>

#define QM_CHARGEN_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                   \
    M2(CharGenStartMessage, uint32_t, creatureId, uint32_t, value)                                                    \
    M3(CharGenEndMessage, uint32_t, creatureId, uint32_t, mode, uint32_t, flag)                                       \
    M3(CharGenAssignAttributeMessage, uint32_t, creatureId, uint32_t, attribute, int32_t, amount)                     \
    M3(CharGenAssignAbilityMessage, uint32_t, creatureId, int32_t, ability, int32_t, value)                           \
    M0(ResetMessage)                                                                                                  \
    M1(AutoLevelUpMessage, uint32_t, creatureId)                                                                      \
    M2(CharGenSelectLevelupClassMessage, uint32_t, creatureId, uint32_t, classId)                                     \
    M0(CharGenResetCreatureMessage)                                                                                   \
    M4(CharGenSelectGenderMessage, uint32_t, creatureId, uint32_t, firstValue, uint32_t, secondValue, uint32_t,       \
       refresh)                                                                                                       \
    M4(CharGenSelectRaceMessage, uint32_t, creatureId, uint32_t, firstValue, uint32_t, secondValue, uint32_t,         \
       refresh)                                                                                                       \
    M4(CharGenSelectClassMessage, uint32_t, creatureId, uint32_t, firstValue, uint32_t, secondValue, uint32_t,        \
       refresh)                                                                                                       \
    M4(CharGenSelectBackgroundMessage, uint32_t, creatureId, uint32_t, firstValue, uint32_t, secondValue, uint32_t,   \
       refresh)                                                                                                       \
    M3(CharGenSelectSpecializationMessage, uint32_t, creatureId, uint32_t, value, uint32_t, refresh)                  \
    M2(CharGenStartAppearanceSceneMessage, uint32_t, mode, uint32_t, option)                                          \
    M3(CharGenSelectAppearanceAndSoundSetMessage, uint32_t, creatureId, uint32_t, value, YDBase::YDString, text)      \
    M1(CharGenSelectNameMessage, uint32_t, creatureId)                                                                \
    M0(CharGenUploadInfoMessage)                                                                                      \
    M0(CharGenSaveInfoMessage)

QM_DECLARE_GAME_MESSAGES(QM_CHARGEN_MESSAGES)

namespace GUI
{
// Enters every chargen message in the interface catalogue, so the movies can make them by name,
// and gives each its message type id. The program calls it beside the game messages' registration;
// calling it again changes nothing.
void RegisterCharGenMessages();
}
