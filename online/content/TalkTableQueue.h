#pragma once
// The talk tables of add-ins and offers. The talk-table service is read unlocked on the update
// thread, so it only changes there: a module mounted on another thread leaves its content's
// tables to the next frame's RunPending.

#include "base/text/YDString.h"

#include <mutex>
#include <utility>
#include <vector>

namespace OnlineContent
{
class TalkTableQueue
{
public:
    // Loads (with the language suffix, the "en-us" fallback and the female variant) or unloads
    // the table registered under that name, now on the update thread, else at RunPending.
    void Change(const YDBase::YDString& name, bool load);
    void RunPending();

private:
    std::mutex m_lock;
    std::vector<std::pair<YDBase::YDString, bool>> m_pending;
};
}
