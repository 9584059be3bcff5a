#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Scroll.h"
#include "engine/ui/UiRuntime.h"

namespace engine::resources {
class Template;
}

namespace engine::ui {

/// A recycling vertical list on a scroll view. It holds `itemCount` rows but builds only those
/// in view (plus one either side): for each row index that comes into view it asks
/// `onGetItemByIndex`, which takes a row from NewListViewItem(templateName) and fills it. Rows
/// that leave the view go back to their template's pool and are handed out again, so a list of
/// thousands costs a screenful of objects. Rows stack from the content's top, `itemSpacing`
/// apart; each row's height is its rectangle's height after it was filled.
class ListView : public Component, public ILateLayout {
  public:
    using GetItem = std::function<GameObject*(ListView&, int index)>;
    using MakeRow = std::function<GameObject*(Transform* parent)>;

    /// The scroll view (the one on this object when not set).
    Handle<ScrollRect> scrollRect;
    float itemSpacing = 0;
    float paddingTop = 0;
    float paddingBottom = 0;

    /// Row templates by name: a function that builds a row under a parent, or a template tree.
    void AddItemTemplate(const std::string& name, MakeRow make);
    void AddItemTemplate(const std::string& name, std::shared_ptr<const resources::Template> t);
    bool HasItemTemplate(const std::string& name) const { return templates_.count(name) > 0; }

    /// Starts the list with `itemCount` rows, scrolled to the top.
    void InitListView(int itemCount, GetItem onGetItemByIndex);
    /// A row of that template: a recycled one or a new one, active, under the content. Null (with
    /// a log line) for an unknown template.
    GameObject* NewListViewItem(const std::string& templateName);
    /// Changes the number of rows; with `resetPosition` scrolls back to the top.
    void SetListItemCount(int itemCount, bool resetPosition = true);
    int itemCount() const { return itemCount_; }
    /// Builds every shown row again (their data changed).
    void RefreshAllShownItem();
    void RefreshItemByIndex(int index);
    /// Scrolls so that row `index` is at the top (clamped by the scroll view).
    void MovePanelToItemIndex(int index, float offset = 0);

    /// The row object showing `index`, or null when that row is not built.
    GameObject* GetShownItemByIndex(int index) const;
    std::vector<int> shownIndices() const;
    /// Row objects ever made (shown plus pooled).
    int createdCount() const { return created_; }

    /// Builds and recycles rows for the current scroll position.
    void LateLayout() override { UpdateRows(); }
    int layoutPriority() const override { return 10; }
    void UpdateRows();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Shown {
        int index;
        Handle<GameObject> object;
        std::string templateName;
    };
    struct Pending {
        Handle<GameObject> object;
        std::string templateName;
    };
    RectTransform* Content() const;
    /// One pass of UpdateRows; true when a row's height turned out other than assumed.
    bool UpdatePass();
    float TopOf(int index) const;
    float HeightOf(int index) const;
    void Recycle(const Shown& s);
    bool Build(int index);
    void Place(const Shown& s);
    void ResizeContent();

    std::map<std::string, MakeRow> templates_;
    std::map<std::string, std::vector<Handle<GameObject>>> pool_;
    std::vector<Shown> shown_;
    std::vector<Pending> handedOut_;  // rows made by NewListViewItem during one build
    std::vector<float> heights_;
    float defaultHeight_ = 0;
    int itemCount_ = 0;
    int created_ = 0;
    GetItem getItem_;
    bool building_ = false;
};

}  // namespace engine::ui
