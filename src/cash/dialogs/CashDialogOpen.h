#pragma once

#include <functional>
#include <string>

#include "_Base/dialogs/Dialog.h"

// The cash dialogs open one another by template name, so that no dialog of the folder needs
// another's class to lead the player on.
namespace cashdialogs {

inline constexpr const char* WITHDRAW_DIALOG = "WithDrawDialog";
inline constexpr const char* WITHDRAW_ACCOUNT_DIALOG = "WithDrawAccountDialog";
inline constexpr const char* USER_ACCOUNT_DIALOG = "UserAccountDialog";
inline constexpr const char* WITHDRAW_HISTORY_DIALOG = "WithDrawHistoryDialog";
inline constexpr const char* BINDING_PHONE_DIALOG = "BindingPhoneDialog";

/// Opens the dialog whose template is "Dialog/" + `name` (its root carries a dialog component)
/// and hands it to `afterOpen`. Null when nothing opened (no such template, an opening of it
/// under way); the manager logs why.
BaseFramework::Dialog* OpenByName(
    const std::string& name, const std::function<void(BaseFramework::Dialog*)>& afterOpen = {});

}  // namespace cashdialogs
