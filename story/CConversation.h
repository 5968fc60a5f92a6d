#pragma once
// CConversation: one conversation of the game, as the creatures that speak its lines see it. Its
// lines, speakers and voice-over files come with the conversation system; until then a
// conversation holds no lines and so gives no voice-over.
//
// Update thread only.

#include "world/objects/creature/CreatureStanceServices.h"

class CConversation final : public IConversationVoiceOver
{
public:
    bool GetVoiceOverPath(const YDBase::YDString& /*voiceOverName*/, YDBase::YDString& /*path*/,
                          YDBase::YDString& /*facialAnimation*/) override
    {
        return false;
    }
};
