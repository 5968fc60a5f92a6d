#pragma once
// The dialogue mode's stand-in and factory slot: the story side registers the real mode, which
// lives above this library.

#include "base/globals/GameModeDefaults.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/GameModeExplore.h"
#include "messages/smartdata/AttributeTypes.h"

#include <functional>
#include <memory>

// Mode 4 until the story side registers its dialogue mode: it needs a conversation and refuses
// every payload, so a conversation asked for is dropped.
class GameModeDialogPlaceholder final : public GameMode
{
public:
    explicit GameModeDialogPlaceholder(GameCamera* rig);
    bool SetData(GameModeData& data) override;
    bool NeedsData() const override { return true; }
    bool IsFinished() const override { return true; }
};

// The story side's dialogue mode (mode 4), made by the controller's Initialize.
using DialogModeFactory = std::function<std::unique_ptr<GameMode>(GameCamera* rig)>;
void SetDialogModeFactory(DialogModeFactory factory);
std::unique_ptr<GameMode> MakeDialogMode(GameCamera* rig);
