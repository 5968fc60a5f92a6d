#include "world/objects/creature/CreatureCombatOperations.h"

