#include "cash/dialogs/CashDialogTypes.h"

void RegisterCashDialogTypes() {}
