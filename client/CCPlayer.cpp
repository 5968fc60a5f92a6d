#include "client/CCPlayer.h"

CCPlayer::CCPlayer(int32_t)
{
}

CCPlayer::~CCPlayer() = default;
