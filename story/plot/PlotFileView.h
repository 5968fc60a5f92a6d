#pragma once
// PlotFileView: a read-only cursor over the bytes of one loaded plot file (".plo", GFF V4.0). It
// copies nothing: every query walks the file's structs again, so the caller keeps the bytes alive
// (the plot manager holds the resource for its whole life). A missing or damaged field reads as
// its default, never outside the bytes.

#include "base/text/YDString.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/tlk/TlkString.h"

#include <cstddef>
#include <cstdint>

class PlotFileView
{
public:
    // Plot entry labels.
    static constexpr uint32_t PlotListLabel = 13016;
    static constexpr uint32_t NameLabel = 3;
    static constexpr uint32_t GuidLabel = 13007;
    static constexpr uint32_t TitleLabel = 13008;
    static constexpr uint32_t ScriptLabel = 13009;
    static constexpr uint32_t AlertKindLabel = 13010;
    static constexpr uint32_t FirstWordLabel = 13011; // 13011..13014
    static constexpr uint32_t ParentLabel = 13017;
    static constexpr uint32_t TypeLabel = 13022;
    static constexpr uint32_t PausesGameLabel = 13023;
    static constexpr uint32_t FlagListLabel = 13000;
    // Flag entry labels.
    static constexpr uint32_t FlagIndexLabel = 13001;
    static constexpr uint32_t FlagNameLabel = 13002;
    static constexpr uint32_t RewardLabel = 13003;
    static constexpr uint32_t FlagTextLabel = 13004;
    static constexpr uint32_t FinalLabel = 13005;
    static constexpr uint32_t AreaTagLabel = 13018;
    static constexpr uint32_t DestinationListLabel = 13019;
    static constexpr uint32_t OfferIdLabel = 13024;
    // Destination change labels.
    static constexpr uint32_t DestinationTagLabel = 13020;
    static constexpr uint32_t DestinationAddsLabel = 13021;

    PlotFileView() = default;
    PlotFileView(const uint8_t* data, size_t size);

    bool IsEmpty() const { return m_root.IsEmpty(); }
    uint32_t GetPlotEntryCount() const;
    // Empty when there is no such entry.
    GFF4StructView GetPlotEntry(uint32_t i) const;
    // The first element of the entry's flag list whose index is `flag`; empty when none.
    static GFF4StructView FindFlagEntry(const GFF4StructView& entry, int32_t flag);
    // The index of the i-th element of the flag list; -1 when the list or the element is missing.
    static int32_t GetFlagIndexAt(const GFF4StructView& entry, uint32_t i);
    static uint32_t GetDestinationCount(const GFF4StructView& flagEntry);
    static GFF4StructView GetDestinationEntry(const GFF4StructView& flagEntry, uint32_t i);

    // --- plot entry fields ---
    static YDBase::YDString GetName(const GFF4StructView& entry) { return String(entry, NameLabel); }
    static YDBase::YDString GetGuid(const GFF4StructView& entry) { return String(entry, GuidLabel); }
    static TlkString GetTitle(const GFF4StructView& entry) { return Talk(entry, TitleLabel); }
    static YDBase::YDString GetScript(const GFF4StructView& entry) { return String(entry, ScriptLabel); }
    static int32_t GetAlertKind(const GFF4StructView& entry) { return entry.GetInt32ByLabel(AlertKindLabel, 0); }
    static uint32_t GetInitialWord(const GFF4StructView& entry, int32_t word)
    {
        return entry.GetUInt32ByLabel(FirstWordLabel + static_cast<uint32_t>(word), 0);
    }
    static YDBase::YDString GetParentGuid(const GFF4StructView& entry) { return String(entry, ParentLabel); }
    static int32_t GetType(const GFF4StructView& entry) { return entry.GetInt32ByLabel(TypeLabel, 0); }
    static bool GetPausesGame(const GFF4StructView& entry) { return entry.GetUInt8ByLabel(PausesGameLabel, 0) != 0; }

    // --- flag entry fields ---
    static YDBase::YDString GetFlagName(const GFF4StructView& flag) { return String(flag, FlagNameLabel); }
    static int32_t GetRewardId(const GFF4StructView& flag) { return flag.GetInt32ByLabel(RewardLabel, 0); }
    static TlkString GetFlagText(const GFF4StructView& flag) { return Talk(flag, FlagTextLabel); }
    static bool IsFinal(const GFF4StructView& flag) { return flag.GetUInt8ByLabel(FinalLabel, 0) != 0; }
    static YDBase::YDString GetAreaTag(const GFF4StructView& flag) { return String(flag, AreaTagLabel); }
    static YDBase::YDString GetOfferId(const GFF4StructView& flag) { return String(flag, OfferIdLabel); }

    // --- destination change fields ---
    static YDBase::YDString GetDestinationTag(const GFF4StructView& change) { return String(change, DestinationTagLabel); }
    static bool GetDestinationAdds(const GFF4StructView& change)
    {
        return change.GetUInt8ByLabel(DestinationAddsLabel, 0) == 1;
    }

private:
    static YDBase::YDString String(const GFF4StructView& view, uint32_t label)
    {
        return view.GetStringByLabel(label, YDBase::YDString());
    }
    static TlkString Talk(const GFF4StructView& view, uint32_t label);
    // Element i of a list field, whether its elements are embedded or referenced.
    static GFF4StructView ListElement(const GFF4StructView& owner, uint32_t label, uint32_t i);
    static uint32_t ListCount(const GFF4StructView& owner, uint32_t label);

    GFF4StructView m_root;
};
