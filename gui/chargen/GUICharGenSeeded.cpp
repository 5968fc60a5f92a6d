#include "gui/chargen/GUICharGen.h"

namespace GUI
{
void GUICharGen::ReplaySeededChoices(uint32_t creature, uint32_t gender, uint32_t race, uint32_t heroClass,
                                     uint32_t background)
{
    // As the movie's second choices, so that race, class and background post their flagged event
    // for every value (0 included for the gender); only the background refreshes the preview.
    HandleMessage(CharGenSelectGenderMessage(creature, 0, gender, 0));
    HandleMessage(CharGenSelectRaceMessage(creature, 0, race, 0));
    HandleMessage(CharGenSelectClassMessage(creature, 0, heroClass, 0));
    HandleMessage(CharGenSelectBackgroundMessage(creature, 0, background, 1));
}
}
