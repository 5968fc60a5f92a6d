#pragma once
// StoryExport: the story record of a save ("SSF1", field 16008 of the save document), a chronicle
// of the hero's game: story events logged by scripts and story screenshots, and one level snapshot
// per level the hero reached. It lives in the save document, so it is saved and loaded with the
// game; at the end of every save it is also written as "<hero folder>_Story.xml" into the slot
// folder and handed to the online features for upload, while the option "AutoUploadProfile" is
// on.
//
// The operations work on the story struct they are handed and do nothing with an empty one.
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <string>

class GFF4Document;
class GFF4Struct;

class StoryExport
{
public:
    static constexpr uint32_t StoryStructType = YDBase::FourCC("SSF1");

    // Registers "SSFE", "SSFA", "SSFI", "SEQP", "SSFL" and "SSF1"; the index of "SSF1", -1 when
    // refused.
    static int32_t DefineStoryStructs(GFF4Document& document);

    // Appends a story event (numbers of 0 or less are ignored) with the time played and the
    // calendar time.
    static void AddStoryEvent(GFF4Struct& story, int32_t number, const YDBase::YDString& screenshotPath);
    // Appends a snapshot of the player creature unless its level is recorded already. Nothing is
    // appended for a creature without its stats, inventory or equipment.
    static void AddLevelSnapshot(GFF4Struct& story);
    // The same two on the story of the client's save storage, the game being played; nothing
    // without a client or storage.
    static void AddStoryEventToGame(int32_t number);
    static void AddLevelSnapshotToGame();

    // The XML text of the record, UTF-8; empty when the story struct is empty.
    static std::string BuildStoryXml(const GFF4Struct& story);
    // Writes "<heroFolderName>_Story.xml" into the slot folder (through a temporary file and a
    // rename) and queues its upload. Nothing while "AutoUploadProfile" is off; a failed write is
    // logged and queues nothing. True when the file was written.
    static bool WriteStoryXml(const GFF4Struct& story, const YDBase::YDString& slotFolder,
                              const YDBase::YDString& heroFolderName);

    // The text, UTF-8, as an XML element name; `fallback` when it makes none, so that an edit of a
    // rules table can never make an export unreadable.
    static std::string ElementName(const YDBase::YDString& text, const char* fallback);

    // The calendar time in seconds since 1970; tests replace the clock (null: the system's).
    using CalendarClock = uint64_t (*)();
    static void SetCalendarClock(CalendarClock clock);
};
