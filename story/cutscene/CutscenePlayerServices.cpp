/*
 * Turns the cutscene name given by a script into a live YD::Cutscene and passes the cutscene
 * mode's calls on to it. Load parks a cutscene in m_pending, CreateModeData moves it (or a fresh
 * one) into the payload, and DestroyCutscene ends it in either place. The file-wide g_current
 * points at the cutscene of the newest payload without owning it, and ReplaceActor works on that
 * one alone.
 */
#include "story/cutscene/CutscenePlayerServices.h"

#include "client/GameModeData.h"
#include "story/cutscene/Cutscene.h"

namespace
{
YD::Cutscene* g_current = nullptr;

// Scripts name the cutscene resource without its extension.
YDBase::YDString CutsceneFile(const YDBase::YDString& name)
{
    // "intro" becomes "intro.cut", while "intro.CUT" passes unchanged. The name must be longer
    // than the extension, so a bare ".cut" still gets one appended.
    constexpr uint32_t ExtensionLength = 4;
    if (name.Length() > ExtensionLength && name.Mid(name.Length() - ExtensionLength).EqualsNoCase(YDBase::YDString(u".cut")))
        return name;
    YDBase::YDString file = name;
    file += u".cut";
    return file;
}
}

CutscenePlayerServices::~CutscenePlayerServices()
{
    DestroyCutscene(m_pending);
}

void CutscenePlayerServices::DestroyCutscene(YD::Cutscene* cutscene)
{
    if (!cutscene)
        return;
    // Forgotten only when this very cutscene dies: destroying an older payload after a newer one
    // was made leaves the newer one current.
    if (g_current == cutscene)
        g_current = nullptr;
    delete cutscene;
}

YD::Cutscene* CutscenePlayerServices::GetCurrentCutscene()
{
    return g_current;
}

bool CutscenePlayerServices::Load(const YDBase::YDString& name, YDBase::YDString& skipScript)
{
    // The old pending cutscene does its clean-up before the next one loads, and a failed load
    // leaves nothing pending.
    DestroyCutscene(m_pending);
    m_pending = nullptr;
    YD::Cutscene* cutscene = YD::Cutscene::Load(CutsceneFile(name));
    // Failure is a state on an object that still has to be destroyed; skipScript is then left
    // untouched.
    if (cutscene->GetState() == YD::Cutscene::Failed)
    {
        DestroyCutscene(cutscene);
        return false;
    }
    skipScript = cutscene->GetScriptName();
    m_pending = cutscene;
    return true;
}

std::unique_ptr<GameModeCutsceneData> CutscenePlayerServices::CreateModeData(const YDBase::YDString& name)
{
    YD::Cutscene* cutscene = nullptr;
    // A pending cutscene of another name stays pending until the next Load or the destructor.
    if (m_pending && m_pending->GetName() == CutsceneFile(name))
    {
        cutscene = m_pending;
        // Ownership moves to the payload; kept here as well, the cutscene would be deleted twice.
        m_pending = nullptr;
    }
    else
    {
        cutscene = YD::Cutscene::Load(CutsceneFile(name));
    }
    if (cutscene->GetState() == YD::Cutscene::Failed)
    {
        DestroyCutscene(cutscene);
        return nullptr;
    }
    // Set only after the failure check, so a failed load leaves the previous cutscene current.
    g_current = cutscene;
    return std::make_unique<GameModeCutsceneData>(name, cutscene, &DestroyCutscene);
}

bool CutscenePlayerServices::ReplaceActor(const YDBase::YDString& actor, ObjectId object, int32_t /*flag*/)
{
    // The command binds every pair it is given to be put back where it stood.
    return g_current && g_current->BindActorByName(actor, object, true);
}

// --- playback ---

void CutscenePlayerServices::StartCutscene(YD::Cutscene& cutscene)
{
    // Only records the request: the start itself happens in Update, once the actors are prepared
    // and streaming is ready.
    cutscene.Play();
}

bool CutscenePlayerServices::UpdateCutscene(YD::Cutscene& cutscene, float dt)
{
    // False once the cutscene has failed or ended, also when it ends within this very update.
    return cutscene.Update(dt);
}

bool CutscenePlayerServices::GetStartCameraPlacement(YD::Cutscene& cutscene, Math::Vector3f& position,
                                                     Math::Quaternion& orientation, float& fovDegrees)
{
    // The camera record exists from the start; a failed cutscene has nothing to show.
    if (cutscene.GetState() == YD::Cutscene::Failed)
        return false;
    cutscene.GetCamera(position, orientation, fovDegrees);
    return true;
}

int32_t CutscenePlayerServices::GetCameraState(YD::Cutscene& cutscene)
{
    return static_cast<int32_t>(cutscene.GetState());
}

bool CutscenePlayerServices::GetCameraPlacement(YD::Cutscene& cutscene, Math::Vector3f& position,
                                                Math::Quaternion& orientation, float& fovDegrees)
{
    // Without a camera actor the game camera stays where it is.
    if (!cutscene.GetCameraActor())
        return false;
    cutscene.GetCamera(position, orientation, fovDegrees);
    return true;
}

float CutscenePlayerServices::GetCurrentTime(YD::Cutscene& cutscene)
{
    return cutscene.GetCurrentTime();
}

bool CutscenePlayerServices::SkipToNextMarker(YD::Cutscene& cutscene)
{
    // True only sets the target; a later update makes the jump.
    return cutscene.SkipToNextMarker();
}

void CutscenePlayerServices::EndCutscene(YD::Cutscene& cutscene)
{
    // Ends playback only; the world is put back when the cutscene is destroyed.
    cutscene.Stop();
}

YDBase::YDString CutscenePlayerServices::GetExitScript(YD::Cutscene& cutscene)
{
    return cutscene.GetScriptName();
}

bool CutscenePlayerServices::GetStartStage(YD::Cutscene& cutscene, YDBase::YDString& area, Math::Vector3f& position)
{
    return YD::Cutscene::PeekStartPoint(cutscene.GetName(), area, position, &cutscene.GetEnvironment());
}

bool CutscenePlayerServices::PeekStartStage(const YDBase::YDString& name, YDBase::YDString& area,
                                            Math::Vector3f& position)
{
    return YD::Cutscene::PeekStartPoint(CutsceneFile(name), area, position, nullptr);
}
