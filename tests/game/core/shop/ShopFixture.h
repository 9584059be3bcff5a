#pragma once

// The main scene with the purchase buttons, driven by taps through the event system; the cash
// server is a recording stand-in whose answers the test releases.

#include <functional>
#include <string>
#include <vector>

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "cash/CashServerHelper.h"
#include "core/shop/QuickBuyButton.h"
#include "core/shop/ShopDialog.h"
#include "engine/ui/Text.h"
#include "session/NetworkErrorDialog.h"
#include "support/CashTestSettings.h"
#include "support/MainSceneFixture.h"

namespace shoptest {

class ShopFixture : public gametest::MainSceneFixture {
  protected:
    struct Request {
        std::string url;
        int64_t amount;
        int32_t type;
        cash::CashServerHelper::Completion answer;
        std::string key;  // the Idempotency-Key
    };
    std::vector<Request> requests;

    void SetUp() override {
        gametest::MainSceneFixture::SetUp();
        gametest::UseCashTestSettings();
        cash::CashServerHelper::SetTransport([this](const cash::CashServerHelper::WireRequest& wire,
                                                    cash::CashServerHelper::Completion done) {
            // The auto-save's progress upload is not the purchases' business.
            if (wire.url.find("/v1/coin/consume") == std::string::npos) return;
            auto body = engine::json::Parse(wire.plainBody);
            ASSERT_TRUE(body);
            requests.push_back({wire.url, body->value("amount", int64_t{-1}),
                                body->value("type", int32_t{-1}), std::move(done),
                                wire.idempotencyKey});
        });
    }

    /// Answers request `i` with `code` and, on success, the balances.
    void Answer(size_t i, int32_t code, int32_t diamonds = 0, int32_t coupons = 0) {
        engine::json::Value answer = {{"code", code}, {"message", code == 0 ? "" : "refused"}};
        if (code == 0) answer["data"] = {{"balance", {{"chips", coupons}, {"coins", diamonds}}}};
        ASSERT_LT(i, requests.size());
        requests[i].answer(true, engine::json::Dump(answer));
    }
    /// Request `i` fails in transport.
    void Fail(size_t i) {
        ASSERT_LT(i, requests.size());
        requests[i].answer(false, "Connection refused");
    }

    /// The network-error dialog, when it is open.
    session::NetworkErrorDialog* NetworkError() {
        return BaseFramework::DialogManager::IsDialogShowing<session::NetworkErrorDialog>()
                   ? BaseFramework::DialogManager::GetDialog<session::NetworkErrorDialog>()
                   : nullptr;
    }

    core::QuickBuyButton* quickBuy() { return BaseFramework::DataHub::Get<core::QuickBuyButton>(); }

    core::ShopDialog* OpenShop() {
        auto* button = engine::GameObject::Find("ShopButton");
        EXPECT_TRUE(button);
        if (!button) return nullptr;
        Tap(button->GetComponent<core::ShopButton>());
        app.Frames(2);
        return BaseFramework::DialogManager::GetDialog<core::ShopDialog>();
    }

    /// The shop cell showing `level`, scrolled into view.
    core::ShopCellItem* Cell(core::ShopDialog* shop, int level) {
        const int index = level - 1;
        const int row = index / core::ShopDialog::ITEM_COUNT_PER_ROW;
        shop->loopListView->MovePanelToItemIndex(row);
        app.Frames(2);
        engine::GameObject* go = shop->loopListView->GetShownItemByIndex(row);
        if (!go) return nullptr;
        auto* item = go->GetComponent<core::ShopRowItem>();
        if (!item) return nullptr;
        core::ShopCellItem* cell =
            item->itemList[static_cast<size_t>(index % core::ShopDialog::ITEM_COUNT_PER_ROW)].Get();
        EXPECT_EQ(cell->index(), index);
        return cell;
    }
};

}  // namespace shoptest
