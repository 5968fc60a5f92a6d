#pragma once
// CAmbientDialogManager: the ambient dialogues running in the world, the lines that creatures
// speak to one another without the player. A conversation that reaches a line spoken over a
// character's head hands itself over here; scripts stop all of them or those of one speaker. One
// instance exists while a module runs. The lines' display and timing come with the ambient
// dialogue itself; until then a line played is recorded and counts as shown.
//
// Update thread only.

#include "base/objects/ObjectId.h"

#include <cstdint>
#include <memory>
#include <vector>

class CConversation;

class CAmbientDialogManager
{
public:
    CAmbientDialogManager();
    ~CAmbientDialogManager();
    CAmbientDialogManager(const CAmbientDialogManager&) = delete;
    CAmbientDialogManager& operator=(const CAmbientDialogManager&) = delete;

    // Null while no module runs.
    static CAmbientDialogManager* GetInstance();
    static void SetInstance(CAmbientDialogManager* manager);

    // The owner's conversation turned ambient: the manager takes it over (null: a dialogue without
    // a conversation object). `wasInDialogMode`: the dialogue mode showed it until now.
    void StartDialog(ObjectId owner, CConversation* conversation, bool wasInDialogMode);
    // One ambient line of the owner's conversation; false when it cannot be spoken.
    bool PlayLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line);
    // Stops every running dialogue (`all`), or those of the object; `skipped`: the player skipped
    // them rather than they ended.
    void StopDialogs(ObjectId object, bool all, bool skipped);
    // The owners of the running dialogues, in the order they started.
    const std::vector<ObjectId>& GetRunningSpeakers() const { return m_running; }
    struct PlayedLine
    {
        ObjectId owner;
        ObjectId speaker;
        ObjectId listener;
        int32_t line;
    };
    const std::vector<PlayedLine>& GetPlayedLines() const { return m_played; }

private:
    std::vector<ObjectId> m_running;
    std::vector<std::unique_ptr<CConversation>> m_conversations;
    std::vector<PlayedLine> m_played;
};
