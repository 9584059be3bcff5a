/*
 * Answers one-line JSON commands that drive the running app: HandleLine parses a line, Execute
 * picks the handler by "cmd", and the handler's JSON goes back as one line of text. Handlers check
 * their arguments first and report a bad one through Error, while an exception from a handler is
 * turned into an error answer in Execute. Simulated input is injected into the EventSystem and
 * then carried through by calling stepFrame_, so the app has run those frames by the time the
 * answer is built. Commands aimed at something on screen share ResolveTarget, which yields a point
 * and, unless raw coordinates were given, an object. Find and Dump both report objects through
 * Describe.
 */
#include "engine/automation/Automation.h"

#include <algorithm>
#include <cmath>

#include "engine/automation/Transport.h"
#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/resources/Template.h"
#include "engine/services/Services.h"
#include "engine/services/json/Json.h"
#include "engine/services/prefs/PrefsStore.h"
#include "engine/services/time/DateTime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::automation {

namespace {

// These limits are also written out in the handlers' error texts (7 * 24 * 3600 is the 604800 that
// Advance quotes), so a change here needs the same change there.
constexpr int kMaxFrames = 1'000'000;
constexpr double kMaxAdvance = 7 * 24 * 3600.0;
constexpr double kMaxClockShift = 100 * 366 * 24 * 3600.0;
constexpr int kMaxDragSteps = 1000;

Json Error(std::string why) {
    return Json{{"ok", false}, {"error", std::move(why)}};
}
Json Ok() {
    return Json{{"ok", true}};
}

// False when the key is absent, isn't a number or isn't finite. An absent key leaves `out`
// untouched, which lets callers set a default beforehand and test for the key themselves.
bool Number(const Json& c, const char* key, double& out) {
    if (!c.contains(key) || !c[key].is_number()) return false;
    out = c[key].get<double>();
    return std::isfinite(out);
}

// Two decimals keep answers short and steady: 12.3456 becomes 1234.56, rounds to 1235 and comes
// back as 12.35.
float Round2(float v) {
    return std::round(v * 100.0f) / 100.0f;
}

// The upright box around the four corners. A rotated object gets a box larger than itself: a
// square of side 10 turned by 45 degrees reports about 14.14 each way. The centre, which is what
// pointers aim at, stays the same.
std::optional<ui::Rect> ScreenRectOf(GameObject& o) {
    auto* rt = o.GetComponent<ui::RectTransform>();
    if (!rt) return std::nullopt;
    auto corners = rt->GetWorldCorners();
    float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return ui::Rect::MinMax(x0, y0, x1, y1);
}

}  // namespace

// `stepFrame` must be callable, since the handlers invoke it without a test; `screenshot` may be
// empty, and TakeScreenshot then answers with an error.
Automation::Automation(StepFrame stepFrame, Screenshot screenshot)
    : stepFrame_(std::move(stepFrame)), screenshot_(std::move(screenshot)) {}

// An empty line stands for one that was dropped for its length, so it gets its own error rather
// than the parser's.
std::string Automation::HandleLine(const std::string& line) {
    Json answer;
    if (line.empty()) {
        answer =
            Error("line longer than " + std::to_string(Transport::kMaxLine) + " bytes; dropped");
    } else if (auto command = json::Parse(line); !command || !command->is_object()) {
        // The engine's reader refuses deep nesting before parsing, so neither the parse nor
        // the copy of "id" below can run out of stack.
        answer = Error("not a JSON object");
    } else {
        answer = Execute(*command);
    }
    // An indent of -1 keeps the answer on one line. Object names or texts may hold invalid UTF-8,
    // on which a strict dump would throw, and this call is outside Execute's try block; `replace`
    // substitutes such bytes instead.
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json Automation::Execute(const Json& c) {
    if (!c.contains("cmd") || !c["cmd"].is_string()) return Error("missing \"cmd\"");
    const std::string cmd = c["cmd"].get<std::string>();
    Json answer;
    try {
        if (cmd == "frames")
            answer = Frames(c);
        else if (cmd == "advance")
            answer = Advance(c);
        else if (cmd == "dump")
            answer = Json{{"ok", true}, {"objects", Dump()}};
        else if (cmd == "find")
            answer = Find(c);
        else if (cmd == "tap")
            answer = Tap(c);
        else if (cmd == "drag")
            answer = Drag(c);
        else if (cmd == "type")
            answer = Type(c);
        else if (cmd == "key")
            answer = Key(c);
        else if (cmd == "screenshot")
            answer = TakeScreenshot(c);
        else if (cmd == "prefs")
            answer = ReadPref(c);
        else if (cmd == "pause" || cmd == "resume") {
            App::Current().SetPaused(cmd == "pause");
            answer = Json{{"ok", true}, {"paused", App::Current().paused()}};
        } else if (cmd == "clock")
            answer = SetClock(c);
        else if (cmd == "quit") {
            App::Current().Quit();
            answer = Ok();
        } else {
            answer = Error("unknown command \"" + cmd + "\"");
        }
    } catch (const std::exception& e) {
        // Whatever a command trips over is reported, never carried into the frame loop.
        answer = Error(std::string("command failed: ") + e.what());
    }
    // Done after the try block, so failed commands echo "id" as well and the sender can match them
    // up. Only the early return for a missing "cmd" goes without it.
    if (c.contains("id")) answer["id"] = c["id"];
    return answer;
}

// "count" may be left out and is then 1. Zero is allowed and just reports the current frame
// number; 2.5 is refused because it differs from its floor.
Json Automation::Frames(const Json& c) {
    double n = 1;
    if (c.contains("count") &&
        (!Number(c, "count", n) || n < 0 || n > kMaxFrames || n != std::floor(n)))
        return Error("\"count\" must be a whole number from 0 to 1000000");
    // The range check above makes the cast to int exact. A quit request ends the loop early and
    // the answer is still ok, so "frame" tells how far it got.
    for (int i = 0; i < static_cast<int>(n) && !App::Current().quitRequested(); ++i) stepFrame_();
    return Json{{"ok", true}, {"frame", App::Current().frameCount()}};
}

// Progress is measured in unscaled time, so a changed time scale doesn't alter how long this runs;
// the "time" in the answer is the clock's other reading, time().
Json Automation::Advance(const Json& c) {
    double s = 0;
    if (!Number(c, "seconds", s) || s < 0 || s > kMaxAdvance)
        return Error("\"seconds\" must be a number from 0 to 604800");
    App& app = App::Current();
    const double step = app.config().fixedDelta;
    // The small slack absorbs rounding in the summed frame times. If five frames of 0.02 add up to
    // a hair under 0.1, a request for 0.1 seconds still ends there instead of running a sixth.
    // With 0 seconds the target already lies behind the clock and no frame runs.
    const double target = app.clock().unscaledTime() + s - 1e-9;
    while (app.clock().unscaledTime() < target && !app.quitRequested()) {
        const double before = app.clock().unscaledTime();
        stepFrame_();
        // A real clock that did not move (paused machine) must not spin here for ever.
        if (app.clock().unscaledTime() <= before) app.Step(step);
    }
    return Json{{"ok", true}, {"time", app.clock().time()}, {"frame", app.frameCount()}};
}

Json Automation::Find(const Json& c) {
    GameObject* o = nullptr;
    Vec2 p;
    std::string error;
    // `error` is empty only when the key is absent, because ResolveTarget sets a text on each path
    // that returns false. Tap and Drag rely on the same thing.
    if (!c.contains("target") || !ResolveTarget(c["target"], o, p, error))
        return Error(error.empty() ? "missing \"target\"" : error);
    // Bare coordinates leave `o` null, so the object is whatever the raycast hits there. A target
    // given by path, name or ref skips the raycast and is described even when something covers it.
    if (!o) {
        auto hit = input::EventSystem::Current().Raycast(p);
        if (!hit.isValid()) return Error("nothing under the point");
        o = hit.gameObject.Get();
    }
    return Json{{"ok", true}, {"object", Describe(*o)}};
}

Json Automation::Tap(const Json& c) {
    GameObject* o = nullptr;
    Vec2 p;
    std::string error;
    if (!c.contains("target") || !ResolveTarget(c["target"], o, p, error))
        return Error(error.empty() ? "missing \"target\"" : error);
    auto& events = input::EventSystem::Current();
    // Taken before the press, because the tap itself may close or move what lies under the point.
    // The result only feeds "hit" in the answer: the events go to the point whatever is there, so
    // a sender can compare "hit" with its target to notice that something else was in the way.
    auto hit = events.Raycast(p);
    events.InjectPointerMove(p);
    events.InjectPointerDown(p);
    // Press and release each get a frame of their own, so the app sees the pointer held down
    // before it is let go.
    stepFrame_();
    events.InjectPointerUp(p);
    stepFrame_();
    Json answer{{"ok", true}, {"x", Round2(p.x)}, {"y", Round2(p.y)}};
    GameObject* hitObject = hit.gameObject.Get();
    answer["hit"] = hitObject ? Json(PathOf(*hitObject)) : Json(nullptr);
    return answer;
}

Json Automation::Drag(const Json& c) {
    GameObject* o = nullptr;
    Vec2 from, to;
    std::string error;
    if (!c.contains("from") || !ResolveTarget(c["from"], o, from, error))
        return Error(error.empty() ? "missing \"from\"" : "from: " + error);
    // Both ends are resolved before the press, so the destination is fixed even if the drag moves
    // objects about. `o` is overwritten here and not used; only the points matter.
    if (!c.contains("to") || !ResolveTarget(c["to"], o, to, error))
        return Error(error.empty() ? "missing \"to\"" : "to: " + error);
    double steps = 10;
    if (c.contains("steps") && (!Number(c, "steps", steps) || steps < 1 || steps > kMaxDragSteps ||
                                steps != std::floor(steps)))
        return Error("\"steps\" must be a whole number from 1 to 1000");
    auto& events = input::EventSystem::Current();
    events.InjectPointerMove(from);
    events.InjectPointerDown(from);
    stepFrame_();
    const int n = static_cast<int>(steps);
    for (int i = 1; i <= n; ++i) {
        // Starts at 1 because the pointer is already at `from`. With n = 4 and x going from 0 to
        // 100, the moves land on 25, 50, 75 and 100, so the pointer has spent a frame at `to`
        // before the release. The whole drag takes n + 2 frames.
        events.InjectPointerMove(Lerp(from, to, static_cast<float>(i) / static_cast<float>(n)));
        stepFrame_();
    }
    events.InjectPointerUp(to);
    stepFrame_();
    return Json{{"ok", true}};
}

Json Automation::Type(const Json& c) {
    if (!c.contains("text") || !c["text"].is_string()) return Error("missing \"text\"");
    auto& events = input::EventSystem::Current();
    // The optional tap runs its two frames first, which gives the field the chance to take focus
    // before wantsTextInput is asked below. A failed tap is returned as this command's answer.
    if (c.contains("target")) {
        Json tap = c;
        tap["cmd"] = "tap";
        Json answer = Tap(tap);
        if (!answer["ok"].get<bool>()) return answer;
    }
    if (!events.wantsTextInput())
        return Error("nothing takes text input (tap an input field first)");
    events.InjectText(c["text"].get<std::string>());
    stepFrame_();
    return Ok();
}

Json Automation::Key(const Json& c) {
    if (!c.contains("key") || !c["key"].is_string()) return Error("missing \"key\"");
    static const std::pair<const char*, input::Key> kKeys[] = {
        {"escape", input::Key::Escape},
        {"back", input::Key::Escape},
        {"return", input::Key::Return},
        {"enter", input::Key::Return},
        {"backspace", input::Key::Backspace},
        {"delete", input::Key::Delete},
        {"tab", input::Key::Tab},
        {"left", input::Key::Left},
        {"right", input::Key::Right},
        {"up", input::Key::Up},
        {"down", input::Key::Down},
        {"home", input::Key::Home},
        {"end", input::Key::End},
    };
    std::string name = c["key"].get<std::string>();
    // Key names match in any letter case. The parameter is unsigned char because std::tolower is
    // undefined for negative values, which a plain char can hold for non-ASCII bytes.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    for (const auto& [n, key] : kKeys) {
        if (name != n) continue;
        auto& events = input::EventSystem::Current();
        // As in Tap, key down and key up fall in separate frames.
        events.InjectKey(key, true);
        stepFrame_();
        events.InjectKey(key, false);
        stepFrame_();
        return Ok();
    }
    return Error("unknown key \"" + c["key"].get<std::string>() + "\"");
}

Json Automation::TakeScreenshot(const Json& c) {
    if (!c.contains("file") || !c["file"].is_string() || c["file"].get<std::string>().empty())
        return Error("missing \"file\"");
    const std::string file = c["file"].get<std::string>();
    // The callback returns an error text, and an empty one means success.
    std::string error = screenshot_ ? screenshot_(file) : "screenshots are not available";
    if (!error.empty()) return Error(error);
    return Json{{"ok", true}, {"file", file}, {"width", 720}, {"height", 1280}};
}

Json Automation::SetClock(const Json& c) {
    App& app = App::Current();
    const bool set = c.contains("set"), shift = c.contains("shift");
    // The two flags are equal when both keys are present or neither is, so this one test refuses
    // both cases.
    if (set == shift) return Error("give either \"set\" (ISO 8601) or \"shift\" (seconds)");
    if (set) {
        if (!c["set"].is_string()) return Error("\"set\" must be an ISO 8601 text");
        auto ms = ParseClock(c["set"].get<std::string>());
        if (!ms) return Error(ms.error());
        app.clock().SetWallClockMs(*ms);
    } else {
        double s = 0;
        if (!Number(c, "shift", s) || std::fabs(s) > kMaxClockShift)
            return Error("\"shift\" must be a number of seconds within 100 years");
        // Relative to the wall clock as it stands, so repeated shifts add up. The cast drops
        // fractions of a millisecond: 1.2345 seconds adds 1234. The limit checked above keeps the
        // product near 3.2e12 at most, far inside int64_t.
        app.clock().SetWallClockMs(app.clock().wallClockMs() + static_cast<int64_t>(s * 1000));
    }
    // Read back from the clock, so both commands answer with the time now in force.
    const int64_t now = app.clock().wallClockMs();
    return Json{
        {"ok", true}, {"unixMs", now}, {"utc", DateTime::FromUnixMilliseconds(now).ToIso8601()}};
}

Result<int64_t> ParseClock(std::string_view text) {
    auto parsed = DateTime::ParseIso8601(text);
    if (!parsed)
        return engine::Error{"not an ISO 8601 date-time: " + std::string(text.substr(0, 64))};
    // A text without a zone is the local wall clock (Unspecified converts as local).
    return parsed->ToUnixMilliseconds();
}

Json Automation::ReadPref(const Json& c) {
    if (!c.contains("key") || !c["key"].is_string()) return Error("missing \"key\"");
    const std::string key = c["key"].get<std::string>();
    auto value = Services::Prefs().Get(key);
    // A key that isn't stored is not an error: it answers ok with a null value, which keeps it
    // distinct from a stored empty text.
    if (!value) return Json{{"ok", true}, {"key", key}, {"value", nullptr}};
    // The stored text of every kind, as the sqlite3 tool would show it.
    std::string text;
    if (auto* s = std::get_if<std::string>(&*value)) {
        text = *s;
    } else if (auto* i = std::get_if<std::int32_t>(&*value)) {
        text = std::to_string(*i);
    } else {
        // Goes through the JSON writer because std::to_string prints a fixed six decimals: 0.5
        // comes out as "0.5", not "0.500000".
        Json f = std::get<float>(*value);
        text = f.dump();
    }
    return Json{{"ok", true}, {"key", key}, {"value", text}};
}

// ---------------------------------------------------------------------------------------------

std::string Automation::PathOf(const GameObject& object) {
    // Builds the path from the object up to its root, such as "Canvas/Panel/Ok", in the form
    // FindByPath takes. Siblings with the same name share a path, so looking it up again may give
    // a different one of them.
    std::string path = object.name();
    for (const GameObject* p = object.parentObject(); p; p = p->parentObject())
        path = p->name() + "/" + path;
    return path;
}

GameObject* Automation::FindByPath(const std::string& path) {
    if (path.empty()) return nullptr;
    const size_t slash = path.find('/');
    // "Canvas/Panel/Ok" splits into the root name "Canvas" and "Panel/Ok" for Transform::Find.
    // Without a slash, substr takes the whole text as the root's name.
    const std::string rootName = path.substr(0, slash);
    for (Scene* scene : App::Current().scenes().loadedScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (root->name() != rootName || !root->activeInHierarchy()) continue;
            if (slash == std::string::npos) return root;
            Transform* t = root->transform().Find(path.substr(slash + 1));
            // A missing or inactive child doesn't end the search, as a later root or scene may
            // hold the same path.
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
    }
    return nullptr;
}

GameObject* Automation::FindByComponentType(const std::string& typeName) {
    const resources::ComponentType* type = resources::TypeRegistry::Current().Find(typeName);
    // An unknown type name and a type registered without a `find` function both count as not
    // found.
    if (!type || !type->find) return nullptr;
    GameObject* found = nullptr;
    for (Scene* scene : App::Current().scenes().loadedScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            root->VisitSubtree(false, [&](const GameObject& o) {
                if (!found && !o.IsDestroying() && type->find(o))
                    found = const_cast<GameObject*>(&o);
                // Returning false ends the visit at the first match; the outer loops then stop on
                // `found`.
                return !found;
            });
            if (found) return found;
        }
    }
    return nullptr;
}

bool Automation::ResolveTarget(const Json& t, GameObject*& object, Vec2& point,
                               std::string& error) {
    // Cleared first because a null object together with a true result is how callers learn that
    // the target was bare coordinates.
    object = nullptr;
    if (!t.is_object()) return error = "a target is an object", false;
    // Coordinates win over the other keys, and either one alone selects this branch, so {"x": 5}
    // fails for want of "y" even when a "path" is given.
    if (t.contains("x") || t.contains("y")) {
        double x = 0, y = 0;
        if (!Number(t, "x", x) || !Number(t, "y", y))
            return error = "\"x\" and \"y\" must be numbers", false;
        point = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }
    std::string label;
    if (t.contains("path") && t["path"].is_string()) {
        label = t["path"].get<std::string>();
        object = FindByPath(label);
    } else if (t.contains("name") && t["name"].is_string()) {
        label = t["name"].get<std::string>();
        object = GameObject::Find(label);
    } else if (t.contains("ref") && t["ref"].is_string()) {
        label = t["ref"].get<std::string>();
        // A dot tells the two kinds of ref apart: without one it names a component type and takes
        // the first object that has it, with one it is a key in the binding table.
        object = label.find('.') == std::string::npos
                     ? FindByComponentType(label)
                     : resources::BindingTable::Current().Find(label);
    } else {
        return error = "a target has \"path\", \"name\", \"ref\" or \"x\" and \"y\"", false;
    }
    if (!object) return error = "no active object \"" + label + "\"", false;
    // The point is required even for Find, so an object without a RectTransform can't be a target,
    // though Dump still lists it.
    auto rect = ScreenRectOf(*object);
    if (!rect) return error = "\"" + label + "\" has no rectangle on screen", false;
    point = rect->center();
    return true;
}

// Keys that depend on a component are left out when the object lacks it, so readers must test for
// them; "alpha" is present either way.
Json Automation::Describe(GameObject& o) {
    Json e;
    e["path"] = PathOf(o);
    e["name"] = o.name();
    Json types = Json::array();
    for (const auto& c : o.components()) types.push_back(c->TypeName());
    e["components"] = std::move(types);
    if (auto r = ScreenRectOf(o))
        e["rect"] = {Round2(r->x), Round2(r->y), Round2(r->width), Round2(r->height)};
    const Vec3 s = o.transform().localScale();
    e["scale"] = {Round2(s.x), Round2(s.y)};
    if (auto* text = o.GetComponent<ui::Text>()) e["text"] = text->text();
    if (auto* image = o.GetComponent<ui::Image>()) {
        if (image->sprite()) e["sprite"] = image->sprite()->name;
        e["fillAmount"] = Round2(image->fillAmount());
    }
    if (auto* g = o.GetComponent<ui::Graphic>()) {
        // The graphic's own alpha times that of its canvas groups: 0.5 under a group state of 0.5
        // reports 0.25. Objects without a graphic report the group state alone.
        e["alpha"] = Round2(g->alpha() * ui::CanvasGroup::StateOf(&o).alpha);
    } else {
        e["alpha"] = Round2(ui::CanvasGroup::StateOf(&o).alpha);
    }
    if (auto* sel = o.GetComponent<ui::Selectable>()) e["interactable"] = sel->IsInteractable();
    if (auto* toggle = o.GetComponent<ui::Toggle>()) e["isOn"] = toggle->isOn();
    return e;
}

// The result is one flat array across the loaded scenes; the hierarchy shows only in each entry's
// "path".
Json Automation::Dump() {
    Json out = Json::array();
    for (Scene* scene : App::Current().scenes().loadedScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            root->VisitSubtree(false, [&](const GameObject& o) {
                out.push_back(Describe(const_cast<GameObject&>(o)));
                return true;
            });
        }
    }
    return out;
}

}  // namespace engine::automation
