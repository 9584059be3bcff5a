#!/usr/bin/env python3
"""Writes the start-up scenes and the session's dialogs.

- assets/scenes/Splash.json: the first screen (the nest of eggs on a warm sky), handing over to
  the loading screen at once.
- assets/scenes/Loading.json: the nest, the game's name and the progress bar with the hammer
  riding its end; the game manager starts here.
- assets/Dialog/NetworkErrorDialog.json (retry or quit after a failed server request),
  NewAppVersionDialog.json (a required update) and OutlineRewardDialog.json (the offline reward).

Run `python3 tools/scenes/make_boot.py` after editing; tools/check_generated.sh compares.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_main_scene import (UI, EGGS, W, audio_manager, centred, image, node, outline, place,  # noqa: E402
                             ref, stretch, text, write_json)
from make_dialogs import BROWN, button, close_button, dialog, icon_label, title  # noqa: E402

LOADING = "SpriteAtlas/Loading:"
SKY = "#FFE3A8"
BAR_W, BAR_H = 520, 40


def nest(y):
    return node("Nest", place((W - 340) // 2, y, 340, 250),
                [image(LOADING + "nest_eggs", raycast=False)])


def game_name(y):
    return node("Title", place(60, y, W - 120, 110),
                [text("蛋蛋合成", 84, color=BROWN, bold=True)])


def splash_scene():
    canvas = node("SplashCanvas", stretch(), [{"type": "Canvas"}],
                  [node("Background", stretch(), [image(color=SKY, raycast=False)]),
                   nest(460), game_name(740)])
    return {"objects": [canvas, {"name": "Splash", "components": [{"type": "Splash"}]},
                        audio_manager()]}


def loading_scene():
    bar_y = 1000
    track = node("BarTrack", place((W - BAR_W) // 2, bar_y, BAR_W, BAR_H),
                 [image(LOADING + "loading_track", sliced=True, raycast=False)],
                 [node("Bar", {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
                               "sizeDelta": [BAR_W, BAR_H], "anchoredPosition": [0, 0]},
                       [{"type": "Image", "sprite": LOADING + "loading_fill", "imageType": "Filled",
                         "fillMethod": "Horizontal", "fillAmount": 0, "raycastTarget": False}],
                       [node("Hammer", {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                                        "pivot": [0.5, 0.5], "sizeDelta": [96, 96],
                                        "anchoredPosition": [-30, 0]},
                             [image(LOADING + "loading_hammer", raycast=False)])])])
    hint = node("Hint", place(60, bar_y + 60, W - 120, 50),
                [text("正在进入游戏…", 30, color=BROWN)])
    canvas = node("LoadingCanvas", stretch(),
                  [{"type": "Canvas"}, {"type": "GraphicRaycaster"},
                   {"type": "Loading", "bar": ref("BarTrack/Bar", "Image"),
                    "hammer": ref("BarTrack/Bar/Hammer")}],
                  [node("Background", stretch(), [image(color=SKY)]),
                   # Where the start screen has them: the logo stays put when the bar comes.
                   nest(460), game_name(740), track, hint])
    return {"objects": [canvas, {"name": "GameManager", "components": [{"type": "GameManager"}]},
                        audio_manager()]}


def art(w, y, size, sprite):
    """A square picture centred across a dialog of width `w`."""
    return node("Art", place((w - size) // 2, y, size, size), [image(sprite, raycast=False)])


def choice(w, y, cancel_label, name, sprite, label):
    """The two answers of a question dialog: a grey refusal at the left, the action at the right."""
    return [button("CancelBtn", place(50, y, 220, 96), "btn_grey", cancel_label, 34),
            button(name, place(w - 270, y, 220, 96), sprite, label, 34)]


def network_error_dialog():
    w, h = 580, 600
    return dialog(
        "NetworkErrorDialog",
        {"type": "NetworkErrorDialog", "closeByBack": False,
         "retryBtn": ref("Content/RetryBtn", "Button"),
         "cancelBtn": ref("Content/CancelBtn", "Button")},
        centred(0, 0, w, h),
        [title("网络异常", w), art(w, 70, 180, EGGS + "egg_break"),
         node("Info", place(40, 270, w - 80, 110),
              [text("网络连接失败，请检查网络后重试", 28, color=BROWN, bold=True)])]
        + choice(w, 430, "退出", "RetryBtn", "btn_green", "重试"))


def new_app_version_dialog():
    w, h = 600, 680
    return dialog(
        "NewAppVersionDialog",
        {"type": "NewAppVersionDialog", "closeByBack": False,
         "infoText": ref("Content/Info", "Text"),
         "downBtn": ref("Content/DownBtn", "Button"),
         "cancelBtn": ref("Content/CancelBtn", "Button")},
        centred(0, 0, w, h),
        [title("发现新版本", w), art(w, 70, 120, UI + "icon_arrow_up"),
         node("Info", place(40, 210, w - 80, 230), [{**text("", 30, color=BROWN), "wrap": True}])]
        + choice(w, 500, "取消", "DownBtn", "btn_yellow", "立即更新"))


def outline_reward_dialog():
    w, h = 600, 700
    return dialog(
        "OutlineRewardDialog",
        {"type": "OutlineRewardDialog", "destroyOnClose": True,
         "titleText": ref("Content/Amount/AmountText", "Text"),
         "videoBtn": ref("Content/VideoBtn", "Button"),
         "closeBtn": ref("Content/CloseBtn", "Button")},
        centred(0, 0, w, h),
        [title("离线收益", w),
         node("Desc", place(30, 70, w - 60, 60),
              [text("离开期间，蛋蛋们为你赚取了", 30, color=BROWN)]),
         art(w, 140, 200, UI + "icon_coin_big"),
         node("Amount", place(40, 350, w - 80, 80),
              [image(UI + "bar_balance", sliced=True, raycast=False)],
              [node("AmountText", stretch(), [text("+0铜钱", 40, bold=True),
                                              outline("#8A3300E6", 2.5)])]),
         button("VideoBtn", place(90, 470, w - 180, 100), "btn_green", "", 30,
                children=icon_label("icon_video", "看视频 3倍领取", w - 180, 100, 32)),
         node("Plain", place(90, 590, w - 180, 60), [],
              [node("Label", stretch(), [text("关闭后直接领取", 26, color=BROWN)])]),
         close_button("Content", w - 54, -14)])


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets")
    os.makedirs(os.path.join(out, "scenes"), exist_ok=True)
    os.makedirs(os.path.join(out, "Dialog"), exist_ok=True)
    write_json(os.path.join(out, "scenes", "Splash.json"), splash_scene())
    write_json(os.path.join(out, "scenes", "Loading.json"), loading_scene())
    for name, tree in {"NetworkErrorDialog": network_error_dialog(),
                       "NewAppVersionDialog": new_app_version_dialog(),
                       "OutlineRewardDialog": outline_reward_dialog()}.items():
        write_json(os.path.join(out, "Dialog", name + ".json"), tree)


if __name__ == "__main__":
    main()
