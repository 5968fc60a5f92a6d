/*
 * Generates the message classes for party control from a single table. Each row names a message
 * and its fields, and goes through one of the six macros the table receives as parameters. The
 * table is used twice: below for the declarations, and in MovementMessages.cpp for the
 * definitions. A row edited here thus changes both sides together, while code that builds the
 * message or reads its fields must be adapted by hand. Handlers that need an object find its id in
 * a field, or have to work it out themselves when the row has none.
 */
#pragma once
// Messages with which the player steers the party in the world: moving and acting on targets, the
// camera, cycling and choosing targets, selecting party members and using abilities. Object ids are
// the 32-bit handles of the object registry (-1 is none).

#include "messages/core/GameMessageClass.h"

// CenterOnObjectMessage carries an id; CenterOnObjectUnderCursorMessage has no field, so its
// receiver must find the object. Ids are unsigned here: the -1 for none is held as 0xFFFFFFFF
// (4294967295), so compare for equality, as a test for below zero is never true. The uint16_t
// index of SelectPartyMemberIndexMessage cannot hold -1 either; it would become 65535.
// PerformAbilityMessage takes ability, creature, target: all are uint32_t, so the compiler does
// not notice a swapped pair. A row's macro must match its field count, three pairs for M3. M4 and
// M5 stay as parameters although no row calls them.
#define QM_MOVEMENT_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                  \
    M0(PerformDefaultActionOnTargetMessage)                                                                           \
    M0(PerformSecondaryActionOnTargetMessage)                                                                         \
    M0(PerformPrimaryActionOnTargetUnderCursorMessage)                                                                \
    M0(PerformSecondaryActionOnTargetUnderCursorMessage)                                                              \
    M0(PreMoveCharacterToLocationMessage)                                                                             \
    M0(MoveCharacterToLocationMessage)                                                                                \
    M0(ToggleRunWalkMessage)                                                                                          \
    M0(TeleportPlayerMessage)                                                                                         \
    M3(PerformUseObjectMessage, uint32_t, creature, uint32_t, object, int32_t, useAction)                             \
    M0(ToggleTacticalCameraMessage)                                                                                   \
    M0(CameraZoomInMessage)                                                                                           \
    M0(CameraZoomOutMessage)                                                                                          \
    M0(CenterOnMainPartyMemberMessage)                                                                                \
    M0(CenterOnObjectUnderCursorMessage)                                                                              \
    M1(CenterOnObjectMessage, uint32_t, creature)                                                                     \
    /* Built only in code: its name lacks the "Message" that every text name is completed with. */                   \
    M1(FocusCameraOnObject, uint32_t, object)                                                                         \
    M0(CursorMovedMessage)                                                                                            \
    M0(LeftThumbstickMessage)                                                                                         \
    M0(RightThumbstickMessage)                                                                                        \
    M0(EnableObjectGlowMessage)                                                                                       \
    M0(DisableObjectGlowMessage)                                                                                      \
    M0(ActivateLinearTargetModeMessage)                                                                               \
    M0(ActivateAnalogTargetModeMessage)                                                                               \
    M0(SelectNextHostileTargetMessage)                                                                                \
    M0(SelectPreviousHostileTargetMessage)                                                                            \
    M0(SelectNextUsableObjectMessage)                                                                                 \
    M0(SelectPreviousUsableObjectMessage)                                                                             \
    M0(SelectNextCreatureTargetMessage)                                                                               \
    M0(SelectPreviousCreatureTargetMessage)                                                                           \
    M0(SelectHostileUnderCursorMessage)                                                                               \
    /* The left button's release: a drag selection that runs ends, taking what its box holds. */                      \
    M0(StopDragSelectMessage)                                                                                         \
    M2(RequestTargetMessage, uint32_t, first, uint32_t, second)                                                       \
    M1(IsValidTargetMessage, bool, flag)                                                                              \
    M1(SelectCharacterMessage, uint32_t, creature)                                                                    \
    M0(SelectNextCharacterMessage)                                                                                    \
    M0(SelectPreviousCharacterMessage)                                                                                \
    M2(SelectPartyMemberIndexMessage, uint16_t, index, bool, addToSelection)                                          \
    M1(SelectPartyMemberUnderCursorMessage, bool, addToSelection)                                                     \
    M0(ToggleFullPartySelectMessage)                                                                                  \
    M0(ToggleHoldPartyMessage)                                                                                        \
    M3(PerformAbilityMessage, uint32_t, ability, uint32_t, creature, uint32_t, target)                                \
    M0(PerformAbilityOnTargetUnderCursorMessage)                                                                      \
    M0(PerformAbilityOnSelectedTargetMessage)                                                                         \
    M1(PerformAbilityOnPlayerMessage, uint32_t, target)                                                               \
    M0(CancelAbilityTargetingMessage)

// Expands the table with the macros that declare a class, so it has to come after the table and
// after the include that provides QM_DECLARE_GAME_MESSAGES. Each field type is one macro argument:
// a type with a comma outside parentheses, such as a template with two parameters, would be split
// in two and break its row. Give such a type an alias without a comma first, and use the alias in
// the table.
QM_DECLARE_GAME_MESSAGES(QM_MOVEMENT_MESSAGES)
