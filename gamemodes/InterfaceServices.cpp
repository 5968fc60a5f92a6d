#include "gamemodes/InterfaceServices.h"

