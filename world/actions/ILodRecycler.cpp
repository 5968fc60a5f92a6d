#include "world/actions/ILodRecycler.h"

namespace
{
ILodRecycler* g_lodRecycler = nullptr;
}

ILodRecycler::ILodRecycler()
{
    g_lodRecycler = this;
}

ILodRecycler::~ILodRecycler()
{
    // A recycler that a later one replaced must not take the newer one down with it.
    if (g_lodRecycler == this)
        g_lodRecycler = nullptr;
}

ILodRecycler* ILodRecycler::Get()
{
    return g_lodRecycler;
}
