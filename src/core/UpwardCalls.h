#pragma once

#include <functional>
#include <string>
#include <vector>

namespace core {

// Every slot of the table, once: name and signature. The struct's members and the list of unset
// slots are both made from it, so a slot added here is one the start test checks.
#define EGGIDLE_UPWARD_CALLS(X)                                                                \
    /* The board: a new highest level, the free-upgrade offer, an opened bubble, the guide. */ \
    X(openNewLevelDialog, void())                                                              \
    X(openFreeUpgrade, void(int index, int level))                                             \
    X(openBubblePrize, void(bool diamond))                                                     \
    X(showGuideStep, void(int step))                                                           \
    /* The shop and the flying egg: the smash-egg dialog, the flying egg's prize. */           \
    X(openSmashEgg, void())                                                                    \
    X(openFlyPrize, void(int diamonds))                                                        \
    /* Any failed server request: the game top's dialog; `onRetry` empty offers no retry. */   \
    X(showNetworkError, void(std::function<void()> onRetry, std::function<void()> onCancel))   \
    /* The records: every fifth declined offer (the ad facade's folder reads the records). */  \
    X(showInterstitial, void())                                                                \
    /* The currency panel: the player's account dialog. */                                     \
    X(openUserAccount, void())

/// The few calls that must point upward: a lower level opening a dialog of a higher one. One
/// table, filled in one place at the game's start (InstallUpwardCalls in session/GameStart.cpp);
/// a test fails when any slot is left unset there. Everything else is called directly. A slot
/// left empty (a test that builds only part of the game) means that part is not there, and the
/// caller goes on as the game does without it. Application-scoped: a fresh application starts
/// with none.
struct UpwardCalls {
#define EGGIDLE_UPWARD_SLOT(name, signature) std::function<signature> name;
    EGGIDLE_UPWARD_CALLS(EGGIDLE_UPWARD_SLOT)
#undef EGGIDLE_UPWARD_SLOT

    static UpwardCalls& Current();

    /// The names of the slots nobody set.
    std::vector<std::string> Unset() const;

    /// The message shown in place of the network-error dialog while there is none.
    static constexpr const char* NETWORK_ERROR_MESSAGE = "网络异常，请稍后再试";

    /// The network-error dialog; without one, the toast above, and the cancel action runs so the
    /// caller is left as after a cancel.
    void ShowNetworkError(std::function<void()> onRetry, std::function<void()> onCancel) const;
};

}  // namespace core
