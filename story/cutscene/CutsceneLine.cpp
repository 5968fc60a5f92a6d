#include "story/cutscene/CutsceneLine.h"

#include "base/log/Log.h"
#include "story/conversation/CConversation.h"
#include "story/cutscene/Cutscene.h"

namespace YD
{
CutsceneLine::CutsceneLine(std::unique_ptr<Cutscene> cutscene) : m_cutscene(std::move(cutscene)) {}

CutsceneLine::~CutsceneLine() = default;

void CutsceneLine::PlaceOnStage(const YDBase::YDString& stage)
{
    // Without a stage name the cutscene plays where its file puts it.
    if (!stage.IsEmpty())
        m_cutscene->PlaceOnStage(stage);
}

void CutsceneLine::Play()
{
    m_cutscene->Play();
}

bool CutsceneLine::Update(float seconds)
{
    return m_cutscene->Update(seconds);
}

bool CutsceneLine::IsFinished() const
{
    return m_cutscene->IsFinished();
}

bool CutsceneLine::IsPlaying() const
{
    return m_cutscene->GetState() == Cutscene::Playing;
}

bool CutsceneLine::SkipToNextMarker()
{
    return m_cutscene->SkipToNextMarker();
}

void CutsceneLine::SetSkipped()
{
    m_cutscene->SetSkipped(true);
}

bool CutsceneLine::IsParticipant(ObjectId object) const
{
    return m_cutscene->IsObjectBound(object);
}

float CutsceneLine::GetDuration() const
{
    return m_cutscene->GetDuration();
}

bool CutsceneLine::HasTextOnlyTiming() const
{
    return m_cutscene->HasPendingWorkSwitch();
}

bool CutsceneLine::GetParticipantBox(float* low, float* high) const
{
    Math::Vector3f from;
    Math::Vector3f to;
    if (!low || !high || !m_cutscene->GetStageBounds(from, to))
        return false;
    low[0] = from.x;
    low[1] = from.y;
    low[2] = from.z;
    high[0] = to.x;
    high[1] = to.y;
    high[2] = to.z;
    return true;
}

bool CutsceneLine::GetCamera(Math::Vector3f& position, Math::Quaternion& orientation, float& fieldOfView) const
{
    // Without a camera actor the record holds no placement of the cutscene's own.
    if (!m_cutscene->GetCameraActor() || m_cutscene->GetState() != Cutscene::Playing)
        return false;
    m_cutscene->GetCamera(position, orientation, fieldOfView);
    return true;
}
}

// The conversation's side: a line's cutscene by file name or embedded in the line.
std::unique_ptr<GameModeDialogData::LineCutscene> CConversation::StartLineCutscene(int32_t line)
{
    GFF4StructView reference;
    const uint32_t kind = m_file.GetCutsceneReference(line, reference);
    const YDBase::YDString file =
        kind == ConversationFile::CutsceneFileType ? reference.GetStringByLabel(ConversationFile::CutsceneFileLabel, {})
                                                   : YDBase::YDString();
    std::unique_ptr<YD::Cutscene> cutscene;
    YDBase::YDString name;
    if (!file.IsEmpty())
    {
        name = file;
        name += u".cut";
        cutscene.reset(YD::Cutscene::Load(name));
    }
    else if (kind == ConversationFile::InlineCutsceneType)
    {
        name.Format(u"StringID_%d.___", static_cast<int32_t>(GetLineStringId(line)));
        cutscene.reset(YD::Cutscene::LoadEmbedded(reference, name));
    }
    if (!cutscene || cutscene->GetState() == YD::Cutscene::Failed)
    {
        // The dialogue mode passes over the line, which would otherwise wait for its cutscene.
        if (kind != 0)
            QM_LOG(Error, u"Dialogue: the cutscene \"%ls\" of line %d of \"%ls\" cannot be read; the line is skipped",
                   name.IsEmpty() ? u"(unnamed)" : name.c_str(), line, GetName().c_str());
        return nullptr;
    }
    const bool speakerSwitch = m_file.GetFlag(line, ConversationFile::CutsceneSpeakerLabel);
    const ObjectId speaker = speakerSwitch ? GetLineSpeaker(line) : InvalidObjectId;
    cutscene->SetConversation(this, m_ownerId, speakerSwitch, speaker);
    cutscene->SetConversationFocus(m_cutsceneOffset);
    // A line's cutscene loads its preloads at once and runs on at its end until the line ends.
    cutscene->SetBlockingLoad(true);
    cutscene->SetLineCutscene(true);
    if (speakerSwitch)
    {
        // The cutscene stands at the speaker; the others are let go.
        std::vector<ObjectId> others;
        for (const ConversationParticipant& participant : m_participants)
            if (participant.id != speaker && participant.id != m_playerId)
                others.push_back(participant.id);
        for (const ObjectId id : others)
            ReleaseParticipant(id);
    }
    return std::make_unique<YD::CutsceneLine>(std::move(cutscene));
}
