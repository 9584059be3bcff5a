#pragma once

#include "app/Options.h"

namespace app {

/// `eggidle records [--data-dir DIR]`: prints the seven stored player records of the data
/// directory as one JSON object keyed by record name (the account record deciphered, its tokens
/// masked). Changes nothing in the save; a missing or unreadable store is said on standard
/// error with exit code 1.
int RunRecordsCommand(const Options& options);

}  // namespace app
