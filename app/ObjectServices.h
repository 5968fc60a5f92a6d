#pragma once
// The program's services for every renderable object (see ObjectServices.cpp).

namespace Quellmoor
{
// Puts the program's object services in place of the defaults, and takes them out again.
void InstallObjectServices();
void UninstallObjectServices();
}
