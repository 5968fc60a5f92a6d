/*
 * Keeps the story messages in one macro list, from which both their declarations and their
 * definitions are made, so the two cannot drift apart. The header expands the list for declaring,
 * and StoryMessages.cpp expands the same list for defining. A message added here must also be
 * named in the list of RegisterGameMessages.cpp to enter the catalogues and get a type id there.
 * The order of the rows here does not set the ids: AcquireItemMessage stands first in this list,
 * yet GiftItemMessage is registered long before it.
 */
#pragma once
// Messages that ask the game's objects and story models to act for the player: items and weapon
// sets, ability headers, the party picker, conversation replies, the journal, codex, world map and
// army screens. Indices are 0-based positions in a list that the receiver holds.

#include "messages/core/GameMessageClass.h"

// A row picks its macro by the number of fields: M0 takes the name alone, M1 adds one type and
// field pair, M2 two pairs. EquipItemMessage has item and slot, so it is an M2 row with five
// arguments. No row uses M3 to M5, but the parameters match those of the store list, which goes to
// the same declaring and defining macros. A field type must not contain a bare comma, which would
// split it into two arguments. A line comment inside the list would swallow the rows after it,
// because the backslashes join them into one line.
#define QM_STORY_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                     \
    M1(AcquireItemMessage, uint32_t, item)                                                                            \
    M1(AcquireAllItemsMessage, uint32_t, source)                                                                      \
    M1(DropItemMessage, uint32_t, item)                                                                               \
    M2(EquipItemMessage, uint32_t, item, uint32_t, slot)                                                              \
    M1(UnequipItemMessage, uint32_t, item)                                                                            \
    M1(SwitchWeaponSetMessage, uint32_t, value)                                                                       \
    M1(SwitchWeaponSetNowMessage, uint32_t, value)                                                                    \
    M2(GiftItemMessage, uint32_t, creature, uint32_t, item)                                                           \
    M0(InventoryClosedMessage)                                                                                        \
    M2(HideAbilityHeaderMessage, int16_t, ability, uint8_t, kind)                                                     \
    M2(ShowAbilityHeaderMessage, int16_t, ability, uint8_t, kind)                                                     \
    M0(ShowPartyPickerMessage)                                                                                        \
    M1(UnselectPartyMemberMessage, uint8_t, slot)                                                                     \
    M0(ClearPartyPickerMessage)                                                                                       \
    M0(SubmitPartyChangesMessage)                                                                                     \
    M0(ExitPartyPickerMessage)                                                                                        \
    M0(ApplyPartyPickerChangesMessage)                                                                                \
    M0(SkipDialogMessage)                                                                                             \
    M1(SelectResponseMessage, int32_t, index)                                                                         \
    M1(AcceptChantersQuestMessage, uint32_t, index)                                                                   \
    M0(ClearChanterBoardMessage)                                                                                      \
    M1(MarkCodexAsReadMessage, YDBase::YDString, entry)                                                               \
    M0(MarkAllCodexAsReadMessage)                                                                                     \
    M1(SetActiveQuestMessage, YDBase::YDString, resRef)                                                               \
    M1(WorldMapClosedMessage, uint32_t, result)                                                                       \
    M0(WorldMapPreTransitionMessage)                                                                                  \
    M0(WorldMapSwapMapsMessage)                                                                                       \
    M1(UsePlotActionMessage, int32_t, index)                                                                          \
    M1(MakeDonationMessage, uint32_t, value)                                                                          \
    M0(PanCameraLeftMessage)                                                                                          \
    M0(PanCameraRightMessage)

// Has to stand below the list it expands. Each file that includes this header gets the
// declarations, while the definitions are left to the one source file.
QM_DECLARE_GAME_MESSAGES(QM_STORY_MESSAGES)
