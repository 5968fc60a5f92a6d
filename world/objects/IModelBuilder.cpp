/*
 * Holds one unowned builder pointer that Install swaps and Get reads, null until the first
 * Install.
 */
#include "world/objects/IModelBuilder.h"

namespace
{
IModelBuilder*& InstalledModelBuilder()
{
    static IModelBuilder* installed = nullptr;
    return installed;
}
}

IModelBuilder* IModelBuilder::Get()
{
    return InstalledModelBuilder();
}

IModelBuilder* IModelBuilder::Install(IModelBuilder* builder)
{
    // Saved before the overwrite so the caller can reinstall it.
    IModelBuilder* previous = InstalledModelBuilder();
    InstalledModelBuilder() = builder;
    return previous;
}
