#include "world/items/BodyBagServices.h"

