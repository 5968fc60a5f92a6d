// Reads the ambient dialogues of a module save (the "MODU" struct itself, or a save game holding it
// in field 16000) into the restart list and runs one update, which opens and begins each saved
// conversation at its saved line: damaged lists, names that are no resource names and string ids
// that name no line must end cleanly, without a conversation left to nobody.
#include "story/conversation/CAmbientDialogManager.h"

#include "base/math/Vector3f.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "story/conversation/CConversation.h"
#include "tools/fixtures/ConversationFileWriter.h"
#include "tools/fixtures/SaveStructSlot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Every name opens the same small conversation: ambient lines 500 and 501 joined by a reply, and
// a line 700 that needs the dialogue mode.
const std::vector<uint8_t>& TalkFile()
{
    // Built on the first call and kept for the process, so later inputs share the same bytes and
    // only LoadFile's copy is made per opened conversation.
    static const std::vector<uint8_t> bytes = [] {
        Fixtures::ConversationFileSpec spec;
        // Indexes into spec.lines as it is filled below: 0 is the line with text 500, 3 the one
        // with text 700.
        spec.starts = {0, 3};
        Fixtures::ConversationLine first;
        first.ambient = true;
        first.textId = 500;
        first.children = {1};
        Fixtures::ConversationLine reply;
        reply.reply = true;
        reply.text = "...";
        reply.children = {2};
        // The copy carries the ambient flag over from the first line. It also brings children =
        // {1}, which has to be cleared: otherwise 501 would lead back to the reply, and the talk
        // would run 0, 1, 2, 1, 2 without end.
        Fixtures::ConversationLine second = first;
        second.textId = 501;
        second.children = {};
        Fixtures::ConversationLine plain;
        plain.textId = 700;
        // The order fixes the indexes used by starts and children: 0 leads to 1, 1 leads to 2, and
        // 3 stands alone. Inserting a line in the middle means renumbering them.
        spec.lines = {first, reply, second, plain};
        return Fixtures::WriteConversationFile(spec);
    }();
    return bytes;
}

// Conversation side of the harness. Nearly every query gets an empty, false or invalid answer; the
// three ambient dialogue calls go back into the manager under test, so a conversation can start,
// play and stop dialogues there while the manager is itself updating.
struct QuietTalk final : CConversation::Environment
{
    // Not owned. It is null until the entry point sets it, and the ambient calls below use it
    // unchecked.
    CAmbientDialogManager* manager = nullptr;
    // Succeeds for whatever name the save holds and leaves the handle as it was passed in, so a
    // damaged name still gets as far as a running conversation.
    bool LoadFile(const YDBase::YDString&, YDResMan::ResourceHandle&, std::vector<uint8_t>& bytes) override
    {
        bytes = TalkFile();
        return true;
    }
    void SetConversationGlobals(int32_t, bool) override {}
    bool RunScript(const YDBase::YDString&, ObjectId, bool&, int32_t&) override { return false; }
    PlotManager* GetPlotManager() override { return nullptr; }
    bool HasPlayer() override { return false; }
    std::vector<ObjectId> GetPartyMembers() override { return {}; }
    ObjectId GetPartyLeader() override { return InvalidObjectId; }
    ObjectId GetFocusCreature() override { return InvalidObjectId; }
    bool IsPartyMember(ObjectId) override { return false; }
    bool WasLineUsed(uint32_t) override { return false; }
    void MarkLineUsed(uint32_t) override {}
    YDBase::YDString GetTag(ObjectId) override { return {}; }
    // Same bound as GetCreaturePlace in QuietSpeakers; change both together, or an object would be
    // a creature to one side only.
    bool IsCreature(ObjectId object) override { return object < 16; }
    bool IsFemale(ObjectId) override { return false; }
    ObjectId FindNearestByTag(ObjectId, const YDBase::YDString&, bool) override { return InvalidObjectId; }
    void SetActive(ObjectId, bool) override {}
    bool HasVoiceOver(const YDBase::YDString&) override { return false; }
    void PrepareCreature(ObjectId) override {}
    void RestoreCreature(ObjectId, int32_t) override {}
    void ResetLookAt(ObjectId) override {}
    void RemoveCorpseEffects() override {}
    void StopAmbientDialogs(ObjectId object) override { manager->StopDialogs(object, false, false); }
    void StartAmbientDialog(ObjectId owner, CConversation* conversation, bool fromMode) override
    {
        manager->StartDialog(owner, conversation, fromMode);
    }
    bool PlayAmbientLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line) override
    {
        return manager->PlayLine(owner, speaker, listener, line);
    }
    GameModeDialogData::DialogueMode* GetDialogueMode() override { return nullptr; }
};

// Objects below 16 are creatures standing by the player's creature (object 1).
struct QuietSpeakers final : CAmbientDialogManager::Environment
{
    // Not owned; handed to each conversation created below, so it must be set before the manager
    // updates.
    QuietTalk* talk = nullptr;
    double GetWorldTime() override { return 0.0; }
    bool IsPaused() override { return false; }
    bool IsPlayMode() override { return true; }
    bool IsHeldByDialogueMode(ObjectId) override { return false; }
    int32_t GetSubtitlesLevel() override { return 2; }
    std::unique_ptr<CConversation> CreateConversation() override { return std::make_unique<CConversation>(talk); }
    ObjectId GetPlayerCreature() override { return 1; }
    // All creatures share area 100 and the origin, so distance never separates them. The outputs
    // are filled even for ids of 16 and above; only the result tells them apart: 15 gives true, 16
    // false.
    bool GetCreaturePlace(ObjectId creature, ObjectId& area, Math::Vector3f& position) override
    {
        area = 100;
        position = Math::Vector3f(0.0f, 0.0f, 0.0f);
        return creature < 16;
    }
    void PlayAnimation(ObjectId, int32_t) override {}
    void LookAt(ObjectId, ObjectId) override {}
    // The empty handle goes with IsResourceFinished, which is true at once, so nothing waits for a
    // load.
    YDResMan::ResourceHandle RequestResource(const YDBase::YDString&) override { return {}; }
    bool IsResourceFinished(const YDResMan::ResourceHandle&) override { return true; }
    void LoadEventGroup(const YDBase::YDString&) override {}
    void UnloadEventGroup(const YDBase::YDString&) override {}
    void AddLipSync(const YDBase::YDString&, const YDResMan::ResourceHandle&) override {}
    bool PlayVoiceOver(ObjectId, CConversation&, const YDBase::YDString&, const YDBase::YDString&) override
    {
        return false;
    }
    bool IsVoiceActive(ObjectId) override { return false; }
    bool IsVoiceFinished(ObjectId) override { return true; }
    void StopVoice(ObjectId, bool) override {}
    // Every floaty gets the same id, 1, which is harmless here because DestroyFloaty ignores it.
    int32_t CreateFloaty(ObjectId, const YDBase::YDString&, int32_t, uint32_t, float) override { return 1; }
    void DestroyFloaty(int32_t) override {}
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GFF4Document input;
    if (!input.Load(data, size))
        return 0;
    const GFF4Struct root = input.GetRootStruct();
    const GFF4Struct module =
        root.HasField(CAmbientDialogManager::SaveListLabel) ? root : root.GetStruct(Fixtures::SaveSlotField);

    // Both environments are declared outside the block that holds the manager, so they outlive it
    // and its destructor can still call into them.
    QuietTalk talk;
    QuietSpeakers speakers;
    speakers.talk = &talk;
    {
        CAmbientDialogManager manager(&speakers);
        // Closes the circle of manager, speakers and talk; needed before Update, which opens
        // conversations that call back through this pointer.
        talk.manager = &manager;
        manager.LoadState(module);
        manager.Update(0.1f);
        // One update must use up the whole restart list, including entries that could not be
        // restarted; a leftover entry fails the run.
        if (!manager.GetRestartList().IsEmpty())
            std::abort();
        // Every restarted dialogue must stand being played on and saved again.
        manager.Update(8.0f);
        GFF4Document saved;
        // The callback gives the index of the new "MODU" definition, or -1 when the manager's
        // structs cannot be declared. The slot belongs to a fresh document, so nothing from the
        // input reaches the save except through the manager's state.
        GFF4Struct slot = Fixtures::NewSaveSlot(saved, [](GFF4Document& document) {
            GFF4StructDefinition definition(YDBase::FourCC("MODU"));
            return CAmbientDialogManager::DeclareSaveStructs(definition, document) ? document.AddStructDefinition(definition)
                                                                                  : -1;
        });
        if (slot.IsEmpty())
            std::abort();
        manager.SaveState(slot);
    }
    return 0;
}
