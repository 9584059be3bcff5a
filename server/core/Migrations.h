#pragma once

#include <span>

namespace server {

/// One step of the store's schema. Steps are forward only: a step that is on main is never
/// edited again; a change is a new step with the next version.
struct Migration {
    int version;
    const char* name;
    /// Schema text written once for both backends (Transaction::Exec says how).
    const char* sql;
};

/// Every step, oldest first; versions count up from 1 without gaps.
std::span<const Migration> Migrations();

/// The newest version this server knows.
int NewestSchemaVersion();

}  // namespace server
