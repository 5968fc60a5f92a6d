/*
 * Builds the objects that present content as named attributes: a download in progress, an
 * installed add-in and an offer, each on a common base. A constructor fills its members from a
 * content id, an AddInRecord or an Offer, then its class's Publish declares them by name. The base
 * constructor runs first and declares the common attributes, so each Publish covers just the
 * members of its own class. New objects draw their ids from one counter shared by the three kinds;
 * copies keep their source's id and declare their own members again.
 */
#include "online/content/PRCContent.h"

#include "online/content/AddInsManager.h"
#include "online/content/OfferManager.h"

#include <atomic>

namespace
{
// The next id to hand out. Being atomic, it gives different ids to objects built at the same time
// on different threads.
std::atomic<int32_t> g_nextContentId{0};

// Collects one field of every item in item order, so arrays made from the same vector line up:
// index 1 in each belongs to the second item. Nothing is skipped or merged, even when a field is
// empty or 0, because that would shift one array against the others. An empty vector gives an
// empty array.
template <class Item, class Field>
YDBase::YDDynArray<Field> ContentFieldList(const std::vector<Item>& items, Field Item::*field)
{
    YDBase::YDDynArray<Field> out;
    out.Reserve(static_cast<int32_t>(items.size()));
    for (const Item& item : items)
        out.Add(item.*field);
    return out;
}
}

// --- PRCContent ---

PRCContent::PRCContent()
    : UniqueId(g_nextContentId.fetch_add(1)), DirtyFlags(3), DetailsViewed(false), KadrithContent(false),
      MeetsRequirements(false)
{
    // The id is the counter's value before the increment: the first object gets 0 and leaves 1
    // behind. During this constructor the call reaches this class's Publish even when a derived
    // object is being built, so each derived constructor has to call its own.
    Publish();
}

// Takes over the id and dirty bits and draws nothing from the counter, so several objects can
// share one UniqueId.
PRCContent::PRCContent(const PRCContent& other)
    : SmartData::SmartObject(other), UniqueId(other.UniqueId), DirtyFlags(other.DirtyFlags),
      DetailsViewed(other.DetailsViewed), KadrithContent(other.KadrithContent),
      MeetsRequirements(other.MeetsRequirements), GameVersion(other.GameVersion)
{
    Publish();
}

PRCContent::~PRCContent() = default;

void PRCContent::Publish()
{
    DeclareAttribute(u"UniqueId", UniqueId);
    DeclareAttribute(u"DirtyFlags", DirtyFlags);
    DeclareAttribute(u"DetailsViewed", DetailsViewed);
    DeclareAttribute(u"KadrithContent", KadrithContent);
    DeclareAttribute(u"MeetsRequirements", MeetsRequirements);
    DeclareAttribute(u"GameVersion", GameVersion);
}

// Adds to the bits already set and clears none: with DirtyFlags at 1, MarkDirty(2) leaves 3.
void PRCContent::MarkDirty(int32_t bits)
{
    DirtyFlags.MutableValue() |= bits;
    // The value was changed in place, so the change is announced separately, even when the bits
    // were already set.
    DirtyFlags.NotifyChanged();
}

// Reads the id the next new object would get without reserving it: an object built afterwards, on
// any thread, uses it up.
int32_t PRCContent::PeekNextUniqueId()
{
    return g_nextContentId.load();
}

// Live objects keep their ids, so after a reset a new object can get an id that an older one still
// holds.
void PRCContent::ResetUniqueIdCounter()
{
    g_nextContentId.store(0);
}

// --- PRCDownloadingContent ---

PRCDownloadingContent::PRCDownloadingContent(const YDBase::YDString& contentId, int32_t status, int32_t percent,
                                             int32_t requestId)
    : QMDMRequestId(requestId), Name(contentId), Status(status), DownloadPercent(percent),
      Image(YDBase::YDString(u"Default_Missing")), Title(contentId), Rating(YDBase::YDString(u"Rating Here")),
      Publisher(YDBase::YDString(u"Publisher Here")), ReleaseDate(YDBase::YDString(u"ReleaseDate Here")),
      Description(YDBase::YDString(u"Description Here")), FileSize(YDBase::YDString(u"File Size Here")),
      DownloadFailCount(0), InstallFailCount(0)
{
    // The content id serves as both Name and Title, and the remaining texts start as fixed words
    // rather than empty.
    Publish();
}

// Progress and failure counts come along, so the copy begins where its source stands. A member
// added to the class needs an entry in this list too, or copies would start it at its default.
PRCDownloadingContent::PRCDownloadingContent(const PRCDownloadingContent& other)
    : PRCContent(other), QMDMRequestId(other.QMDMRequestId), Name(other.Name), Status(other.Status),
      DownloadPercent(other.DownloadPercent), Image(other.Image), Title(other.Title), Rating(other.Rating),
      Publisher(other.Publisher), ReleaseDate(other.ReleaseDate), Description(other.Description),
      FileSize(other.FileSize), DownloadFailCount(other.DownloadFailCount), InstallFailCount(other.InstallFailCount)
{
    Publish();
}

void PRCDownloadingContent::Publish()
{
    DeclareAttribute(u"Name", Name);
    DeclareAttribute(u"Status", Status);
    DeclareAttribute(u"DownloadPercent", DownloadPercent);
    DeclareAttribute(u"QMDMRequestId", QMDMRequestId);
    DeclareAttribute(u"Image", Image);
    DeclareAttribute(u"Title", Title);
    DeclareAttribute(u"Rating", Rating);
    DeclareAttribute(u"Publisher", Publisher);
    DeclareAttribute(u"ReleaseDate", ReleaseDate);
    DeclareAttribute(u"Description", Description);
    DeclareAttribute(u"FileSize", FileSize);
    DeclareAttribute(u"DownloadFailCount", DownloadFailCount);
    DeclareAttribute(u"InstallFailCount", InstallFailCount);
}

// --- PRCInstalledContent ---

PRCInstalledContent::PRCInstalledContent(const AddInRecord& record)
    : Name(record.title), addInUid(record.uid), Status(record.enabled), ReleaseDate(record.releaseDate),
      Version(record.version), Publisher(record.publisher), Rating(record.rating),
      RatingDescription(record.ratingDescription), Description(record.description), Image(record.image),
      PreRequisites(ContentFieldList(record.prerequisites, &AddInPrerequisite::productId)),
      PreRequisiteMicroContentIDs(ContentFieldList(record.prerequisites, &AddInPrerequisite::microContentID)),
      PreRequisiteTitles(ContentFieldList(record.prerequisites, &AddInPrerequisite::title)), UpdateAvailable(false),
      m_summary{record.uid, record.title}
{
    // These members belong to the base, so the initialiser list above cannot set them. The base
    // constructor has already given them defaults and declared them; the record's values replace
    // those defaults here.
    KadrithContent.SetValue(record.kadrithContent);
    MeetsRequirements.SetValue(record.meetsRequirements);
    GameVersion.SetValue(record.gameVersion);
    DetailsViewed.SetValue(record.detailsViewed);
    Publish();
}

// The prerequisite arrays are copied whole, which keeps them matched by index, and the summary is
// copied rather than rebuilt from the uid and title.
PRCInstalledContent::PRCInstalledContent(const PRCInstalledContent& other)
    : PRCContent(other), Name(other.Name), addInUid(other.addInUid), Status(other.Status),
      ReleaseDate(other.ReleaseDate), Version(other.Version), Publisher(other.Publisher), Rating(other.Rating),
      RatingDescription(other.RatingDescription), Description(other.Description), Image(other.Image),
      PreRequisites(other.PreRequisites), PreRequisiteMicroContentIDs(other.PreRequisiteMicroContentIDs),
      PreRequisiteTitles(other.PreRequisiteTitles), UpdateAvailable(other.UpdateAvailable),
      m_summary(other.m_summary)
{
    Publish();
}

void PRCInstalledContent::Publish()
{
    DeclareAttribute(u"Name", Name);
    DeclareAttribute(u"MicroContentID", Name);
    DeclareAttribute(u"Status", Status);
    DeclareAttribute(u"ReleaseDate", ReleaseDate);
    DeclareAttribute(u"Version", Version);
    DeclareAttribute(u"Publisher", Publisher);
    DeclareAttribute(u"Rating", Rating);
    DeclareAttribute(u"RatingDescription", RatingDescription);
    DeclareAttribute(u"Description", Description);
    DeclareAttribute(u"Image", Image);
    // Three views of one list: the entries at the same index give the product id, content id and
    // title of one prerequisite.
    DeclareAttribute(u"PreRequisites", PreRequisites);
    DeclareAttribute(u"PreRequisiteMicroContentIDs", PreRequisiteMicroContentIDs);
    DeclareAttribute(u"PreRequisiteTitles", PreRequisiteTitles);
    DeclareAttribute(u"UpdateAvailable", UpdateAvailable);
}

// --- PRCOffer ---

PRCOffer::PRCOffer(const Offer& offer)
    : ID(offer.uid), Title(offer.title), ReleaseDate(offer.releaseDate),
      Languages(static_cast<uint32_t>(offer.languages)), Version(offer.version), Publisher(offer.publisher),
      Rating(offer.rating), RatingDescription(offer.ratingDescription), Description(offer.description),
      Image(offer.image), Price(offer.price), PresentationFlags(offer.presentation),
      PreRequisites(ContentFieldList(offer.prerequisites, &OfferPrereqItem::ProductID)),
      PreRequisiteMicroContentIDs(ContentFieldList(offer.prerequisites, &OfferPrereqItem::microContentID)),
      PreRequisiteTitles(ContentFieldList(offer.prerequisites, &OfferPrereqItem::title)),
      PRCIDs(ContentFieldList(offer.contentItems, &OfferPRCItem::ProductID)),
      PRCMicroContentIDs(ContentFieldList(offer.contentItems, &OfferPRCItem::microContentID)), FileSize(offer.size)
{
    // The offer's compatibility and seen mark are read once, here, so CheckGameVersion must have
    // run on the offer before. Languages was converted from signed to unsigned above: 0 stays 0,
    // while -1 would become 4294967295.
    KadrithContent.SetValue(offer.kadrithContent);
    MeetsRequirements.SetValue(offer.compatible);
    GameVersion.SetValue(offer.gameVersion);
    DetailsViewed.SetValue(offer.seen);
    Publish();
}

// Comments has no source in Offer: the constructor above leaves it at its default, and a copy
// takes what the other object holds by then.
PRCOffer::PRCOffer(const PRCOffer& other)
    : PRCContent(other), ID(other.ID), Title(other.Title), ReleaseDate(other.ReleaseDate),
      Languages(other.Languages), Version(other.Version), Publisher(other.Publisher), Rating(other.Rating),
      RatingDescription(other.RatingDescription), Description(other.Description), Image(other.Image),
      Price(other.Price), PresentationFlags(other.PresentationFlags), Comments(other.Comments),
      PreRequisites(other.PreRequisites), PreRequisiteMicroContentIDs(other.PreRequisiteMicroContentIDs),
      PreRequisiteTitles(other.PreRequisiteTitles), PRCIDs(other.PRCIDs),
      PRCMicroContentIDs(other.PRCMicroContentIDs), FileSize(other.FileSize)
{
    Publish();
}

void PRCOffer::Publish()
{
    DeclareAttribute(u"ID", ID);
    DeclareAttribute(u"Title", Title);
    DeclareAttribute(u"ReleaseDate", ReleaseDate);
    DeclareAttribute(u"Languages", Languages);
    DeclareAttribute(u"Version", Version);
    DeclareAttribute(u"Publisher", Publisher);
    DeclareAttribute(u"Rating", Rating);
    DeclareAttribute(u"RatingDescription", RatingDescription);
    DeclareAttribute(u"Description", Description);
    DeclareAttribute(u"Image", Image);
    // An empty Offer, such as GetOffer returns for an index outside the list, shows -1 here and in
    // PresentationFlags.
    DeclareAttribute(u"Price", Price);
    DeclareAttribute(u"PresentationFlags", PresentationFlags);
    DeclareAttribute(u"Comments", Comments);
    DeclareAttribute(u"PreRequisites", PreRequisites);
    DeclareAttribute(u"PreRequisiteMicroContentIDs", PreRequisiteMicroContentIDs);
    DeclareAttribute(u"PreRequisiteTitles", PreRequisiteTitles);
    // This pair comes from the offer's content items and is matched by index only with itself: an
    // offer with three prerequisites and one item has three entries in each PreRequisite array and
    // one in each of these.
    DeclareAttribute(u"PRCIDs", PRCIDs);
    DeclareAttribute(u"PRCMicroContentIDs", PRCMicroContentIDs);
    DeclareAttribute(u"FileSize", FileSize);
}
