#pragma once
// CAmbientDialogManager: the ambient dialogues running in the world, the lines that creatures
// speak to one another without the player. The conversation system starts them; scripts stop all
// of them or those of one speaker. One instance exists while a module runs.
//
// Update thread only.

#include "base/objects/ObjectId.h"

#include <vector>

class CAmbientDialogManager
{
public:
    // Null while no module runs.
    static CAmbientDialogManager* GetInstance();
    static void SetInstance(CAmbientDialogManager* manager);

    // An ambient dialogue of the speaker has started.
    void StartDialog(ObjectId speaker);
    // Stops the running dialogues: every one for speaker -1, else those of that speaker.
    void StopDialogs(ObjectId speaker);
    // The speakers of the running dialogues, in the order they started.
    const std::vector<ObjectId>& GetRunningSpeakers() const { return m_running; }

private:
    std::vector<ObjectId> m_running;
};
