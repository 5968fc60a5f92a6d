#include "gui/chargen/GUICharGen.h"
#include "gui/chargen/core/CharGenPreload.h"
#include "gui/chargen/core/GUIPaperdoll.h"

namespace GUI
{
IPaperdollWorld& GUICharGen::GetPaperdollWorld()
{
    // One world serves the preload and the paperdoll; a script may preload before the generator
    // shows.
    if (!m_paperdollWorld)
        m_paperdollWorld = std::make_unique<GamePaperdollWorld>();
    return *m_paperdollWorld;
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
