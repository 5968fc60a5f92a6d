#include "client/module/ModuleRefresh.h"

#include "base/app/YDWinApp.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "client/module/CSAreaList.h"
#include "client/module/ModuleNames.h"
#include "client/module/ModuleServices.h"
#include "resources/manager/ResourceManager.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"

namespace
{
using YDBase::YDString;

ModuleRefresh::Hooks& CurrentHooks()
{
    static ModuleRefresh::Hooks hooks;
    return hooks;
}

bool ModuleExists()
{
    if (const auto& query = CurrentHooks().moduleExists)
        return query();
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->GetModule();
}

// The running module's area list collects its add-in area scripts again (the list is replaced, so
// each script runs once per refresh) and runs them.
void RerunModuleAreaScripts()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = app ? app->GetModule() : nullptr;
    CSAreaList* areas = module ? module->GetAreaList() : nullptr;
    if (!areas)
        return;
    areas->CollectAddInAreaScripts();
    areas->RunAddInAreaScripts();
}

// The three characters after the first dot; empty for a name without one.
YDString TypeOf(const YDString& name)
{
    const int dot = name.Find(u'.');
    if (dot < 0)
        return YDString();
    return name.Mid(static_cast<uint32_t>(dot) + 1, 3);
}

bool IsModelType(const YDString& type)
{
    return type == u"msh" || type == u"mmh" || type == u"phy" || type == u"skl";
}

bool IsTextureType(const YDString& type)
{
    return type == u"dds" || type == u"xds" || type == u"tga";
}
}

void ModuleRefresh::SetHooks(Hooks hooks)
{
    CurrentHooks() = std::move(hooks);
}

void RefreshModuleResources(bool fromDownloadManager)
{
    // The download manager has already registered what it installed; a refresh from the console
    // enables the listed add-ins again.
    if (YDWinApp* app = YDWinApp::Get())
        app->LoadAddInsList(fromDownloadManager);

    YDResMan::ResourceManager::NameList prefixes;
    for (const char16_t* prefix : ModuleRefresh::kRescannedPrefixes)
        prefixes.Add(YDString(prefix));
    const std::unique_ptr<YDResMan::ResourceManager::NameList> changed =
        YDResMan::ResourceManager::Instance().RescanFolders(prefixes);
    if (!changed)
        return;

    Client::IModuleServices& services = Client::GetModuleServices();
    bool texturesChanged = false;
    for (const YDString& name : *changed)
    {
        const YDString type = ModuleNames::LowerAZ(TypeOf(name));
        if (IsModelType(type))
        {
            if (ModuleExists())
                services.RebuildModels(name);
        }
        else if (IsTextureType(type))
        {
            texturesChanged = true;
        }
    }
    if (texturesChanged)
        services.ReloadTextures();
    // A changed file may be an atlas or one of its pictures: the interface reads them again.
    if (changed->Size() != 0)
        services.RefreshAtlases();

    if (CRules* rules = CRules::GetInstance())
    {
        if (C2DAManager* tables = rules->GetManager())
        {
            tables->LoadSingleTables();
            tables->LoadAll();
        }
    }
    const ModuleRefresh::Hooks& hooks = CurrentHooks();
    if (hooks.refreshOffers)
        hooks.refreshOffers();
    if (hooks.rerunAreaScripts)
    {
        if (ModuleExists())
            hooks.rerunAreaScripts();
    }
    else
        RerunModuleAreaScripts();
}
