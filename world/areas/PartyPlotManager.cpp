/*
 * Keeps one registered factory by value; until one is set, both its function pointers are null.
 */
#include "world/areas/PartyPlotManager.h"

namespace
{
PartyPlotManagerFactory g_plotManagerFactory;
}

void SetPartyPlotManagerFactory(const PartyPlotManagerFactory& factory)
{
    g_plotManagerFactory = factory;
}

const PartyPlotManagerFactory& GetPartyPlotManagerFactory()
{
    return g_plotManagerFactory;
}
