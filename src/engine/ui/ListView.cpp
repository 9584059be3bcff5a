/*
 * Shows a long list with few row objects by building rows near the view and pooling the rest.
 * UpdateRows drives it, from the late phase and after changes: UpdatePass finds the visible index
 * range, recycles rows outside it, has Build call the user's callback for missing ones, then
 * places all shown rows. The callback obtains rows through NewListViewItem, which notes them in
 * handedOut_ so that Build knows each row's template. Row heights are estimates until a row is
 * built, so offsets and content height can shift as rows are measured. Nothing is built before
 * InitListView supplies the callback and a scroll view with content exists.
 */
#include "engine/ui/ListView.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/resources/Template.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

void ListView::Awake() {
    RectTransform::Ensure(gameObject());
    // A scroll view assigned beforehand wins over the one on this object.
    if (!scrollRect) scrollRect = GetComponent<ScrollRect>();
}

void ListView::OnEnable() {
    Runtime().AddLate(this);
}

void ListView::OnDisable() {
    Runtime().RemoveLate(this);
}

void ListView::AddItemTemplate(const std::string& name, MakeRow make) {
    templates_[name] = std::move(make);
}

void ListView::AddItemTemplate(const std::string& name,
                               std::shared_ptr<const resources::Template> t) {
    // A missing template registers nothing, so an earlier one of the same name stays in force.
    if (!t) {
        App::Current().console().Error("ui: list view '" + gameObject()->name() +
                                       "': row template '" + name + "' is missing");
        return;
    }
    // The captured shared pointer keeps the template alive as long as it is registered.
    templates_[name] = [t](Transform* parent) { return t->Instantiate(parent); };
}

RectTransform* ListView::Content() const {
    ScrollRect* s = scrollRect.Get();
    return s ? s->content.Get() : nullptr;
}

void ListView::InitListView(int itemCount, GetItem onGetItemByIndex) {
    // Stored before the count is set, because setting the count already builds rows.
    getItem_ = std::move(onGetItemByIndex);
    if (RectTransform* c = Content()) {
        // Rows hang from the content's top edge; the content spans the view's width.
        c->SetAnchors({0, 1}, {1, 1});
        // With the pivot on the top edge, the anchored y equals the distance scrolled, which
        // MovePanelToItemIndex relies on. Changing the pivot also changes the anchored position,
        // so that is reset last.
        c->SetPivot({0.5f, 1});
        c->SetSizeDelta({0, c->sizeDelta().y});
        c->SetAnchoredPosition({0, 0});
    }
    SetListItemCount(itemCount, true);
}

void ListView::SetListItemCount(int count, bool resetPosition) {
    itemCount_ = std::max(0, count);
    // Added rows start at -1, meaning not measured; heights known for the remaining indices are
    // kept.
    heights_.resize(static_cast<size_t>(itemCount_), -1);
    // Iterates over a copy, so the loop stays valid even if deactivating a row leads to a change
    // of shown_.
    for (auto& s : std::vector<Shown>(shown_)) Recycle(s);
    shown_.clear();
    if (resetPosition)
        if (RectTransform* c = Content()) {
            c->SetAnchoredPosition({c->anchoredPosition().x, 0});
            if (ScrollRect* s = scrollRect.Get()) s->StopMovement();
        }
    UpdateRows();
}

GameObject* ListView::NewListViewItem(const std::string& name) {
    auto it = templates_.find(name);
    if (it == templates_.end()) {
        App::Current().console().Error("ui: list view '" + gameObject()->name() +
                                       "' has no row template '" + name + "'");
        return nullptr;
    }
    RectTransform* c = Content();
    if (!c) return nullptr;
    GameObject* row = nullptr;
    auto& pool = pool_[name];
    // Pooled objects may have been destroyed meanwhile; their empty handles are dropped until a
    // live row turns up.
    while (!row && !pool.empty()) {
        row = pool.back().Get();
        pool.pop_back();
    }
    if (row) {
        row->SetActive(true);
    } else {
        row = it->second ? it->second(&c->transform()) : nullptr;
        if (!row) {
            App::Current().console().Error("ui: list view '" + gameObject()->name() +
                                           "': row template '" + name + "' made nothing");
            return nullptr;
        }
        // A maker may ignore the parent it is given, and Place needs the row directly under the
        // content.
        if (row->parentObject() != c->gameObject())
            row->transform().SetParent(&c->transform(), false);
        RectTransform::Ensure(row);
        ++created_;
    }
    handedOut_.push_back({row, name});
    return row;
}

// An unmeasured row is assumed to be as high as the first row ever measured, or 100 before there
// is one.
float ListView::HeightOf(int index) const {
    float h = heights_[static_cast<size_t>(index)];
    if (h >= 0) return h;
    return defaultHeight_ > 0 ? defaultHeight_ : 100;
}

// Sums all earlier rows, so the cost grows with the index. With top padding 10, spacing 5 and
// heights 40 and 60, row 2 starts at 10 + 45 + 65 = 120.
float ListView::TopOf(int index) const {
    float top = paddingTop;
    for (int i = 0; i < index; ++i) top += HeightOf(i) + itemSpacing;
    return top;
}

// The caller must drop the entry from shown_ itself. A pooled row keeps its old contents until the
// callback fills it again.
void ListView::Recycle(const Shown& s) {
    GameObject* o = s.object.Get();
    if (!o) return;
    if (s.templateName.empty() || !templates_.count(s.templateName)) {
        GameObject::Destroy(o);  // not one of ours to hand out again
        return;
    }
    o->SetActive(false);
    pool_[s.templateName].push_back(o);
}

bool ListView::Build(int index) {
    // The flag stops a callback that triggers an update from starting a nested build, which would
    // clear handedOut_ under the outer one.
    if (!getItem_ || building_) return false;
    handedOut_.clear();
    building_ = true;
    GameObject* row = getItem_(*this, index);
    building_ = false;
    // The index stays out of shown_, so the next pass with it in range asks the callback again.
    if (!row) return false;
    // Stays empty when the callback returned an object that NewListViewItem did not hand out;
    // Recycle then destroys it instead of pooling it.
    std::string name;
    for (auto& h : handedOut_)
        if (h.object.Get() == row) name = h.templateName;
    // Rows handed out but not returned go back to their pools.
    for (auto& h : handedOut_)
        if (GameObject* o = h.object.Get(); o && o != row) Recycle({-1, o, h.templateName});
    handedOut_.clear();
    auto* rt = RectTransform::Ensure(row);
    // The height is needed now, before the late phase would have laid the row out.
    LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    float h = rt->size().y;
    heights_[static_cast<size_t>(index)] = h;
    if (defaultHeight_ <= 0) defaultHeight_ = h;
    // Appended last: RefreshItemByIndex takes shown_.back() as the new row after a successful
    // build.
    shown_.push_back({index, row, name});
    return true;
}

void ListView::Place(const Shown& s) {
    GameObject* o = s.object.Get();
    if (!o) return;
    auto* rt = RectTransform::Ensure(o);
    if (rt->anchorMin() != Vec2{0.5f, 1} || rt->anchorMax() != Vec2{0.5f, 1})
        rt->SetAnchors({0.5f, 1}, {0.5f, 1});
    float h = rt->size().y;
    // The pivot's height counts from the bottom, hence 1 - y. A row at 120, 40 high with a centred
    // pivot, goes to -140.
    rt->SetAnchoredPosition({0, -(TopOf(s.index) + (1 - rt->pivot().y) * h)});
}

void ListView::ResizeContent() {
    RectTransform* c = Content();
    if (!c) return;
    float total = paddingTop + paddingBottom;
    // Spacing goes between rows: heights 40 and 60 with spacing 5 and padding 10 at both ends
    // total 125.
    for (int i = 0; i < itemCount_; ++i) total += HeightOf(i) + (i > 0 ? itemSpacing : 0);
    if (c->size().y != total) c->SetSizeWithCurrentAnchors(1, total);
}

void ListView::UpdateRows() {
    // Rows measured for the first time can change what is in view: settle within the frame.
    for (int pass = 0; pass < 4; ++pass)
        if (!UpdatePass()) break;
}

bool ListView::UpdatePass() {
    RectTransform* c = Content();
    ScrollRect* sr = scrollRect.Get();
    if (!c || !sr || !getItem_ || building_) return false;
    // The bounds read below depend on the content's height, so it is brought up to date first.
    ResizeContent();
    Rect view = sr->ViewBounds();
    Rect content = sr->ContentBounds();
    float scrolled = content.yMax() - view.yMax();  // how far the top has moved up out of view
    float from = scrolled, to = scrolled + view.height;

    // If no row is in view this range stays empty: every shown row is recycled and none is built.
    int first = itemCount_, last = -1;
    float top = paddingTop;
    for (int i = 0; i < itemCount_; ++i) {
        float h = HeightOf(i);
        // Rows that merely touch an edge don't count. With rows of 100, no spacing and a view from
        // 250 to 450, rows 2 to 4 match, widened below to 1 to 5.
        if (top + h > from && top < to) {
            first = std::min(first, i);
            last = i;
        } else if (top >= to) {
            break;
        }
        top += h + itemSpacing;
    }
    if (last >= 0) {
        first = std::max(0, first - 1);
        last = std::min(itemCount_ - 1, last + 1);
    }
    // Recycle what left the range (and rows whose objects died).
    std::vector<Shown> keep;
    for (auto& s : shown_) {
        if (s.object && s.index >= first && s.index <= last && s.index < itemCount_)
            keep.push_back(s);
        else
            Recycle(s);
    }
    shown_ = std::move(keep);
    bool remeasured = false;
    for (int i = first; i <= last; ++i) {
        bool have = false;
        for (auto& s : shown_) have = have || s.index == i;
        if (have) continue;
        float assumed = HeightOf(i);
        // A height other than assumed moves the rows below it, so the range has to be worked out
        // again.
        if (Build(i) && HeightOf(i) != assumed) remeasured = true;
    }
    ResizeContent();
    // Kept rows are placed too, since a newly measured row above may have moved them.
    for (auto& s : shown_) Place(s);
    return remeasured;
}

void ListView::RefreshAllShownItem() {
    for (auto& s : std::vector<Shown>(shown_)) Recycle(s);
    shown_.clear();
    UpdateRows();
}

void ListView::RefreshItemByIndex(int index) {
    for (size_t k = 0; k < shown_.size(); ++k) {
        if (shown_[k].index != index) continue;
        // Copied because the erase destroys the entry. Recycling before building lets the callback
        // receive the same object again.
        Shown s = shown_[k];
        shown_.erase(shown_.begin() + static_cast<long>(k));
        Recycle(s);
        if (Build(index)) Place(shown_.back());
        return;
    }
}

void ListView::MovePanelToItemIndex(int index, float offset) {
    RectTransform* c = Content();
    if (!c || itemCount_ == 0) return;
    index = std::clamp(index, 0, itemCount_ - 1);
    if (ScrollRect* s = scrollRect.Get()) s->StopMovement();
    // Rows above that were never built count with their estimated height. A positive offset
    // scrolls further down the list.
    c->SetAnchoredPosition({c->anchoredPosition().x, TopOf(index) + offset});
    UpdateRows();
}

GameObject* ListView::GetShownItemByIndex(int index) const {
    for (auto& s : shown_)
        if (s.index == index) return s.object.Get();
    return nullptr;
}

std::vector<int> ListView::shownIndices() const {
    std::vector<int> out;
    for (auto& s : shown_) out.push_back(s.index);
    // shown_ is in build order, which differs from index order after scrolling up.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine::ui
