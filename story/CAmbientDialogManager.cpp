/*
 * Keeps the owners of running dialogues, takes ownership of their conversations and records each
 * line played. All of this is plain bookkeeping in three vectors: PlayLine refuses nothing and
 * always answers true.
 */
#include "story/CAmbientDialogManager.h"

#include "story/conversation/CConversation.h"

#include <algorithm>

namespace
{
CAmbientDialogManager* g_instance = nullptr;
}

CAmbientDialogManager::CAmbientDialogManager() = default;
CAmbientDialogManager::~CAmbientDialogManager() = default;

CAmbientDialogManager* CAmbientDialogManager::GetInstance()
{
    return g_instance;
}

void CAmbientDialogManager::SetInstance(CAmbientDialogManager* manager)
{
    // The pointer is only stored; whoever installs a manager keeps ownership of it.
    g_instance = manager;
}

void CAmbientDialogManager::StartDialog(ObjectId owner, CConversation* conversation, bool /*wasInDialogMode*/)
{
    m_running.push_back(owner);
    // A null conversation still leaves its owner in the running list.
    if (conversation)
        m_conversations.emplace_back(conversation);
}

bool CAmbientDialogManager::PlayLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line)
{
    m_played.push_back({owner, speaker, listener, line});
    return true;
}

void CAmbientDialogManager::StopDialogs(ObjectId object, bool all, bool /*skipped*/)
{
    if (all)
    {
        m_running.clear();
        // A conversation may stop dialogues while it is being destroyed: move the list out first.
        std::vector<std::unique_ptr<CConversation>> ending = std::move(m_conversations);
        m_conversations.clear();
        // The conversations are destroyed here, when both members are already empty, so a nested
        // call finds nothing left to stop.
        ending.clear();
        return;
    }
    m_running.erase(std::remove(m_running.begin(), m_running.end(), object), m_running.end());
}
