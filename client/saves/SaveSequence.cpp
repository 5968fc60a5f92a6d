/*
 * Carries out the saving and loading steps that the loading mode runs one after another, some of
 * them over several frames. The steps keep nothing between frames: each one looks up the storage
 * and the participants again and takes the slot, type and names from the mode's data. When saving,
 * the participants fill the open document, then the metadata is built, and only after that are the
 * files written, followed by the screenshot and the story export. When loading, the document has
 * to be opened first, since the later steps read from it. An absent participant counts as finished
 * work.
 */
#include "client/saves/SaveSequence.h"

#include "base/files/FileAccess.h"

#include "client/CClientExoApp.h"
#include "client/GameModeData.h"
#include "client/SaveGameGff.h"
#include "client/SaveLoadProxy.h"
#include "client/saves/SaveParticipants.h"

#include "base/log/Log.h"
#include "base/objects/CGameObjectArray.h"
#include "base/time/WorldTimer.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/manager/FolderListing.h"

using YDBase::YDString;

namespace SaveSequence
{
namespace
{
// The creature struct's voice record and its gender field: 2 chooses the talk table's female
// texts.
constexpr uint32_t kVoiceLabel = 16320;
constexpr uint32_t kVoiceGenderLabel = 16322;
constexpr int32_t kFemale = 2;
// A save records an add-in's title in ten languages, in the labels after its UID.
constexpr size_t kSavedAddInTitles = 10;

struct SaveRequest
{
    int32_t slot = 0;
    int32_t saveType = 0;
    YDString copyPath;
    YDString saveName;
};

// The position in the lists decides the meaning: values hold the slot and the save type, names
// hold the copy path and the save name. Entries that are not there keep their defaults, so values
// {3} with no names gives slot 3, type 0 and two empty strings.
SaveRequest ReadRequest(const GameModeLoadingData* data)
{
    SaveRequest request;
    if (!data)
        return request;
    if (data->values.Size() > 0)
        request.slot = data->values[0];
    if (data->values.Size() > 1)
        request.saveType = data->values[1];
    if (data->names.Size() > 0)
        request.copyPath = data->names[0];
    if (data->names.Size() > 1)
        request.saveName = data->names[1];
    return request;
}

SaveGameGff* Storage()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetSaveGameGff() : nullptr;
}

// Ends a save that cannot go on: the game runs again and the slot keeps what it held.
int32_t FailSave(const char16_t* reason)
{
    QM_LOG(Error, u"Saving failed: %ls", reason);
    // An error code ends the work before FinishSave can unpause, so each failing way out has to do
    // it here.
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->SetPaused(false, false);
    return kSaveFailed;
}

// Reads the field by the type that the document declares for it, so a value stored as a byte or as
// a 16-bit number is found as well. A missing struct or field gives 0.
int32_t ReadSmallInt(const GFF4Struct& owner, uint32_t label)
{
    const GFF4FieldEntry* entry = owner.IsEmpty() ? nullptr : owner.FindField(label);
    if (!entry)
        return 0;
    switch (GFF4::TypeIdOf(entry->typeAndFlags))
    {
    case GFF4::UInt8: return owner.GetByteField(label, 0);
    case GFF4::Int8: return owner.GetInt8Field(label, 0);
    case GFF4::UInt16: return owner.GetUInt16Field(label, 0);
    case GFF4::Int16: return owner.GetInt16Field(label, 0);
    // The unsigned read serves as the default of the signed one, so a value stored as UInt32 is
    // still picked up when the signed read falls back.
    default: return owner.GetInt32Field(label, static_cast<int32_t>(owner.GetUInt32Field(label, 0)));
    }
}
}

// --- saving ---

int32_t WaitForKeyFrame(GameModeLoadingData*, float frameSeconds)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (!app)
        return kDone;
    // The step runs again in each frame of the wait, so the pause is requested each time and not
    // just once.
    app->SetPaused(true, false);
    SaveLoadProxy* proxy = app->GetSaveLoadProxy();
    // The condition covers both tests: without a proxy there is no key frame to wait for and the
    // step is done at once.
    return !proxy || proxy->AdvanceKeyFrameTimer(frameSeconds) ? kDone : kAgain;
}

int32_t BeginSave(GameModeLoadingData*, float)
{
    // The document is tested before any participant writes, so a save that cannot work ends before
    // the area write begins.
    SaveGameGff* storage = Storage();
    if (!storage || !storage->HasDocument())
        return FailSave(u"there is no save document");
    if (!storage->IsDocumentValid())
        return FailSave(u"the save document does not hold together");
    QM_LOG(General, u"Saving - Start");
    const SaveParticipants& participants = GetSaveParticipants();
    // This only starts the area write, once per save; WaitForAreas then polls for its end. A
    // participant that answers false ends the save.
    if (participants.beginAreaWrite && !participants.beginAreaWrite(*storage))
        return FailSave(u"the areas could not be written");
    return kDone;
}

int32_t WaitForAreas(GameModeLoadingData*, float)
{
    const SaveParticipants& participants = GetSaveParticipants();
    // There is no time limit: as long as the participant answers false, the step repeats in the
    // next frame and the later steps wait.
    return !participants.isAreaWriteFinished || participants.isAreaWriteFinished() ? kDone : kAgain;
}

int32_t PrepareParty(GameModeLoadingData*, float)
{
    if (const SaveParticipants& participants = GetSaveParticipants(); participants.prepareParty)
        participants.prepareParty();
    return kDone;
}

int32_t WritePlayer(GameModeLoadingData* data, float)
{
    SaveGameGff* storage = Storage();
    const SaveParticipants& participants = GetSaveParticipants();
    // A player record that is not whole is logged and the save goes on, unlike a failed area
    // write.
    if (storage && participants.writePlayer && !participants.writePlayer(*storage, ReadRequest(data).saveType))
        QM_LOG(Error, u"Saving: the player record was not written whole");
    return kDone;
}

int32_t WriteObjects(GameModeLoadingData*, float)
{
    SaveGameGff* storage = Storage();
    if (!storage)
        return kDone;
    GFF4Struct root = storage->GetRootStruct();
    // The registry writes its ranges before the participant writes the objects, and ReadObjects
    // keeps the same order when loading.
    if (CGameObjectArray* registry = CGameObjectArray::Instance())
        registry->SaveRanges(root);
    if (const SaveParticipants& participants = GetSaveParticipants(); participants.writeObjects)
        participants.writeObjects(*storage);
    return kDone;
}

int32_t WriteGameState(GameModeLoadingData*, float)
{
    SaveGameGff* storage = Storage();
    if (!storage)
        return kDone;
    const SaveParticipants& participants = GetSaveParticipants();
    GFF4Struct state = storage->GetGameStateStruct();
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (YD::WorldTimer* clock = app ? app->GetWorldTimer() : nullptr)
    {
        // The clock writes through this struct and nothing is put back afterwards, so it is a
        // handle into the document, as is the AI master's struct below.
        GFF4Struct date = state.GetStruct(SaveGameGff::kWorldClockLabel);
        clock->Save(date);
    }
    if (participants.writeAIMaster)
    {
        GFF4Struct aiMaster = state.GetStruct(SaveGameGff::kAIMasterLabel);
        participants.writeAIMaster(aiMaster);
    }
    if (participants.getNextEffectId && state.HasField(SaveGameGff::kNextEffectIdLabel))
        state.SetInt32Field(SaveGameGff::kNextEffectIdLabel, participants.getNextEffectId());

    YDBase::YDDynArray<SavedAddIn> addIns;
    if (participants.getEnabledAddIns)
        participants.getEnabledAddIns(addIns);
    GFF4List list = storage->GetRootStruct().GetList(SaveGameGff::kAddInsLabel);
    // The list gets one element per add-in before any is filled, since the loop only fetches
    // elements by index. With no add-ins it is resized to 0.
    if (!list.IsEmpty() && list.Resize(static_cast<uint32_t>(addIns.Size())))
    {
        for (int32_t i = 0; i < addIns.Size(); ++i)
        {
            GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
            const SavedAddIn& addIn = addIns[i];
            element.SetStringField(16420, addIn.id);
            // Without titles by language, the plain name goes into the first title's label.
            if (addIn.titles.empty())
                element.SetStringField(16421, addIn.name);
            // Title t goes to label 16421 + t: three titles fill 16421 to 16423, and the tenth
            // fills 16430, the last label that the ADIN struct declares. Further titles are
            // dropped.
            for (size_t t = 0; t < addIn.titles.size() && t < kSavedAddInTitles; ++t)
                element.SetStringField(16421 + static_cast<uint32_t>(t), addIn.titles[t]);
        }
    }
    return kDone;
}

int32_t WriteMetadata(GameModeLoadingData* data, float)
{
    if (SaveGameGff* storage = Storage())
        storage->BuildMetadata(ReadRequest(data).saveName);
    return kDone;
}

int32_t WriteFiles(GameModeLoadingData* data, float)
{
    // The checks from BeginSave are repeated because the participants have written into the
    // document in the frames between.
    SaveGameGff* storage = Storage();
    if (!storage || !storage->HasDocument())
        return FailSave(u"there is no save document");
    if (!storage->IsDocumentValid())
        return FailSave(u"the save document does not hold together");
    const SaveRequest request = ReadRequest(data);
    // What this save makes is taken away again when it fails: an empty slot folder would be
    // listed as a slot without a save.
    const auto slotFolder = [&] {
        // The hero's folder name is read anew on each call, so the removal after a failure uses
        // the name as it stands then, not as it was before the folder was made.
        return SaveGameGff::GetSlotFolder(storage->GetHeroFolderName(), request.slot, request.saveType);
    };
    // This must be found out before EnsureSlotFolder, after which the folder exists in any case.
    // An empty hero folder name counts as a slot that was not there.
    const bool slotExisted = !storage->GetHeroFolderName().IsEmpty() && YDFileAccess::PathExists(slotFolder());
    if (!storage->EnsureSlotFolder(request.slot, request.saveType))
        return FailSave(u"the slot folder cannot be made");
    CClientExoApp* app = CClientExoApp::GetInstance();
    SaveLoadProxy* proxy = app ? app->GetSaveLoadProxy() : nullptr;
    if (proxy)
        proxy->RefreshCurrentHero();
    if (!storage->WriteSaveFiles(request.slot, request.saveType, request.saveName, request.copyPath))
    {
        // The order of the tests matters: a folder that was there before is never removed, and the
        // hero is refreshed again only when the removal worked.
        if (!slotExisted && YDFileAccess::RemoveDirectory(slotFolder()) && proxy)
            proxy->RefreshCurrentHero();
        return FailSave(u"the save files could not be written");
    }
    return kDone;
}

int32_t TakeScreenshot(GameModeLoadingData* data, float)
{
    const SaveRequest request = ReadRequest(data);
    SaveGameGff* storage = Storage();
    const SaveParticipants& participants = GetSaveParticipants();
    // A post-campaign save gets no screenshot.
    if (!storage || request.saveType == SaveGameGff::PostCampaign || !participants.saveScreenshot)
        return kDone;
    const YDString path =
        SaveLoadProxy::GetSlotScreenshotPath(storage->GetHeroFolderName(), request.slot, request.saveType, false);
    // A missing picture is only a warning, because the save files are already written at this
    // point.
    if (!participants.saveScreenshot(path))
        QM_LOG(Warning, u"Saving: no screenshot in %ls", path.c_str());
    return kDone;
}

int32_t FinishSave(GameModeLoadingData* data, float)
{
    SaveGameGff* storage = Storage();
    const SaveParticipants& participants = GetSaveParticipants();
    // The export comes after WriteFiles, which has made the slot folder. It returns nothing, so it
    // cannot turn the finished save into a failed one.
    if (storage && participants.writeStory)
    {
        const SaveRequest request = ReadRequest(data);
        participants.writeStory(*storage,
                                SaveGameGff::GetSlotFolder(storage->GetHeroFolderName(), request.slot, request.saveType));
    }
    QM_LOG(General, u"Saving - End");
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->SetPaused(false, false);
    return kDone;
}

// --- loading ---

int32_t OpenSave(GameModeLoadingData*, float)
{
    // The load ends here with its own error code when the document does not open, before any state
    // of the running game is read over.
    SaveGameGff* storage = Storage();
    if (!storage || !storage->OpenDocument())
        return kSaveNotOpened;
    return kDone;
}

int32_t ReadObjects(GameModeLoadingData*, float)
{
    SaveGameGff* storage = Storage();
    if (!storage)
        return kDone;
    if (CGameObjectArray* registry = CGameObjectArray::Instance())
        registry->LoadRanges(storage->GetRootStruct());
    if (const SaveParticipants& participants = GetSaveParticipants(); participants.readObjects)
        participants.readObjects(*storage);
    return kDone;
}

int32_t ReadGameState(GameModeLoadingData*, float)
{
    SaveGameGff* storage = Storage();
    if (!storage)
        return kDone;
    const SaveParticipants& participants = GetSaveParticipants();
    const GFF4Struct state = storage->GetGameStateStruct();
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (YD::WorldTimer* clock = app ? app->GetWorldTimer() : nullptr)
        clock->Load(state.GetStruct(SaveGameGff::kWorldClockLabel));
    // The counter starts again at 1 when the save does not hold it.
    if (participants.setNextEffectId)
        participants.setNextEffectId(state.GetInt32Field(SaveGameGff::kNextEffectIdLabel, 1));
    if (participants.useFemaleTalkTable)
    {
        const GFF4Struct voice = storage->GetPlayerCreatureStruct().GetStruct(kVoiceLabel);
        // The call is made for both answers, so loading a save with another gender also switches
        // the female texts off. A save without the voice record reads as 0 and counts as not
        // female.
        participants.useFemaleTalkTable(ReadSmallInt(voice, kVoiceGenderLabel) == kFemale);
    }
    return kDone;
}

int32_t RestorePlayer(GameModeLoadingData*, float)
{
    SaveGameGff* storage = Storage();
    // Here a missing storage is an error, while the reading steps around this one pass over it: a
    // load cannot end without a player.
    if (!storage)
        return kPlayerNotRestored;
    const SaveParticipants& participants = GetSaveParticipants();
    // The party is created before the player is restored. Its failure is only logged, and the
    // player's result alone decides whether the load goes on.
    if (participants.createParty && !participants.createParty(*storage))
        QM_LOG(Error, u"Loading: the party could not be created from the save");
    if (participants.restorePlayer && !participants.restorePlayer(*storage))
        return kPlayerNotRestored;
    return kDone;
}

int32_t ReadAIMaster(GameModeLoadingData*, float)
{
    SaveGameGff* storage = Storage();
    const SaveParticipants& participants = GetSaveParticipants();
    // The AI master's part of the game state is read in a step of its own, after the objects, the
    // party and the player are back.
    if (storage && participants.readAIMaster)
        participants.readAIMaster(storage->GetGameStateStruct().GetStruct(SaveGameGff::kAIMasterLabel));
    return kDone;
}
}
