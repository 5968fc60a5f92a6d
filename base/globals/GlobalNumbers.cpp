#include "base/globals/GlobalNumbers.h"

#include <cmath>

namespace Globals
{
// Computed in double and stored as float, as the values were first set.
const float WorldMapTravel = static_cast<float>(static_cast<double>(WorldMapBase) * 0.95);
const float LodDistanceFactor = static_cast<float>(std::sqrt(3.5525));
}
