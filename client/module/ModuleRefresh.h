#pragma once
// The content refresh of a running game: after files below the patch and add-in folders changed
// (a designer's edit, or the download manager's new content), the add-in list is read again, the
// folders are rescanned, and what depends on the changed files is rebuilt: the live models of a
// changed mesh, hierarchy, physics or skeleton file, the textures, the rule tables, the offers
// and the area list's add-in area scripts.
//
// The developer console's "RefreshModuleResources" reaches it through the base's console globals
// (the program hands it over at start-up).

#include <functional>

namespace ModuleRefresh
{
// What the refresh asks of systems that sit above the game layer or are not always there; the
// program registers them. An empty hook is a system that is not there, except moduleExists,
// which then asks the game layer. Set them before the first refresh and clear them after the
// last: they are not locked.
struct Hooks
{
    // Whether a module exists.
    std::function<bool()> moduleExists;
    // The offer manager refreshes after content changed.
    std::function<void()> refreshOffers;
    // The running module's area list collects its add-in area scripts again and runs them; a
    // module without an area list does nothing. Empty: the game layer's module does it.
    std::function<void()> rerunAreaScripts;
};

void SetHooks(Hooks hooks);

// The rescanned source name prefixes.
inline constexpr const char16_t* kRescannedPrefixes[] = {u"PATCH:", u"ADDINS:", u"BUILD_ADDINS:"};
}

// Re-reads changed content; the console passes false, the download manager true after it wrote
// new content (the listed add-ins are then not enabled again).
void RefreshModuleResources(bool fromDownloadManager);
