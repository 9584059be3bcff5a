// The widget gallery: one of each widget on one root canvas, built in code. It is the toolkit's
// showcase and the fixture of the screenshot and end-to-end tests, which address its objects by
// these paths (keep them stable):
//
//   Canvas/Title, Canvas/ChineseText, Canvas/RichText
//   Canvas/Button (Button; label Canvas/Button/Label), Canvas/ClickCount ("点击次数：N")
//   Canvas/Bar (sliced frame), Canvas/Bar/Fill (filled image, 0.6), Canvas/BarLabel
//   Canvas/Options (ToggleGroup, horizontal layout) with Option1..Option3 (Toggle, each with
//     Box/Check and Label), Canvas/Selection ("已选择：选项N")
//   Canvas/Switch (a lone Toggle), Canvas/SwitchLabel ("开关：开|关")
//   Canvas/Input (InputField, digits only; Text and Placeholder), Canvas/InputEcho ("输入：...")
//   Canvas/Panel (sliced image), Canvas/Raw (raw image), Canvas/Egg, Canvas/Silhouette
//     (ColorEffect strength 1)
//   Canvas/List (ScrollRect + ListView of 100 rows) with List/Viewport/Content/Row (rows
//     "第N行", recycled), Canvas/ListScrollbar (vertical Scrollbar)

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Scene.h"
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

constexpr Color kBackground{0.13f, 0.15f, 0.20f, 1};
constexpr Color kPanel{0.22f, 0.25f, 0.32f, 1};
constexpr Color kAccent{0.95f, 0.62f, 0.18f, 1};
constexpr Color kTextColor{0.95f, 0.95f, 0.95f, 1};

// Clamps before scaling, because a value outside 0..255 would not survive the conversion to
// uint8_t. Rounding is to nearest: 0.5 gives 127.5, which lround takes to 128.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255));
}

/// A white rounded rectangle with a soft edge: 9-sliced by its 16-pixel corners.
std::shared_ptr<Sprite> RoundedSprite() {
    const int n = 64, radius = 16;
    auto tex = std::make_shared<Texture>(n, n, "gallery_rounded");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The nearest point of the inner square 16..47 serves as the centre to measure from,
            // so edges and corners need no separate cases. Pixel (5, 5) is measured from (16, 16):
            // d is 15.56, alpha 0.44, stored as 113. Pixel (0, 0) is 22.6 away and ends up
            // transparent.
            float cx = static_cast<float>(std::min(std::max(x, radius), n - 1 - radius));
            float cy = static_cast<float>(std::min(std::max(y, radius), n - 1 - radius));
            float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            float a = std::fmin(1.0f, std::fmax(0.0f, static_cast<float>(radius) - d));
            uint8_t* p = tex->pixels() + (static_cast<size_t>(y) * n + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = Byte(a);
        }
    tex->MarkDirty();
    auto s = Sprite::WholeTexture(tex);
    s->name = "gallery_rounded";
    // The border equals the corner radius, which keeps the curved parts out of the stretched
    // middle; change both together.
    for (float& b : s->border) b = radius;
    return s;
}

/// A horizontal rainbow gradient for the raw image.
std::shared_ptr<Texture> GradientTexture() {
    const int w = 128, h = 64;
    auto tex = std::make_shared<Texture>(w, h, "gallery_gradient");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Dividing by w - 1 and h - 1 makes the last column and row reach 1, so the hue makes
            // a full turn across and alpha falls from 255 in row 0 to 128 in the last.
            float t = static_cast<float>(x) / (w - 1), u = static_cast<float>(y) / (h - 1);
            uint8_t* p = tex->pixels() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = Byte(0.5f + 0.5f * std::cos(6.2832f * t));
            p[1] = Byte(0.5f + 0.5f * std::cos(6.2832f * (t - 0.33f)));
            p[2] = Byte(0.5f + 0.5f * std::cos(6.2832f * (t - 0.67f)));
            p[3] = Byte(1.0f - 0.5f * u);
        }
    tex->MarkDirty();
    return tex;
}

/// A cream egg-shaped disc, drawn here: the gallery shows the toolkit on pictures of its own and
/// names no asset of any game that the toolkit serves.
std::shared_ptr<Sprite> EggSprite() {
    const int n = 96;
    auto tex = std::make_shared<Texture>(n, n, "gallery_egg");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Distances are scaled by the half-axes, 34.56 pixels across and 43.2 down, so d = 1
            // is the outline of an ellipse. The + 0.5f samples pixel centres.
            float dx = (x + 0.5f - n / 2.0f) / (n * 0.36f),
                  dy = (y + 0.5f - n * 0.55f) / (n * 0.45f);
            float d = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = tex->pixels() + (static_cast<size_t>(y) * n + x) * 4;
            p[0] = 250, p[1] = 235, p[2] = 200;
            // The factor, here 19.2, sets the width of the soft rim: alpha is full up to d of
            // about 0.948 and reaches 0 at d = 1, which is roughly two pixels.
            p[3] = Byte((1 - d) * n * 0.2f);
        }
    tex->MarkDirty();
    auto s = Sprite::WholeTexture(tex);
    s->name = "gallery_egg";
    return s;
}

/// Places `o` by its top-left corner and size, measured from the parent's top-left corner.
RectTransform* Place(GameObject* o, float x, float y, float w, float h) {
    auto* rt = RectTransform::Ensure(o);
    // Both anchors sit on the parent's top-left corner and y points up, hence the minus sign
    // below. With a central pivot the anchored position is the rectangle's centre: the button at
    // 40, 206 with size 240 by 80 lands at (160, -246).
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({w, h});
    rt->SetAnchoredPosition({x + w / 2, -(y + h / 2)});
    return rt;
}

// Adds the RectTransform at once, since callers go on to use RectTransform::Of(o) without a null
// test.
GameObject* Node(GameObject* parent, const std::string& name) {
    auto* o = GameObject::Create(name, &parent->transform());
    RectTransform::Ensure(o);
    return o;
}

Image* AddImage(GameObject* parent, const std::string& name, float x, float y, float w, float h,
                Color c, std::shared_ptr<Sprite> sprite = nullptr) {
    auto* o = Node(parent, name);
    Place(o, x, y, w, h);
    auto* img = o->AddComponent<Image>();
    img->SetColor(c);
    if (sprite) {
        img->SetSprite(sprite);
        // A sprite without a border keeps the default simple type, where preserveAspect has an
        // effect: Image::Populate ignores that flag for sliced images.
        if (sprite->hasBorder()) img->type = Image::Type::Sliced;
    }
    return img;
}

Text* AddText(GameObject* parent, const std::string& name, float x, float y, float w, float h,
              const std::string& text, int size, TextAnchor align = TextAnchor::MiddleLeft) {
    auto* o = Node(parent, name);
    Place(o, x, y, w, h);
    auto* t = o->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetAlignment(align);
    t->SetColor(kTextColor);
    // Labels lie over clickable graphics, so they let the pointer through to the button, toggle or
    // field below.
    t->raycastTarget = false;
    return t;
}

Text* StretchText(GameObject* parent, const std::string& name, const std::string& text, int size,
                  TextAnchor align) {
    auto* o = Node(parent, name);
    RectTransform::Of(o)->Stretch();
    auto* t = o->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetAlignment(align);
    t->SetColor(kTextColor);
    t->raycastTarget = false;
    return t;
}

/// A toggle: a box with a check mark and a label.
Toggle* AddToggle(GameObject* parent, const std::string& name, const std::string& label,
                  const std::shared_ptr<Sprite>& rounded) {
    auto* o = Node(parent, name);
    RectTransform::Of(o)->SetSizeDelta({200, 60});
    auto* hit = o->AddComponent<Image>();  // the whole toggle takes the click
    // Graphic::HitTest looks at the rectangle and not at the colour, so a clear image still
    // catches the pointer between box and label.
    hit->SetColor(Color::Clear());
    auto* box = AddImage(o, "Box", 6, 10, 40, 40, Color::White(), rounded);
    auto* check = AddImage(box->gameObject(), "Check", 8, 8, 24, 24, kAccent, rounded);
    check->raycastTarget = false;
    AddText(o, "Label", 56, 0, 140, 60, label, 28);
    auto* t = o->AddComponent<Toggle>();
    t->targetGraphic = box;
    t->graphic = check->gameObject();
    return t;
}

// The scene argument goes unused: the canvas is created without a parent and the other objects
// hang below it. Listeners keep Handles to the labels they write and test them first, because a
// label can be gone when its widget reports.
void BuildGallery(Scene&) {
    auto rounded = RoundedSprite();

    auto* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<GraphicRaycaster>();
    GameObject* root = canvasObject;

    auto* bg = AddImage(root, "Background", 0, 0, kDesignWidth, kDesignHeight, kBackground);
    RectTransform::Of(bg->gameObject())->Stretch();

    AddText(root, "Title", 0, 16, 720, 64, "控件展示", 44, TextAnchor::MiddleCenter)->SetBold(true);
    AddText(root, "ChineseText", 40, 86, 640, 50, "你好，世界！这是一行中文文本。", 30);
    // Covers a named colour, hex with and without alpha, bold, and an unknown colour name, to show
    // what becomes of a bad tag.
    AddText(root, "RichText", 40, 140, 640, 50,
            "<color=red>红色</color> <color=#33DD55>绿色</color> <color=#4499FFFF>蓝色</color> "
            "<b>粗体</b> <color=nope>坏标签</color>",
            28);

    // Button and its click counter.
    auto* buttonImage = AddImage(root, "Button", 40, 206, 240, 80, Color::White(), rounded);
    buttonImage->SetColor(kAccent);
    auto* button = buttonImage->gameObject()->AddComponent<Button>();
    StretchText(buttonImage->gameObject(), "Label", "按钮", 32, TextAnchor::MiddleCenter);
    auto* clickCount = AddText(root, "ClickCount", 310, 206, 370, 80, "点击次数：0", 30);
    Handle<Text> clickText(clickCount);
    // The count lives on the heap so that copies of the listener share it, and so that the
    // non-mutable lambda, whose captures are const, can still raise it.
    auto clicks = std::make_shared<int>(0);
    button->onClick.AddListener([clickText, clicks] {
        ++*clicks;
        if (clickText) clickText->SetText("点击次数：" + std::to_string(*clicks));
    });

    // A filled bar inside a sliced frame.
    auto* bar = AddImage(root, "Bar", 40, 304, 640, 44, kPanel, rounded);
    // Inset by 6 within the frame. At 0.6 the drawn part is 376.8 of the 628 units. The caption
    // below is fixed text and must be changed along with the amount.
    auto* fill = AddImage(bar->gameObject(), "Fill", 6, 6, 628, 32, kAccent);
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Horizontal;
    fill->SetFillAmount(0.6f);
    fill->raycastTarget = false;
    AddText(root, "BarLabel", 40, 350, 640, 36, "进度 60%", 24, TextAnchor::MiddleCenter);

    // A toggle group in a horizontal layout.
    auto* options = Node(root, "Options");
    Place(options, 40, 392, 640, 60);
    auto* row = options->AddComponent<HorizontalLayoutGroup>();
    // Three toggles of 200 and two gaps of 20 make 640, the exact width of Options; another option
    // or a wider gap would need a new size.
    row->spacing = 20;
    auto* group = options->AddComponent<ToggleGroup>();
    auto* selection = AddText(root, "Selection", 40, 456, 360, 44, "已选择：选项一", 28);
    Handle<Text> selectionText(selection);
    const char* names[] = {"选项一", "选项二", "选项三"};
    for (int i = 0; i < 3; ++i) {
        auto* t = AddToggle(options, "Option" + std::to_string(i + 1), names[i], rounded);
        t->SetGroup(group);
        // The Selection text already names the first option, so the starting state is set without
        // a notification.
        if (i == 0) t->SetIsOnWithoutNotify(true);
        std::string label = names[i];
        t->onValueChanged.AddListener([selectionText, label](bool on) {
            // An option that turns off leaves the text alone, so the result does not depend on
            // whether the old or the new option reports first.
            if (on && selectionText) selectionText->SetText("已选择：" + label);
        });
    }
    // Runs after the loop so that all three toggles exist when the row is laid out.
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform::Of(options));

    auto* sw = AddToggle(root, "Switch", "开关", rounded);
    Place(sw->gameObject(), 420, 448, 140, 60);
    auto* switchLabel = AddText(root, "SwitchLabel", 560, 448, 140, 60, "开关：关", 26);
    Handle<Text> switchText(switchLabel);
    sw->onValueChanged.AddListener([switchText](bool on) {
        if (switchText) switchText->SetText(on ? "开关：开" : "开关：关");
    });

    // A digits-only input field with a placeholder and an echo of what was typed.
    auto* inputImage = AddImage(root, "Input", 40, 516, 400, 70, Color::White(), rounded);
    auto* input = inputImage->gameObject()->AddComponent<InputField>();
    input->contentType = InputField::ContentType::DigitsOnly;
    input->characterLimit = 11;
    auto* inputText = AddText(inputImage->gameObject(), "Text", 16, 0, 368, 70, "", 30);
    // The near-white colour from AddText would vanish on the white field.
    inputText->SetColor({0.1f, 0.1f, 0.1f, 1});
    auto* placeholder =
        AddText(inputImage->gameObject(), "Placeholder", 16, 0, 368, 70, "请输入数字", 30);
    placeholder->SetColor({0.5f, 0.5f, 0.5f, 1});
    // InputField::Refresh checks both handles before use, so they may be set after the component
    // exists.
    input->textComponent = inputText;
    input->placeholder = placeholder->gameObject();
    auto* echo = AddText(root, "InputEcho", 460, 516, 220, 70, "输入：", 28);
    Handle<Text> echoText(echo);
    // The value arrives filtered: typing 12a echoes 12, and text still being composed in the IME
    // is not echoed.
    input->onValueChanged.AddListener([echoText](const std::string& v) {
        if (echoText) echoText->SetText("输入：" + v);
    });

    // Images: a sliced panel, a raw image, an egg and its silhouette.
    AddImage(root, "Panel", 40, 604, 180, 120, kPanel, rounded);
    auto* raw = Node(root, "Raw");
    Place(raw, 236, 604, 180, 120);
    raw->AddComponent<RawImage>()->texture = GradientTexture();
    std::shared_ptr<Sprite> egg = EggSprite();
    // The square egg keeps its shape in the 110 by 120 rectangle: it is drawn 110 by 110 with 5
    // units free above and below. The silhouette shares the sprite and differs by its effect
    // alone.
    auto* eggImage = AddImage(root, "Egg", 440, 604, 110, 120, Color::White(), egg);
    eggImage->preserveAspect = true;
    auto* silhouette = AddImage(root, "Silhouette", 570, 604, 110, 120, Color::White(), egg);
    silhouette->preserveAspect = true;
    silhouette->gameObject()->AddComponent<ColorEffect>()->SetStrength(1);

    // A recycling list of 100 rows in a scroll view, with a vertical scroll bar.
    auto* listBg = AddImage(root, "List", 40, 744, 600, 500, kPanel, rounded);
    auto* list = listBg->gameObject();
    auto* viewport = Node(list, "Viewport");
    RectTransform::Of(viewport)->Stretch();
    // On stretched anchors the size delta is added to the parent's size, so the viewport is 588 by
    // 488 and rows are clipped inside the list's frame.
    RectTransform::Of(viewport)->SetSizeDelta({-12, -12});
    viewport->AddComponent<RectMask>();
    auto* content = Node(viewport, "Content");
    auto* scroll = list->AddComponent<ScrollRect>();
    scroll->content = RectTransform::Of(content);
    scroll->viewport = RectTransform::Of(viewport);
    scroll->horizontal = false;

    auto* barTrack = AddImage(root, "ListScrollbar", 652, 744, 28, 500, kPanel, rounded);
    auto* sliding = Node(barTrack->gameObject(), "SlidingArea");
    RectTransform::Of(sliding)->Stretch();
    auto* handle = Node(sliding, "Handle");
    auto* handleImage = handle->AddComponent<Image>();
    handleImage->SetSprite(rounded);
    handleImage->type = Image::Type::Sliced;
    handleImage->SetColor(kAccent);
    auto* scrollbar = barTrack->gameObject()->AddComponent<Scrollbar>();
    scrollbar->direction = Scrollbar::Direction::BottomToTop;
    scrollbar->handleRect = RectTransform::Of(handle);
    scrollbar->targetGraphic = handleImage;
    scroll->verticalScrollbar = scrollbar;

    auto* listView = list->AddComponent<ListView>();
    listView->itemSpacing = 6;
    listView->paddingTop = 6;
    // The template must be registered before InitListView, whose callback asks for it by name. The
    // sprite is captured by value, so the factory can still make rows after BuildGallery has
    // returned.
    listView->AddItemTemplate("Row", [rounded](Transform* parent) {
        auto* rowObject = GameObject::Create("Row", parent);
        auto* rt = RectTransform::Ensure(rowObject);
        rt->SetSizeDelta({570, 70});
        auto* img = rowObject->AddComponent<Image>();
        img->SetSprite(rounded);
        img->type = Image::Type::Sliced;
        StretchText(rowObject, "Label", "", 28, TextAnchor::MiddleCenter);
        return rowObject;
    });
    // Rows are recycled, so the callback sets both colour and text on each call; anything left
    // unset would still show the row's former index. Index 0 reads 第1行 on the lighter shade, index
    // 99 reads 第100行 on the darker.
    listView->InitListView(100, [](ListView& lv, int index) -> GameObject* {
        GameObject* r = lv.NewListViewItem("Row");
        if (!r) return nullptr;
        if (auto* img = r->GetComponent<Image>())
            img->SetColor(index % 2 ? Color{0.30f, 0.34f, 0.44f, 1}
                                    : Color{0.36f, 0.40f, 0.52f, 1});
        if (auto* label = r->transform().Find("Label"))
            if (auto* t = label->gameObject()->GetComponent<Text>())
                t->SetText("第" + std::to_string(index + 1) + "行");
        return r;
    });
}

}  // namespace

void RegisterGallery(SceneManager& scenes) {
    scenes.Register("Gallery", BuildGallery);
}

}  // namespace engine::ui
