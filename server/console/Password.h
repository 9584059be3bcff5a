#pragma once

#include <string>
#include <string_view>

/// Operators' passwords at rest: a salted, deliberately slow scrypt hash, stored as
/// "scrypt$N$r$p$salt$hash" (salt and hash in Base64), so that a copied store does not give the
/// passwords away and the cost can be raised later without breaking the stored ones.
namespace server::console {

/// A fresh hash of the password, with a random salt of its own.
std::string HashPassword(std::string_view password);

/// Whether the password matches a stored hash; false for a stored text that is not a hash this
/// code made (never a crash, never a match).
bool VerifyPassword(std::string_view password, std::string_view stored);

/// Costs as much as a VerifyPassword of a real hash and matches nothing: a sign-in with an unknown
/// name answers in the same time as one with a wrong password, so names cannot be found by timing.
void SpendVerifyTime(std::string_view password);

}  // namespace server::console
