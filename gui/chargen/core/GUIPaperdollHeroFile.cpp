#include "gui/chargen/core/GUIPaperdoll.h"

#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "gui/chargen/core/HeroStats.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"

namespace GUI
{
bool GUIPaperdoll::WriteHeroStats()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    CCCreature* creature = party ? app->GetCreatureByObjectId(party->GetFocusCreatureId()) : nullptr;
    const SaveGameGff* profile = app ? app->GetSaveGameGff() : nullptr;
    if (!creature || !profile || profile->GetHeroFolderName().IsEmpty())
        return false;
    const YDBase::YDString& folder = profile->GetHeroFolderName();
    // The folder name names the file too: it must stay one component inside PLAYERS.
    if (!YDFileAccess::IsSafePathComponent(folder))
    {
        QM_LOG(Error, u"HeroStats: \"%ls\" cannot name a hero folder", folder.c_str());
        return false;
    }
    const std::string text = BuildHeroStatsXml(*creature, folder);
    if (text.empty())
        return false;
    const YDBase::YDString path = HeroStatsPath(folder);
    if (!YDFileAccess::WriteFileSafely(path, text.data(), text.size()))
    {
        QM_LOG(Error, u"HeroStats: \"%ls\" could not be written", path.c_str());
        return false;
    }
    return true;
}
}
