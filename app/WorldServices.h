#pragma once
// The owners of the world's installable services, installed over their do-nothing defaults by
// the program's registration: creatures, placed objects, items, appearance, the party, the
// interface and the story, body bags, the ambient dialogue manager, the areas' object maker, and
// the main AI master's command handler and effects manager. Uninstalling puts every default back.

namespace Client
{
struct GameLayerFactories;
}

namespace Quellmoor
{
// Also fills the world's slots of the game layer's factory table, before it is registered.
void InstallWorldServices(Client::GameLayerFactories& game);
void UninstallWorldServices();
}
