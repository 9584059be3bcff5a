#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "_Base/dialogs/BaseDialog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace core {

/// The egg shop: a scrolling list of every egg level, two to a row, each with its price and its
/// unlock state.
class ShopDialog : public BaseFramework::BaseDialog {
  public:
    static constexpr int ITEM_COUNT_PER_ROW = 2;
    /// The row template's name in the list.
    static constexpr const char* ROW_TEMPLATE = "ShopRowPrefab";

    engine::Handle<engine::ui::ListView> loopListView;
    engine::Handle<engine::ui::Text> moneyText;
    engine::Handle<engine::ui::Button> closeBtn;

    int rowCount() const { return _rowCount; }
    bool isViewInited() const { return _isViewInited; }

    std::string TypeName() const override { return "ShopDialog"; }

  protected:
    void OnEnable() override;
    void Start() override;
    void AfterDisable() override;

  private:
    engine::GameObject* OnGetItemByIndex(engine::ui::ListView& list, int row);
    void OnMoneyChange(double coin);

    int _rowCount = 0;
    bool _isViewInited = false;
};

class ShopCellItem;

/// One row of the shop list: its cells.
class ShopRowItem : public engine::Component {
  public:
    std::vector<engine::Handle<ShopCellItem>> itemList;
    std::string TypeName() const override { return "ShopRowItem"; }

  protected:
    void Awake() override;

  private:
    engine::Handle<engine::ui::RectTransform> _rectTransform;
};

/// One egg level in the shop: picture, name, level, price and a buy or lock button.
class ShopCellItem : public engine::Component {
  public:
    enum class State : int32_t { MoneyBuy = 0, DiamondBuy = 1, Lock = 2, Prepare = 3, None = 4 };

    /// Diamond purchases of any cell are at least this far apart, seconds.
    static constexpr float _clickMinGap = 0.5f;

    engine::Handle<engine::ui::Image> eggImg;
    engine::Handle<engine::ui::ColorEffect> eggImgUIEffect;
    engine::Handle<engine::ui::Text> eggNameText;
    engine::Handle<engine::ui::Image> lvImg;
    engine::Handle<engine::ui::Text> lvText;
    engine::Handle<engine::ui::Button> buyBtn;
    engine::Handle<engine::ui::Image> priceTypeImg;
    std::shared_ptr<engine::Sprite> priceMoneySprite, priceDiamondSprite;
    engine::Handle<engine::ui::Text> priceText;
    engine::Handle<engine::ui::Button> lockBtn;
    engine::Handle<engine::ui::Image> moreImg;

    /// Shows the egg row `index` (level `index` + 1).
    void SetIndex(int index);
    /// The buy button's click.
    void OnBuyClick();

    int index() const { return _index; }
    State state() const { return _state; }
    double buyNeedMoney() const { return _buyNeedMoney; }
    int64_t buyNeedDiamond() const { return _buyNeedDiaond; }

    /// Game time of the last diamond-buy click of any cell; absent before the first.
    static std::optional<double>& lastClickTime();

    std::string TypeName() const override { return "ShopCellItem"; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void ShowPrice(bool diamond);
    void OnMoneyChange(double coin);
    void OnDiamondChange(int64_t diamond);

    int _index = 0;
    double _buyNeedMoney = 0;
    int64_t _buyNeedDiaond = 0;
    State _state = State::None;
};

/// Asks the cash server for the diamonds of an egg of `level` and places it when they are taken.
/// A failed request offers the same purchase again.
void BuyEggWithDiamonds(int level, int64_t price);

/// The main screen's shop button: a click opens the shop.
class ShopButton : public engine::Component {
  public:
    std::string TypeName() const override { return "ShopButton"; }

  protected:
    void Start() override;
};

}  // namespace core
