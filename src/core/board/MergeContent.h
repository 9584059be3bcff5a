#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/board/MergeItemStation.h"
#include "engine/core/Routine.h"
#include "engine/render/Texture.h"

namespace core {

/// The board: owns the 12 stations, rebuilds them from the stored levels, decides between swap
/// and merge when an egg is dropped, places bought eggs and produces bubbles. The only writer of
/// the stored station levels and the highest level, apart from a station's recycle drop.
class MergeContent : public engine::Component {
  public:
    /// The floating egg that follows the finger during a drag.
    engine::Handle<engine::ui::Image> mergeDragMoveImg;
    /// The stations in board order; when the scene leaves it empty, every station under the
    /// board in scene order.
    std::vector<engine::Handle<MergeItemStation>> mergeItemStations;
    engine::Handle<MergeEffect> effectMergeNormal, effectMergeNew;

    /// The egg picture of a level: "egg" + the level in at least two digits, atlas "MergeItem".
    static std::shared_ptr<engine::Sprite> GetMergeSprite(int lv);

    void OnMergeItemDragEnd(MergeItemStation* dragMergeItem,
                            engine::GameObject* triggerMergeItemGo);
    bool HasEmptyStation() const;
    MergeItemStation* GetEmptyStation() const;
    MergeItemStation* GetRandomEmptyStation();
    void OnMergeItemBuy(int lv);
    void ShowFreeUpgrade(int index);
    /// Lifts stations 0 and 1 above the guide's overlay.
    void ShowGuide();
    void BubbleProduct(int maxBubbleCount);
    engine::Routine AutoBubbleProduct();

    MergeItemStation* Station(int index) const;
    int stationCount() const { return static_cast<int>(mergeItemStations.size()); }

    std::string TypeName() const override { return "MergeContent"; }

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void ShuffleIndexes();
    void ResetGuideOrder();
    static void RaiseEarnChange();

    std::unordered_map<uint64_t, engine::Handle<MergeItemStation>> _mergeItemDic;
    std::vector<int> _randomItemIndexs;
};

}  // namespace core
