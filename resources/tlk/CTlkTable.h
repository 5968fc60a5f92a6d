#pragma once
// CTlkTable: the talk tables of the running game, in lookup order: the core table, the current
// module's, those of add-ins and campaigns and those that module archives carry. A lookup is
// answered by the first table that holds the id. A female variant of a table holds the texts
// that differ for a female player character; SetPreferredGender moves the variants of one kind
// to the front.
//
// Files: base + "_" + language + ".tlk", and base + "_" + language + "_f.tlk" for the female
// variant; the language is the client's Locale option, with "en-us" when there is no main table
// for it. Every entry keeps a resource handle on its bytes, archive-carried tables included, so
// that an archive's unload or a failed add releases what was taken.
//
// One object exists while the game runs; loads, lookups and the archive reactions all run on the
// update thread. It watches the tree of module archives, whose RimLoadedMessage and
// RimUnloadedMessage reach OnRimLoaded and OnRimUnloaded through the class's handlers.

#include "messages/core/Observer.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/tlk/LoadedTalkTable.h"

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

class RimLoadedMessage;
class RimUnloadedMessage;

class CTlkTable : public Messages::MessageObserver
{
    QM_DECLARE_RECEIVER_TYPE(CTlkTable)

public:
    // The language the client is set to ("en-us", "fr-fr", ...): the options object answers it.
    using LocaleQuery = YDBase::YDString (*)();

    struct Entry
    {
        std::unique_ptr<LoadedTalkTable> table;
        YDResMan::ResourceHandle handle;
        bool female = false;
    };

    // Registers the class's handlers on the first instance.
    CTlkTable();
    ~CTlkTable() override;
    CTlkTable(const CTlkTable&) = delete;
    CTlkTable& operator=(const CTlkTable&) = delete;

    // The talk tables of the game, or null before the game layer has made them.
    static CTlkTable* GetInstance();
    static void SetInstance(CTlkTable* table);
    // Null: the language is "en-us".
    static void SetLocaleQuery(LocaleQuery query);
    static YDBase::YDString GetLocale();

    // A copy with a copy of the entry list (each entry holding its own reference); it watches
    // nothing.
    CTlkTable* Clone() const override;

    // Loads the main table of the base name and, when present, its female variant; true when the
    // main table loaded.
    bool Load(const YDBase::YDString& baseName);
    // Loads one file and appends its entry.
    bool LoadTable(const YDBase::YDString& baseName, const YDBase::YDString& languageSuffix, bool female);
    // True and the text when some table holds the id; false and the output untouched otherwise.
    // 0xFFFFFFFF is the mark of an empty slot, never a string.
    bool GetString(uint32_t stringId, YDBase::YDString& out) const;
    // Removes every entry loaded for exactly that base name (case-sensitive); returns true.
    bool UnloadByName(const YDBase::YDString& baseName);
    // An add-in's table: the name followed by the language, "en-us" when the add-in has none in
    // the player's; the female variant with it when there is one. True when the main table loaded.
    bool LoadAddInTable(const YDBase::YDString& name) { return Load(name); }
    bool UnloadAddInTable(const YDBase::YDString& name) { return UnloadByName(name); }
    // Moves the tables of the given kind to the front; each kind keeps its own order.
    void SetPreferredGender(bool female);

    // A module archive (base name without ".rim") has loaded: its talk table, if it carries one
    // that is already loaded, joins the list. Always true.
    bool OnRimLoaded(const YDBase::YDString& archiveBaseName);
    // A module archive has unloaded: its tables leave the list. Always true.
    bool OnRimUnloaded(const YDBase::YDString& archiveBaseName);

    bool HandleMessage(const RimLoadedMessage& message);
    bool HandleMessage(const RimUnloadedMessage& message);

    int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }
    const Entry* GetEntry(int32_t i) const;

private:
    // Takes a loaded table unless it is damaged (then logged with the file's name).
    bool AddLoadedTable(YDResMan::ResourceHandle handle, const YDBase::YDString& baseName,
                        const YDBase::YDString& fileName, bool female);

    std::vector<Entry> m_entries;
};
