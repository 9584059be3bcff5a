#pragma once

// A fresh application with a temporary assets folder for dialog templates.

#include <gtest/gtest.h>

#include <string>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/DialogTypes.h"
#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "support/TestKit.h"

namespace dialog_test {

class DialogFixture : public ::testing::Test {
  protected:
    engine::App app;
    testkit::TempDir dir;

    void SetUp() override {
        engine::resources::Resources::Current().SetRoot(dir.path());
        BaseFramework::InstallPresentation(app);
    }

    /// A dialog template: canvas, raycaster and background on the root, a content panel, and
    /// the dialog component with `settings` (JSON members, may be empty).
    void WriteDialog(const std::string& type, const std::string& settings = "") {
        std::string extra = settings.empty() ? "" : ", " + settings;
        dir.Write("Dialog/" + type + ".json", R"({"name": ")" + type + R"(", "rect": {},
                      "components": [{"type": "Canvas"}, {"type": "GraphicRaycaster"},
                                     {"type": "Image"}, {"type": ")" +
                                                  type + "\"" + extra +
                                                  R"(}],
                      "children": [{"name": "Content", "rect": {}}]})");
    }

    int CountNamed(const std::string& name) {
        int n = 0;
        for (auto* scene : app.scenes().loadedScenes())
            for (auto* root : scene->GetRootGameObjects()) n += root->name() == name ? 1 : 0;
        return n;
    }
};

}  // namespace dialog_test
