// Placeholder: the engine's global operator new and delete replace the runtime's here.
