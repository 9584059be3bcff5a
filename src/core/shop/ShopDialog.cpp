/*
 * Shows the egg shop as a list of rows of cells and carries out purchases. The list asks
 * ShopDialog for a row, which gives each cell a running index; SetIndex turns that into a level, a
 * state and a price, and the state decides what a tap does. A coin purchase is settled on the
 * spot, while a diamond purchase goes to the server and the egg is placed only when the answer
 * reports success. Between refreshes, money and diamond events keep the buy buttons in step with
 * the balances.
 */
#include "core/shop/ShopDialog.h"

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "analytics/AnalyticsUtil.h"
#include "cash/Balances.h"
#include "cash/CashServerHelper.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "core/board/MergeContent.h"
#include "core/shop/QuickBuyButton.h"
#include "engine/core/App.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

namespace core {

using cash::CashServerErrorCode;
using cash::CashServerHelper;

using BaseFramework::AnalyticsUtil;

using BaseFramework::EventManager;
using BaseFramework::Localization;
using BaseFramework::MessageBoxManager;

namespace {

void Show(engine::Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}

struct ShopClickState {
    std::optional<double> lastClickTime;
};

MergeContent* Board() {
    return BaseFramework::DataHub::Get<MergeContent>();
}

// Without a board there is no place either, so callers treat both cases as a full board.
bool HasEmptyStation() {
    MergeContent* board = Board();
    return board && board->HasEmptyStation();
}

}  // namespace

// ---- ShopDialog ---------------------------------------------------------------------------------

void ShopDialog::Start() {
    const int eggs = ConfigManager::upGradeItemCellCount();
    // Rounds up, so a part-filled last row is counted: with 3 cells per row, 10 eggs need 3 + 1 =
    // 4 rows.
    _rowCount = eggs / ITEM_COUNT_PER_ROW + (eggs % ITEM_COUNT_PER_ROW != 0 ? 1 : 0);
    engine::Handle<ShopDialog> self(this);
    if (auto* list = loopListView.Get()) {
        list->InitListView(_rowCount,
                           [self](engine::ui::ListView& l, int row) -> engine::GameObject* {
                               // The list may ask for a row after the dialog is gone; the handle
                               // then turns the request into no item.
                               return self ? self->OnGetItemByIndex(l, row) : nullptr;
                           });
        _isViewInited = true;
    }
    if (auto* b = closeBtn.Get())
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &ShopDialog::Close));
}

void ShopDialog::OnEnable() {
    BaseDialog::OnEnable();
    // OnEnable can run before Start has built the list, and there is nothing to refresh until
    // then. On a later opening the refresh brings the shown rows up to date.
    if (_isViewInited)
        if (auto* list = loopListView.Get()) list->RefreshAllShownItem();
    // The event reports only later changes, so the present balance is written once by hand.
    OnMoneyChange(PlayerData::userInfo().coin);
    EventManager::AddEvent(Const::EventKey::ON_MONEY_CHANGE, this, &ShopDialog::OnMoneyChange);
    AnalyticsUtil::Log("eggshop_open");
}

void ShopDialog::AfterDisable() {
    EventManager::RemoveEvent(Const::EventKey::ON_MONEY_CHANGE, this, &ShopDialog::OnMoneyChange);
    BaseDialog::AfterDisable();
}

void ShopDialog::OnMoneyChange(double coin) {
    if (auto* t = moneyText.Get()) t->SetText(NumFormatUtil::BigNumToString(coin));
}

engine::GameObject* ShopDialog::OnGetItemByIndex(engine::ui::ListView& list, int row) {
    engine::GameObject* go = list.NewListViewItem(ROW_TEMPLATE);
    if (!go) return nullptr;
    if (auto* item = go->GetComponent<ShopRowItem>()) {
        for (int i = 0; i < ITEM_COUNT_PER_ROW && i < static_cast<int>(item->itemList.size()); ++i)
            if (ShopCellItem* cell = item->itemList[static_cast<size_t>(i)].Get()) {
                cell->gameObject()->SetActive(true);
                // With 3 cells per row, cell 1 of row 2 gets index 7, which is level 8. Cells past
                // the last egg get an index too, and SetIndex shows them as still to come.
                cell->SetIndex(i + row * ITEM_COUNT_PER_ROW);
            }
    }
    return go;
}

// ---- ShopRowItem --------------------------------------------------------------------------------

void ShopRowItem::Awake() {
    _rectTransform = engine::ui::RectTransform::Of(gameObject());
    // A list filled in beforehand is kept; otherwise the cells are gathered from the children.
    // Their order matters, because the position in itemList decides which egg a cell shows.
    if (itemList.empty())
        for (auto* cell : gameObject()->GetComponentsInChildren<ShopCellItem>(true))
            itemList.emplace_back(cell);
}

// ---- ShopCellItem -------------------------------------------------------------------------------

std::optional<double>& ShopCellItem::lastClickTime() {
    // The time is held by the App and not by a cell, so all cells share one gap between diamond
    // purchases. It is empty until the first one.
    return engine::App::Current().State<ShopClickState>().lastClickTime;
}

void ShopCellItem::Awake() {
    if (auto* b = buyBtn.Get())
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &ShopCellItem::OnBuyClick));
}

void ShopCellItem::OnEnable() {
    EventManager::AddEvent(Const::EventKey::ON_MONEY_CHANGE, this, &ShopCellItem::OnMoneyChange);
    EventManager::AddEvent(Const::EventKey::ON_DIAMOND_CHANGE, this,
                           &ShopCellItem::OnDiamondChange);
}

void ShopCellItem::OnDisable() {
    EventManager::RemoveEvent(Const::EventKey::ON_MONEY_CHANGE, this, &ShopCellItem::OnMoneyChange);
    EventManager::RemoveEvent(Const::EventKey::ON_DIAMOND_CHANGE, this,
                              &ShopCellItem::OnDiamondChange);
}

// Picks the state from the highest egg level reached, then sets the parts to match, so a cell can
// be given another index at any time. For example, with maxEggLv 10, levelBuyCash 6 and
// levelBuyStar 8, levels 1 to 6 sell for coins, 7 and 8 for diamonds, and 9 upwards are locked as
// far as the tables reach. The coin test comes first, so a level that meets both limits sells for
// coins.
void ShopCellItem::SetIndex(int index) {
    _index = index;
    const int level = index + 1;
    const UserInfo& user = PlayerData::userInfo();
    const auto unlock = ConfigManager::GetUnlockLevelCell(user.maxEggLv);
    const auto egg = ConfigManager::GetUpGradeItemCall(index);

    // A level beyond the tables (or a row the tables lack) is one still to come.
    if (level > ConfigManager::unLockLevelCellCount() || !unlock || !egg) {
        _state = State::None;
    } else if (level <= unlock->levelBuyCash) {
        _state = State::MoneyBuy;
    } else if (level > unlock->levelBuyStar || level > user.maxEggLv) {
        _state = State::Lock;
    } else {
        _state = State::DiamondBuy;
    }

    const bool some = _state != State::None;
    Show(eggImg.Get(), some);
    Show(eggNameText.Get(), some);
    Show(lvImg.Get(), some);
    Show(priceTypeImg.Get(), some);
    Show(priceText.Get(), some);
    Show(moreImg.Get(), false);
    // Any state but None means that the egg row was found, so reading it here needs no further
    // check. Both prices must be stored before ShowPrice runs below.
    if (some) {
        if (auto* img = eggImg.Get()) img->SetSprite(MergeContent::GetMergeSprite(level));
        if (auto* t = eggNameText.Get()) t->SetText(egg->shownName());
        _buyNeedMoney = ValueHelper::BuyEggNeedMoney(level);
        _buyNeedDiaond = egg->priceDiamond;
        if (auto* t = lvText.Get()) t->SetText("Lv" + std::to_string(level));
    }
    if (auto* fx = eggImgUIEffect.Get()) fx->SetStrength(_state == State::Lock ? 1.0f : 0.0f);

    switch (_state) {
        case State::MoneyBuy:
            ShowPrice(false);
            Show(buyBtn.Get(), true);
            if (auto* b = buyBtn.Get()) b->SetInteractable(user.coin >= _buyNeedMoney);
            Show(lockBtn.Get(), false);
            break;
        case State::DiamondBuy:
            ShowPrice(true);
            Show(buyBtn.Get(), true);
            if (auto* b = buyBtn.Get()) b->SetInteractable(user.diamond >= _buyNeedDiaond);
            Show(lockBtn.Get(), false);
            break;
        case State::Lock:
            // A locked egg keeps its picture, level and diamond price but not its name, and the
            // lock button takes the place of the buy button.
            if (auto* t = eggNameText.Get()) t->SetText("");
            ShowPrice(true);
            Show(buyBtn.Get(), false);
            Show(lockBtn.Get(), true);
            break;
        case State::Prepare:
            ShowPrice(false);
            Show(buyBtn.Get(), true);
            if (auto* b = buyBtn.Get()) b->SetInteractable(false);
            Show(lockBtn.Get(), false);
            break;
        case State::None:
            Show(buyBtn.Get(), false);
            Show(lockBtn.Get(), false);
            Show(moreImg.Get(), true);
            break;
    }
}

void ShopCellItem::ShowPrice(bool diamond) {
    if (auto* t = priceText.Get())
        t->SetText(diamond ? std::to_string(_buyNeedDiaond)
                           : NumFormatUtil::BigNumToString(_buyNeedMoney));
    if (auto* img = priceTypeImg.Get()) {
        auto& sprite = diamond ? priceDiamondSprite : priceMoneySprite;
        // A cell with no sprite assigned for this currency keeps the icon it already has.
        if (sprite) img->SetSprite(sprite);
    }
}

void ShopCellItem::OnMoneyChange(double coin) {
    // Only cells that sell for coins react; a diamond cell's button must not be switched by the
    // coin balance.
    if (_state == State::MoneyBuy)
        if (auto* b = buyBtn.Get()) b->SetInteractable(coin >= _buyNeedMoney);
}

void ShopCellItem::OnDiamondChange(int64_t diamond) {
    if (_state == State::DiamondBuy)
        if (auto* b = buyBtn.Get()) b->SetInteractable(diamond >= _buyNeedDiaond);
}

void ShopCellItem::OnBuyClick() {
    const int level = _index + 1;
    if (_state == State::MoneyBuy) {
        MergeContent* board = Board();
        // Checked before any coins are taken, so a full board costs the player nothing.
        if (!board || !board->HasEmptyStation()) {
            MessageBoxManager::ShowMessage(
                Localization::Text("board_full", QuickBuyButton::NO_FREE_PLACE), 1.5f);
            return;
        }
        UserInfo& user = PlayerData::userInfo();
        if (!user.ConsumeCoin(_buyNeedMoney, "shop")) return;
        if (static_cast<size_t>(_index) < user.eggBuyCount.size())
            user.eggBuyCount[static_cast<size_t>(_index)] += 1;
        // The purchase count went up first, so a price that depends on it comes out right for the
        // next egg. The text and the button then follow the new price, since the coins that paid
        // for this egg may not reach for another.
        _buyNeedMoney = ValueHelper::BuyEggNeedMoney(level);
        ShowPrice(false);
        if (auto* b = buyBtn.Get()) b->SetInteractable(user.coin >= _buyNeedMoney);
        board->OnMergeItemBuy(level);
        // The quick-buy button's own money handler only compares coins with its stored price;
        // Refresh is what recomputes its level and price after this purchase.
        if (auto* quick = BaseFramework::DataHub::Get<QuickBuyButton>()) quick->Refresh();
        AnalyticsUtil::Log("eggshop_buy", "egglevel", level);
    } else if (_state == State::DiamondBuy) {
        const double now = engine::App::Current().clock().time();
        auto& last = lastClickTime();
        // An ignored tap does not move the stored time, so the gap runs from the last accepted
        // one. With a gap of 1 second, taps at 0, 0.6 and 1.2 let the first and third through.
        if (last && now - *last < _clickMinGap) return;
        last = now;
        BuyEggWithDiamonds(level, _buyNeedDiaond);
    }
}

// Stands outside the cell and takes plain values, so the answer and a retry still work when the
// cell has been given another egg or is gone.
void BuyEggWithDiamonds(int level, int64_t price) {
    if (!HasEmptyStation()) {
        MessageBoxManager::ShowMessage(
            Localization::Text("board_full", QuickBuyButton::NO_FREE_PLACE), 1.5f);
        return;
    }
    if (PlayerData::userInfo().diamond < price) return;
    // No diamonds are deducted locally; the balance changes only through TakeBalance, with the
    // figure from the server's answer.
    CashServerHelper::ConsumeDiamond(
        price, CashServerHelper::CONSUME_SHOP_EGG,
        [level, price](const cash::ResponseData<cash::BalanceResult>& resp) {
            if (resp.code == CashServerErrorCode::C_0) {
                if (MergeContent* board = Board()) board->OnMergeItemBuy(level);
                cash::TakeBalance(resp.data.balance);
                AnalyticsUtil::Log("eggshop_gem", "egglevel", level);
            } else if (resp.code == CashServerErrorCode::C_40503) {
                auto egg = ConfigManager::GetUpGradeItemCall(level - 1);
                MessageBoxManager::ShowMessage(
                    BaseFramework::StringExtension::Format(
                        Localization::Text("shop_no_coins", "金币不足购买 LV{0} {1}失败"), level,
                        egg ? egg->shownName() : std::string()),
                    1.5f);
            } else {
                // The retry starts the whole function again, so a board that has filled up or a
                // balance that has dropped meanwhile is noticed before another request is sent.
                UpwardCalls::Current().ShowNetworkError(
                    [level, price] { BuyEggWithDiamonds(level, price); }, {});
            }
        },
        // The retry after a lost answer, or buying the same egg again, is the same purchase.
        "egg:" + std::to_string(level));
}

// ---- ShopButton ---------------------------------------------------------------------------------

void ShopButton::Start() {
    // The listener captures nothing, so unlike the others here it needs no check that its owner is
    // still alive.
    if (auto* b = GetComponent<engine::ui::Button>())
        b->onClick.AddListener([] { BaseFramework::DialogManager::Open<ShopDialog>(); });
}

}  // namespace core
