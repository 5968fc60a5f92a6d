/*
 * Expands the generator's and the pre-made heroes' message lists into one RegisterScreenMessage
 * call per message class.
 */
#include "gui/chargen/CharGenMessages.h"

#include "gui/screens/ScreenRegistration.h"

QM_DEFINE_GAME_MESSAGES(QM_CHARGEN_MESSAGES)

namespace GUI
{
void RegisterCharGenMessages()
{
// Variadic, so one macro serves all six argument slots: it uses the class name and drops the
// fields.
#define QM_CHARGEN_REGISTER(Name, ...) RegisterScreenMessage<Name>();
    QM_CHARGEN_MESSAGES(QM_CHARGEN_REGISTER, QM_CHARGEN_REGISTER, QM_CHARGEN_REGISTER, QM_CHARGEN_REGISTER,
                        QM_CHARGEN_REGISTER, QM_CHARGEN_REGISTER)
    QM_SEEDED_CHARACTER_MESSAGES(QM_CHARGEN_REGISTER, QM_CHARGEN_REGISTER, QM_CHARGEN_REGISTER, QM_CHARGEN_REGISTER,
                                 QM_CHARGEN_REGISTER, QM_CHARGEN_REGISTER)
#undef QM_CHARGEN_REGISTER
    // The client's hero-loading messages are the game's own; the screens only handle them.
}
}
