#pragma once

#include <string>

#include "engine/services/json/Json.h"

namespace session {

/// The support view of a save: the seven stored records as one JSON object keyed by record name,
/// as they are stored (null for a record never written, the text itself for one that is not
/// JSON). The account record is deciphered and its session token and WeChat tokens masked.
/// Reads only: no record is made, repaired or written.
namespace recordsview {
engine::json::Value StoredRecords();
}  // namespace recordsview

}  // namespace session
