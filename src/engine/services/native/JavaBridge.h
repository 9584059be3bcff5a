#pragma once

// The bridge to the platform's Java classes. On a phone these calls reach the Android runtime;
// on the desktop they land in a registry that the stand-ins of src/sdk fill at start-up:
//
//     auto& reg = engine::JavaRegistry::Current();
//     reg.Define("com.example.LocaleUtil")
//         .Static("getCountry", [](const engine::JavaArgs&) -> engine::JavaValue {
//             return std::string("CN");
//         });
//     reg.Define("com.example.Native")
//         .Constructor([](const engine::JavaArgs&) { return std::make_shared<MyPeer>(); })
//         .Method<MyPeer>("getVersionCode", [](MyPeer& self, const engine::JavaArgs&) {
//             return engine::JavaValue(self.versionCode);
//         });
//
// and the game calls
//
//     engine::JavaClass locale("com.example.LocaleUtil");
//     std::string country = locale.CallStatic<std::string>("getCountry");
//     engine::JavaObject native("com.example.Native");
//     int code = native.Call<int>("getVersionCode");
//
// What holds:
// - A class nobody registered behaves as a missing class does: making a JavaClass or a
//   JavaObject of it throws JavaException ("java.lang.ClassNotFoundException: ...").
// - An unknown method throws JavaException ("java.lang.NoSuchMethodError: ..."), a result of
//   another type ("java.lang.ClassCastException: ..."), a call on a null object
//   ("java.lang.NullPointerException"). Callers catch JavaException; nothing else escapes a
//   call except what a handler itself throws, which is wrapped into a JavaException.
// - A JavaProxy is an object of the calling side that platform code calls back (the listener an
//   SDK is handed): a call on it goes to its Invoke, never to the registry.
// - Arguments and results are typed: null, boolean, int (32-bit), long (64-bit), float,
//   double, String, byte[] and objects. A result may widen (int to long, float to double);
//   nothing narrows. A null String result reads as an empty text.
// - The engine defines the player class (kPlayerClass) whose static field "currentActivity" is
//   the activity object, and "java.util.HashMap" (put, get, containsKey, remove, size).
// - SendMessage delivers a text to a scene object's message handler on the main thread, in a
//   later frame; it may be called from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

/// The error a Java call raises.
class JavaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The state behind a Java object; stand-ins derive from it.
class JavaPeer {
  public:
    JavaPeer() = default;
    virtual ~JavaPeer() = default;
    const std::string& className() const { return className_; }

  private:
    friend class JavaRegistry;
    friend class JavaObject;
    friend class JavaProxy;
    std::string className_;
};

class JavaValue;
class JavaArgs;

/// A reference to a Java object (null when default-constructed).
class JavaObject {
  public:
    JavaObject() = default;
    /// Makes a new object of a registered class with the constructor's arguments.
    template <class... A>
    explicit JavaObject(const std::string& className, A&&... args);
    /// Wraps an existing peer (stand-ins handing objects back).
    static JavaObject Wrap(std::shared_ptr<JavaPeer> peer) {
        JavaObject o;
        o.peer_ = std::move(peer);
        return o;
    }

    template <class R = void, class... A>
    R Call(const std::string& method, A&&... args) const;

    explicit operator bool() const { return static_cast<bool>(peer_); }
    std::string className() const { return peer_ ? peer_->className() : std::string(); }
    const std::shared_ptr<JavaPeer>& peer() const { return peer_; }
    /// The peer as a stand-in's own type, or null.
    template <class P>
    P* As() const {
        return dynamic_cast<P*>(peer_.get());
    }
    friend bool operator==(const JavaObject& a, const JavaObject& b) { return a.peer_ == b.peer_; }

  private:
    std::shared_ptr<JavaPeer> peer_;
};

using JavaBytes = std::vector<std::uint8_t>;

/// One typed value crossing the bridge.
class JavaValue {
  public:
    using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double,
                                 std::string, JavaBytes, JavaObject>;

    JavaValue() = default;
    JavaValue(std::nullptr_t) {}                               // NOLINT: null
    JavaValue(bool v) : v_(v) {}                               // NOLINT
    JavaValue(std::int32_t v) : v_(v) {}                       // NOLINT
    JavaValue(std::int64_t v) : v_(v) {}                       // NOLINT
    JavaValue(float v) : v_(v) {}                              // NOLINT
    JavaValue(double v) : v_(v) {}                             // NOLINT
    JavaValue(std::string v) : v_(std::move(v)) {}             // NOLINT
    JavaValue(const char* v) : v_(std::string(v ? v : "")) {}  // NOLINT
    JavaValue(JavaBytes v) : v_(std::move(v)) {}               // NOLINT
    JavaValue(JavaObject v) {                                  // NOLINT
        if (v) v_ = std::move(v);
    }

    bool isNull() const { return v_.index() == 0; }
    const Variant& variant() const { return v_; }
    /// "null", "boolean", "int", "long", "float", "double", "String", "byte[]" or the class.
    std::string TypeName() const;

    /// The value as T (see the widening rules above); throws JavaException otherwise.
    template <class T>
    T As() const;

  private:
    Variant v_;
};

/// The arguments of a call.
class JavaArgs {
  public:
    JavaArgs() = default;
    explicit JavaArgs(std::vector<JavaValue> values) : values_(std::move(values)) {}
    std::size_t size() const { return values_.size(); }
    const JavaValue& operator[](std::size_t i) const;
    /// Argument i as T; throws JavaException when it is missing or of another type.
    template <class T>
    T Get(std::size_t i) const {
        return (*this)[i].template As<T>();
    }

  private:
    std::vector<JavaValue> values_;
};

/// An object of the calling side handed to platform code as a Java object, which the platform
/// calls back: an interface implementation, as a listener is on a phone. Platform code may call
/// it from any thread, so Invoke must be safe for that; Dispatch reaches it without the registry.
class JavaProxy : public JavaPeer {
  public:
    explicit JavaProxy(std::string interfaceName) { className_ = std::move(interfaceName); }
    /// Handles one call; an unknown method throws JavaException ("java.lang.NoSuchMethodError").
    virtual JavaValue Invoke(const std::string& method, const JavaArgs& args) = 0;

    /// Calls `method` on `target` when it is a proxy; throws JavaException when it is null or not
    /// a proxy. Touches no application state, so any thread may call it.
    static JavaValue Dispatch(const JavaObject& target, const std::string& method,
                              const JavaArgs& args);
    template <class... A>
    static JavaValue Call(const JavaObject& target, const std::string& method, A&&... args);
};

/// The peer of "java.util.HashMap": stand-ins that receive a map read its entries.
class JavaHashMap : public JavaPeer {
  public:
    std::map<std::string, JavaValue> entries;
};

using JavaStaticMethod = std::function<JavaValue(const JavaArgs&)>;
using JavaMethod = std::function<JavaValue(JavaPeer& self, const JavaArgs&)>;
using JavaConstructor = std::function<std::shared_ptr<JavaPeer>(const JavaArgs&)>;

/// The registry of classes the desktop supplies; one per application.
class JavaRegistry {
  public:
    /// The player class of the engine; its static field "currentActivity" is the activity.
    static constexpr const char* kPlayerClass = "org.eggidle.engine.GamePlayer";

    JavaRegistry();
    ~JavaRegistry();
    /// The registry of the current application. Any thread may call it once the main thread has
    /// made the registry (platform callbacks come from SDK threads).
    static JavaRegistry& Current();

    class ClassBuilder {
      public:
        ClassBuilder& Static(const std::string& method, JavaStaticMethod fn);
        ClassBuilder& Method(const std::string& method, JavaMethod fn);
        /// A method whose receiver is the stand-in's own peer type.
        template <class P, class F>
        ClassBuilder& Method(const std::string& method, F fn) {
            std::string cls = className_;
            return Method(
                method,
                [fn = std::move(fn), cls, method](JavaPeer& self, const JavaArgs& a) -> JavaValue {
                    auto* p = dynamic_cast<P*>(&self);
                    if (!p)
                        throw JavaException("java.lang.ClassCastException: " + cls + "." + method);
                    if constexpr (std::is_void_v<decltype(fn(*p, a))>) {
                        fn(*p, a);
                        return JavaValue();
                    } else {
                        return JavaValue(fn(*p, a));
                    }
                });
        }
        ClassBuilder& Constructor(JavaConstructor fn);
        ClassBuilder& Field(const std::string& name, JavaValue value);

      private:
        friend class JavaRegistry;
        ClassBuilder(JavaRegistry& reg, std::string className)
            : reg_(reg), className_(std::move(className)) {}
        JavaRegistry& reg_;
        std::string className_;
    };

    /// Defines a class, or adds to one already defined.
    ClassBuilder Define(const std::string& className);
    bool Has(const std::string& className) const;
    void Remove(const std::string& className);

    // The calls behind JavaClass and JavaObject.
    JavaValue CallStatic(const std::string& className, const std::string& method,
                         const JavaArgs& args) const;
    JavaValue GetStatic(const std::string& className, const std::string& field) const;
    void SetStatic(const std::string& className, const std::string& field, JavaValue value);
    JavaObject New(const std::string& className, const JavaArgs& args) const;
    JavaValue Call(const JavaObject& target, const std::string& method, const JavaArgs& args) const;
    void RequireClass(const std::string& className) const;

  private:
    struct ClassDef {
        std::unordered_map<std::string, JavaStaticMethod> statics;
        std::unordered_map<std::string, JavaMethod> methods;
        std::unordered_map<std::string, JavaValue> fields;
        JavaConstructor constructor;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<ClassDef>> classes_;
    static inline std::atomic<JavaRegistry*> current_{nullptr};

    std::shared_ptr<ClassDef> FindClass(const std::string& className) const;
};

namespace detail {
template <class... A>
JavaArgs MakeJavaArgs(A&&... args) {
    std::vector<JavaValue> v;
    v.reserve(sizeof...(A));
    (v.push_back(JavaValue(std::forward<A>(args))), ...);
    return JavaArgs(std::move(v));
}
}  // namespace detail

/// A Java class by name: static methods and fields.
class JavaClass {
  public:
    /// Throws JavaException when no such class is registered.
    explicit JavaClass(std::string className);

    template <class R = void, class... A>
    R CallStatic(const std::string& method, A&&... args) const {
        JavaValue r = JavaRegistry::Current().CallStatic(
            name_, method, detail::MakeJavaArgs(std::forward<A>(args)...));
        if constexpr (!std::is_void_v<R>) return r.template As<R>();
    }
    template <class T>
    T GetStatic(const std::string& field) const {
        return JavaRegistry::Current().GetStatic(name_, field).template As<T>();
    }
    void SetStatic(const std::string& field, JavaValue value) const {
        JavaRegistry::Current().SetStatic(name_, field, std::move(value));
    }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

template <class... A>
JavaObject::JavaObject(const std::string& className, A&&... args)
    : JavaObject(
          JavaRegistry::Current().New(className, detail::MakeJavaArgs(std::forward<A>(args)...))) {}

template <class R, class... A>
R JavaObject::Call(const std::string& method, A&&... args) const {
    JavaValue r =
        JavaRegistry::Current().Call(*this, method, detail::MakeJavaArgs(std::forward<A>(args)...));
    if constexpr (!std::is_void_v<R>) return r.template As<R>();
}

template <class... A>
JavaValue JavaProxy::Call(const JavaObject& target, const std::string& method, A&&... args) {
    return Dispatch(target, method, detail::MakeJavaArgs(std::forward<A>(args)...));
}

template <class T>
T JavaValue::As() const {
    auto fail = [&]() -> T {
        throw JavaException("java.lang.ClassCastException: " + TypeName() +
                            " is not the type asked for");
    };
    if constexpr (std::is_same_v<T, JavaValue>) {
        return *this;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (auto* p = std::get_if<bool>(&v_)) return *p;
        return fail();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (auto* p = std::get_if<std::int32_t>(&v_)) return *p;
        return fail();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        if (auto* p = std::get_if<std::int64_t>(&v_)) return *p;
        if (auto* p = std::get_if<std::int32_t>(&v_)) return *p;
        return fail();
    } else if constexpr (std::is_same_v<T, float>) {
        if (auto* p = std::get_if<float>(&v_)) return *p;
        return fail();
    } else if constexpr (std::is_same_v<T, double>) {
        if (auto* p = std::get_if<double>(&v_)) return *p;
        if (auto* p = std::get_if<float>(&v_)) return *p;
        return fail();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (auto* p = std::get_if<std::string>(&v_)) return *p;
        if (isNull()) return std::string();
        return fail();
    } else if constexpr (std::is_same_v<T, JavaBytes>) {
        if (auto* p = std::get_if<JavaBytes>(&v_)) return *p;
        if (isNull()) return JavaBytes();
        return fail();
    } else if constexpr (std::is_same_v<T, JavaObject>) {
        if (auto* p = std::get_if<JavaObject>(&v_)) return *p;
        if (isNull()) return JavaObject();
        return fail();
    } else {
        static_assert(sizeof(T) == 0, "not a Java value type");
    }
}

/// Messages from the platform to scene objects (callbacks of native SDKs).
class NativeMessages {
  public:
    /// Delivers `argument` to the message handler `method` of the active scene object named
    /// `objectName`, on the main thread in a later frame. A missing object or handler is logged.
    static void SendMessage(const std::string& objectName, const std::string& method,
                            const std::string& argument);
};

}  // namespace engine
