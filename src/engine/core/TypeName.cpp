/*
 * Demangles a type's name and strips its namespace qualifiers in one pass over the characters.
 */
#include "engine/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates with malloc, so the pointer is released with free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // Drop every namespace qualifier, keeping template arguments readable.
    std::string out;
    out.reserve(full.size());
    // Where the current name begins in `out`; each "::" cuts back to it, so
    // "engine::Pool<engine::Egg>" ends as "Pool<Egg>".
    size_t tokenStart = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        char ch = full[i];
        if (ch == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            out.resize(tokenStart);
            ++i;
            continue;
        }
        out.push_back(ch);
        if (ch == '<' || ch == ',' || ch == ' ' || ch == '>') tokenStart = out.size();
    }
    return out;
}

}  // namespace engine
