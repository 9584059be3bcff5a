#pragma once

// The main scene with the reward pieces, driven by taps through the event system. The cash
// server is the client's transport seam: requests are recorded and the test answers them. The
// first-run guide is finished unless a test starts it.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "cash/CashServerHelper.h"
#include "core/ValueHelper.h"
#include "engine/core/Random.h"
#include "engine/services/json/Json.h"
#include "engine/ui/Text.h"
#include "game/ads/FakeAdBridge.h"
#include "rewards/PrizeMoneyDialog.h"
#include "support/CashTestSettings.h"
#include "support/MainSceneFixture.h"

namespace rewardtest {

class RewardFixture : public gametest::MainSceneFixture {
  protected:
    struct Request {
        std::string path;
        engine::json::Value body;
        cash::CashServerHelper::Completion answer;
    };
    std::vector<Request> requests;
    /// The guide step the records hold when the scene starts.
    int32_t startGuideStep = 6;
    ADBridge::RewardVideoNotify video;
    int videos = 0;
    std::shared_ptr<adtest::FakeAdBridge> ads;

    void BeforeSceneLoad() override {
        session::PlayerData::counterInfo().userGuideStep = startGuideStep;
    }

    void SetUp() override {
        gametest::MainSceneFixture::SetUp();
        gametest::UseCashTestSettings();
        cash::CashServerHelper::SetTransport([this](const cash::CashServerHelper::WireRequest& wire,
                                                    cash::CashServerHelper::Completion done) {
            // The auto-save's progress upload runs beside every test; it is not theirs.
            if (wire.url.find("/v1/user/progress/save") != std::string::npos) return;
            auto body = engine::json::Parse(wire.plainBody);
            ASSERT_TRUE(body);
            const std::string base = cash::CashServerHelper::URL();
            requests.push_back({wire.url.substr(base.size()), *body, std::move(done)});
        });
    }

    /// Answers request `i` with `code` and, on success, `data`; then lets the answer arrive.
    void Answer(size_t i, int32_t code, engine::json::Value data = nullptr) {
        engine::json::Value answer = {{"code", code}, {"message", code == 0 ? "" : "refused"}};
        if (code == 0) answer["data"] = std::move(data);
        ASSERT_LT(i, requests.size());
        requests[i].answer(true, engine::json::Dump(answer));
        app.Step();
    }
    static engine::json::Value BalanceData(int32_t diamonds, int32_t coupons) {
        return {{"balance", {{"chips", coupons}, {"coins", diamonds}}}};
    }
    static engine::json::Value SmashData(int32_t type, int32_t amount, int32_t diamonds,
                                         int32_t coupons) {
        return {{"type", type},
                {"amount", amount},
                {"balance", {{"chips", coupons}, {"coins", diamonds}}}};
    }

    /// Reward videos can be shown from now on; the last one asked for is kept in `video`.
    void VideosAvailable() {
        if (!ads) ads = adtest::FakeAdBridge::Install();
        ads->onVideo = [this](ADBridge::RewardVideoNotify n) {
            ++videos;
            video = std::move(n);
        };
        ads->SetRewardReady(true);
    }

    template <class T>
    static T* Dialog() {
        return BaseFramework::DialogManager::GetDialog<T>();
    }
    template <class T>
    static bool Showing() {
        return BaseFramework::DialogManager::IsDialogShowing<T>();
    }

    /// A seed after which the app's first draw from [lo, hiExclusive) is `want`.
    static uint64_t SeedDrawing(int lo, int hiExclusive, int want) {
        for (uint64_t seed = 1;; ++seed) {
            engine::Random r(seed);
            if (r.Range(lo, hiExclusive) == want) return seed;
        }
    }

    /// Lets the close button's three-second hold-back run out.
    void WaitHoldBack() { app.Advance(3.2); }
    /// Closes the open prize window with its close control.
    void ClosePrize() {
        auto* prize = Dialog<rewards::PrizeMoneyDialog>();
        ASSERT_TRUE(prize);
        Tap(prize->closeButton->GetComponent<engine::ui::Button>());
        app.Frames(2);
    }
    static double Earn() { return core::ValueHelper::earnMoneyPerSecond(); }
};

}  // namespace rewardtest
