#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/services/common/Result.h"

namespace engine {
class App;
}

namespace engine::automation {

using Json = nlohmann::ordered_json;

/// The automation's commands: one JSON object in, one JSON object out (docs/automation.md).
/// Runs between frames on the main thread; commands that need frames (frames, advance, tap,
/// drag, type, key) step the application through `stepFrame`. Pointer commands go through the
/// event system's injection calls, exactly as the window's mouse does. A bad command answers
/// {"ok": false, "error": ...} and changes nothing.
class Automation {
  public:
    using StepFrame = std::function<void()>;
    /// Renders the current UI into a 720 x 1280 PNG; returns an error text, empty on success.
    using Screenshot = std::function<std::string(const std::string& file)>;

    Automation(StepFrame stepFrame, Screenshot screenshot);

    /// Executes one command line; returns the answer line (without a line break). An empty line
    /// is one the transport dropped for its length.
    std::string HandleLine(const std::string& line);
    Json Execute(const Json& command);

    /// Every active object of the loaded scenes, depth first.
    static Json Dump();
    /// The dump entry of one object.
    static Json Describe(GameObject& object);
    /// "Root/Child/Leaf" from the scene root.
    static std::string PathOf(const GameObject& object);

    /// Resolves a target: {"path"}, {"name"}, {"ref": "Type.field"} (chains and indices as in
    /// "Type.list[2].field"), {"ref": "Type"} (the object of the first live component of that
    /// registered type) or {"x", "y"} (design units).
    /// `object` is null for a point target. False with `error` set when nothing matches.
    static bool ResolveTarget(const Json& target, GameObject*& object, Vec2& point,
                              std::string& error);
    /// The object found by a '/'-separated path from a scene root (active objects only).
    static GameObject* FindByPath(const std::string& path);
    /// The first active object of the loaded scenes carrying a component of a registered type.
    static GameObject* FindByComponentType(const std::string& typeName);

  private:
    Json Frames(const Json& c);
    Json Advance(const Json& c);
    Json Tap(const Json& c);
    Json Drag(const Json& c);
    Json Type(const Json& c);
    Json Key(const Json& c);
    Json Find(const Json& c);
    Json TakeScreenshot(const Json& c);
    /// {"cmd": "prefs", "key": K}: the stored preference's text, null when absent.
    Json ReadPref(const Json& c);
    Json SetClock(const Json& c);

    StepFrame stepFrame_;
    Screenshot screenshot_;
};

/// The Unix milliseconds of an ISO 8601 date-time (a text without a zone is local time), for
/// the "clock" command and the --clock option.
Result<int64_t> ParseClock(std::string_view text);

}  // namespace engine::automation
