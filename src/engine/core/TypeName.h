#pragma once

#include <string>
#include <typeinfo>

namespace engine {

/// The type's name as written in code, without namespaces: "DialogManager", "Pool<Egg>".
std::string ReadableTypeName(const std::type_info& type);

}  // namespace engine
