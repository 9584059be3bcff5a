/*
 * Turns a class name into a live dialog: it finds or loads the template, instantiates it,
 * registers the instance and reports it to the callbacks. Three tables keyed by that name carry
 * the state: loaded templates, live instances and names being opened or loaded. The manager itself
 * is found through the application's state. Callbacks may destroy objects or open further dialogs,
 * so handles are checked again after they run and chains are copied first.
 */
#include "_Base/dialogs/DialogManager.h"

#include <sstream>

#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace BaseFramework {

namespace {

// Kept in the application's state, so each application has its own manager. The handle reads empty
// once the manager is gone.
struct ManagerSlot {
    engine::Handle<DialogManager> manager;
};

// Takes a name out of the loading set on every way out of a scope.
struct LoadingMark {
    std::unordered_set<std::string>& set;
    std::string name;
    ~LoadingMark() { set.erase(name); }
};

}  // namespace

DialogManager* DialogManager::TryInstance() {
    engine::App* app = engine::App::TryCurrent();
    if (!app) return nullptr;
    ManagerSlot* slot = app->FindState<ManagerSlot>();
    if (!slot) return nullptr;
    DialogManager* m = slot->manager.Get();
    // A manager already marked for destruction counts as absent, so Instance makes a new one
    // instead of handing out one about to vanish.
    return m && !m->IsDestroying() ? m : nullptr;
}

DialogManager& DialogManager::Instance() {
    if (DialogManager* m = TryInstance()) return *m;
    engine::GameObject* object = engine::GameObject::Create("DialogManager");
    engine::GameObject::DontDestroyOnLoad(object);
    DialogManager* m = object->AddComponent<DialogManager>();
    // Stored in the slot so that the next TryInstance finds this manager instead of making a
    // second.
    engine::App::Current().State<ManagerSlot>().manager = m;
    return *m;
}

DialogManager::TemplatePtr DialogManager::LoadTemplate(const std::string& name) {
    return engine::resources::Resources::Current().LoadTemplate(DIALOG_FOLDER + name);
}

Dialog* DialogManager::Live(const std::string& name) const {
    auto it = _showCache.find(name);
    return it == _showCache.end() ? nullptr : it->second.Get();
}

Dialog* DialogManager::OpenNamed(const std::string& name, Picker pick,
                                 const std::function<void(Dialog*)>& afterOpen) {
    // Stops re-entrant opens: if `afterOpen` for "SampleDialog" opens "SampleDialog" again, the
    // name is still in the set and the inner call returns null.
    if (_loadingDialog.count(name)) return nullptr;
    _loadingDialog.insert(name);
    engine::Handle<DialogManager> self(this);
    Dialog* dialog = nullptr;
    {
        LoadingMark mark{_loadingDialog, name};
        dialog = Live(name);
        // An instance closed for destruction earlier in this frame is on its way out: opening
        // the class again gets a fresh instance instead of one that vanishes at the frame's end.
        if (dialog && dialog->IsDestroying()) dialog = nullptr;
        if (dialog) {
            if (!dialog->gameObject()->activeSelf()) dialog->gameObject()->SetActive(true);
        } else {
            TemplatePtr prefab;
            auto cached = _dialogInstances.find(name);
            // An entry with a null template counts as missing and is loaded again.
            if (cached != _dialogInstances.end() && cached->second) {
                prefab = cached->second;
            } else {
                prefab = LoadTemplate(name);
                if (!prefab) {
                    Log::E(this, "Dialog prefab is null: " + name);
                    return nullptr;
                }
                _dialogInstances[name] = prefab;
            }
            engine::GameObject* object = prefab->Instantiate(nullptr);
            if (!object) {
                Log::E(this, "Dialog prefab can not be instantiated: " + name);
                return nullptr;
            }
            dialog = pick(*object);
            if (!dialog) {
                Log::E(this, "Dialog prefab has no " + name + " on its root: " + name);
                // Without this the instantiated object would stay in the scene with nothing
                // tracking it.
                engine::GameObject::Destroy(object);
                return nullptr;
            }
            InitDialog(dialog, name);
        }
        // `afterOpen` is caller code and may destroy the dialog or the manager. Reading the
        // pointer back through the handle gives null for a dialog that is gone, and the manager's
        // chains are used only while the manager exists.
        engine::Handle<Dialog> held(dialog);
        if (afterOpen) afterOpen(dialog);
        dialog = held.Get();
        if (!dialog || !self) return dialog;
    }
    // The loading mark is already released here, so one of these callbacks may open the same
    // class. The loop runs over a copy because a callback may also change onDialogOpen.
    for (auto& fn : std::vector<DialogAction>(onDialogOpen))
        if (fn) fn(dialog);
    // Appended after the open callbacks, so a close callback that one of them adds to the manager
    // is included.
    dialog->AppendDialogClose(onDialogClose);
    return dialog;
}

void DialogManager::InitDialog(Dialog* dialog, const std::string& name) {
    if (!dialog) return;
    dialog->gameObject()->SetName(name);
    dialog->SetDialogName(name);
    engine::Handle<DialogManager> self(this);
    dialog->OnDestroy([self](Dialog* d) {
        DialogManager* m = self.Get();
        if (!m) return;
        // Only this instance's own entry: a newer instance may already hold the name.
        auto it = m->_showCache.find(d->dialogName);
        // Compares ids instead of objects. If instance 10 is closed and instance 12 takes the name
        // in the same frame, the entry holds 12 when 10 is destroyed, so it stays.
        if (it != m->_showCache.end() && it->second.RawId() == d->InstanceId())
            m->_showCache.erase(it);
    });
    dialog->transform().SetLocalRotation(0);
    _showCache[name] = dialog;
}

void DialogManager::LoadNamed(const std::string& name, std::function<void(TemplatePtr)> callback,
                              bool force) {
    if (_loadingDialog.count(name) && !force) return;
    TemplatePtr prefab;
    {
        // With `force` the name may already be marked by an open or load in progress; insert then
        // reports false and the mark is left for its owner to remove.
        bool marked = _loadingDialog.insert(name).second;
        prefab = LoadTemplate(name);
        if (marked) _loadingDialog.erase(name);
    }
    // Runs before the template is cached here and after this call's own mark is removed, so the
    // callback can already open the dialog. A null template is passed on but not cached, so a
    // later open tries the load again.
    if (callback) callback(prefab);
    if (!prefab) {
        Log::E(this, "Dialog prefab is null: " + name);
    } else {
        _dialogInstances[name] = prefab;
    }
}

// The name is taken by value because a coroutine keeps its parameters across suspensions, while a
// reference could dangle.
engine::Routine DialogManager::LoadRoutine(std::string name) {
    engine::App& app = engine::App::Current();
    double start = app.clock().realtimeSinceStartup();
    Log::I("DialogManager", "load diaolog-{0} start at {1}", name, start);
    // Shared between the callback and the routine, so the flag stays valid whichever of them ends
    // first.
    auto done = std::make_shared<bool>(false);
    Instance().LoadNamed(
        name, [done](TemplatePtr) { *done = true; }, false);
    while (!*done) co_await engine::NextFrame{};
    double end = engine::App::Current().clock().realtimeSinceStartup();
    Log::I("DialogManager", "load  diaolog-{0} end at {1}, total use {2}", name, end, end - start);
}

bool DialogManager::IsDialogShowing(const std::string& name, bool checkRaycast) {
    DialogManager* m = TryInstance();
    return m && m->IsShowing(name, checkRaycast);
}

bool DialogManager::IsShowing(const std::string& name, bool checkRaycast) const {
    for (const auto& [key, handle] : _showCache) {
        // An empty name matches every entry, which is how the overload without a name asks whether
        // any dialog is showing.
        if (!name.empty() && name != key) continue;
        Dialog* d = handle.Get();
        if (!d || !d->gameObject()->activeInHierarchy()) continue;
        // A dialog playing its close tween is still active in the scene but no longer counts as
        // showing.
        if (d->dialogStatus == Dialog::DialogStatus::Closing ||
            d->dialogStatus == Dialog::DialogStatus::Closed)
            continue;
        if (checkRaycast && d->ignoreRaycaster) continue;
        return true;
    }
    return false;
}

void DialogManager::ExportCurrntMessage() {
    std::ostringstream out;
    for (const auto& [key, prefab] : _dialogInstances) {
        if (!prefab) {
            Log::W(this, "ExportCurrntMessage {0} is null", key);
            continue;
        }
        out << "dialog name:" << key << "\n";
    }
    Log::I(this, out.str());
}

void DialogManager::OnDestroy() {
    // Moved out first because destroying a dialog runs the callback from InitDialog, which erases
    // from _showCache; erasing from the map being looped over would invalidate the iteration.
    auto cache = std::move(_showCache);
    _showCache.clear();
    for (auto& [key, handle] : cache)
        if (Dialog* d = handle.Get()) engine::GameObject::Destroy(d->gameObject());
    _dialogInstances.clear();
}

}  // namespace BaseFramework
