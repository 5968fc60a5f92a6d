#pragma once
// The pre-made heroes of the character generator: hero files placed in the folder of the path
// category "SEEDEDCHARACTERS", listed by the paperdoll on the generator movie's request and
// replayed on the shown hero through the generator's own selection handlers.
//
// The two messages are the generator movie's (their names are catalogued with the generator's
// messages); the paperdoll handles them. The generator is above the paperdoll's library, so the
// paperdoll reaches it through ISeededCharacterScreen.
//
// Update thread only.

#include "messages/core/GameMessageClass.h"

#include <cstdint>

#define QM_SEEDED_CHARACTER_MESSAGES(M0, M1, M2, M3, M4, M5)                                                           \
    M0(LoadSeededCharactersMessage)                                                                                    \
    M1(UpdatePaperDollFromSeededCharacterMessage, uint32_t, index)

QM_DECLARE_GAME_MESSAGES(QM_SEEDED_CHARACTER_MESSAGES)

namespace GUI
{
class GUIPaperdoll;

// The resource source under which the pre-made heroes' files resolve by name while they are read.
inline constexpr const char16_t* kSeededCharacterSource = u"SEEDEDCHARACTERS:";
inline constexpr uint32_t kSeededCharacterPriority = 40000;
inline constexpr int32_t kCharacterGeneratorScreen = 1;

// What replaying a pre-made hero needs of the character generator screen.
class ISeededCharacterScreen
{
public:
    virtual ~ISeededCharacterScreen() = default;
    // The screen's paperdoll while it is shown; null otherwise.
    virtual GUIPaperdoll* GetSeededCharacterPaperdoll() const = 0;
    // The screen's gender, race, class and background handlers, in this order, each given the
    // value for the creature; only the background asks for the refresh.
    virtual void ReplaySeededChoices(uint32_t creature, uint32_t gender, uint32_t race, uint32_t heroClass,
                                     uint32_t background) = 0;
};
}
