#include "story/StoryServices.h"

