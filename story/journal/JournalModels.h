#pragma once
// The journal's further models, published through the journal's "CodexGroups", "CodexUpdated",
// "ChanterBoard" and "Conversations": the codex (one group per codex plot type, one entry per codex
// plot, whose description pages unlock as the plot's flags are set), the chanter board of quest
// offers, and the lines of the last conversations. Each object owns what it lists.
//
// Update thread only.

#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "resources/tlk/TlkString.h"

#include <cstdint>

class PlotManager;

class CodexEntry final : public SmartData::SmartObject
{
public:
    // Flag indices come from plot files as any 32-bit number; the page list never grows past this.
    static constexpr int32_t MaxDescriptionIndex = 4096;

    CodexEntry(const YDBase::YDString& resRef, const TlkString& name);

    // Stores the page of the flag, growing the list with empty pages as needed; the entry is then
    // unlocked and, with markNew, new. The storage changes without notification. False, with
    // nothing changed, for an index outside 0..MaxDescriptionIndex.
    bool SetDescription(int32_t flagIndex, const TlkString& text, bool markNew);

    SmartData::StringAttribute resRef;
    SmartData::TlkStringAttribute name;
    SmartData::IntAttribute index;
    SmartData::BoolAttribute locked;
    SmartData::BoolAttribute updated;
    SmartData::TlkStringArrayAttribute descriptions;
};

class CodexGroup final : public SmartData::SmartObject
{
public:
    CodexGroup(const TlkString& name, int32_t plotType);
    ~CodexGroup() override;
    CodexGroup(const CodexGroup&) = delete;
    CodexGroup& operator=(const CodexGroup&) = delete;

    // The first entry of the exact resref, null when none.
    CodexEntry* FindEntry(const YDBase::YDString& resRef) const;

    SmartData::TlkStringAttribute name;
    SmartData::BoolAttribute updated;
    SmartData::ObjectArrayAttribute<CodexEntry> codexList;
    SmartData::IntAttribute codexGroup;
};

class ChanterEntry final : public SmartData::SmartObject
{
public:
    ChanterEntry();

    SmartData::TlkStringAttribute plotName;
    SmartData::TlkStringAttribute journalText;
    SmartData::BoolAttribute accepted;
    SmartData::StringAttribute plotResRef;
    // The plot flag that accepting the offer sets; the screens never see it.
    int32_t boardFlag = 0;
};

class ChanterBoard final : public SmartData::SmartObject
{
public:
    ChanterBoard();
    ~ChanterBoard() override;
    ChanterBoard(const ChanterBoard&) = delete;
    ChanterBoard& operator=(const ChanterBoard&) = delete;

    // Lists the offer while its offer flag is set on the plot manager; nothing without one or
    // without the plot.
    void AddEntry(PlotManager* plots, const YDBase::YDString& plotResRef, int32_t offerFlag, int32_t acceptFlag,
                  bool accepted);

    SmartData::ObjectArrayAttribute<ChanterEntry> chanterEntries;
    SmartData::TlkStringAttribute header;
    SmartData::StringAttribute texture;
};

class ConversationLine final : public SmartData::SmartObject
{
public:
    ConversationLine(uint32_t speakerStrRef, uint32_t lineStrRef, bool playerLine);

    SmartData::UIntAttribute speaker;
    SmartData::UIntAttribute line;
    SmartData::BoolAttribute player;
};

class ConversationRecord final : public SmartData::SmartObject
{
public:
    ConversationRecord();
    ~ConversationRecord() override;
    ConversationRecord(const ConversationRecord&) = delete;
    ConversationRecord& operator=(const ConversationRecord&) = delete;

    void AddLine(uint32_t speakerStrRef, uint32_t lineStrRef, bool playerLine);

    SmartData::ObjectArrayAttribute<ConversationLine> conversationLines;
};
