#pragma once
// What a canvas keeps between frames so that an unchanged frame asks no graphic anything: its
// graphics in draw order with the groups above each (walked again only when the World's
// hierarchy version moves), the draw items each graphic gave, and the screen bounds of each
// touch target's rectangle. Graphics are checked again one by one (pose, rectangle, colour,
// alphas, material, content version): all of them after a setter announced a change
// (UiChangeVersion) or the canvas's own pose changed; those whose group alpha differs when only
// group values changed; and, on every use, those below a plain transform inside the canvas,
// whose moves nobody announces. Group values, touch-target flags and canvas settings are read
// afresh on every use, so animated fields show at once. Masks (RectMask) on and above a graphic
// give its items a clip rectangle and cut its touch area; their rectangles are measured on every
// use, and a graphic whose clip changed gives new items.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/mat4.h"
#include "engine/math/rect.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/rect_math.h"

namespace engine {

class Canvas;
class Graphic;
class RectMask;
class Transform;
class UIRect;
struct CanvasGraphic;

class CanvasCache {
  public:
    explicit CanvasCache(const Canvas& canvas);

    const Canvas& canvas() const { return *canvas_; }
    // Unique for the process: a new cache never takes an old one's id.
    std::uint64_t id() const { return id_; }

    // The canvas's graphics in draw order with the group values in force on each.
    void Collect(std::vector<CanvasGraphic>& out);
    // Brings `items` (the canvas's draw list, last filled by this cache unless
    // InvalidateItems was called since) up to date.
    void UpdateItems(std::vector<UiDrawItem>& items);
    // The next UpdateItems fills its list from scratch.
    void InvalidateItems() { itemsValid_ = false; }
    // The topmost touch target of this canvas under a screen point, or null.
    Graphic* Raycast(Vec2 screen, const UiCameraView* camera);

  private:
    // What a graphic's draw items were built from.
    struct DrawKey {
        Mat4 toWorld;
        Rect rect;
        Color color;
        float rendererAlpha = 1;
        float groupAlpha = 1;
        const Material* material = nullptr;
        std::uint64_t content = 0;
        std::optional<Rect> clip;
        bool operator==(const DrawKey&) const = default;
    };
    struct Entry {
        Graphic* graphic = nullptr;
        const Transform* transform = nullptr;
        const UIRect* rect = nullptr;      // null: a plain transform (empty rectangle)
        int node = -1;                     // innermost group node above it, -1: none
        int mask = -1;                     // innermost mask node above it, -1: none
        std::size_t first = 0, count = 0;  // its items in the canvas list
        DrawKey key;
        bool hitValid = false;       // hitMatrix/hitRect/bounds are set
        std::uint64_t hitEpoch = 0;  // bounds known good while this equals hitEpoch_
        Mat4 hitMatrix;
        Rect hitRect;
        float minX = 0, minY = 0, maxX = 0, maxY = 0;  // screen bounds of the rectangle (overlay)
        bool announced = true;  // every transform up to the canvas is a UI rectangle
        bool text = false;      // a Text (laid out every frame with caching off)
    };
    // The groups on one object, and the node of the next object up that has groups.
    struct GroupNode {
        std::vector<const GroupOpacity*> groups;
        int parent = -1;
    };
    // A mask and the node of the next mask up.
    struct MaskNode {
        const RectMask* mask = nullptr;
        int parent = -1;
    };
    // What a user of the cache (draw list, hit test) last saw.
    struct Seen {
        std::uint64_t changes = 0;
        Mat4 root;
        std::vector<GroupState> groups;
    };

    // Walks again when the hierarchy changed, then evaluates the group values.
    void Refresh();
    void Walk(const Transform& t, int node, int mask, bool plainAbove);
    void EvaluateGroups();
    void EvaluateMasks();
    // The clip of an entry's items (none: not masked, or not an overlay canvas).
    const std::optional<Rect>& ClipOf(const Entry& e) const;
    // Clips the items from `first` on to the entry's key clip.
    static void ApplyClip(std::vector<UiDrawItem>& items, std::size_t first,
                          const std::optional<Rect>& clip);
    // True when an announced change or the canvas's pose moved since `seen`, which is brought
    // up to date.
    bool Moved(Seen& seen) const;
    const GroupState& StateOf(const Entry& e) const;
    DrawKey KeyOf(const Entry& e) const;
    void FillItems(std::vector<UiDrawItem>& items);
    void PatchItems(std::vector<UiDrawItem>& items, bool moved, bool groupsMoved);
    bool HitBoundsHold(Entry& e, Vec2 screen);

    const Canvas* canvas_;
    std::uint64_t id_;
    std::uint64_t hierarchyVersion_ = 0;  // 0: never walked
    std::vector<Entry> entries_;
    std::vector<std::size_t> unannounced_;        // entries checked on every use
    std::vector<std::size_t> unannouncedOrText_;  // the same plus texts (layout caching off)
    std::vector<GroupNode> nodes_;
    std::vector<GroupState> states_;
    std::vector<MaskNode> masks_;
    std::vector<std::optional<Rect>> clips_;  // per mask node, intersected down the chain
    Seen drawSeen_, hitSeen_;
    std::uint64_t hitEpoch_ = 1;  // moves with every change the hit test sees
    std::vector<UiDrawItem> scratch_;
    std::vector<UiDrawItem> rebuilt_;
    struct Change {
        std::size_t entry, first, count;
    };
    std::vector<Change> changes_;
    bool itemsValid_ = false;
    int busy_ = 0;  // > 0 while graphics are asked for items: a re-entrant walk waits
};

// The cache of a canvas (made on first use; dropped when the canvas is disabled or destroyed).
CanvasCache& CanvasCacheFor(const Canvas& canvas);
void ForgetCanvasCache(const Canvas& canvas);

}  // namespace engine
