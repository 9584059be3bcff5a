#pragma once

#include <cstdint>

#include "protocol/Smash.h"

namespace core {

/// Currency kinds. Coins live only on the client; diamonds and red-envelope coupons mirror the
/// cash server's balances.
enum class CoinType : int32_t { Money = 1, Diamond = 2, RedEnvelope = 3 };

/// Daily task and achievement kinds, as numbered in the task table and the stored task records.
enum class TaskType : int32_t {
    DailyLogin = 1,
    MergeItem = 2,
    OpenBalloon = 3,
    ShowOutlineVideo = 4,
    ShowRewardVideo = 5,
    SmashEgg = 6,
};

/// The game's balance constants, bus keys, sound names, scene names and tags.
struct Const {
    struct Value {
        static constexpr float FREE_VIDEO_UPGRADE_PROBABILITY = 0.2f;
        static constexpr int OUTLINE_REWARD_MIN_MINUTES = 5;
        static constexpr int OUTLINE_REWARD_MAX_MINUTES = 120;
        static constexpr int BUBBLE_PRODUCT_INTERVAL = 60;
        static constexpr int BUBBLE_PRODUCT_MAXCOUNT = 4;
        /// A diamond bubble pays from [0] to [1] diamonds, both included.
        static constexpr int BUBBLE_PRODUCT_VALUE[2] = {5, 15};
        static constexpr int BUBBLE_PRODUCT_DIAMOND_PROBABILITY = 40;
        static constexpr int BUBBLE_PRODUCT_MAX_DIAMOND = 500;
        static constexpr int BUBBLE_PRODUCT_MONEY_TIME = 60;
        static constexpr int FLY_PRODUCT_INTERVAL = 60;
        /// A flying egg pays from [0] up to [1] diamonds, [1] not included.
        static constexpr int FLY_PRODUCT_VALUE[2] = {25, 75};
        static constexpr int SMASH_BUY_MAX_COUNT = protocol::smash::kBoughtTriesPerDay;
        static constexpr int SMASH_BUY_EXPEND = protocol::smash::kBoughtTryCost;
        static constexpr int SMASH_BUY_VIDEO_FREE_PROBABILITY = 30;
        /// A smash money prize pays from [0] to [1] seconds of income, both included.
        static constexpr int SMASH_MONEY_TIME[2] = {300, 600};
        static constexpr int SPEEDUP_COST_DIAMOND = 300;
        static constexpr int SPEEDUP_BUY_TIME = 60;
        static constexpr int SPEEDUP_VIDEO_TIME = 200;
    };

    struct EventKey {
        static constexpr const char* ON_MONEY_CHANGE = "ON_MONEY_CHANGE";
        static constexpr const char* ON_DIAMOND_CHANGE = "ON_DIAMOND_CHANGE";
        // The key text keeps the spelling every subscriber already uses.
        static constexpr const char* ON_REDENVELOPE_CHANGE = "ON_REDENVRLOPE_CHANGE";
        static constexpr const char* ON_EGG_NEW_LEVEL = "ON_EGG_NEW_LEVEL";
        static constexpr const char* ON_EARN_CHANGE = "ON_EARN_CHANGE";
        static constexpr const char* ON_WX_LOGIN = "ON_WX_LOGIN";
        static constexpr const char* ON_SMASH_FREE_CHANGE = "ON_SMASH_FREE_CHANGE";
        static constexpr const char* CHECKOUT_TASK_REDPOINT = "CHECKOUT_TASK_REDPOINT";
        static constexpr const char* ON_CHANGE_NEWDAY = "ON_CHANGE_NEWDAY";
        static constexpr const char* ON_SPEEDUP_CHANGE = "ON_SPEEDUP_CHANGE";
        static constexpr const char* ON_Get_COUNT = "ON_Get_COUNT";
    };

    struct Audio {
        static constexpr const char* MUSIC_BG = "music_bg";
        static constexpr const char* SOUND_BUTTON_CLICK = "sound_button_click";
        static constexpr const char* SOUND_CLIAM_REWARD = "sound_claim_reward";
        static constexpr const char* SOUND_EGG_BREAK = "sound_egg_break";
        static constexpr const char* SOUND_EGG_MERGE = "sound_egg_merge";
        static constexpr const char* SOUND_EGG_NEWLEVEL = "sound_egg_newlevel";
        static constexpr const char* SOUND_EGG_BUY = "sound_egg_buy";
    };

    struct Scene {
        static constexpr const char* Splash = "Splash";
        static constexpr const char* Loading = "Loading";
        static constexpr const char* Main = "Main";
    };

    struct Tag {
        static constexpr const char* MergeItem = "MergeItem";
    };
};

enum class SystemLanguage : int32_t { English, ChineseSimplified };

struct AppConst {
    /// Prefix of the sound preference keys.
    static constexpr const char* AppName = "Idle";
    static constexpr const char* AssetDir = "StreamingAssets";
    static constexpr SystemLanguage sysLanguage = SystemLanguage::English;
};

}  // namespace core
