/*
 * Keeps the add-ins named in AddIns.xml as records and mounts their folders, textures, scripts and
 * talk tables as resource layers. LoadAddIns reads one entry at a time into m_item, and CommitItem
 * files it as an installed or a rejected record. Switching an add-in changes flags on the records;
 * ApplyAddInStates, run at once or later, brings the mounted layers into line with them.
 * UpdateModuleLayers mounts and releases what belongs to one module. The records also hold the
 * marks and counters of what is mounted, which later removals rely on, so a mount and its mark
 * must change together. Update writes the flags back under the file lock.
 */
#include "online/content/AddInsManager.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IResourceService.h"
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/globals/EntryObjects.h"
#include "base/log/Log.h"
#include "base/text/Utf8Text.h"
#include "base/threads/ThreadManager.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/ModuleResourceManager.h"
#include "client/module/ModuleNames.h"
#include "online/content/ContentLayers.h"
#include "online/content/ContentText.h"
#include "online/content/ContentUid.h"
#include "platform/win32/Files.h"
#include "resources/manager/ResourceManager.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/tlk/CTlkTable.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

using YDBase::YDString;

namespace AddInsManagerLocal
{
constexpr char16_t kListFileName[] = u"AddIns.xml";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// An add-in list is a few kilobytes; anything near this is not one.
constexpr size_t kMaxListFileSize = 64u * 1024u * 1024u;
// A load waits this long for a program that is writing the file.
constexpr int kLoadLockWaitMs = 1000;
// A save that failed is tried again after this long.
constexpr uint32_t kSaveRetryMs = 1000;
// The first record of the sorted list gets 9000 - 7 * (n - 1), the last 9000.
constexpr int64_t kTopBasePriority = 9000;
constexpr int64_t kBasePriorityStep = 7;
// Base priorities lie between 0 and 9000, so an offset of 10000 keeps the two folders' ranges
// apart: a base of 8993 becomes 18993 for an add-in found in the program's folder.
constexpr uint32_t kProgramFolderPriorityOffset = 10000;
// What trimming takes off record texts: not the carriage return.
constexpr char16_t kRecordBlanks[] = u" \t\n";

// The position in this table is also the position in the titles arrays of items and records, so
// the order must not change on one side alone. Entry 0 is the fallback of AddInsTitleIndex. The
// names double as the child elements of Title in the list, and stay in lower case because the
// locale is lowered before it is compared.
const char* const kTitleLanguages[kAddInTitleLanguages] = {"en-us", "fr-fr", "it-it", "de-de", "es-es",
                                                           "pl-pl", "ru-ru", "pseudo", "cs-cz", "hu-hu"};

constexpr int32_t kTalkTableFolderOffset = 9000;
constexpr char16_t kScriptArchiveSuffix[] = u"_dscripts.rim";
constexpr uint32_t kTelemetryGameGroup = 0x47414d45;  // GAME
constexpr uint32_t kTelemetryAddInSwitch = 0x50414354;  // PACT
constexpr YDString::size_type kTelemetryUidLength = 13;

// Stops at 0, since an unsigned subtraction would wrap: 5 less 10 would become a number near the
// top of the 32-bit range. 9000 less 10 gives 8990, and equal numbers give 0.
uint32_t AddInsPriorityBelow(uint32_t priority, uint32_t below)
{
    return priority > below ? priority - below : 0;
}

// Folders and archives of an add-in are named by its UID in lower case without blanks, as its
// module talk table is.
YDString AddInsFolderName(const YDString& uid)
{
    return OnlineContent::ModuleTalkTable(uid);
}

// Serves add-in UIDs and module names alike; UpdateModuleLayers passes both. The name goes through
// AddInsFolderName first, so both kinds of archive follow one naming rule.
YDString AddInsScriptArchive(const YDString& name)
{
    return AddInsFolderName(name) + kScriptArchiveSuffix;
}

// Loading and unloading go by the same archive name, so a caller must pass the unload exactly the
// name it loaded. No result comes back, and a missing archive does not stop the caller's other
// mounts.
void LoadAddInsScriptArchive(const YDString& archive, bool load)
{
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    // Loaded at once: the module's scripts are looked up as soon as the mount returns. An archive
    // no mounted folder holds is simply not there.
    if (load)
        resources.LoadRIM(archive, false, nullptr, nullptr, -1, -1, -1);
    else
        resources.UnloadRIM(archive);
}

// The root element has to stay AddInsList, because IsAddInsRoot looks for exactly that name before
// a list is loaded or saved.
const char kDefaultListText[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<!--   AddIn information -->\n"
                                "<AddInsList>\n"
                                "</AddInsList>";

// Texts other programs wrote are taken one byte per character, except the localized ones.
YDString AddInsBytes(const char* text)
{
    // A null pointer gives the empty string, so the attribute and element texts of the parser,
    // which are null when missing, can be passed straight in.
    YDString out;
    out.AssignNarrowBytes(text ? text : "");
    return out;
}

// Any language but the nine others, an empty one included, reads the en-us title.
int AddInsTitleIndex(const YDString& locale)
{
    // Whole names are compared after lowering: "FR-FR" gives 1, while "fr" alone matches nothing
    // and gives 0. The loop starts at 1 because en-us has the fallback's index anyway.
    const YDString lower = locale.ToLower();
    for (int i = 1; i < kAddInTitleLanguages; ++i)
    {
        if (lower == AddInsBytes(kTitleLanguages[i]))
            return i;
    }
    return 0;
}

// Leading blanks and a sign, digits up to the first other character, 0 without digits.
int32_t AddInsDecimal(const char* text)
{
    return OnlineContent::ReadNumber(text, false);
}

// "0x" hexadecimal, a leading 0 octal, else decimal; 0 when not numeric.
int32_t AddInsAutoBase(const char* text)
{
    return OnlineContent::ReadNumber(text, true);
}

bool HasAddInsText(const char* text)
{
    return text && *text;
}

// A text shorter than three bytes, the empty one included, simply compares unequal; compare cuts
// the range to what is there and throws only for a start position past the end.
bool StartsWithByteOrderMark(const std::string& bytes)
{
    return bytes.compare(0, 3, kByteOrderMark) == 0;
}

// The name is compared with its letter case, as XML names are. A document without any element has
// a null root and gives false.
bool IsAddInsRoot(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.RootElement();
    return root && std::strcmp(root->Value(), "AddInsList") == 0;
}

// The document in the library's print form, with the byte-order mark when asked.
std::string PrintAddInsDocument(const TiXmlDocument& document, bool byteOrderMark)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    std::string text = byteOrderMark ? std::string(kByteOrderMark) : std::string();
    text += printer.Str();
    return text;
}

// `damaged` is set for a file that is there but is no add-in list that can be read whole.
bool ReadAddInsFile(const YDString& path, TiXmlDocument& document, bool& byteOrderMark, bool* damaged = nullptr)
{
    // False means the file could not be read, is not UTF-8 or does not parse. A well-formed
    // document with another root still returns true with `damaged` set, so callers test
    // IsAddInsRoot themselves. When the file cannot be read at all, neither output is touched, so
    // callers must set both before the call.
    std::string bytes;
    if (!Win32::ReadWholeFile(Win32::NativePath(path.c_str()), bytes, kMaxListFileSize))
        return false;
    byteOrderMark = StartsWithByteOrderMark(bytes);
    // The list declares itself UTF-8, and the parser would take any bytes: one that is no such
    // text is damaged (bytes flipped, cut inside a character), and a NUL inside a value would cut
    // it when the list is written back.
    if (!YDBase::IsUtf8Text(bytes))
    {
        if (damaged)
            *damaged = true;
        return false;
    }
    // An empty file is a parse error to the library, so it counts as damaged and not as a list
    // without add-ins.
    document.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (damaged)
        *damaged = document.Error() || !IsAddInsRoot(document);
    return !document.Error();
}

bool WriteAddInsFile(const YDString& path, const std::string& text)
{
    // A whole new file replaces the old one, so a failure part-way leaves the old one standing.
    const int slash = path.FindLastOf(u"\\/");
    // The cut keeps the separator at the end of the folder. A path without one names a file in the
    // current folder, and nothing has to be created for it. The result handed back is that of the
    // write alone.
    if (slash >= 0)
        YDFileAccess::CreateDirectoryPath(path.Left(static_cast<YDString::size_type>(slash) + 1), true);
    return YDFileAccess::WriteFileSafely(path, text.data(), text.size());
}

// The prerequisite attributes a form allows; anything else, or one missing, skips the entry.
bool ReadAddInsPrerequisite(const TiXmlElement& element, bool withStrRef, AddInPrerequisite& out)
{
    // Each flag notes that its attribute was seen, so a repeated one falls through to the last
    // branch and refuses the entry. With withStrRef the strref attribute is required; without it,
    // the same attribute is an unknown one and refuses the entry. On false `out` may be partly
    // filled and must be thrown away.
    bool productId = false, contentId = false, strref = false, title = false;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const char* name = attribute->Name();
        if (std::strcmp(name, "ProductID") == 0 && !productId)
        {
            productId = true;
            out.productId = AddInsDecimal(attribute->Value());
        }
        else if (std::strcmp(name, "microContentID") == 0 && !contentId)
        {
            contentId = true;
            out.microContentID = AddInsBytes(attribute->Value());
        }
        else if (withStrRef && std::strcmp(name, "strref") == 0 && !strref)
        {
            strref = true;
            out.strref = AddInsDecimal(attribute->Value());
        }
        else if (std::strcmp(name, "Title") == 0 && !title)
        {
            title = true;
            out.title = AddInsBytes(attribute->Value());
        }
        else
        {
            return false;
        }
    }
    return productId && contentId && title && (strref || !withStrRef);
}
}

using namespace AddInsManagerLocal;

// Only opens the mutex; nothing is locked yet. The handle may be invalid, and the methods that
// lock test for that first.
AddInsManager::AddInsManager() : m_fileMutex(Win32::CreateNamedMutex(Globals::AddInsListMutexName))
{
}

// Shutdown closes the mutex as well and leaves the invalid handle behind, so the test here keeps
// it from being closed twice.
AddInsManager::~AddInsManager()
{
    if (m_fileMutex != Win32::kInvalidMutexHandle)
        Win32::CloseMutex(m_fileMutex);
}

// A folder set in m_folders wins over the category's own. Callers append names directly, so a
// given folder must end in a separator. Without path categories the result is empty, which
// FindAddInFolder takes as a root to skip.
YDString AddInsManager::Folder(const YDString& given, const char16_t* category) const
{
    if (!given.IsEmpty())
        return given;
    PathCategories* categories = YDBase::GetPathCategories();
    return categories ? categories->GetFolder(YDString(category)) : YDString();
}

YDString AddInsManager::GetListPath() const
{
    return Folder(m_folders.options, u"OPTIONS") + kListFileName;
}

// Only the folder part of the path is used, and only while no settings folder is set; the file
// name always comes from GetListPath. With keepRegistration the list is read anew but the mounted
// layers are not adjusted, so the pending marks wait for the next ApplyAddInStates.
void AddInsManager::LoadList(const YDString& path, bool fileExists, bool keepRegistration)
{
    // The frame names the file by the settings folder; the manager keeps working in that folder.
    const int slash = path.FindLastOf(u"\\/");
    if (m_folders.options.IsEmpty() && slash >= 0)
        m_folders.options = path.Left(static_cast<YDString::size_type>(slash) + 1);
    if (!fileExists)
    {
        // Once a load has met a file it could not use, no default list is written for the rest of
        // this object's life. Otherwise an empty list could take the place of the player's damaged
        // one.
        if (!m_unreadableSeen && !CreateDefaultAddInsFile())
            QM_LOG(OnlineFeatures, u"The add-in list '%s' could not be created", GetListPath().c_str());
        return;
    }
    LoadAddIns();
    if (!keepRegistration)
        ApplyAddInStates();
}

// Meant to be called again and again: each call runs the waiting talk tables and tries at most one
// save. The save reads, changes and rewrites the file, so the lock is held around all of it.
void AddInsManager::Update()
{
    RunPendingTalkTables();
    if (!m_dirty || !HasListMutex())
        return;
    const uint32_t now = Client::GetTickCount();
    // The unsigned difference stays right when the tick count wraps: a last try at 0xFFFFFF00 and
    // a present count of 500 give 756, which is still below the 1000 ms wait.
    if (m_saveFailed && now - m_lastSaveTry < kSaveRetryMs)
        return;
    // A lock held by another program is not a failed save: nothing is logged, no retry wait
    // starts, and the next call tries again.
    if (!TryLockFile())
        return;
    const bool saved = SaveAddIns();
    UnlockFile();
    m_lastSaveTry = now;
    if (saved)
    {
        m_dirty = false;
        m_saveFailed = false;
        return;
    }
    // The player's choice stays marked, so it reaches the file once the file can be written.
    if (!m_saveFailed)
        QM_LOG(OnlineFeatures, u"SaveAddIns() : Failed to save AddIns.xml file.");
    m_saveFailed = true;
}

// The player's folder is tried first, and the program's folder only when that source is refused.
// The source name is built from the UID and the sub-path, so RemoveAddInLayer must get the same
// two strings to find the layer again.
bool AddInsManager::AddAddInLayer(const YDString& uid, const YDString& subPath, uint32_t priority, int32_t kind)
{
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    if (resources.AddSource(YDString(u"ADDINS:") + uid + u"\\" + subPath, kind, priority, false, false))
        return true;
    // Add-ins that ship with the program are searched after every add-in of the player's folder.
    return resources.AddSource(YDString(u"BUILD_ADDINS:") + uid + u"\\" + subPath, kind,
                               priority + kProgramFolderPriorityOffset, false, false);
}

// Looks in the same order as AddAddInLayer and stops at the first source removed, so one call
// takes away one layer. False means that neither folder had such a source.
bool AddInsManager::RemoveAddInLayer(const YDString& uid, const YDString& subPath)
{
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    if (resources.RemoveSource(YDString(u"ADDINS:") + uid + u"\\" + subPath))
        return true;
    return resources.RemoveSource(YDString(u"BUILD_ADDINS:") + uid + u"\\" + subPath);
}

// Does not wait, so it can be called from Update without holding up the frame. Each true result
// needs one UnlockFile.
bool AddInsManager::TryLockFile()
{
    // The lock is a file lock that dies with its owner, so it is never found abandoned.
    return HasListMutex() && Win32::WaitForMutex(m_fileMutex, 0);
}

// To be called only after the lock was really taken; LoadAddIns remembers that in `locked`,
// because its own wait may run out.
void AddInsManager::UnlockFile()
{
    if (HasListMutex())
        Win32::ReleaseMutex(m_fileMutex);
}

void AddInsManager::ResetItem()
{
    m_item = AddInItemData();
}

// Expects a fresh m_item: a missing or empty Priority, Enabled or State leaves the default that
// ResetItem put there, and without the reset it would keep the value of the entry before.
void AddInsManager::ReadItemAttributes(const TiXmlElement& element)
{
    m_item.uid = AddInsBytes(element.Attribute("UID"));
    const char* module = element.Attribute("ExtendedModuleUID");
    // The three names are tried in turn, and an empty attribute counts as a missing one. The last
    // may still be null, which gives an empty module name.
    if (!HasAddInsText(module))
        module = element.Attribute("ExtendedModuleName");
    if (!HasAddInsText(module))
        module = element.Attribute("ModuleName");
    m_item.moduleName = AddInsBytes(module);
    if (const char* priority = element.Attribute("Priority"); HasAddInsText(priority))
        m_item.priority = AddInsDecimal(priority);
    // The number is what counts, not the word: "1" and "2" switch the add-in on, "0" switches it
    // off.
    if (const char* enabled = element.Attribute("Enabled"); HasAddInsText(enabled))
        m_item.enabled = AddInsDecimal(enabled) != 0;
    if (const char* state = element.Attribute("State"); HasAddInsText(state))
        m_item.state = AddInsDecimal(state);
    m_item.kadrithContent = AddInsDecimal(element.Attribute("Kadrith")) != 0;
    m_item.format = AddInsAutoBase(element.Attribute("Format"));
}

YDString AddInsManager::GetLocalizedText(const TiXmlElement* element) const
{
    return OnlineContent::LocalizedElementText(element, m_locale);
}

// Reads the form whose texts stand in the list itself, one child element per language. It depends
// on m_locale, which LoadAddIns sets before the first entry is read.
bool AddInsManager::ReadLocalizedItem(const TiXmlElement* element)
{
    if (!element)
        return false;
    const TiXmlElement* title = element->FirstChildElement("Title");
    m_item.title = GetLocalizedText(title);
    if (title)
    {
        // Besides the title for the present locale, all ten are kept, so GetLocalizedTitle can
        // follow a later change of language without loading the list again. They are UTF-8 and so
        // do not go through AddInsBytes. Without a Title element they stay empty.
        for (int i = 0; i < kAddInTitleLanguages; ++i)
            m_item.titles[i] =
                OnlineContent::Utf8Text(OnlineContent::ElementText(title->FirstChildElement(kTitleLanguages[i])));
    }
    m_item.description = GetLocalizedText(element->FirstChildElement("Description"));
    m_item.rating = GetLocalizedText(element->FirstChildElement("Rating"));
    m_item.ratingDescription = GetLocalizedText(element->FirstChildElement("RatingDescription"));
    m_item.url = GetLocalizedText(element->FirstChildElement("URL"));
    m_item.publisher = GetLocalizedText(element->FirstChildElement("Publisher"));
    // The localized date form waits for the add-in data objects; the date stays as written.
    ReadPlainTexts(*element, false);
    return true;
}

// The fields both entry forms share. The type stays text here; IsItemValid and BuildRecord turn it
// into a number. A prerequisite that does not fit its form is left out, and the entry itself is
// still used.
void AddInsManager::ReadPlainTexts(const TiXmlElement& element, bool talkTableForm)
{
    m_item.image = AddInsBytes(OnlineContent::ElementText(element.FirstChildElement("Image")));
    m_item.releaseDate = AddInsBytes(OnlineContent::ElementText(element.FirstChildElement("ReleaseDate")));
    m_item.version = AddInsBytes(OnlineContent::ElementText(element.FirstChildElement("Version")));
    m_item.gameVersion = AddInsBytes(OnlineContent::ElementText(element.FirstChildElement("GameVersion")));
    m_item.type = AddInsBytes(OnlineContent::ElementText(element.FirstChildElement("Type")));
    const TiXmlElement* list = element.FirstChildElement("PrereqList");
    for (const TiXmlElement* item = list ? list->FirstChildElement("PrereqItem") : nullptr; item;
         item = item->NextSiblingElement("PrereqItem"))
    {
        AddInPrerequisite prerequisite;
        if (!ReadAddInsPrerequisite(*item, talkTableForm, prerequisite))
            continue;
        // The title attribute is the fallback here: a localized text inside the element replaces
        // it only when it is not empty.
        if (!talkTableForm)
        {
            const YDString localized = GetLocalizedText(item);
            if (!localized.IsEmpty())
                prerequisite.title = localized;
        }
        m_item.prerequisites.push_back(prerequisite);
    }
}

// Reads the form whose texts come from talk tables. It stores the number and the element's own
// text side by side; the choice between them falls in BuildRecord, once the add-in's tables are
// mounted.
bool AddInsManager::ReadStrRefItem(const TiXmlElement* element)
{
    if (!element)
        return false;
    // Each row ties an element name to the two members it fills, so a new text needs one row here
    // and also its place in BuildRecord, which lists the same six texts by position.
    struct TextField
    {
        const char* name;
        YDString AddInItemData::*text;
        int32_t AddInItemData::*strref;
    };
    static const TextField kFields[] = {
        {"Title", &AddInItemData::title, &AddInItemData::titleStrRef},
        {"Description", &AddInItemData::description, &AddInItemData::descriptionStrRef},
        {"Rating", &AddInItemData::rating, &AddInItemData::ratingStrRef},
        {"RatingDescription", &AddInItemData::ratingDescription, &AddInItemData::ratingDescriptionStrRef},
        {"URL", &AddInItemData::url, &AddInItemData::urlStrRef},
        {"Publisher", &AddInItemData::publisher, &AddInItemData::publisherStrRef},
    };
    for (const TextField& field : kFields)
    {
        const TiXmlElement* child = element->FirstChildElement(field.name);
        m_item.*field.text = AddInsBytes(OnlineContent::ElementText(child));
        m_item.*field.strref = child ? AddInsDecimal(child->Attribute("strref")) : 0;
    }
    ReadPlainTexts(*element, true);
    return true;
}

// Turns m_item into a record without changing it. For format 0 the add-in's talk tables must
// already be mounted, which CommitItem sees to; otherwise its own texts are not found and the ones
// in the list are used.
void AddInsManager::BuildRecord(AddInRecord& record) const
{
    record.uid = m_item.uid.Trim(kRecordBlanks);
    if (m_item.format == 0)
    {
        // Talk-table texts win over the element's own text when the tables hold them.
        const CTlkTable* table = CTlkTable::GetInstance();
        // The positions matter: texts[0] to texts[5] are read back below as title, description,
        // rating, rating description, URL and publisher.
        const std::pair<int32_t, const YDString*> ids[] = {
            {m_item.titleStrRef, &m_item.title},   {m_item.descriptionStrRef, &m_item.description},
            {m_item.ratingStrRef, &m_item.rating}, {m_item.ratingDescriptionStrRef, &m_item.ratingDescription},
            {m_item.urlStrRef, &m_item.url},       {m_item.publisherStrRef, &m_item.publisher},
        };
        YDString texts[6];
        for (int i = 0; i < 6; ++i)
        {
            // The element's own text is put in first, so it stands when there is no table, when
            // the number is 0, or when the lookup fails or finds an empty text.
            texts[i] = *ids[i].second;
            YDString found;
            if (table && ids[i].first != 0 && table->GetString(static_cast<uint32_t>(ids[i].first), found) &&
                !found.IsEmpty())
                texts[i] = found;
        }
        record.title = texts[0].Trim(kRecordBlanks);
        record.description = texts[1].Trim(kRecordBlanks);
        record.rating = texts[2].Trim(kRecordBlanks);
        record.ratingDescription = texts[3].Trim(kRecordBlanks);
        record.url = texts[4].Trim(kRecordBlanks);
        record.publisher = texts[5];
    }
    else
    {
        record.title = m_item.title.Trim(kRecordBlanks);
        record.description = m_item.description.Trim(kRecordBlanks);
        record.rating = m_item.rating.Trim(kRecordBlanks);
        record.ratingDescription = m_item.ratingDescription.Trim(kRecordBlanks);
        record.url = m_item.url.Trim(kRecordBlanks);
        record.publisher = m_item.publisher;
    }
    const YDString image = m_item.image.Trim(kRecordBlanks);
    // An entry without an image takes the default name at once; for a name that is given,
    // CheckImage decides later whether a picture exists.
    record.image = m_item.image.IsEmpty() ? YDString(u"DefaultAddIn") : image;
    record.moduleName = m_item.moduleName.Trim(kRecordBlanks);
    record.releaseDate = m_item.releaseDate.Trim(kRecordBlanks);
    record.version = m_item.version;
    record.gameVersion = m_item.gameVersion;
    record.type = AddInsAutoBase(m_item.type.ToNarrow().c_str());
    record.priority = m_item.priority;
    record.enabled = m_item.enabled;
    record.state = m_item.state;
    record.kadrithContent = m_item.kadrithContent;
    for (int i = 0; i < kAddInTitleLanguages; ++i)
        record.titles[i] = m_item.titles[i];
    record.prerequisites = m_item.prerequisites;
}

// Tests before anything is mounted or looked up on disk. An empty UID, a priority of -1 or a type
// that reads as -1 refuses the entry. The UID is checked in its trimmed form because folder and
// layer names are built from that one.
bool AddInsManager::IsItemValid() const
{
    if (m_item.uid.IsEmpty() || m_item.priority == -1)
        return false;
    if (AddInsAutoBase(m_item.type.ToNarrow().c_str()) == -1)
        return false;
    // The UID becomes folder and layer names: one that could leave the add-ins folder is refused.
    return OnlineContent::IsValidContentUid(m_item.uid.Trim(kRecordBlanks));
}

// Finishes the entry in m_item in one of three ways: installed, rejected as invalid, or rejected
// for want of a folder. Each way ends in ResetItem. The record is built even for an invalid entry,
// so the rejected list carries its texts too.
bool AddInsManager::CommitItem()
{
    // The talk-table form reads its texts from the add-in's own tables, mounted only for that and
    // only for a UID that can name a folder.
    const bool valid = IsItemValid();
    const bool talkTables = valid && m_item.format == 0;
    const YDString uid = m_item.uid.Trim(kRecordBlanks);
    if (talkTables)
        UpdateAddInTalkTables(uid, m_item.priority, true);
    AddInRecord record;
    BuildRecord(record);
    if (talkTables)
        UpdateAddInTalkTables(uid, m_item.priority, false);
    if (!valid)
    {
        QM_LOG(OnlineFeatures, u"AddIns.xml : rejected the entry '%s'", record.uid.c_str());
        m_rejectedAddIns.push_back(std::move(record));
        ResetItem();
        return false;
    }
    bool found = false, hasContent = false, inProgramFolder = false;
    FindAddInFolder(record.uid, found, hasContent, inProgramFolder);
    if (!found)
    {
        QM_LOG(OnlineFeatures, u"AddIns.xml : no folder for the add-in '%s'", record.uid.c_str());
        // Only an entry without a folder is marked for removal from the file; an invalid one stays
        // in the list as it was written. The raw item is kept, not the record, because SaveAddIns
        // compares with the UID attribute before trimming.
        m_purgeItems.push_back(m_item);
        m_rejectedAddIns.push_back(std::move(record));
        ResetItem();
        return false;
    }
    // An add-in whose folder is empty stays in the list of installed ones, but switched off.
    if (!hasContent)
        record.enabled = false;
    record.inProgramFolder = inProgramFolder;
    m_installedAddIns.push_back(std::move(record));
    ResetItem();
    return true;
}

// A folder with content ends the search, so the player's copy wins over the program's. An empty
// one does not: if the player's folder is empty and the program's holds files, all three results
// are true. The outputs are cleared first, so all are false when neither root has the folder.
void AddInsManager::FindAddInFolder(const YDString& uid, bool& found, bool& hasContent, bool& inProgramFolder) const
{
    found = hasContent = inProgramFolder = false;
    const YDString roots[] = {Folder(m_folders.addIns, u"ADDINS"), Folder(m_folders.buildAddIns, u"BUILD_ADDINS")};
    for (int r = 0; r < 2; ++r)
    {
        // The file layer finds the folder in any letter case; the UID was checked to be one name.
        const YDString folder = roots[r] + uid + u"\\";
        // An empty root must be skipped, or the UID alone would be looked up relative to the
        // current folder.
        if (roots[r].IsEmpty() || !Win32::IsFolder(folder.c_str()))
            continue;
        found = true;
        inProgramFolder = r == 1;
        std::vector<YDFileAccess::FileListEntry> content;
        YDFileAccess::ListFolder(folder, content);
        for (const YDFileAccess::FileListEntry& item : content)
        {
            if (!item.name.EqualsNoCase(u".") && !item.name.EqualsNoCase(u".."))
            {
                hasContent = true;
                return;
            }
        }
    }
}

// The add-in's root layer must be mounted first, since the picture may lie in the add-in's own
// folder. Either a .dds or a .png is enough.
void AddInsManager::CheckImage(AddInRecord& record) const
{
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    if (!resources.ResourceExists(record.image + u".dds") && !resources.ResourceExists(record.image + u".png"))
        record.image = u"DefaultAddIn";
}

// Reads leading blanks, a sign, digits and one decimal point, and stops at the first other
// character. " 1.05.2" gives 1.05, and a text without digits gives 0. No library call is used, so
// the decimal point does not depend on the C locale.
double AddInsManager::ParseVersionNumber(const YDString& text)
{
    const char16_t* p = text.c_str();
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f')
        ++p;
    double sign = 1.0;
    if (*p == u'+' || *p == u'-')
        sign = *p++ == u'-' ? -1.0 : 1.0;
    double value = 0.0, scale = 1.0;
    bool point = false;
    for (;; ++p)
    {
        if (*p >= u'0' && *p <= u'9')
        {
            // Each digit after the point weighs a tenth of the one before: in "1.05" the 0 counts
            // 0.1 times and the 5 counts 0.01 times. The part is a decimal fraction, so "1.10"
            // equals "1.1" and lies below "1.2".
            if (point)
                value += (*p - u'0') * (scale /= 10.0);
            else
                value = value * 10.0 + (*p - u'0');
        }
        else if (*p == u'.' && !point)
        {
            point = true;
        }
        else
        {
            break;
        }
    }
    return sign * value;
}

// Only the part before the second point counts: "1.04.1573" is cut to "1.04" and gives 1.04. A
// text with one point or none is read whole.
double AddInsManager::GameVersionNumber(const YDString& versionText)
{
    const int first = versionText.Find(u'.');
    YDString cut = versionText;
    if (first >= 0)
    {
        const int second = versionText.Find(u'.', static_cast<YDString::size_type>(first) + 1);
        if (second >= 0)
            cut = versionText.Left(static_cast<YDString::size_type>(second));
    }
    return ParseVersionNumber(cut);
}

// An add-in that names no game version needs 0, which any release number reaches. Both sides go
// through the same parser, so equal texts give equal numbers and the >= holds for them. Without an
// application object the game counts as 1.0.
void AddInsManager::CheckGameVersion(AddInRecord& record) const
{
    YDWinApp* app = YDWinApp::Get();
    const YDString version = app ? app->GetVersionString() : YDString(u"1.0");
    record.meetsRequirements = GameVersionNumber(version) >= ParseVersionNumber(record.gameVersion);
}

// Rebuilds the whole list, so pointers and references to records do not outlive this call. False
// means that no list was read. A file that cannot be read leaves the manager loaded with no
// add-ins.
bool AddInsManager::LoadAddIns()
{
    // The new records know nothing of layers that are already mounted. What was mounted, counted
    // and viewed is set aside here and given back by UID below; without it a reload would mount
    // the root layers a second time.
    std::vector<AddInRunState> snapshot;
    for (const AddInRecord& record : m_installedAddIns)
        snapshot.push_back({record.uid, record.moduleLayerUsers, record.rootLayerCount, record.texturesMounted,
                            record.pendingApply, record.coreLayersMounted, record.moduleLayersMounted,
                            record.detailsViewed});
    m_installedAddIns.clear();
    m_rejectedAddIns.clear();
    m_purgeItems.clear();
    // Set before the first entry, because reading the localized texts picks the language by it.
    m_locale = Ydrin::GetOptions().GetString(u"Locale").ToLower();

    const YDString path = GetListPath();
    TiXmlDocument document;
    bool byteOrderMark = false;
    // Another program writing the file holds the lock; reading then would meet half a file.
    const bool locked = HasListMutex() && Win32::WaitForMutex(m_fileMutex, kLoadLockWaitMs);
    bool damaged = false;
    const bool readable = ReadAddInsFile(path, document, byteOrderMark, &damaged);
    // The wait may have run out, and the file is read even then; only a lock that was really taken
    // may be released.
    if (locked)
        UnlockFile();
    bool result = false;
    // A list that is there but does not read whole is left as it is: it is neither read in part
    // nor written back.
    if (damaged)
        QM_LOG(Warning, u"AddIns.xml : the file '%s' is cut or damaged; no add-in is read from it and it is not "
                        u"written back",
               path.c_str());
    if (!readable)
    {
        QM_LOG(OnlineFeatures, u"LoadAddIns() : Unable to read file '%s'!", path.c_str());
        m_unreadableSeen = true;
    }
    else
    {
        if (!IsAddInsRoot(document))
        {
            m_unreadableSeen = true;
            return false;
        }
        for (const TiXmlElement* element = document.RootElement()->FirstChildElement("AddInItem"); element;
             element = element->NextSiblingElement("AddInItem"))
        {
            // The defaults must be in place before the attributes are read, and the attributes
            // before the texts, because the format decides which of the two readers fits the
            // entry.
            ResetItem();
            ReadItemAttributes(*element);
            if (m_item.format == 0)
                ReadStrRefItem(element);
            else
                ReadLocalizedItem(element);
            CommitItem();
        }
        result = true;
    }

    // Entries with the same priority keep the order of the file, which makes the base priorities
    // below the same on every load of an unchanged list.
    std::stable_sort(m_installedAddIns.begin(), m_installedAddIns.end(),
                     [](const AddInRecord& a, const AddInRecord& b) { return a.priority < b.priority; });
    const int64_t count = static_cast<int64_t>(m_installedAddIns.size());
    for (int64_t i = count - 1; i >= 0; --i)
    {
        // The numbers in the list only give the order; layers use these instead. Three records get
        // 8986, 8993 and 9000 from first to last. The floor of 0 comes into play from the 1287th
        // record counted from the end, where 9000 - 7 * 1286 would be -2.
        AddInRecord& record = m_installedAddIns[static_cast<size_t>(i)];
        record.basePriority = static_cast<uint32_t>(
            std::max<int64_t>(0, kTopBasePriority - kBasePriorityStep * (count - 1 - i)));
        for (size_t s = snapshot.size(); s-- > 0;)
        {
            if (!snapshot[s].uid.EqualsNoCase(record.uid))
                continue;
            // A saved state is erased once it is handed out, so two records with the same UID
            // cannot both claim the same mounts. Both lists are walked from the end, which pairs
            // such doubles last with last.
            const AddInRunState& state = snapshot[s];
            record.moduleLayerUsers = state.moduleLayerUsers;
            record.rootLayerCount = state.rootLayerCount;
            record.texturesMounted = state.texturesMounted;
            record.pendingApply = state.pendingApply;
            record.coreLayersMounted = state.coreLayersMounted;
            record.moduleLayersMounted = state.moduleLayersMounted;
            record.detailsViewed = state.detailsViewed;
            snapshot.erase(snapshot.begin() + static_cast<std::ptrdiff_t>(s));
            break;
        }
        // The image is looked for once, after the add-in's own folder joins the resources.
        if (record.rootLayerCount < 1)
        {
            AddAddInLayer(record.uid, YDString(), record.basePriority, Ydrin::IResourceService::kFlatFolder);
            ++record.rootLayerCount;
            CheckImage(record);
        }
        // Runs on every load. From here on an enabled record also meets its game version, because
        // SwitchAddIn refuses to enable one that does not.
        CheckGameVersion(record);
        if (!record.meetsRequirements)
            record.enabled = false;
    }
    for (const AddInRecord& record : m_installedAddIns)
        QM_LOG(OnlineFeatures, u"AddIns.xml : add-in '%s' installed (%s)", record.uid.c_str(),
               record.enabled ? u"enabled" : u"disabled");
    // Until this is set SetTextureQuality does nothing, so no textures are mounted for a list that
    // has not been read.
    m_loaded = true;
    return result;
}

// Reads the file again and changes only the entries to be purged and the Enabled attributes, so
// whatever else another program wrote there survives. The caller must hold the file lock from
// before the read until after the write. A file that is unreadable or is no add-in list gives
// false and is not touched.
bool AddInsManager::SaveAddIns()
{
    const YDString path = GetListPath();
    TiXmlDocument document;
    bool byteOrderMark = false;
    if (!ReadAddInsFile(path, document, byteOrderMark) || !IsAddInsRoot(document))
        return false;
    TiXmlElement* root = document.RootElement();
    for (const AddInItemData& item : m_purgeItems)
    {
        const YDBase::YDStringNarrow uid = item.uid.ToNarrow();
        for (TiXmlElement* element = root->FirstChildElement("AddInItem"); element;
             element = element->NextSiblingElement("AddInItem"))
        {
            const char* attribute = element->Attribute("UID");
            if (attribute && std::strcmp(attribute, uid.c_str()) == 0)
            {
                // RemoveChild deletes the element, so the loop must end here: its step would read
                // the next sibling from freed memory. One purge item takes out one element.
                root->RemoveChild(element);
                break;
            }
        }
    }
    m_purgeItems.clear();
    for (TiXmlElement* element = root->FirstChildElement("AddInItem"); element;
         element = element->NextSiblingElement("AddInItem"))
    {
        const char* attribute = element->Attribute("UID");
        if (!attribute)
            continue;
        for (const AddInRecord& record : m_installedAddIns)
        {
            if (std::strcmp(record.uid.ToNarrow().c_str(), attribute) == 0)
            {
                element->SetAttribute("Enabled", record.enabled ? "1" : "0");
                break;
            }
        }
    }
    return WriteAddInsFile(path, PrintAddInsDocument(document, byteOrderMark));
}

// The text goes through the parser and the printer so that a new file has the same layout as a
// saved one. It is written without a byte-order mark, and later saves keep it that way.
bool AddInsManager::CreateDefaultAddInsFile()
{
    TiXmlDocument document;
    document.Parse(kDefaultListText, nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return false;
    return WriteAddInsFile(GetListPath(), PrintAddInsDocument(document, false));
}

// Gives the first record whose UID matches in any letter case, or null. The pointer goes into the
// list and is good only until the next LoadAddIns.
const AddInRecord* AddInsManager::FindAddIn(const YDString& uid) const
{
    for (const AddInRecord& record : m_installedAddIns)
    {
        if (record.uid.EqualsNoCase(uid))
            return &record;
    }
    return nullptr;
}

// Campaigns of their own are type 2, and the name is the add-in's UID. buildKind tells whether the
// folder was found among the program's add-ins; it is false whenever the result is false.
bool AddInsManager::IsCampaignAddIn(const YDString& name, bool& buildKind) const
{
    buildKind = false;
    for (const AddInRecord& record : m_installedAddIns)
    {
        if (record.enabled && record.type == 2 && record.uid.EqualsNoCase(name))
        {
            buildKind = record.inProgramFolder;
            return true;
        }
    }
    return false;
}

// Extensions are type 1 and name the campaign they extend as their module. Their UIDs come back in
// lower case and in list order, so the one with the lowest base priority is first.
std::vector<YDString> AddInsManager::GetCampaignExtensions(const YDString& campaign) const
{
    std::vector<YDString> names;
    for (const AddInRecord& record : m_installedAddIns)
    {
        if (record.enabled && record.type == 1 && record.moduleName.EqualsNoCase(campaign) && !record.uid.IsEmpty())
            names.push_back(record.uid.ToLower());
    }
    return names;
}

// Hands out copies, so the listing stays usable after a reload. The titles keep the order of
// kTitleLanguages.
std::vector<Ydrin::IAddInsManager::Listing> AddInsManager::ListAddIns() const
{
    std::vector<Listing> listing;
    for (const AddInRecord& record : m_installedAddIns)
        listing.push_back({record.uid, record.moduleName, record.type, record.enabled,
                           std::vector<YDString>(std::begin(record.titles), std::end(record.titles)),
                           record.detailsViewed});
    return listing;
}

// The mark lives in the record and is carried over a reload by LoadAddIns; saving the list does
// not write it.
void AddInsManager::SetDetailsViewed(const YDString& uid, bool viewed)
{
    for (AddInRecord& record : m_installedAddIns)
    {
        if (record.uid == uid)
            record.detailsViewed = viewed;
    }
}

// An add-in that is not installed goes into the missing names, one that is switched off into the
// disabled lists, and an enabled one into neither. Disabled names and ids are added together, so
// the same index in both means the same add-in. Old content of `out` is dropped first.
void AddInsManager::CompareSaveAddIns(const std::vector<SaveReference>& needed, SaveComparison& out) const
{
    out = SaveComparison();
    for (const SaveReference& reference : needed)
    {
        const AddInRecord* record = FindAddIn(reference.id);
        if (!record)
        {
            out.missingNames.push_back(reference.name);
        }
        else if (!record->enabled)
        {
            out.disabledNames.push_back(reference.name);
            out.disabledIds.push_back(reference.id);
        }
    }
}

// --- Resource layers ---

void AddInsManager::MountCoreLayers(const AddInRecord& record)
{
    // Every layer lies its own distance below the add-in's base priority, so the order within the
    // set is the same for each add-in. The single results are not looked at; the caller marks the
    // set as mounted as a whole.
    for (const OnlineContent::SetLayer& layer : OnlineContent::kSetLayers)
        AddAddInLayer(record.uid, OnlineContent::SetSubPath(u"core", layer),
                      AddInsPriorityBelow(record.basePriority, static_cast<uint32_t>(layer.below)), Ydrin::IResourceService::kFolderTree);
}

// Walks the same table backwards, so the layers go in the reverse order of mounting. The sub-paths
// must be built just as in MountCoreLayers, or the sources would not be found.
void AddInsManager::RemoveCoreLayers(const AddInRecord& record)
{
    for (int i = OnlineContent::kSetLayerCount; i-- > 0;)
        RemoveAddInLayer(record.uid, OnlineContent::SetSubPath(u"core", OnlineContent::kSetLayers[i]));
}

// True only when every one of the layers could be added; UpdateModuleLayers counts such add-ins. A
// false result does not undo the layers that were added.
bool AddInsManager::MountModuleLayers(const AddInRecord& record)
{
    bool all =
        AddAddInLayer(record.uid, YDString(u"module\\"), record.basePriority, Ydrin::IResourceService::kFlatFolder);
    // The call stands before `&& all` on purpose: the other way round, the first failure would
    // short-circuit the rest and leave their folders unmounted.
    for (const OnlineContent::SetLayer& layer : OnlineContent::kSetLayers)
        all = AddAddInLayer(record.uid, OnlineContent::SetSubPath(u"module", layer),
                            AddInsPriorityBelow(record.basePriority, static_cast<uint32_t>(layer.below)),
                            Ydrin::IResourceService::kFolderTree) &&
              all;
    return all;
}

// The exact reverse of MountModuleLayers: the flat module folder went in first and so comes out
// last.
void AddInsManager::RemoveModuleLayers(const AddInRecord& record)
{
    for (int i = OnlineContent::kSetLayerCount; i-- > 0;)
        RemoveAddInLayer(record.uid, OnlineContent::SetSubPath(u"module", OnlineContent::kSetLayers[i]));
    RemoveAddInLayer(record.uid, YDString(u"module\\"));
}

// The quality is part of the sub-path, so it has to be the one the layers were added with, which
// the record keeps in texturesMounted, and not the one wanted now.
void AddInsManager::RemoveTextureLayers(const AddInRecord& record, int32_t quality)
{
    RemoveAddInLayer(record.uid, OnlineContent::TextureSubPath(quality, true));
    RemoveAddInLayer(record.uid, OnlineContent::TextureSubPath(quality, false));
}

void AddInsManager::LoadTalkTable(const YDString& name, bool load)
{
    m_talkTables.Change(name, load);
}

void AddInsManager::RunPendingTalkTables()
{
    m_talkTables.RunPending();
}

// The level is stored even when no list is loaded yet and the call below returns at once.
void AddInsManager::SetTextureLevel(int32_t level)
{
    m_textureLevel = level;
    SetTextureQuality(level);
}

// Brings the texture layers of all add-ins to one quality. texturesMounted holds 0 for none or the
// mounted quality code, so calling again with the same quality changes nothing, and a disabled
// add-in gives up what it had.
void AddInsManager::SetTextureQuality(int32_t quality)
{
    if (!m_loaded)
        return;
    // Only 2 stands for itself; every other value is treated as 1. Zero can therefore never be a
    // code, which leaves it free to mean that nothing is mounted.
    const int32_t code = quality == 2 ? 2 : 1;
    for (size_t i = m_installedAddIns.size(); i-- > 0;)
    {
        AddInRecord& record = m_installedAddIns[i];
        if (record.enabled && record.texturesMounted != code && record.meetsRequirements && record.type >= 0 &&
            record.type <= 2)
        {
            // The old quality must go before the new one is noted, since its sub-paths can no
            // longer be worked out once texturesMounted is overwritten.
            if (record.texturesMounted != 0)
                RemoveTextureLayers(record, record.texturesMounted);
            const uint32_t priority =
                AddInsPriorityBelow(record.basePriority, static_cast<uint32_t>(OnlineContent::kTextureBelow));
            for (const bool patch : {false, true})
                AddAddInLayer(record.uid, OnlineContent::TextureSubPath(code, patch), priority,
                              Ydrin::IResourceService::kFolderTree);
            record.texturesMounted = code;
        }
        else if (!record.enabled && record.texturesMounted != 0)
        {
            RemoveTextureLayers(record, record.texturesMounted);
            record.texturesMounted = 0;
        }
    }
}

// Carries out the switches that SwitchAddIn only marked. The rule tables are emptied first and
// loaded again at the end, when the layers have changed, so they are read from the add-ins now in
// force. Module folders are not mounted here; that waits for UpdateModuleLayers.
bool AddInsManager::ApplyAddInStates()
{
    CRules* rules = CRules::GetInstance();
    C2DAManager* tables = rules ? rules->GetManager() : nullptr;
    if (tables)
        tables->Clear();
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (options.Exists())
        SetTextureQuality(options.GetInt(u"TexturePack"));

    for (size_t i = m_installedAddIns.size(); i-- > 0;)
    {
        AddInRecord& record = m_installedAddIns[i];
        if (!record.pendingApply)
            continue;
        // Cleared before the work, and the present flags decide what happens. An add-in switched
        // on and off again before this call takes the disabling branch, where coreLayersMounted
        // shows that there is nothing to take away.
        record.pendingApply = false;
        const YDString coreTable = OnlineContent::CoreTalkTable(record.uid);
        const YDString moduleTable = AddInsFolderName(record.uid);
        // Types 1 and 2 keep their content in separate core and module sets, while type 0 uses its
        // whole folder as one layer.
        const bool coreSet = record.type == 1 || record.type == 2;
        if (record.enabled && record.meetsRequirements)
        {
            QM_LOG(OnlineFeatures, u"Enabled AddIn: %s.", record.uid.c_str());
            if (!record.coreLayersMounted)
            {
                if (record.type == 0)
                {
                    // The whole folder takes the root layer's name, so the flat form goes first.
                    RemoveAddInLayer(record.uid, YDString());
                    AddAddInLayer(record.uid, YDString(), record.basePriority, Ydrin::IResourceService::kFolderTree);
                    LoadTalkTable(coreTable, true);
                }
                else if (coreSet)
                {
                    MountCoreLayers(record);
                    LoadTalkTable(coreTable, true);
                }
            }
            record.coreLayersMounted = true;
            continue;
        }
        QM_LOG(OnlineFeatures, u"Disabled AddIn: %s.", record.uid.c_str());
        if (record.type == 0)
        {
            if (record.coreLayersMounted)
            {
                LoadTalkTable(coreTable, false);
                // The reverse of the exchange made on enabling: the root layer goes back to its
                // flat form and is not dropped, so files directly in the add-in's folder, such as
                // its image, are still found.
                RemoveAddInLayer(record.uid, YDString());
                AddAddInLayer(record.uid, YDString(), record.basePriority, Ydrin::IResourceService::kFlatFolder);
                record.coreLayersMounted = false;
            }
        }
        else if (coreSet)
        {
            if (--record.moduleLayerUsers < 1)
            {
                record.moduleLayerUsers = 0;
                LoadTalkTable(moduleTable, false);
            }
            if (record.coreLayersMounted)
            {
                LoadTalkTable(coreTable, false);
                RemoveCoreLayers(record);
                record.coreLayersMounted = false;
            }
            if (record.moduleLayersMounted)
            {
                // The add-in's scripts go with its module folders, or they would stay mounted.
                LoadAddInsScriptArchive(AddInsScriptArchive(record.uid), false);
                RemoveModuleLayers(record);
                record.moduleLayersMounted = false;
            }
        }
        else
        {
            // Other types have nothing beyond the root layer.
            record.coreLayersMounted = false;
        }
    }

    // The tables must be loaded before the achievements are set up. This part runs even when no
    // record was pending, because the tables were emptied above in any case.
    if (tables)
    {
        tables->LoadAll();
        Ydrin::GetOnline().InitializeOfflineAchievements();
    }
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->RebuildModuleList();
    return true;
}

// Gives the number of add-ins whose module layers were all mounted by this very call, and 0 on
// release. Add-ins that were already mounted for the module are not counted again.
int32_t AddInsManager::UpdateModuleLayers(const YDString& module, bool mount)
{
    int32_t complete = 0;
    for (size_t i = m_installedAddIns.size(); i-- > 0;)
    {
        AddInRecord& record = m_installedAddIns[i];
        if (!record.enabled || !record.meetsRequirements || !record.moduleName.EqualsNoCase(module))
            continue;
        if (mount)
        {
            // Only the first user mounts: two mounts bring the counter to 2, the first release
            // takes it to 1 and changes nothing, and the second reaches 0 and removes the layers.
            // The script archive comes after the folders, since it is found through them.
            if (++record.moduleLayerUsers <= 1 && !record.moduleLayersMounted)
            {
                const bool all = MountModuleLayers(record);
                record.moduleLayersMounted = true;
                LoadTalkTable(AddInsFolderName(record.uid), true);
                if (all)
                    ++complete;
                LoadAddInsScriptArchive(AddInsScriptArchive(record.uid), true);
            }
            continue;
        }
        if (--record.moduleLayerUsers >= 1)
            continue;
        // More releases than mounts leave no debt for the next mount to pay off.
        record.moduleLayerUsers = 0;
        if (record.moduleLayersMounted)
        {
            // Opposite order to the mount: the archive and the talk table go while the folders
            // that hold them are still there.
            LoadAddInsScriptArchive(AddInsScriptArchive(record.uid), false);
            LoadTalkTable(AddInsFolderName(record.uid), false);
            RemoveModuleLayers(record);
            record.moduleLayersMounted = false;
        }
    }
    // The module's own script archive is handled whether or not any add-in belongs to the module,
    // and on mounting it comes after those of the add-ins.
    LoadAddInsScriptArchive(AddInsScriptArchive(module), mount);
    return mount ? complete : 0;
}

// CommitItem calls this in pairs around BuildRecord, so the tables are there only while the texts
// are read. The lower-case name serves both as the folder and as the table, and unmounting must
// get the same UID.
bool AddInsManager::UpdateAddInTalkTables(const YDString& uid, int32_t priority, bool mount)
{
    const YDString name = AddInsFolderName(uid);
    const YDString folder(u"module\\data\\talktables\\");
    CTlkTable* table = CTlkTable::GetInstance();
    if (!mount)
    {
        // The table goes first: a folder whose resources are still held stays behind, disabled.
        if (table)
            table->UnloadAddInTable(name);
        RemoveAddInLayer(name, folder);
        return true;
    }
    // The list's priorities are whatever another program wrote; the folder's number stays a
    // resource priority.
    const int64_t wanted = static_cast<int64_t>(priority) + kTalkTableFolderOffset;
    // The sum is made in 64 bits, so a large priority cannot overflow: 5 gives 9005, and -20000
    // gives -11000, which is raised to 0. The upper bound leaves room for the 10000 that
    // AddAddInLayer adds for the program's folder.
    const uint32_t folderPriority =
        static_cast<uint32_t>(std::clamp<int64_t>(wanted, 0, UINT32_MAX - kProgramFolderPriorityOffset));
    // The folder is mounted first, because the table is read through it. Either success counts,
    // and a missing talk table manager does not stop the folder from being mounted.
    const bool added = AddAddInLayer(name, folder, folderPriority, Ydrin::IResourceService::kFolderTree);
    const bool loaded = table && table->LoadAddInTable(name);
    return added || loaded;
}

// Takes the mounts away by the marks in the records and clears each mark with it, so a second call
// finds no layers left to remove. Closing the mutex comes last and leaves the invalid handle for
// the destructor.
void AddInsManager::Shutdown()
{
    // The layers go without a save: the file holds what the player last chose.
    for (size_t i = m_installedAddIns.size(); i-- > 0;)
    {
        AddInRecord& record = m_installedAddIns[i];
        if (record.rootLayerCount > 0)
            RemoveAddInLayer(record.uid, YDString());
        record.rootLayerCount = 0;
        if (record.enabled && (record.type == 1 || record.type == 2))
        {
            LoadTalkTable(AddInsFolderName(record.uid), false);
            if (record.coreLayersMounted)
            {
                LoadTalkTable(OnlineContent::CoreTalkTable(record.uid), false);
                RemoveCoreLayers(record);
            }
        }
        else if (record.type == 0 && record.coreLayersMounted)
        {
            // For type 0 the core content is the root layer itself, already removed above, so only
            // the talk table is left.
            LoadTalkTable(OnlineContent::CoreTalkTable(record.uid), false);
        }
        record.coreLayersMounted = false;
        if (record.moduleLayersMounted)
        {
            LoadAddInsScriptArchive(AddInsScriptArchive(record.uid), false);
            RemoveModuleLayers(record);
            record.moduleLayersMounted = false;
            record.moduleLayerUsers = 0;
        }
        // Removed under the quality they were added with, whatever the option says by now.
        if (record.texturesMounted != 0)
            RemoveTextureLayers(record, record.texturesMounted);
        record.texturesMounted = 0;
    }
    m_purgeItems.clear();
    if (m_fileMutex != Win32::kInvalidMutexHandle)
        Win32::CloseMutex(m_fileMutex);
    m_fileMutex = Win32::kInvalidMutexHandle;
}

// --- Enabling and queries ---

void AddInsManager::EnableAddIn(const YDString& uid, bool withPrerequisites, bool defer)
{
    // Every call from outside starts with an empty list; only the nested calls within one switch
    // share it.
    std::vector<YDString> visited;
    SwitchAddIn(uid, true, withPrerequisites, defer, visited);
}

void AddInsManager::DisableAddIn(const YDString& uid, bool withDependants, bool defer)
{
    std::vector<YDString> visited;
    SwitchAddIn(uid, false, withDependants, defer, visited);
}

void AddInsManager::SwitchAddIn(const YDString& uid, bool enable, bool follow, bool defer,
                                std::vector<YDString>& visited)
{
    for (const YDString& seen : visited)
    {
        if (seen.EqualsNoCase(uid))
            return;
    }
    // Noted before anything is followed, so a circle ends: if A needs B and B needs A, the walk
    // goes from A to B, meets A again and returns.
    visited.push_back(uid);
    if (!defer)
    {
        // Releasing the module takes the add-ins' module layers away; its next mount brings them
        // back in the new states.
        CClientExoApp* app = CClientExoApp::GetInstance();
        if (ModuleResourceManager* modules = app ? app->GetModuleResourceManager() : nullptr)
            modules->UnloadCampaign();
    }
    // The records are switched by index: the nested calls change flags only, never the list.
    for (size_t i = 0; i < m_installedAddIns.size(); ++i)
    {
        if (!m_installedAddIns[i].uid.EqualsNoCase(uid))
            continue;
        AddInRecord& record = m_installedAddIns[i];
        // pendingApply is set only when the flag really changes, so ApplyAddInStates skips add-ins
        // that already were in the wanted state. An add-in that needs a newer game stays off.
        if (enable && !record.enabled && record.meetsRequirements)
        {
            record.pendingApply = true;
            record.enabled = true;
        }
        else if (!enable && record.enabled)
        {
            record.pendingApply = true;
            record.enabled = false;
        }
        // Prerequisites are followed even when this add-in was already enabled. The nested calls
        // pass defer as true: they only set flags, and the outermost call applies them all in one
        // go.
        if (enable && follow)
        {
            const std::vector<AddInPrerequisite> prerequisites = m_installedAddIns[i].prerequisites;
            for (const AddInPrerequisite& prerequisite : prerequisites)
                SwitchAddIn(prerequisite.microContentID, true, true, true, visited);
        }
    }
    // Goes the other way, to the add-ins that need this one, and from there on: if C needs B and B
    // needs A, disabling A disables B and then C. This also runs when no installed record has the
    // UID.
    if (!enable && follow)
    {
        for (size_t i = 0; i < m_installedAddIns.size(); ++i)
        {
            const std::vector<AddInPrerequisite> prerequisites = m_installedAddIns[i].prerequisites;
            const YDString dependant = m_installedAddIns[i].uid;
            for (const AddInPrerequisite& prerequisite : prerequisites)
            {
                if (prerequisite.microContentID.EqualsNoCase(uid))
                    SwitchAddIn(dependant, false, true, true, visited);
            }
        }
    }
    // By now all flags of the chain are set, so the layers and rule tables are rebuilt once. After
    // a deferred switch the marks stay until somebody calls ApplyAddInStates.
    if (!defer)
        ApplyAddInStates();
    // Sent for each add-in the walk visits, nested ones included, even when its flag did not
    // change. The text is at most 15 characters: up to 13 of the UID and then "/1" or "/0".
    Ydrin::GetOnline().SendTelemetry(kTelemetryGameGroup, kTelemetryAddInSwitch,
                                     uid.Left(kTelemetryUidLength) + (enable ? u"/1" : u"/0"), 0);
}

// An add-in that is not installed counts as disabled.
bool AddInsManager::IsAddInEnabled(const YDString& uid) const
{
    const AddInRecord* record = FindAddIn(uid);
    return record && record->enabled;
}

bool AddInsManager::HasPrerequisites(const YDString& uid) const
{
    const AddInRecord* record = FindAddIn(uid);
    return record && !record->prerequisites.empty();
}

YDString AddInsManager::GetLocalizedTitle(const AddInRecord& record)
{
    // The locale is read from the options at each call and not from m_locale, so the title follows
    // a change of language at once. Only ReadLocalizedItem fills these titles, and one the list
    // does not hold comes back empty.
    return record.titles[AddInsTitleIndex(Ydrin::GetOptions().GetString(u"Locale"))];
}

YDString AddInsManager::GetLocalizedTitle(const YDString& uid) const
{
    const AddInRecord* record = FindAddIn(uid);
    return record ? GetLocalizedTitle(*record) : YDString();
}
