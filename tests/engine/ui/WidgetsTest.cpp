/*
 * Exercises the UI widgets end to end: a test builds a small tree under one canvas, feeds it
 * pointer, key or text events, and reads back what the widget shows. Injected input is queued and
 * takes effect in ProcessPending, while work tied to frames (group state, caret, fitting,
 * scrollbars) needs app.Step or app.Advance before it can be checked. Sizes and positions are
 * chosen so that the expected numbers can be worked out by hand from the setup lines.
 */
#include <gtest/gtest.h>

#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Scroll.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTweens.h"
#include "support/UiFixture.h"

using namespace engine;
using namespace engine::ui;
using uitest::MakeImage;
using uitest::MakeRect;

namespace {

class WidgetsTest : public ::testing::Test {
  protected:
    // Members initialise in declaration order, so the app exists before the event system is looked
    // up and the canvas is made; keep it first.
    App app{uitest::QuietConfig()};
    input::EventSystem& es = input::EventSystem::Current();
    Canvas* canvas = uitest::MakeCanvas();
    // Parent of the widgets under test, and also where a CanvasGroup goes when a test wants to
    // affect them from above.
    GameObject* root() { return canvas->gameObject(); }
};

TEST_F(WidgetsTest, ButtonClicksOnlyWhenInteractableAndTintsByState) {
    auto* img = MakeImage(root(), "B", {100, 100}, {100, 60});
    auto* b = img->gameObject()->AddComponent<Button>();
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    // Down and up are sent separately here, because the pressed tint can be seen just between the
    // two.
    es.InjectPointerDown({100, 100});
    es.ProcessPending();
    EXPECT_EQ(img->stateTint(), b->colors.pressed);
    es.InjectPointerUp({100, 100});
    es.ProcessPending();
    EXPECT_EQ(clicks, 1);
    b->SetInteractable(false);
    uitest::Tap({100, 100});
    EXPECT_EQ(img->stateTint(), b->colors.disabled);
    b->SetInteractable(true);
    auto* group = root()->AddComponent<CanvasGroup>();
    group->interactable = false;  // still hit, but not usable
    uitest::Tap({100, 100});
    // Still 1 after two more taps: the first was stopped by the button's own flag, the second by
    // the group above it.
    EXPECT_EQ(clicks, 1);
    // The button's own flag is true again at this point, so the answer must take the parent group
    // into account.
    EXPECT_FALSE(b->IsInteractable());
    group->interactable = true;
    uitest::Tap({100, 100});
    EXPECT_EQ(clicks, 2);
}

// A grey face while not usable, and the button's own face back afterwards, also when it became
// unusable through a group and a sprite was never swapped in between.
TEST_F(WidgetsTest, ADisabledSpriteShowsOnlyWhileTheButtonCannotBeUsed) {
    auto face = Sprite::WholeTexture(std::make_shared<Texture>(4, 4, "face"));
    auto grey = Sprite::WholeTexture(std::make_shared<Texture>(4, 4, "grey"));
    auto* img = MakeImage(root(), "B", {100, 100}, {100, 60});
    img->SetSprite(face);
    auto* b = img->gameObject()->AddComponent<Button>();
    b->disabledSprite = grey;
    // The button's own flag swaps the sprite within the call; no frame is stepped before the
    // check.
    b->SetInteractable(false);
    EXPECT_EQ(img->sprite(), grey);
    // A second disable finds the grey sprite already on the image. If it were stored as the face
    // then, enabling could not bring the real face back.
    b->SetInteractable(false);  // twice: the face is still remembered
    b->SetInteractable(true);
    EXPECT_EQ(img->sprite(), face);
    auto* group = root()->AddComponent<CanvasGroup>();
    group->interactable = false;
    // Unlike SetInteractable, setting the group's field does not notify the button, so a frame has
    // to pass before the button picks up the change.
    app.Step();
    EXPECT_EQ(img->sprite(), grey);
    group->interactable = true;
    app.Step();
    EXPECT_EQ(img->sprite(), face);
    // Without a disabled sprite the face stays whatever the state.
    b->disabledSprite.reset();
    b->SetInteractable(false);
    EXPECT_EQ(img->sprite(), face);
}

TEST_F(WidgetsTest, ToggleGroupKeepsExactlyOneOn) {
    auto* group = root()->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> log;
    for (int i = 0; i < 3; ++i) {
        // Centres lie at x = 100, 250 and 400 with a width of 100, so a tap at x = 250 lands on
        // toggle 1 and touches no other.
        auto* img = MakeImage(root(), "T" + std::to_string(i), {100.0f + 150 * i, 100}, {100, 60});
        auto* t = img->gameObject()->AddComponent<Toggle>();
        t->SetGroup(group);
        // The three toggles share one log, which makes the order of calls between toggles visible
        // as well as their values.
        t->onValueChanged.AddListener(
            [&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(t);
    }
    toggles[0]->SetIsOn(true);
    uitest::Tap({250, 100});
    // The one switched off hears it before the one switched on.
    EXPECT_EQ(log, (std::vector<std::string>{"0+", "0-", "1+"}));
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{toggles[1]});
    uitest::Tap({250, 100});  // the only one on cannot be clicked off
    EXPECT_TRUE(toggles[1]->isOn());
    // With this set, the same tap that was refused above turns the last toggle off and leaves the
    // group with none on.
    group->allowSwitchOff = true;
    uitest::Tap({250, 100});
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(WidgetsTest, InputFieldFiltersTypedTextAndShowsComposition) {
    auto* img = MakeImage(root(), "F", {200, 200}, {300, 60});
    auto* field = img->gameObject()->AddComponent<InputField>();
    auto* text = MakeRect(img->gameObject(), "Text", {150, 30}, {300, 60})->AddComponent<Text>();
    auto* placeholder = MakeRect(img->gameObject(), "Hint", {150, 30}, {300, 60});
    field->textComponent = text;
    field->placeholder = placeholder;
    // Type and limit are both set before typing, since they act on the text as it comes in.
    field->contentType = InputField::ContentType::DigitsOnly;
    field->characterLimit = 5;
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });

    es.InjectText("12");  // not focused: ignored
    es.ProcessPending();
    EXPECT_EQ(field->text(), "");
    uitest::Tap({200, 200});
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(es.wantsTextInput());
    // Dropping the non-digits leaves 1234567, and the limit of 5 then cuts it to 12345. Refused
    // characters do not use up the limit.
    es.InjectText("1a2-3.4567");
    es.ProcessPending();
    EXPECT_EQ(field->text(), "12345");
    EXPECT_FALSE(placeholder->activeSelf());
    // Backspace brings 12345 down to 1234. The composition is then drawn behind it in the text
    // component, as a preview that has not been typed yet.
    es.InjectKey(input::Key::Backspace);
    es.InjectComposition("你", 1);
    es.ProcessPending();
    EXPECT_EQ(text->text(), "1234你");
    // The committed 9 takes the place of the preview: the result is 12349, with nothing of the
    // composition left in it.
    es.InjectText("9");
    es.InjectKey(input::Key::Return);
    es.ProcessPending();
    EXPECT_EQ(field->text(), "12349");
    // One entry proves that Return ended the edit a single time, with the final text. Ending it
    // also gives up the request for text input.
    EXPECT_EQ(ended, std::vector<std::string>{"12349"});
    EXPECT_FALSE(es.wantsTextInput());

    struct Case {
        InputField::ContentType type;
        const char* in;
        const char* out;
    };
    // A minus counts at the front alone, so the second one in -12-3 goes. The first decimal point
    // is kept and the next dropped, and the single-line standard type loses line breaks and tabs.
    const Case cases[] = {
        {InputField::ContentType::IntegerNumber, "-12-3", "-123"},
        {InputField::ContentType::DecimalNumber, "-1.2.3", "-1.23"},
        {InputField::ContentType::Standard, "a\nb\tc", "abc"},
    };
    // Zero does not cut the text down to nothing: the cases below still come out up to five
    // characters long.
    field->characterLimit = 0;
    for (const Case& c : cases) {
        field->contentType = c.type;
        // The field lost its focus with Return, so this also shows that SetText filters by content
        // type without any typing.
        field->SetText(c.in);
        EXPECT_EQ(field->text(), c.out) << c.in;
    }
}

TEST_F(WidgetsTest, InputFieldCaretFollowsTheTextAndBlinksOnlyWhileFocused) {
    auto* img = MakeImage(root(), "F", {200, 200}, {300, 60});
    auto* field = img->gameObject()->AddComponent<InputField>();
    auto* text = MakeRect(img->gameObject(), "Text", {150, 30}, {300, 60})->AddComponent<Text>();
    // Left alignment puts the caret of an empty text at the left edge, which gives the position
    // checks below a known start.
    text->SetAlignment(TextAnchor::MiddleLeft);
    field->textComponent = text;
    app.Step(0.1);
    EXPECT_FALSE(text->transform().Find("Caret"));  // made only once the field is focused

    uitest::Tap({200, 200});
    app.Step(0.1);
    Transform* caretT = text->transform().Find("Caret");
    ASSERT_TRUE(caretT);
    GameObject* caret = caretT->gameObject();
    EXPECT_TRUE(caret->activeSelf());
    // Local x runs from the middle of the 300-wide text, so its left edge is at -150; the check
    // leaves 10 for the caret's own offset.
    const float emptyX = caret->transform().localPosition().x;
    EXPECT_LT(emptyX, -140);  // the left edge of the 300-wide text

    es.InjectText("123");
    es.ProcessPending();
    app.Step(0.1);
    const float typedX = caret->transform().localPosition().x;
    // Guards the back() call below, which is undefined on an empty glyph list.
    ASSERT_FALSE(text->layout().glyphs.empty());
    EXPECT_GE(typedX, text->layout().glyphs.back().quad.xMax());
    EXPECT_GT(typedX, emptyX + 20);

    // Half a second on, half a second off; a change shows it again at once.
    app.Step(0.5);
    EXPECT_FALSE(caret->activeSelf());
    es.InjectText("4");
    es.ProcessPending();
    app.Step(0.01);
    EXPECT_TRUE(caret->activeSelf());
    EXPECT_GT(caret->transform().localPosition().x, typedX);

    es.InjectKey(input::Key::Return);
    es.ProcessPending();
    // The steps add up to more than one full blink of a second, so a caret that still blinked
    // would be caught in its visible half.
    for (double t = 0; t < 1.2; t += 0.1) {
        app.Step(0.1);
        EXPECT_FALSE(caret->activeSelf()) << t;
    }
}

TEST_F(WidgetsTest, LayoutGroupsStackChildrenAndRebuildImmediately) {
    auto* panel = MakeRect(root(), "Panel", {200, 600}, {300, 400});
    auto* group = panel->AddComponent<VerticalLayoutGroup>();
    // The first pair is the horizontal padding and the second the vertical one: children start 10
    // from the left, are 300 - 10 - 10 = 280 wide, and begin 20 below the top.
    group->padding = {10, 10, 20, 20};
    group->spacing = 5;
    group->childControlWidth = true;
    group->childForceExpandWidth = true;
    std::vector<RectTransform*> kids;
    for (int i = 0; i < 3; ++i)
        kids.push_back(
            RectTransform::Of(MakeRect(panel, "C" + std::to_string(i), {0, 0}, {50, 40})));
    // An inactive child must take neither height nor spacing, so child 2 moves up into its place.
    kids[1]->gameObject()->SetActive(false);
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform::Of(panel));
    Rect p = RectTransform::Of(panel)->WorldRect();
    EXPECT_EQ(kids[0]->WorldRect(), (Rect{p.x + 10, p.yMax() - 20 - 40, 280, 40}));
    // Child 2 ends 40 + 5 + 40 = 85 below the top padding; y is the lower edge of a rect.
    EXPECT_EQ(kids[2]->WorldRect(), (Rect{p.x + 10, p.yMax() - 20 - 85, 280, 40}));
    // 20 + 40 + 5 + 40 + 20 = 125, again without the inactive child.
    EXPECT_FLOAT_EQ(group->PreferredSize().y, 125);
    auto* fitter = panel->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    app.Step();  // the late phase fits and arranges
    EXPECT_FLOAT_EQ(RectTransform::Of(panel)->size().y, 125);
}

TEST_F(WidgetsTest, ScrollViewClampsAndFollowsItsScrollbar) {
    auto* view = MakeRect(root(), "View", {200, 600}, {300, 200});
    // The image gives the pointer something to hit, so drags and the wheel reach the view.
    view->AddComponent<Image>();
    auto* content =
        GameObject::Create("Content", &view->transform())->AddComponent<RectTransform>();
    // Anchored and pivoted at the top edge, so an anchored y of 0 means scrolled to the top and a
    // larger y means further down the content.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 1000});
    content->SetAnchoredPosition({0, 0});
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    // Without inertia the content stops where the drag ends, so exact positions can be compared.
    scroll->inertia = false;
    auto* track = MakeRect(root(), "Bar", {400, 600}, {20, 200});
    auto* handle = GameObject::Create("Handle", &track->transform())->AddComponent<RectTransform>();
    auto* bar = track->AddComponent<Scrollbar>();
    bar->handleRect = handle;
    scroll->verticalScrollbar = bar;
    app.Step();
    // The normalized position counts from the bottom, so 1 is the top. The handle's size is the
    // visible share, 200 / 1000 = 0.2.
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    EXPECT_FLOAT_EQ(bar->size(), 0.2f);

    uitest::Drag({200, 600}, {200, 900}, 6);  // pull the content up by 300
    app.Step();
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 300);
    // The content can travel 1000 - 200 = 800, so 300 down gives 1 - 0.375 = 0.625.
    EXPECT_NEAR(bar->value(), 1 - 300.0f / 800, 1e-4);
    // A pull of 500 down from 300 would end at -200; clamping holds it at 0.
    uitest::Drag({200, 600}, {200, 100}, 6);  // far past the top: clamped
    app.Step();
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
    // Control also runs the other way: the bar's 0 is the bottom, which puts the content at its
    // full travel of 800.
    bar->SetValue(0);
    app.Step();
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 800);
    es.InjectScroll({200, 600}, {0, 1});  // wheel away: back up by 40
    es.ProcessPending();
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 760);
}

TEST_F(WidgetsTest, ListViewBuildsRowsOnDemandAndReusesThem) {
    auto* view = MakeRect(root(), "List", {200, 600}, {300, 300});
    auto* viewport = GameObject::Create("Viewport", &view->transform());
    RectTransform::Ensure(viewport)->Stretch();
    viewport->AddComponent<RectMask>();
    auto* content =
        GameObject::Create("Content", &viewport->transform())->AddComponent<RectTransform>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->viewport = RectTransform::Of(viewport);
    scroll->inertia = false;
    auto* lv = view->AddComponent<ListView>();
    int made = 0;
    // Counting in the template's factory tells newly made rows from reused ones, as a reused row
    // does not pass through here.
    lv->AddItemTemplate("Row", [&made](Transform* parent) {
        ++made;
        auto* o = GameObject::Create("Row", parent);
        RectTransform::Ensure(o)->SetSizeDelta({300, 50});
        o->AddComponent<Image>();
        return o;
    });
    std::vector<int> asked;
    lv->InitListView(1000, [&](ListView& l, int i) {
        asked.push_back(i);
        GameObject* row = l.NewListViewItem("Row");
        // A reused row still carries its former name, so the name is set on every request; the
        // raycast below relies on it.
        row->SetName("Row" + std::to_string(i));
        return row;
    });
    // Six rows of 50 fill the 300-high view, and one more is kept below it as a margin. They are
    // there without a frame being stepped.
    EXPECT_EQ(lv->shownIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(made, 7);
    EXPECT_FLOAT_EQ(content->size().y, 50000);
    // Row 3 sits 150 below the top of the view.
    Rect v = RectTransform::Of(viewport)->WorldRect();
    EXPECT_EQ(RectTransform::Of(lv->GetShownItemByIndex(3))->WorldRect(),
              (Rect{v.x, v.yMax() - 200, 300, 50}));

    GameObject* row0 = lv->GetShownItemByIndex(0);
    lv->MovePanelToItemIndex(500);
    auto shown = lv->shownIndices();
    // Row 500 is at the top of the view, so a margin row now exists above as well as below: 499 to
    // 506, eight rows.
    EXPECT_EQ(shown.front(), 499);
    EXPECT_EQ(made, 8);  // the old rows were reused, one more for the extra margin row
    bool reused = false;
    for (int i : shown) reused = reused || lv->GetShownItemByIndex(i) == row0;
    EXPECT_TRUE(reused);
    EXPECT_EQ(es.Raycast(RectTransform::Of(lv->GetShownItemByIndex(501))->WorldRect().center())
                  .gameObject->name(),
              "Row501");

    // The list was far down at row 500. Shrinking it must also bring the view back to rows that
    // exist, with a content height of 3 * 50 = 150.
    lv->SetListItemCount(3);
    EXPECT_EQ(lv->shownIndices(), (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(content->size().y, 150);
    EXPECT_EQ(lv->NewListViewItem("Nope"), nullptr);
}

TEST_F(WidgetsTest, ImagesEmitFilledSlicedAndSilhouetteQuads) {
    auto tex = std::make_shared<Texture>(30, 30, "t");
    auto sprite = Sprite::WholeTexture(tex);
    // Borders of 10 on a 30 x 30 texture cut it into a 3 x 3 grid, hence the nine quads below.
    for (float& b : sprite->border) b = 10;
    auto* img = MakeImage(root(), "I", {100, 100}, {200, 60});
    img->SetSprite(sprite);
    img->SetColor({1, 0.5f, 1, 1});
    DrawList list;
    img->type = Image::Type::Sliced;
    BuildDrawList(list);
    EXPECT_EQ(list.size(), 9u);
    EXPECT_FLOAT_EQ(list.quads[0].corners[2].x - list.quads[0].corners[0].x, 10);  // corner slice
    img->type = Image::Type::Filled;
    img->SetFillAmount(0.25f);
    BuildDrawList(list);
    // One quad after nine shows that BuildDrawList refills the list rather than adding to it.
    ASSERT_EQ(list.size(), 1u);
    // A quarter of the 200 width is 50. The texture is cut at u = 0.25 too, so the image is
    // cropped and not squeezed.
    EXPECT_FLOAT_EQ(list.quads[0].corners[3].x - list.quads[0].corners[0].x, 50);
    EXPECT_FLOAT_EQ(list.quads[0].uv.u1, 0.25f);
    img->gameObject()->AddComponent<ColorEffect>()->SetStrength(1);
    root()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    BuildDrawList(list);
    // Full strength turns the image's own colour to black, while the alpha still comes from the
    // group's 0.5.
    EXPECT_EQ(list.quads[0].color, (Color{0, 0, 0, 0.5f}));
    DoFillAmount(img, 1, 1);
    app.Advance(1.1);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1);
    auto* rt = RectTransform::Of(img->gameObject());
    DoAnchorPos(rt, {300, 300}, 0.5f);
    DoFade(img, 0, 0.5f);
    // Both tweens have 0.5 s to run when their target goes, and the advance below carries on past
    // their end.
    GameObject::Destroy(img->gameObject());
    app.Advance(1);  // tweens of a destroyed widget end quietly
}

}  // namespace
