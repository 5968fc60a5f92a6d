#include "world/objects/AbilityInstance.h"

#include "base/app/YDWinApp.h"

#include <new>

void DeleteAbilityInstanceAtEndOfFrame(AbilityInstance* instance)
{
    if (!instance)
        return;
    YDWinApp* app = YDWinApp::Get();
    auto* entry = app ? new (std::nothrow) Destroyer::DestroyerHelper<AbilityInstance>(instance) : nullptr;
    if (!entry)
    {
        delete instance;
        return;
    }
    app->AddEndOfFrameDeletion(entry);
}
