#include "gui/chargen/GUICharGen.h"
#include "gui/chargen/core/CharGenPreload.h"
#include "gui/chargen/core/GUIPaperdoll.h"

namespace GUI
{
IPaperdollWorld& GUICharGen::GetPaperdollWorld()
{
    // No world is handed to the paperdoll yet: it keeps the choices and the camera state and
    // stages nothing, and the preload builds no creature.
    static IPaperdollWorld noWorld;
    return noWorld;
}

void GUICharGen::PreloadCharGen()
{
    GUI::PreloadCharGen(GetPaperdollWorld());
}

void GUICharGen::ReleasePreloadedCreatures()
{
    // No preloaded creature may stay on the stage once the list deletes them.
    if (m_paperdoll)
        m_paperdoll->RemoveShownCreature();
    GUI::ReleasePreloadedCreatures();
}
}
