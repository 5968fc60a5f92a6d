/*
 * Turns a sound category and name into an event name through the rules table and hands that to the
 * audio service; playing and stopping share the lookup, so equal arguments name the same event
 * while the rules stay the same. The single instance lives behind a file-level pointer that is
 * filled on first use and emptied by Destroy.
 */
#include "gui/framework/GUIManager.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "messages/MessageCatalogue.h"
#include "resources/rules/CRules.h"

namespace GUI
{
QM_DEFINE_GAME_MESSAGES(QM_GUI_MANAGER_MESSAGES)

QM_DEFINE_RECEIVER_TYPE(GUIManager, SmartData::SmartObject)

void GUIManager::RegisterMessageHandlers() {}

namespace
{
GUIManager* g_guiManager = nullptr;

// Columns are found by the hash of their name, so spelling must be evened out first: " Click\t"
// becomes "click".
YDBase::YDString SoundColumnName(const YDBase::YDString& name)
{
    YDBase::YDString column = name.Trim(u" \t");
    char16_t* text = column.data();
    for (uint32_t i = 0; i < column.Length(); ++i)
        if (text[i] >= u'A' && text[i] <= u'Z')
            text[i] = static_cast<char16_t>(text[i] - u'A' + u'a');
    return column;
}
}

GUIManager& GUIManager::GetInstance()
{
    // Creation takes no lock, so two threads must not make the first call together.
    if (!g_guiManager)
        g_guiManager = new GUIManager();
    return *g_guiManager;
}

bool GUIManager::Destroy()
{
    // References handed out by GetInstance dangle from here on. With no instance the delete does
    // nothing.
    delete g_guiManager;
    g_guiManager = nullptr;
    return true;
}

bool GUIManager::Exists()
{
    return g_guiManager != nullptr;
}

bool GUIManager::Initialise()
{
    // The other general messages (console, log, scripts) join with the interface's message
    // catalogue. The play and stop messages are made by the movie commands only, never by name.
    MessageCatalogue::GetInterfaceCatalogue().Register<SetCursorMessage>();
    InitClass();
    return true;
}

ScreenRect GUIManager::GetScreenRect() const
{
    const Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    return ScreenRect{0, 0, graphics.GetRenderWidth(), graphics.GetRenderHeight()};
}

YDBase::YDString GUIManager::FindSoundEvent(int32_t category, const YDBase::YDString& name)
{
    const CRules* rules = CRules::GetInstance();
    if (category < 0 || !rules)
        return {};
    const YDBase::YDString column = SoundColumnName(name);
    const uint32_t hash = Crc32Wide(column.c_str(), column.Length());
    YDBase::YDString event;
    // An empty cell counts like a missing one: both fall back to the same column in row 0.
    if (!rules->Get2DAString(SoundTableId, category, hash, event) || event.IsEmpty())
    {
        // Drops whatever the first read left, so it cannot be returned if row 0 has no cell
        // either.
        event.clear();
        rules->Get2DAString(SoundTableId, 0, hash, event);
    }
    return event;
}

void GUIManager::PlaySound(int32_t category, const YDBase::YDString& name)
{
    const YDBase::YDString event = FindSoundEvent(category, name);
    if (!event.IsEmpty())
        Ydrin::GetAudio().PlaySound(event);
}

void GUIManager::StopSound(int32_t category, const YDBase::YDString& name)
{
    const YDBase::YDString event = FindSoundEvent(category, name);
    if (!event.IsEmpty())
        Ydrin::GetAudio().StopSoundsByName(event);
}

void GUIManager::PlaySoundEvent(const YDBase::YDString& eventName)
{
    // The name is already an event, so it goes to audio without table lookup or trimming.
    Ydrin::GetAudio().PlaySound(eventName);
}
}
