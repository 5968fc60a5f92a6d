/*
 * Keeps the one shared journal factory, handed out by reference, so later registrations show
 * through it.
 */
#include "client/module/ModuleJournal.h"

namespace Client
{
namespace
{
ModuleJournalFactory g_journalFactory;
}

void SetModuleJournalFactory(const ModuleJournalFactory& factory)
{
    g_journalFactory = factory;
}

const ModuleJournalFactory& GetModuleJournalFactory()
{
    return g_journalFactory;
}
}
