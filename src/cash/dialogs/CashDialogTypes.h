#pragma once

namespace cash {

/// Registers the cash dialogs and their widgets with the templates: the withdrawal dialog and its
/// account form, the account, history and phone-binding dialogs. Called once by the game start.
void RegisterCashDialogTypes();

}  // namespace cash
