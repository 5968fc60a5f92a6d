/*
 * Ties the life of a paperdoll to the time the screen is shown: Show makes and stages it,
 * UpdateFrame advances it and Hide releases it. Show also queues an event naming the selected
 * character for the module. The completion percentage is independent of this and survives hiding,
 * changing when a script sets it.
 */
#include "gui/screens/GUICharacterRecord.h"

#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUIGameScreens.h"

#include <cmath>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUICharacterRecord, GUIScene)

GUICharacterRecord::GUICharacterRecord()
    : GUIScene(YDBase::YDString(u"CharacterRecord"), YDBase::YDString(u"CharacterRecord"), 3,
               SceneClicks | SceneOnBookBack, 0),
      m_member(u"GUICharacterRecord", this)
{
    DeclareAttribute(u"GameCompletionPercentage", m_completion);
    InitClass();
}

GUICharacterRecord::GUICharacterRecord(const GUICharacterRecord& other)
    : GUIScene(other), IFrameUpdatedScreen(other), m_completion(other.m_completion.Value()),
      m_paperdoll(other.m_paperdoll), m_member(other.m_member)
{
    DeclareAttribute(u"GameCompletionPercentage", m_completion);
}

GUICharacterRecord::~GUICharacterRecord() = default;

void GUICharacterRecord::RegisterMessageHandlers() {}

// 42.5 stays 42.5, -3 gives 0 and 250 gives 100. The finite test comes first, so positive infinity
// gives 0 and not 100.
float GUICharacterRecord::ClampCompletionPercentage(float percent)
{
    // A script's arithmetic can give NaN or an infinity; neither says how far the game is.
    if (!std::isfinite(percent) || percent <= 0.0f)
        return 0.0f;
    return percent >= 100.0f ? 100.0f : percent;
}

void GUICharacterRecord::SetCompletionPercentage(float percent)
{
    m_completion.SetValue(ClampCompletionPercentage(percent));
}

bool GUICharacterRecord::Show()
{
    auto* game = dynamic_cast<QuellmoorGUISystem*>(GetOwner());
    if (!game)
        game = QuellmoorGUISystem::GetGame();
    const uint32_t selected = game ? game->GetSelectedCharacter() : 0xFFFFFFFFu;
    CCCreature* creature = GameScreenHost::Get().FindCreature(selected);
    if (game && game->GetHost().HasModule())
    {
        // Queued before the scene is shown, and only when a module is present.
        GameGUIHost::ModuleEvent event;
        event.eventType = RecordOpenedEvent;
        event.objects = {selected};
        (void)game->GetHost().QueueModuleEvent(event);
    }
    // Made before the scene is shown and staged after it, since Stage works on this scene with the
    // creature looked up above.
    m_paperdoll.Make();
    const bool shown = GUIScene::Show();
    m_paperdoll.Stage(*this, creature);
    return shown;
}

void GUICharacterRecord::Hide()
{
    m_paperdoll.Release();
    GUIScene::Hide();
}

void GUICharacterRecord::UpdateFrame(float frameSeconds)
{
    m_paperdoll.Update(frameSeconds);
}
}
