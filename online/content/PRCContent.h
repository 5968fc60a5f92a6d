#pragma once
// The entries of the content manager's three lists as the add-in screens and the journal read
// them: the add-ins installed, the items the download manager is downloading or installing, and
// the offers of content not yet present. Each entry is a SmartData object whose attributes carry
// the names and types the interface movies expect; it copies its source record when it is made and
// refers to nothing outside itself afterwards. The content manager changes single attributes later.
//
// Every entry has a number of its own ("UniqueId", from one counter of the process that only grows)
// and a change mark ("DirtyFlags": 1 details, 2 status or progress) that the content manager clears
// early in every frame. A copy (Clone) copies every value, the number included.
//
// Update thread only.

#include "base/app/services/ISystems.h"
#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>

struct AddInRecord;
struct Offer;

class PRCContent : public SmartData::SmartObject
{
public:
    PRCContent();
    PRCContent(const PRCContent& other);
    PRCContent& operator=(const PRCContent&) = delete;
    ~PRCContent() override;

    // DirtyFlags gains the bits, and its observers hear of it whatever it held.
    void MarkDirty(int32_t bits);

    // The counter's next value; tests start it again.
    static int32_t PeekNextUniqueId();
    static void ResetUniqueIdCounter();

    SmartData::IntAttribute UniqueId;
    SmartData::IntAttribute DirtyFlags;
    SmartData::BoolAttribute DetailsViewed;
    SmartData::BoolAttribute KadrithContent;
    SmartData::BoolAttribute MeetsRequirements;
    SmartData::StringAttribute GameVersion;

private:
    void Publish();
};

// One content item the download manager reported, found by its content id ("Name").
class PRCDownloadingContent final : public PRCContent
{
public:
    PRCDownloadingContent(const YDBase::YDString& contentId, int32_t status, int32_t percent, int32_t requestId);
    PRCDownloadingContent(const PRCDownloadingContent& other);
    PRCDownloadingContent* Clone() const override { return new PRCDownloadingContent(*this); }

    SmartData::IntAttribute QMDMRequestId;
    SmartData::StringAttribute Name;
    SmartData::IntAttribute Status;
    SmartData::IntAttribute DownloadPercent;
    SmartData::StringAttribute Image;
    SmartData::StringAttribute Title;
    SmartData::StringAttribute Rating;
    SmartData::StringAttribute Publisher;
    SmartData::StringAttribute ReleaseDate;
    SmartData::StringAttribute Description;
    SmartData::StringAttribute FileSize;
    SmartData::IntAttribute DownloadFailCount;
    SmartData::IntAttribute InstallFailCount;

private:
    void Publish();
};

// One add-in of the add-ins manager. "MicroContentID" is a second name of "Name" (the title); the
// add-in's id itself is not published.
class PRCInstalledContent final : public PRCContent
{
public:
    explicit PRCInstalledContent(const AddInRecord& record);
    PRCInstalledContent(const PRCInstalledContent& other);
    PRCInstalledContent* Clone() const override { return new PRCInstalledContent(*this); }

    // The add-in's id and title as the add-in content screen takes them.
    const Ydrin::IContentManager::InstalledContent& GetSummary() const { return m_summary; }
    const YDBase::YDString& GetAddInUid() const { return addInUid; }

    SmartData::StringAttribute Name;
    YDBase::YDString addInUid;
    SmartData::BoolAttribute Status;
    SmartData::StringAttribute ReleaseDate;
    SmartData::StringAttribute Version;
    SmartData::StringAttribute Publisher;
    SmartData::StringAttribute Rating;
    SmartData::StringAttribute RatingDescription;
    SmartData::StringAttribute Description;
    SmartData::StringAttribute Image;
    SmartData::IntListValueAttribute PreRequisites;
    SmartData::StringListValueAttribute PreRequisiteMicroContentIDs;
    SmartData::StringListValueAttribute PreRequisiteTitles;
    SmartData::BoolAttribute UpdateAvailable;

private:
    void Publish();
    Ydrin::IContentManager::InstalledContent m_summary;
};

// One offer of the offer manager, found by its id ("ID").
class PRCOffer final : public PRCContent
{
public:
    explicit PRCOffer(const Offer& offer);
    PRCOffer(const PRCOffer& other);
    PRCOffer* Clone() const override { return new PRCOffer(*this); }

    SmartData::StringAttribute ID;
    SmartData::StringAttribute Title;
    SmartData::StringAttribute ReleaseDate;
    SmartData::UIntAttribute Languages;
    SmartData::StringAttribute Version;
    SmartData::StringAttribute Publisher;
    SmartData::StringAttribute Rating;
    SmartData::StringAttribute RatingDescription;
    SmartData::StringAttribute Description;
    SmartData::StringAttribute Image;
    SmartData::IntAttribute Price;
    SmartData::IntAttribute PresentationFlags;
    SmartData::StringAttribute Comments;
    SmartData::IntListValueAttribute PreRequisites;
    SmartData::StringListValueAttribute PreRequisiteMicroContentIDs;
    SmartData::StringListValueAttribute PreRequisiteTitles;
    SmartData::IntListValueAttribute PRCIDs;
    SmartData::StringListValueAttribute PRCMicroContentIDs;
    SmartData::StringAttribute FileSize;

private:
    void Publish();
};
