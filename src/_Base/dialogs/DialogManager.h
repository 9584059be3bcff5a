#pragma once

// Opens dialogs by class. A dialog class T has a template at "Dialog/" + T's class name whose
// root carries a T; the manager instantiates it once, keeps the live instance under the class
// name and hands it to the caller to fill. At most one live instance per class exists; opening
// an open dialog hands the same instance over again.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "_Base/dialogs/Dialog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeName.h"

namespace engine::resources {
class Template;
}

namespace BaseFramework {

class DialogManager : public engine::Component {
  public:
    using TemplatePtr = std::shared_ptr<const engine::resources::Template>;
    using DialogAction = Dialog::DialogAction;

    /// The resource folder of dialog templates.
    static constexpr const char* DIALOG_FOLDER = "Dialog/";

    /// Manager-wide chains: every opened dialog is reported to onDialogOpen, and onDialogClose is
    /// appended to each opened dialog's close chain.
    std::vector<DialogAction> onDialogOpen, onDialogClose;

    /// The manager of the current application: made on first use as the persistent object
    /// "DialogManager".
    static DialogManager& Instance();
    /// The manager when one exists (never makes one).
    static DialogManager* TryInstance();

    /// Opens dialog class T and calls `afterOpen` with the instance. Returns the instance, or
    /// null when nothing opened (missing template, open of the same class under way).
    template <class T>
    static T* Open(std::function<void(T*)> afterOpen = {}) {
        Dialog* d = Instance().OpenNamed(ClassName<T>(), &Pick<T>, [&](Dialog* dialog) {
            if (afterOpen) afterOpen(static_cast<T*>(dialog));
        });
        return static_cast<T*>(d);
    }
    /// The live instance of T (also during the rest of the frame in which it was closed for
    /// destruction), or null.
    template <class T>
    static T* GetDialog() {
        DialogManager* m = TryInstance();
        return m ? dynamic_cast<T*>(m->Live(ClassName<T>())) : nullptr;
    }
    template <class T>
    static void Close() {
        if (T* d = GetDialog<T>()) d->Close();
    }
    /// Loads T's template into the cache without opening it and calls `callback` with it (also
    /// with null when there is none). Ignored while T is being opened or loaded, unless `force`.
    template <class T>
    static void Load(std::function<void(TemplatePtr)> callback, bool force = false) {
        Instance().LoadNamed(ClassName<T>(), std::move(callback), force);
    }
    /// The same as a routine that logs its start and end.
    template <class T>
    static engine::Routine Load() {
        return LoadRoutine(ClassName<T>());
    }
    template <class T>
    static bool IsDialogShowing(bool checkRaycast = false) {
        DialogManager* m = TryInstance();
        return m && m->IsShowing(ClassName<T>(), checkRaycast);
    }
    static bool IsDialogShowing(const std::string& name, bool checkRaycast);
    static bool IsDialogShowing(bool checkRaycast = false) {
        return IsDialogShowing(std::string(), checkRaycast);
    }

    /// Registers a new instance under `name` (the open step calls it).
    void InitDialog(Dialog* dialog, const std::string& name);
    /// Logs the names of the loaded templates.
    void ExportCurrntMessage();

    void AddDialogOpen(DialogAction fn) { onDialogOpen.push_back(std::move(fn)); }
    void AddDialogClose(DialogAction fn) { onDialogClose.push_back(std::move(fn)); }
    /// Removal by identity is not possible for arbitrary callables; these clear the chains.
    void ClearDialogOpen() { onDialogOpen.clear(); }
    void ClearDialogClose() { onDialogClose.clear(); }

    // The untyped core of the templates above.
    using Picker = Dialog* (*)(engine::GameObject&);
    Dialog* OpenNamed(const std::string& name, Picker pick,
                      const std::function<void(Dialog*)>& afterOpen);
    void LoadNamed(const std::string& name, std::function<void(TemplatePtr)> callback, bool force);
    static engine::Routine LoadRoutine(std::string name);
    /// The cached instance under `name` while its object exists.
    Dialog* Live(const std::string& name) const;
    bool IsShowing(const std::string& name, bool checkRaycast) const;
    bool IsLoading(const std::string& name) const { return _loadingDialog.count(name) > 0; }
    size_t TemplateCount() const { return _dialogInstances.size(); }

    template <class T>
    static std::string ClassName() {
        return engine::ReadableTypeName(typeid(T));
    }

  protected:
    void OnDestroy() override;

  private:
    template <class T>
    static Dialog* Pick(engine::GameObject& root) {
        return root.GetComponent<T>();
    }
    TemplatePtr LoadTemplate(const std::string& name);

    std::unordered_map<std::string, TemplatePtr> _dialogInstances;
    std::unordered_map<std::string, engine::Handle<Dialog>> _showCache;
    std::unordered_set<std::string> _loadingDialog;
};

}  // namespace BaseFramework
