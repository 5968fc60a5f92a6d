#pragma once
// The link to the download-manager service as the online features drive it. The facade makes the
// client through the factory it is given at its Start (the client lives with the add-in content,
// which this library does not include), initialises it with the player's download options,
// steps it each frame, and shuts it down and destroys it at its Shutdown. Without a factory the
// facade has no client: no offer query is ever asked for and content installs count as idle.
//
// Everything runs on the update thread.

#include <functional>
#include <memory>

class IDownloadManagerClient
{
public:
    virtual ~IDownloadManagerClient() = default;
    // The options "AutoDownloadOffers" and "InstallPromptInGame", and whether installs wait for
    // the main menu. False only when the sockets cannot be had.
    virtual bool Initialize(bool autoDownloadOffers, bool installAtMainMenu, bool installPromptInGame) = 0;
    // The player changed the download options.
    virtual void SetOptions(bool /*autoDownloadOffers*/, bool /*installPromptInGame*/) {}
    // The frame's step; the client itself skips it while it is offline or not started.
    virtual void Update() = 0;
    // Closes the link; Initialize may start it again.
    virtual void Shutdown() = 0;
    // The list of content on offer is to be fetched (once per run).
    virtual void RequestOfferQuery() {}
    // No install is waiting or running.
    virtual bool IsContentInstallIdle() const { return true; }
};

using DownloadManagerFactory = std::function<std::unique_ptr<IDownloadManagerClient>()>;
