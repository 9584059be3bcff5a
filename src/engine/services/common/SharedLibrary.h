#pragma once

#include <dlfcn.h>

#include <string>

namespace engine {

/// A system library opened at run time rather than linked, so that the loader does not map and
/// relocate it (and what it needs) on the way to the first frame. Symbols are bound when it
/// opens, on the thread that opens it, and kept local, so nothing else in the process resolves
/// against it. It is never closed: the functions taken from it stay valid for the process.
class SharedLibrary {
  public:
    /// Opens `soname`; on failure error() says why, naming the library as `what` when given
    /// ("PostgreSQL's client library").
    static SharedLibrary Open(const char* soname, const char* what = nullptr) {
        SharedLibrary lib;
        lib.soname_ = soname;
        lib.handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!lib.handle_) {
            const char* why = dlerror();
            lib.error_ = "cannot load " + lib.soname_ +
                         (what ? std::string(" (") + what + ")" : "") + ": " +
                         (why ? why : "unknown error");
        }
        return lib;
    }

    explicit operator bool() const { return handle_ != nullptr; }
    /// Why it did not open, or which symbol it lacks.
    const std::string& error() const { return error_; }

    /// Sets `to` to the function `name`, typed by the caller's own declaration of it; false
    /// (and error() names it) when the library does not have it.
    template <typename Fn>
    bool Resolve(const char* name, Fn& to) {
        void* sym = handle_ ? dlsym(handle_, name) : nullptr;
        if (!sym) {
            if (handle_) error_ = soname_ + " has no " + name;
            return false;
        }
        to = reinterpret_cast<Fn>(sym);
        return true;
    }

  private:
    void* handle_ = nullptr;
    std::string soname_;
    std::string error_;
};

}  // namespace engine
