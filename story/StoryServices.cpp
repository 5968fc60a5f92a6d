#include "story/StoryServices.h"

namespace
{
StoryServices* Installed = nullptr;
}

StoryServices& StoryServices::Get()
{
    static StoryServices defaults;
    return Installed ? *Installed : defaults;
}

StoryServices* StoryServices::Install(StoryServices* services)
{
    StoryServices* previous = Installed;
    Installed = services;
    return previous;
}
