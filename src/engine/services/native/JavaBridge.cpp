/*
 * Keeps a table of named classes, each with static methods, methods, fields and a constructor held
 * as callable handlers, and routes calls to them by name. Define creates an entry and the
 * ClassBuilder it returns fills it; CallStatic, New and Call then look the class up, copy the
 * handler out under the mutex and run it through Guarded with the mutex released. Calls on a
 * JavaProxy skip the table and go to the object's own Invoke. NativeMessages goes the other way,
 * posting a text to the main thread for a scene object.
 */
#include "engine/services/native/JavaBridge.h"

#include <thread>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/services/common/ServiceLog.h"

namespace engine {

namespace {

// java.util.HashMap, for the framework's table conversion.
using HashMapPeer = JavaHashMap;

// Turns the first argument into a map key. A null key becomes the empty text, so null and "" share
// one entry; a key that is not a String throws ClassCastException from As.
std::string Key(const JavaArgs& a) {
    const JavaValue& k = a[0];
    if (k.isNull()) return {};
    return k.As<std::string>();
}

}  // namespace

std::string JavaValue::TypeName() const {
    // The case numbers are positions in JavaValue::Variant, so reordering its alternatives means
    // renumbering here. The default case is the object alternative, which reports its own class
    // name.
    switch (v_.index()) {
        case 0:
            return "null";
        case 1:
            return "boolean";
        case 2:
            return "int";
        case 3:
            return "long";
        case 4:
            return "float";
        case 5:
            return "double";
        case 6:
            return "String";
        case 7:
            return "byte[]";
        default:
            return std::get<JavaObject>(v_).className();
    }
}

const JavaValue& JavaArgs::operator[](std::size_t i) const {
    // A handler that reads an argument the caller left out ends up here, so it gets a Java-style
    // error rather than an out-of-range read.
    if (i >= values_.size())
        throw JavaException("java.lang.IllegalArgumentException: argument " + std::to_string(i) +
                            " missing (" + std::to_string(values_.size()) + " given)");
    return values_[i];
}

JavaRegistry::JavaRegistry() {
    Define("android.app.Activity");
    auto activity = std::make_shared<JavaPeer>();
    // This peer is not made through New, which would have set the name, so it is set by hand; Call
    // needs it to find the class.
    activity->className_ = "android.app.Activity";
    Define(kPlayerClass).Field("currentActivity", JavaObject::Wrap(activity));
    Define("java.util.HashMap")
        .Constructor([](const JavaArgs&) { return std::make_shared<HashMapPeer>(); })
        .Method<HashMapPeer>("put",
                             [](HashMapPeer& m, const JavaArgs& a) {
                                 std::string k = Key(a);
                                 // Stays null when the key is new, so put returns the previous
                                 // value or null, as Java's does.
                                 JavaValue old;
                                 if (auto it = m.entries.find(k); it != m.entries.end())
                                     old = it->second;
                                 // The right side is evaluated first, so a put without a value
                                 // throws before an empty entry is added.
                                 m.entries[k] = a[1];
                                 return old;
                             })
        .Method<HashMapPeer>("get",
                             [](HashMapPeer& m, const JavaArgs& a) {
                                 auto it = m.entries.find(Key(a));
                                 return it == m.entries.end() ? JavaValue() : it->second;
                             })
        .Method<HashMapPeer>(
            "containsKey",
            [](HashMapPeer& m, const JavaArgs& a) { return m.entries.count(Key(a)) != 0; })
        .Method<HashMapPeer>("remove",
                             [](HashMapPeer& m, const JavaArgs& a) {
                                 JavaValue old;
                                 if (auto it = m.entries.find(Key(a)); it != m.entries.end()) {
                                     old = it->second;
                                     m.entries.erase(it);
                                 }
                                 return old;
                             })
        .Method<HashMapPeer>("size", [](HashMapPeer& m, const JavaArgs&) {
            // Java's size is an int, and callers ask for it as one; a 64-bit value would not
            // narrow in As.
            return static_cast<std::int32_t>(m.entries.size());
        });
}

JavaRegistry::~JavaRegistry() {
    // compare_exchange_strong overwrites its first argument on failure, hence the local copy. The
    // published pointer is cleared only if it is this registry, so destroying one leaves another's
    // publication alone.
    JavaRegistry* self = this;
    current_.compare_exchange_strong(self, nullptr);
}

JavaRegistry& JavaRegistry::Current() {
    // The application's state table is the main thread's; other threads read the published one.
    if (JavaRegistry* r = current_.load(std::memory_order_acquire)) return *r;
    JavaRegistry& made = App::Current().State<JavaRegistry>();
    // The release store pairs with the acquire load above: a thread that sees the pointer also
    // sees the finished registry.
    current_.store(&made, std::memory_order_release);
    return made;
}

JavaRegistry::ClassBuilder JavaRegistry::Define(const std::string& className) {
    std::lock_guard lock(mutex_);
    auto& def = classes_[className];
    // An existing definition is kept, so a second Define of the same name adds to it or replaces
    // single handlers instead of starting over.
    if (!def) def = std::make_shared<ClassDef>();
    return ClassBuilder(*this, className);
}

JavaRegistry::ClassBuilder& JavaRegistry::ClassBuilder::Static(const std::string& method,
                                                               JavaStaticMethod fn) {
    // Each builder step takes the lock anew, as Define has released it by then; the mutex is not
    // recursive. The class must still be in the table, since the step looks it up by name.
    std::lock_guard lock(reg_.mutex_);
    reg_.classes_[className_]->statics[method] = std::move(fn);
    return *this;
}

JavaRegistry::ClassBuilder& JavaRegistry::ClassBuilder::Method(const std::string& method,
                                                               JavaMethod fn) {
    std::lock_guard lock(reg_.mutex_);
    reg_.classes_[className_]->methods[method] = std::move(fn);
    return *this;
}

JavaRegistry::ClassBuilder& JavaRegistry::ClassBuilder::Constructor(JavaConstructor fn) {
    std::lock_guard lock(reg_.mutex_);
    reg_.classes_[className_]->constructor = std::move(fn);
    return *this;
}

JavaRegistry::ClassBuilder& JavaRegistry::ClassBuilder::Field(const std::string& name,
                                                              JavaValue value) {
    std::lock_guard lock(reg_.mutex_);
    reg_.classes_[className_]->fields[name] = std::move(value);
    return *this;
}

bool JavaRegistry::Has(const std::string& className) const {
    std::lock_guard lock(mutex_);
    return classes_.count(className) != 0;
}

void JavaRegistry::Remove(const std::string& className) {
    std::lock_guard lock(mutex_);
    classes_.erase(className);
}

// Hands out shared ownership, so a definition stays alive for a call in progress even if Remove
// drops the class meanwhile. Its maps are still guarded by the registry's mutex, which callers
// must take again before reading them.
std::shared_ptr<JavaRegistry::ClassDef> JavaRegistry::FindClass(
    const std::string& className) const {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(className);
    if (it == classes_.end()) throw JavaException("java.lang.ClassNotFoundException: " + className);
    return it->second;
}

void JavaRegistry::RequireClass(const std::string& className) const {
    (void)FindClass(className);
}

// Handlers run outside the registry's lock (they may call back into the bridge); what they
// throw reaches the caller as the bridge's own error.
template <class F>
static JavaValue Guarded(const std::string& where, F&& fn) {
    try {
        return fn();
    } catch (const JavaException&) {
        // Must come before the std::exception handler, as JavaException derives from it: a
        // ClassCastException raised by an argument would otherwise be wrapped as a
        // RuntimeException.
        throw;
    } catch (const std::exception& e) {
        // For example, a std::runtime_error("bad") from getVersionCode of com.example.Native
        // becomes "java.lang.RuntimeException: com.example.Native.getVersionCode: bad".
        throw JavaException("java.lang.RuntimeException: " + where + ": " + e.what());
    }
}

JavaValue JavaRegistry::CallStatic(const std::string& className, const std::string& method,
                                   const JavaArgs& args) const {
    auto def = FindClass(className);
    JavaStaticMethod fn;
    {
        std::lock_guard lock(mutex_);
        auto it = def->statics.find(method);
        // A copy of the handler, so it can run unlocked and may even redefine itself. An unknown
        // method leaves fn empty, which is tested after the lock is gone.
        if (it != def->statics.end()) fn = it->second;
    }
    if (!fn) throw JavaException("java.lang.NoSuchMethodError: static " + className + "." + method);
    return Guarded(className + "." + method, [&] { return fn(args); });
}

JavaValue JavaRegistry::GetStatic(const std::string& className, const std::string& field) const {
    auto def = FindClass(className);
    std::lock_guard lock(mutex_);
    auto it = def->fields.find(field);
    if (it == def->fields.end())
        throw JavaException("java.lang.NoSuchFieldError: " + className + "." + field);
    // The value is copied out while the lock is still held, so a concurrent SetStatic cannot
    // change it midway.
    return it->second;
}

void JavaRegistry::SetStatic(const std::string& className, const std::string& field,
                             JavaValue value) {
    auto def = FindClass(className);
    std::lock_guard lock(mutex_);
    // Adds the field if the class lacks it, whereas GetStatic throws for an unknown one.
    def->fields[field] = std::move(value);
}

JavaObject JavaRegistry::New(const std::string& className, const JavaArgs& args) const {
    auto def = FindClass(className);
    JavaConstructor ctor;
    {
        std::lock_guard lock(mutex_);
        ctor = def->constructor;
    }
    std::shared_ptr<JavaPeer> peer;
    if (ctor) {
        // Guarded expects a JavaValue, so the peer leaves through the captured variable and the
        // returned null is ignored.
        Guarded(className + ".<init>", [&] {
            peer = ctor(args);
            return JavaValue();
        });
        if (!peer) throw JavaException("java.lang.InstantiationException: " + className);
    } else if (args.size() == 0) {
        // A class without a constructor handler still allows a call with no arguments, like Java's
        // default constructor, and yields a plain peer.
        peer = std::make_shared<JavaPeer>();
    } else {
        throw JavaException("java.lang.NoSuchMethodError: " + className + ".<init> with " +
                            std::to_string(args.size()) + " arguments");
    }
    // Set only after the constructor handler has run, so a peer cannot read its class name while
    // being built. Call later finds the methods through this name.
    peer->className_ = className;
    return JavaObject::Wrap(std::move(peer));
}

JavaValue JavaProxy::Dispatch(const JavaObject& target, const std::string& method,
                              const JavaArgs& args) {
    if (!target) throw JavaException("java.lang.NullPointerException: call of " + method);
    // The caller's target keeps the peer alive during Invoke, so a plain pointer is enough.
    auto* proxy = dynamic_cast<JavaProxy*>(target.peer().get());
    if (!proxy)
        throw JavaException("java.lang.NoSuchMethodError: " + target.className() + "." + method +
                            " (not a proxy)");
    return Guarded(target.className() + "." + method, [&] { return proxy->Invoke(method, args); });
}

JavaValue JavaRegistry::Call(const JavaObject& target, const std::string& method,
                             const JavaArgs& args) const {
    if (!target) throw JavaException("java.lang.NullPointerException: call of " + method);
    // Tested before the class lookup, because a proxy carries an interface name that need not be
    // registered.
    if (dynamic_cast<JavaProxy*>(target.peer().get()))
        return JavaProxy::Dispatch(target, method, args);
    auto def = FindClass(target.className());
    JavaMethod fn;
    {
        std::lock_guard lock(mutex_);
        auto it = def->methods.find(method);
        if (it != def->methods.end()) fn = it->second;
    }
    if (!fn)
        throw JavaException("java.lang.NoSuchMethodError: " + target.className() + "." + method);
    return Guarded(target.className() + "." + method, [&] { return fn(*target.peer(), args); });
}

// Checks the name once, at construction. Later calls look the class up again, so one removed in
// between throws then.
JavaClass::JavaClass(std::string className) : name_(std::move(className)) {
    JavaRegistry::Current().RequireClass(name_);
}

void NativeMessages::SendMessage(const std::string& objectName, const std::string& method,
                                 const std::string& argument) {
    App* app = App::TryCurrent();
    // Without a running application there is no queue to post to, and the message is dropped
    // silently.
    if (!app) return;
    // The main-thread queue runs what is posted during a frame's updates in the next frame, and
    // what other threads post at the start of the next frame: never inside the caller's call.
    app->mainThread().Post([objectName, method, argument] {
        // The object is looked up on delivery, not on sending: one destroyed in between gets only
        // the warning, and one created in between does receive the text. The strings are captured
        // by value because the caller's may be gone by then.
        GameObject* target = GameObject::Find(objectName);
        if (!target) {
            ServiceLog(LogType::Warning,
                       "SendMessage: object " + objectName + " not found for " + method);
            return;
        }
        if (!target->SendMessage(method, argument))
            ServiceLog(LogType::Warning,
                       "SendMessage " + method + " has no receiver on " + objectName);
    });
}

}  // namespace engine
