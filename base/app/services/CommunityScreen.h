#pragma once
// What the community screen (screen 56) hears of the player's remote file store: the online
// features' locker client tells it, on the update thread, when the store's directory changed
// (the quota line is read again), which file an upload sends and how far it has come, and that
// an upload has been stored.

namespace YDBase
{
class YDString;
}

namespace Ydrin
{
class ICommunityScreen
{
public:
    virtual ~ICommunityScreen() = default;
    // The store's file counts are read again (Ydrin::IOnlineFeatures::GetLockerFileCounts).
    virtual void UpdateOnlineDetails() = 0;
    // The path of the file as its request named it.
    virtual void SetUploadPath(const YDBase::YDString& path) = 0;
    // 0 to 1.
    virtual void SetUploadProgress(float fraction) = 0;
    // The upload of the file last named has been stored: the screen marks its screenshot.
    virtual void OnUploadFinished() = 0;
};
}
