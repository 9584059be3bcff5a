/*
 * Holds the non-template part of the event bus: the key table, its lookups and removals, and the
 * error and log texts. The templates in the header build a new chain for each change and pass it
 * to Store, while Invoke reports handler exceptions through LogFailure. The table belongs to the
 * current App, so each call here that reads it needs one.
 */
#include "_Base/events/EventManager.h"

#include "engine/core/App.h"

namespace BaseFramework {

EventManager::Table& EventManager::State() {
    struct Holder {
        Table table;
    };
    return engine::App::Current().State<Holder>().table;
}

void EventManager::Store(Table& table, Table::iterator it, std::string_view key,
                         std::shared_ptr<const ChainBase> chain) {
    // The iterator must come from a find of this key with no table change since; end means the key
    // is new.
    if (it != table.end()) {
        it->second = std::move(chain);
    } else {
        table.emplace(std::string(key), std::move(chain));
    }
}

void EventManager::Mismatch(std::string_view key, const char* what, const std::type_info& have,
                            const std::type_info& given) {
    auto name = [](const std::type_info& t) {
        return t == typeid(void) ? std::string("no payload") : ReadableName(t);
    };
    throw std::invalid_argument("Attempting to " + std::string(what) +
                                " a handler with inconsistent signature for event " +
                                std::string(key) + ": its handlers take " + name(have) +
                                ", the handler takes " + name(given));
}

void EventManager::LogFailure(std::string_view key, const char* message) {
    Log::E("EventManager", "InvokeFailed-key:" + std::string(key) + "-error:" + message);
}

void EventManager::RemoveEvent(std::string_view key) {
    if (key.empty()) return;
    Table& table = State();
    auto it = table.find(key);
    // An invocation already running shares ownership of its chain and still finishes it.
    if (it != table.end()) table.erase(it);
}

void EventManager::RemoveAllEvent() {
    State().clear();
}

int EventManager::HandlerCount(std::string_view key) {
    Table& table = State();
    auto it = table.find(key);
    if (it == table.end()) return -1;
    // A key whose handlers were all removed gives 0, while an absent key gives -1.
    return it->second ? static_cast<int>(it->second->size()) : 0;
}

bool EventManager::HasKey(std::string_view key) {
    Table& table = State();
    return table.find(key) != table.end();
}

}  // namespace BaseFramework
