/*
 * Opens a cash dialog from its template name alone, accepting whatever dialog class the template's
 * root carries.
 */
#include "cash/dialogs/CashDialogOpen.h"

#include "_Base/dialogs/DialogManager.h"

namespace cashdialogs {

namespace {

// Looks for the base class, so callers need not include the header of the dialog they open.
BaseFramework::Dialog* AnyDialog(engine::GameObject& root) {
    return root.GetComponent<BaseFramework::Dialog>();
}

}  // namespace

BaseFramework::Dialog* OpenByName(const std::string& name,
                                  const std::function<void(BaseFramework::Dialog*)>& afterOpen) {
    return BaseFramework::DialogManager::Instance().OpenNamed(name, &AnyDialog,
                                                              [&](BaseFramework::Dialog* d) {
                                                                  if (afterOpen) afterOpen(d);
                                                              });
}

}  // namespace cashdialogs
