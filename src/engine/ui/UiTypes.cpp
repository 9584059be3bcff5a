// The UI component types as templates name them, with their fields. See docs/templates.md for
// the template format; field names here are the components' own member names.

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/text/Translation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scroll.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"

namespace engine::ui {

namespace {

using resources::FieldContext;
using resources::Json;
using resources::ReadValue;
using resources::TypeBuilder;

/// Reads an enumeration by name; fails the field with the list of names otherwise.
template <class E>
void ReadEnum(const Json& v, FieldContext& ctx, const std::vector<const char*>& names, E& out) {
    // A number is refused even where it would be a valid index, so templates depend on the names
    // and not on the values behind them.
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        for (size_t i = 0; i < names.size(); ++i)
            if (s == names[i]) {
                // The position in `names` becomes the enumerator's value, so each list passed in
                // must follow the declaration order of its enumeration, counting from 0 with no
                // gaps. "UpperRight" is at index 2 of `kAnchors` and gives TextAnchor::UpperRight;
                // reordering either side alone would silently change what templates mean.
                out = static_cast<E>(i);
                return;
            }
    }
    // Reached for a value that is not a string and for an unknown name; the comparison is exact,
    // so "sliced" does not match "Sliced". `out` has not been written at this point and keeps what
    // the caller put in it.
    std::string list;
    // The separator is left out while the list is still empty, so {"Simple", "Sliced"} reads
    // "Simple, Sliced".
    for (auto* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    ctx.Fail("expected one of " + list);
}

// Same order as TextAnchor, row by row: "MiddleCenter" is index 4, the second entry of the second
// row. Layout groups read `childAlignment` with this list too, so a change here touches both.
const std::vector<const char*> kAnchors = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                           "MiddleLeft", "MiddleCenter", "MiddleRight",
                                           "LowerLeft",  "LowerCenter",  "LowerRight"};

template <class T>
void GraphicFields(TypeBuilder<T>& b) {
    // The `template` keyword is required because the builder's type depends on T; without it the
    // `<` would parse as a comparison. Colour goes through SetColor, while `raycastTarget` is
    // written straight to the member.
    b.template Setter<Color>("color", [](T& g, Color c) {
         g.SetColor(c);
     }).template Member<bool>("raycastTarget", &T::raycastTarget);
}

template <class T>
void SelectableFields(TypeBuilder<T>& b) {
    // The reference is held as any Graphic, but the type name given for it is "Image".
    // `interactable` has to use the setter because the flag is private to Selectable.
    b.template Setter<bool>("interactable", [](T& s, bool v) { s.SetInteractable(v); })
        .template ComponentRef<Graphic>("targetGraphic", "Image", &T::targetGraphic)
        .template Member<std::shared_ptr<Sprite>>("disabledSprite", &T::disabledSprite)
        .Field("colors", [](T& s, const Json& v, FieldContext& ctx) {
            if (!v.is_object()) return ctx.Fail("expected an object of colours");
            auto read = [&](const char* key, Color& out) {
                // A missing key leaves that state's colour alone, so {"pressed": ...} changes only
                // the pressed tint and the other three keep their defaults.
                if (!v.contains(key)) return;
                std::string why;
                // The key is put in front of the reason, because four colours share this one field
                // and the message must tell which of them was wrong.
                if (!ReadValue(v[key], out, why)) ctx.Fail(std::string(key) + ": " + why);
            };
            read("normal", s.colors.normal);
            read("highlighted", s.colors.highlighted);
            read("pressed", s.colors.pressed);
            read("disabled", s.colors.disabled);
        });
}

template <class T>
void LayoutGroupFields(TypeBuilder<T>& b) {
    b.Field("padding",
            [](T& g, const Json& v, FieldContext& ctx) {
                // [left, right, top, bottom] or one number for all four.
                if (v.is_number()) {
                    // One number fills all four sides: 8 gives {8, 8, 8, 8}.
                    float p = v.get<float>();
                    g.padding = {p, p, p, p};
                } else if (v.is_array() && v.size() == 4 && v[0].is_number() && v[1].is_number() &&
                           v[2].is_number() && v[3].is_number()) {
                    // Both horizontal sides come first, then both vertical ones: [4, 6, 10, 0]
                    // means 4 left, 6 right, 10 top and 0 bottom. The size and the four element
                    // types were checked before any value is converted.
                    g.padding = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                                 v[3].get<float>()};
                } else {
                    // An array of the wrong length, or with one element that is not a number, also
                    // ends here, and the padding keeps its earlier value.
                    ctx.Fail("expected a number or [left, right, top, bottom]");
                }
            })
        .template Member<float>("spacing", &T::spacing)
        .Field("childAlignment",
               [](T& g, const Json& v, FieldContext& ctx) {
                   // ReadEnum writes directly into the member, so a failed read leaves the group's
                   // alignment as it was.
                   ReadEnum(v, ctx, kAnchors, g.childAlignment);
               })
        .template Member<bool>("childControlWidth", &T::childControlWidth)
        .template Member<bool>("childControlHeight", &T::childControlHeight)
        .template Member<bool>("childForceExpandWidth", &T::childForceExpandWidth)
        .template Member<bool>("childForceExpandHeight", &T::childForceExpandHeight)
        .template Member<bool>("reverseArrangement", &T::reverseArrangement);
}

}  // namespace

// Each Register call returns a builder for one concrete type, and the chained calls add that
// type's fields. Types that share fields keep the builder in a variable, so that a helper such as
// SelectableFields can add the common ones before the type's own are chained on. A field left out
// of a template is not touched, so the component's default holds.
void RegisterUiTypes() {
    // Bound by reference so that the types go into the registry itself; a plain `auto` would ask
    // for a copy.
    auto& r = resources::TypeRegistry::Current();

    // Sizes and anchors keep the anchored position, so the fields may come in any order.
    r.Register<RectTransform>("RectTransform")
        .Setter<Vec2>("anchorMin", [](RectTransform& t, Vec2 v) { t.SetAnchorMin(v); })
        .Setter<Vec2>("anchorMax", [](RectTransform& t, Vec2 v) { t.SetAnchorMax(v); })
        .Setter<Vec2>("pivot",
                      [](RectTransform& t, Vec2 v) {
                          // Changing the pivot may shift the anchored position, so it is read
                          // first and written back afterwards. If (10, 20) was applied earlier, a
                          // pivot that comes later still ends with (10, 20).
                          Vec2 keep = t.anchoredPosition();
                          t.SetPivot(v);
                          t.SetAnchoredPosition(keep);
                      })
        .Setter<Vec2>("sizeDelta", [](RectTransform& t, Vec2 v) { t.SetSizeDelta(v); })
        .Setter<Vec2>("size", [](RectTransform& t, Vec2 v) { t.SetSize(v); })
        .Setter<Vec2>("anchoredPosition",
                      [](RectTransform& t, Vec2 v) { t.SetAnchoredPosition(v); })
        .Setter<bool>("stretch", [](RectTransform& t, bool v) {
            // Only true acts. False does not undo a stretch or bring back earlier anchors.
            if (v) t.Stretch();
        });

    r.Register<Canvas>("Canvas")
        .Setter<std::string>("sortingLayerName",
                             [](Canvas& c, std::string v) { c.SetSortingLayerName(std::move(v)); })
        .Setter<int>("sortingOrder", [](Canvas& c, int v) { c.SetSortingOrder(v); })
        .Setter<bool>("overrideSorting", [](Canvas& c, bool v) { c.SetOverrideSorting(v); });
    // Has no fields to set; it is registered so that a template can add the component by name.
    r.Register<GraphicRaycaster>("GraphicRaycaster");
    r.Register<RectMask>("RectMask");
    r.Register<CanvasGroup>("CanvasGroup")
        .Member("alpha", &CanvasGroup::alpha)
        .Member("interactable", &CanvasGroup::interactable)
        .Member("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Member("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

    auto image = r.Register<Image>("Image");
    GraphicFields(image);
    image
        .Setter<std::shared_ptr<Sprite>>(
            "sprite", [](Image& i, std::shared_ptr<Sprite> s) { i.SetSprite(s); })
        // A component's "type" key names the component's own type in a template, so the
        // drawing kind (Image::type) goes by this name.
        .Field("imageType",
               [](Image& i, const Json& v, FieldContext& ctx) {
                   // Indices 0, 1 and 2 are cast to the type of `Image::type`, so a new drawing
                   // kind must be added at the same place in the enumeration and in this list.
                   ReadEnum(v, ctx, {"Simple", "Sliced", "Filled"}, i.type);
               })
        .Field("fillMethod",
               [](Image& i, const Json& v, FieldContext& ctx) {
                   ReadEnum(v, ctx, {"Horizontal", "Vertical"}, i.fillMethod);
               })
        .Member("fillOrigin", &Image::fillOrigin)
        .Setter<float>("fillAmount", [](Image& i, float v) { i.SetFillAmount(v); })
        .Member("preserveAspect", &Image::preserveAspect)
        .Member("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
        .Setter<bool>("nativeSize", [](Image& i, bool v) {
            // An action carried out when the field is applied, not a stored setting: false does
            // nothing.
            if (v) i.SetNativeSize();
        });

    auto raw = r.Register<RawImage>("RawImage");
    GraphicFields(raw);
    raw.Field("texture",
              [](RawImage& i, const Json& v, FieldContext& ctx) {
                  if (!v.is_string()) return ctx.Fail("expected a texture path");
                  // The result is assigned before it is tested, so a path that does not load
                  // leaves the image with no texture as well as failing the field.
                  i.texture = resources::Resources::Current().LoadTexture(v.get<std::string>());
                  if (!i.texture) ctx.Fail("no texture '" + v.get<std::string>() + "'");
              })
        .Field("uvRect", [](RawImage& i, const Json& v, FieldContext& ctx) {
            if (!v.is_array() || v.size() != 4) return ctx.Fail("expected [u0, v0, u1, v1]");
            // Every element is checked before the assignment, so `uvRect` is replaced as a whole
            // or not at all.
            for (auto& e : v)
                if (!e.is_number()) return ctx.Fail("expected [u0, v0, u1, v1]");
            // Two corners, not a corner and a size: [0.5, 0, 1, 1] covers u from 0.5 to 1 over the
            // full v range.
            i.uvRect = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
        });

    auto text = r.Register<Text>("Text");
    GraphicFields(text);
    text.Setter<std::string>("text",
                             [](Text& t, std::string v) {
                                 // The translation is handed the widget and not the string, so the
                                 // new text must be in place before it runs.
                                 t.SetText(std::move(v));
                                 // Written in the templates' language, shown in the player's.
                                 engine::text::TranslateTemplateText(t);
                             })
        .Setter<int>("fontSize", [](Text& t, int v) { t.SetFontSize(v); })
        .Setter<bool>("bold", [](Text& t, bool v) { t.SetBold(v); })
        .Setter<bool>("richText", [](Text& t, bool v) { t.SetRichText(v); })
        .Setter<bool>("wrap", [](Text& t, bool v) { t.SetWrap(v); })
        .Setter<float>("lineSpacing", [](Text& t, float v) { t.SetLineSpacing(v); })
        .Setter<bool>("bestFit", [](Text& t, bool v) { t.SetBestFit(v); })
        .Setter<int>("minFontSize", [](Text& t, int v) { t.SetMinFontSize(v); })
        .Field("alignment", [](Text& t, const Json& v, FieldContext& ctx) {
            // Starts from the current alignment because ReadEnum leaves its output untouched on
            // failure; SetAlignment then receives the old value again instead of an uninitialised
            // one.
            TextAnchor a = t.alignment();
            ReadEnum(v, ctx, kAnchors, a);
            t.SetAlignment(a);
        });

    // A button adds no template fields of its own; its click listeners are attached in code.
    auto button = r.Register<Button>("Button");
    SelectableFields(button);

    auto toggle = r.Register<Toggle>("Toggle");
    SelectableFields(toggle);
    // The state is set without notifying, so loading a template does not run `onValueChanged`
    // listeners. The group goes through SetGroup because the toggle's handle to it is private.
    toggle.Setter<bool>("isOn", [](Toggle& t, bool v) { t.SetIsOnWithoutNotify(v); })
        .ObjectRef("graphic", &Toggle::graphic)
        .ComponentRef<ToggleGroup>("group", "ToggleGroup",
                                   [](Toggle& t, ToggleGroup* g) { t.SetGroup(g); });
    // The group does not list its toggles here; membership is given from the other side, by each
    // toggle's "group" field.
    r.Register<ToggleGroup>("ToggleGroup").Member("allowSwitchOff", &ToggleGroup::allowSwitchOff);

    auto input = r.Register<InputField>("InputField");
    SelectableFields(input);
    input.ComponentRef<Text>("textComponent", "Text", &InputField::textComponent)
        .ObjectRef("placeholder", &InputField::placeholder)
        .Field("contentType",
               [](InputField& f, const Json& v, FieldContext& ctx) {
                   // The name's index becomes the content type, so "Password" is stored as value
                   // 4.
                   ReadEnum(
                       v, ctx,
                       {"Standard", "IntegerNumber", "DecimalNumber", "DigitsOnly", "Password"},
                       f.contentType);
               })
        .Member("characterLimit", &InputField::characterLimit)
        .Setter<std::string>("text",
                             [](InputField& f, std::string v) { f.SetTextWithoutNotify(v); });

    auto scrollbar = r.Register<Scrollbar>("Scrollbar");
    SelectableFields(scrollbar);
    scrollbar
        .Field("direction",
               [](Scrollbar& s, const Json& v, FieldContext& ctx) {
                   ReadEnum(v, ctx, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"},
                            s.direction);
               })
        .ComponentRef<RectTransform>("handleRect", "RectTransform", &Scrollbar::handleRect)
        .Setter<float>("value", [](Scrollbar& s, float v) { s.SetValueWithoutNotify(v); })
        .Setter<float>("size", [](Scrollbar& s, float v) { s.SetSize(v); })
        .Member("numberOfSteps", &Scrollbar::numberOfSteps);

    // In these references the second string is the component type's name as registered in this
    // function, and the first is the template's field name. Renaming a registered type means
    // changing it here as well.
    r.Register<ScrollRect>("ScrollRect")
        .ComponentRef<RectTransform>("content", "RectTransform", &ScrollRect::content)
        .ComponentRef<RectTransform>("viewport", "RectTransform", &ScrollRect::viewport)
        .Member("horizontal", &ScrollRect::horizontal)
        .Member("vertical", &ScrollRect::vertical)
        .Field("movementType",
               [](ScrollRect& s, const Json& v, FieldContext& ctx) {
                   ReadEnum(v, ctx, {"Unrestricted", "Elastic", "Clamped"}, s.movementType);
               })
        .Member("elasticity", &ScrollRect::elasticity)
        .Member("inertia", &ScrollRect::inertia)
        .Member("decelerationRate", &ScrollRect::decelerationRate)
        .Member("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .ComponentRef<Scrollbar>("horizontalScrollbar", "Scrollbar",
                                 &ScrollRect::horizontalScrollbar)
        .ComponentRef<Scrollbar>("verticalScrollbar", "Scrollbar", &ScrollRect::verticalScrollbar);

    auto vertical = r.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    LayoutGroupFields(vertical);
    auto horizontal = r.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    LayoutGroupFields(horizontal);
    r.Register<LayoutElement>("LayoutElement")
        .Member("ignoreLayout", &LayoutElement::ignoreLayout)
        .Member("preferredWidth", &LayoutElement::preferredWidth)
        .Member("preferredHeight", &LayoutElement::preferredHeight)
        .Member("flexibleWidth", &LayoutElement::flexibleWidth)
        .Member("flexibleHeight", &LayoutElement::flexibleHeight);
    r.Register<ContentSizeFitter>("ContentSizeFitter")
        .Field("horizontalFit",
               [](ContentSizeFitter& f, const Json& v, FieldContext& ctx) {
                   ReadEnum(v, ctx, {"Unconstrained", "PreferredSize"}, f.horizontalFit);
               })
        .Field("verticalFit", [](ContentSizeFitter& f, const Json& v, FieldContext& ctx) {
            ReadEnum(v, ctx, {"Unconstrained", "PreferredSize"}, f.verticalFit);
        });

    r.Register<ListView>("ListView")
        .ComponentRef<ScrollRect>("scrollRect", "ScrollRect", &ListView::scrollRect)
        .Member("itemSpacing", &ListView::itemSpacing)
        .Member("paddingTop", &ListView::paddingTop)
        .Member("paddingBottom", &ListView::paddingBottom)
        .Field("itemTemplates", [](ListView& l, const Json& v, FieldContext& ctx) {
            // {"RowName": "Path/Of/RowTemplate", ...}
            if (!v.is_object()) return ctx.Fail("expected {\"name\": \"template path\"}");
            // Entries are added one at a time, so when one fails, those already passed stay in the
            // list view and the ones after it are not read.
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!it.value().is_string()) return ctx.Fail("template path of '" + it.key() + "'");
                auto t =
                    resources::Resources::Current().LoadTemplate(it.value().get<std::string>());
                if (!t) return ctx.Fail("no row template '" + it.value().get<std::string>() + "'");
                // Handed over as a pointer to const, so the list view can share the loaded
                // template but not alter it through this pointer.
                l.AddItemTemplate(it.key(), std::shared_ptr<const resources::Template>(t));
            }
        });

    r.Register<ColorEffect>("ColorEffect").Setter<float>("strength", [](ColorEffect& e, float v) {
        e.SetStrength(v);
    });
    // Shadow and Outline have the same two fields but no common base for them, so each is
    // registered with its own member pointers. Their default distances differ: (1.5, -1.5) for a
    // shadow and (1.5, 1.5) for an outline.
    r.Register<Shadow>("Shadow")
        .Member("effectColor", &Shadow::effectColor)
        .Member("effectDistance", &Shadow::effectDistance);
    r.Register<Outline>("Outline")
        .Member("effectColor", &Outline::effectColor)
        .Member("effectDistance", &Outline::effectDistance);
}

}  // namespace engine::ui
