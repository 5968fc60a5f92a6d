/*
 * Holds the one slot through which module loading reaches the layers above, and supplies the
 * fallback behaviour for dialogs and scripts. The slot is read at each GetModuleServices call, so
 * a reference kept across a registration still points at the earlier object.
 */
#include "client/module/ModuleServices.h"

#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "platform/win32/Trace.h"
#include "script/vm/CVirtualMachine.h"

namespace Client
{
namespace
{
IModuleServices& DefaultServices()
{
    static IModuleServices services;
    return services;
}

// Not owned: replacing or clearing the pointer deletes nothing, so the registered object must
// outlive its registration.
IModuleServices* g_services = nullptr;
}

bool IModuleServices::ShowDialogBox(const GUI::DialogBoxDescription& description)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        return gui->ShowDialogBox(description);
    // A program without an interface still tells whoever watches it: a player without a display
    // and the tests read the platform trace.
    Win32::TraceEvent("dialog box", std::u16string_view(description.text.c_str(), description.text.Length()));
    return false;
}

int32_t IModuleServices::RunScript(const YDBase::YDString& name, ObjectId caller, int32_t value, int32_t eventType)
{
    CVirtualMachine* machine = CClientExoApp::GetVirtualMachine();
    if (name.IsEmpty() || !machine)
        return 0;
    return machine->RunScriptEvent(name, static_cast<int32_t>(caller), value, eventType);
}

int32_t IModuleServices::RunClientScript(const YDBase::YDString& name, ObjectId caller)
{
    CVirtualMachine* machine = CClientExoApp::GetClientVirtualMachine();
    if (name.IsEmpty() || !machine)
        return 0;
    // The fixed 1 and 0 stand where RunScript passes its caller's value and event type.
    return machine->RunScriptEvent(name, static_cast<int32_t>(caller), 1, 0);
}

void RegisterModuleServices(IModuleServices* services)
{
    g_services = services;
}

IModuleServices& GetModuleServices()
{
    return g_services ? *g_services : DefaultServices();
}
}
