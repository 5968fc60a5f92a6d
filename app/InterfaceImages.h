#pragma once
// The interface's images and its renderer for the movie manager, over the front end's interface
// renderer (see InterfaceImages.cpp).

namespace Quellmoor
{
void InstallInterfaceImages();
void UninstallInterfaceImages();
}
