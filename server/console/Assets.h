#pragma once

#include <span>
#include <string_view>

namespace server::console {

/// A file of the console's web page (server/console/web/), compiled into the binary so that the
/// console needs nothing beside it and fetches nothing from anywhere.
struct Asset {
    std::string_view name;  // "console.css"
    std::string_view body;
};

/// Every file of server/console/web/ (generated at build time by cmake/EmbedFiles.cmake).
std::span<const Asset> WebAssets();

}  // namespace server::console
