#pragma once
// The loading mode's work for a save (kind 3) and for loading one (kind 2), as steps that the
// mode runs one per frame: each answers 0 to run again in the next frame, 1 when it is done, or an
// error code that ends the work. The program's entry registers them with the loading mode.
//
// A save pauses the game, waits for the save key frame, has every participant write its state
// into the save document, writes the files in place of the slot's old contents, takes the
// screenshot and the story export, and unpauses. A save that fails unpauses the game too and ends
// the work with kSaveFailed; the slot keeps its previous save and the last played game stays.

#include <array>
#include <cstdint>

class GameModeLoadingData;

namespace SaveSequence
{
constexpr int32_t kAgain = 0;
constexpr int32_t kDone = 1;
// The load cannot open the save document.
constexpr int32_t kSaveNotOpened = 33;
// The player cannot be restored from the save.
constexpr int32_t kPlayerNotRestored = 35;
// The save was not written; the slot keeps what it held.
constexpr int32_t kSaveFailed = 36;

using Step = int32_t (*)(GameModeLoadingData* data, float frameSeconds);

// --- Saving ---
int32_t WaitForKeyFrame(GameModeLoadingData* data, float frameSeconds);
int32_t BeginSave(GameModeLoadingData* data, float frameSeconds);
int32_t WaitForAreas(GameModeLoadingData* data, float frameSeconds);
int32_t PrepareParty(GameModeLoadingData* data, float frameSeconds);
int32_t WritePlayer(GameModeLoadingData* data, float frameSeconds);
int32_t WriteObjects(GameModeLoadingData* data, float frameSeconds);
int32_t WriteGameState(GameModeLoadingData* data, float frameSeconds);
int32_t WriteMetadata(GameModeLoadingData* data, float frameSeconds);
int32_t WriteFiles(GameModeLoadingData* data, float frameSeconds);
int32_t TakeScreenshot(GameModeLoadingData* data, float frameSeconds);
int32_t FinishSave(GameModeLoadingData* data, float frameSeconds);

inline constexpr std::array<Step, 11> kSaveSteps = {
    WaitForKeyFrame, BeginSave,      WaitForAreas,  PrepareParty,   WritePlayer, WriteObjects,
    WriteGameState,  WriteMetadata,  WriteFiles,    TakeScreenshot, FinishSave,
};

// --- Loading ---
int32_t OpenSave(GameModeLoadingData* data, float frameSeconds);
int32_t ReadObjects(GameModeLoadingData* data, float frameSeconds);
int32_t ReadGameState(GameModeLoadingData* data, float frameSeconds);
int32_t RestorePlayer(GameModeLoadingData* data, float frameSeconds);
int32_t ReadAIMaster(GameModeLoadingData* data, float frameSeconds);

inline constexpr std::array<Step, 5> kLoadSteps = {OpenSave, ReadObjects, ReadGameState, RestorePlayer, ReadAIMaster};
}
