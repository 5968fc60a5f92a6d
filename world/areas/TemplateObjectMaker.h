#pragma once
// The world's object maker for CCArea::CreateObject: a creature ("utc"), an item ("uti"), a
// placeable ("utp") or a store ("utm") made from its template, loaded and finished but not yet placed; the area
// places it. Null, with a logged warning, for a template that cannot be opened or another object
// type. The program installs it with CCArea::InstallObjectMaker.
//
// Update thread only.

#include "base/text/YDString.h"

#include <cstdint>

class CCObject;

CCObject* MakeObjectFromTemplate(int32_t type, const YDBase::YDString& templateName);
