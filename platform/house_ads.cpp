// House ads: local creatives shown as a full-screen panel in the game's own scene.
#include "platform/house_ads.h"

#include <map>
#include <utility>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

namespace {

struct Creative {
  const char* name;
  const char* headline;
  glm::vec4 color;
  const char* symbol;
};

constexpr Creative kCreatives[] = {
    {"spin", "Spin the ring, match the colours!", {0.65f, 0.35f, 0.90f, 1.0f}, "star"},
    {"rate", "Enjoying Spindle? Rate it!", {0.98f, 0.75f, 0.20f, 1.0f}, "star"},
    {"levels", "New levels every month", {0.20f, 0.75f, 0.90f, 1.0f}, "ball"},
};
constexpr int kCreativeCount = static_cast<int>(sizeof(kCreatives) / sizeof(kCreatives[0]));

/// Takes the panel down when it has been up long enough.
class HouseAdPanel : public Component {
 public:
  float remaining = kHouseAdSeconds;
  void Update() override {
    remaining -= deltaTime();
    if (remaining <= 0.0f) Close();
  }
  void Close() {
    GameObject* self = gameObject();
    // Hidden at once so it stops covering the game in this very frame.
    self->SetActive(false);
    Destroy(self);
  }
};

GameObject* Ui(World& w, GameObject* parent, const char* name, glm::vec2 amin, glm::vec2 amax) {
  GameObject* o = w.CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = amin;
  rt->anchorMax = amax;
  return o;
}

class HouseAds : public IAdsSdk {
 public:
  explicit HouseAds(World& world) : world_(world) {}

  void Initialize(std::function<void()> onComplete) override {
    if (onComplete) pending_.push_back(std::move(onComplete));
  }

  void LoadInterstitial(const std::string& adUnitId, const AdRequest&,
                        std::function<void(int ad, const std::string& error)> callback) override {
    if (!callback) return;
    if (adUnitId.empty()) {
      pending_.push_back([callback = std::move(callback)] { callback(0, "No ad unit id is set."); });
      return;
    }
    const int ad = next_++;
    ads_[ad] = Ad{adUnitId, nextCreative_++ % kCreativeCount};
    pending_.push_back([callback = std::move(callback), ad] { callback(ad, ""); });
  }

  bool CanShowAd(int ad) const override {
    auto it = ads_.find(ad);
    if (it == ads_.end() || it->second.shown) return false;
    if (lastShownAt_ >= 0.0 && world_.time() - lastShownAt_ < kHouseAdGapSeconds) {
      world_.log.Info("no ad ready");
      return false;
    }
    return true;
  }

  void Show(int ad) override {
    if (!CanShowAd(ad)) return;
    Ad& a = ads_[ad];
    a.shown = true;
    lastShownAt_ = world_.time();
    BuildPanel(kCreatives[a.creative]);
  }

  void Destroy(int ad) override {
    // The panel of an ad already shown stays up for its own time.
    if (auto it = ads_.find(ad); it != ads_.end()) ads_.erase(it);
  }

  std::string ResponseInfo(int ad) const override {
    auto it = ads_.find(ad);
    if (it == ads_.end()) return "";
    return "house ad " + std::to_string(ad) + " (creative \"" + kCreatives[it->second.creative].name +
           "\", unit " + it->second.unit + ")";
  }

  void Poll() override {
    std::vector<std::function<void()>> due;
    due.swap(pending_);
    for (auto& f : due) f();
  }

 private:
  struct Ad {
    std::string unit;
    int creative = 0;
    bool shown = false;
  };

  void BuildPanel(const Creative& c) {
    World& w = world_;
    w.BeginBatch();
    GameObject* root = Ui(w, nullptr, "HouseAd", {0, 0}, {1, 1});
    root->tag = "Blocker";  // takes the clicks meant for the game underneath
    auto* backdrop = root->AddComponent<Image>();
    backdrop->sprite = std::make_shared<Sprite>(Sprite{"HouseAdBackdrop", {0.05f, 0.05f, 0.09f, 1.0f}, ""});
    backdrop->color = {1.0f, 1.0f, 1.0f, 0.96f};
    auto* panel = root->AddComponent<HouseAdPanel>();

    GameObject* picture = Ui(w, root, "Creative", {0.15f, 0.35f}, {0.85f, 0.75f});
    picture->AddComponent<Image>()->sprite = std::make_shared<Sprite>(Sprite{c.name, c.color, c.symbol});
    GameObject* headline = Ui(w, root, "Headline", {0.05f, 0.78f}, {0.95f, 0.88f});
    auto* text = headline->AddComponent<Label>();
    text->text = c.headline;
    text->fontSize = 64.0f;

    GameObject* close = Ui(w, root, "HouseAdClose", {0.3f, 0.12f}, {0.7f, 0.2f});
    close->AddComponent<Image>()->sprite =
        std::make_shared<Sprite>(Sprite{"HouseAdCloseButton", {0.85f, 0.85f, 0.9f, 1.0f}, ""});
    const Ref<HouseAdPanel> owner(panel);
    close->AddComponent<Button>()->AddListener([owner] {
      if (HouseAdPanel* p = owner.Get()) p->Close();
    });
    GameObject* closeText = Ui(w, close, "Text", {0, 0}, {1, 1});
    auto* closeLabel = closeText->AddComponent<Label>();
    closeLabel->text = "Close";
    closeLabel->fontSize = 56.0f;
    closeLabel->color = {0.1f, 0.1f, 0.15f, 1.0f};
    w.EndBatch();
  }

  World& world_;
  std::map<int, Ad> ads_;
  std::vector<std::function<void()>> pending_;
  int next_ = 1;
  int nextCreative_ = 0;
  double lastShownAt_ = -1.0;  ///< game time of the last showing; none yet
};

}  // namespace

std::unique_ptr<IAdsSdk> MakeHouseAds(World& world) { return std::make_unique<HouseAds>(world); }

}  // namespace spindle
