/*
 * Finds or makes one cache for each canvas and uses it to patch that canvas's draw list and to
 * answer hit tests. Drawing and hit testing both start with Refresh, which flattens the hierarchy
 * into entries, group nodes and mask nodes when it changed, then evaluates the nodes. UpdateItems
 * compares each checked entry's DrawKey with the stored one and replaces the items of those that
 * differ, while Raycast goes through the same entries backwards. Entries refer to nodes, and to
 * ranges in the caller's list, by index, so a new walk makes the old list unusable for patching.
 */
#include "engine/ui/canvas_cache.h"

#include <algorithm>

#include "engine/core/static_reset.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/text.h"
#include "engine/ui/type_cast.h"
#include "engine/ui/ui_change.h"
#include "engine/ui/ui_rect.h"

namespace engine {
namespace {

struct CacheRegistry {
    // Held by pointer so that references from CanvasCacheFor survive growth of the vector.
    std::vector<std::unique_ptr<CanvasCache>> caches;
    // Starts at 1 because the draw list builder writes 0 over an owner whose list it has already
    // taken.
    std::uint64_t nextId = 1;
};

// Kept for the whole run: canvases destroyed during exit-time destruction still find it.
CacheRegistry& Registry() {
    static auto* r = new CacheRegistry;
    return *r;
}

std::uint64_t NextId() {
    return Registry().nextId++;
}

// A hidden graphic keeps its entry but gives no items, so a fade up from 0 changes its item count
// and makes PatchItems lay the list out again.
bool Drawn(float colorAlpha, float rendererAlpha, float groupAlpha) {
    return colorAlpha * rendererAlpha > 0 && groupAlpha > 0;
}

}  // namespace

KORVEL_STATIC_RESET(CanvasCacheState) {
    // nextId goes on counting: back at 1, a new cache could match an owner id noted before the
    // reset.
    Registry().caches.clear();
}

// The match is by address, so a canvas's cache has to be forgotten before another canvas can live
// at the same address.
CanvasCache& CanvasCacheFor(const Canvas& canvas) {
    auto& caches = Registry().caches;
    for (auto& c : caches)
        if (&c->canvas() == &canvas) return *c;
    return *caches.emplace_back(std::make_unique<CanvasCache>(canvas));
}

void ForgetCanvasCache(const Canvas& canvas) {
    std::erase_if(Registry().caches, [&](const auto& c) { return &c->canvas() == &canvas; });
}

CanvasCache::CanvasCache(const Canvas& canvas) : canvas_(&canvas), id_(NextId()) {}

void CanvasCache::Refresh() {
    const std::uint64_t version = canvas_->sceneObject().world().hierarchyVersion();
    // While graphics are being asked for items, the loops in FillItems and PatchItems hold
    // references into entries_, which a walk would leave dangling. The stored version stays old
    // then, so a later Refresh does the walk.
    if (version != hierarchyVersion_ && busy_ == 0) {
        hierarchyVersion_ = version;
        entries_.clear();
        unannounced_.clear();
        unannouncedOrText_.clear();
        nodes_.clear();
        masks_.clear();
        // The new entries hold no item ranges yet, so the caller's list has to be filled, not
        // patched.
        itemsValid_ = false;
        drawSeen_ = hitSeen_ = Seen{};
        // The groups above the canvas, outermost first.
        std::vector<const SceneObject*> above;
        for (const Transform* t = canvas_->transform().parent(); t; t = t->parent())
            above.push_back(&t->sceneObject());
        int node = -1;
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
            GroupNode n{{}, node};
            for (const auto& c : (*it)->components())
                if (auto* g = As<GroupOpacity>(static_cast<const Object*>(c.get()));
                    g && g->isActiveAndEnabled())
                    n.groups.push_back(g);
            // Objects without active groups get no node, so the chain links only those that
            // matter. With a group on the grandparent and none on the parent, the canvas is walked
            // with node 0.
            if (n.groups.empty()) continue;
            nodes_.push_back(std::move(n));
            node = static_cast<int>(nodes_.size()) - 1;
        }
        // Masks count from the canvas down: one above the canvas clips nothing of it.
        Walk(canvas_->transform(), node, -1, false);
    }
    EvaluateGroups();
    EvaluateMasks();
}

// Goes depth first and adds an object's own graphics before its children's, which gives the draw
// order. The node, mask and plain flag are passed by value, so what one child adds does not reach
// its siblings. An inactive object cuts off its whole subtree.
void CanvasCache::Walk(const Transform& t, int node, int mask, bool plainAbove) {
    const SceneObject& o = t.sceneObject();
    if (!o.activeInHierarchy()) return;
    const UIRect* rect = As<UIRect>(static_cast<const Object*>(&t));
    // The canvas's own pose is compared on every use; below it only rectangles announce moves.
    const bool plain = plainAbove || (!rect && &t != &canvas_->transform());
    GroupNode own{{}, node};
    for (const auto& c : o.components())
        if (auto* g = As<GroupOpacity>(static_cast<const Object*>(c.get()));
            g && g->isActiveAndEnabled())
            own.groups.push_back(g);
    // Done before the graphics are added, so a group also affects graphics on its own object.
    // Several groups on one object share a node.
    if (!own.groups.empty()) {
        nodes_.push_back(std::move(own));
        node = static_cast<int>(nodes_.size()) - 1;
    }
    // Unlike groups, each mask gets its own node: a second mask on the same object has the first
    // as its parent, and the object's own graphics take the last one.
    for (const auto& c : o.components())
        if (auto* m = As<RectMask>(static_cast<const Object*>(c.get()));
            m && m->isActiveAndEnabled()) {
            masks_.push_back({m, mask});
            mask = static_cast<int>(masks_.size()) - 1;
        }
    for (const auto& c : o.components()) {
        auto* g = As<Graphic>(c.get());
        if (!g || !g->isActiveAndEnabled()) continue;
        // An index is kept because entries_ may reallocate as it grows.
        const std::size_t index = entries_.size();
        Entry& e = entries_.emplace_back();
        e.graphic = g;
        e.transform = &t;
        e.rect = rect;
        e.node = node;
        e.mask = mask;
        e.announced = !plain;
        e.text = As<Text>(static_cast<Object*>(g)) != nullptr;
        if (plain) unannounced_.push_back(index);
        if (plain || e.text) unannouncedOrText_.push_back(index);
    }
    for (Transform* child : t.children()) Walk(*child, node, mask, plain);
}

void CanvasCache::EvaluateGroups() {
    // Nodes come parents first, so each one combines with a state already computed.
    states_.resize(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const GroupNode& n = nodes_[i];
        GroupState own;
        bool ignoreParents = false;
        // Groups on one object multiply: two alphas of 0.5 give 0.25. An alpha of 1.5 counts as 1.
        for (const GroupOpacity* g : n.groups) {
            own.alpha *= std::clamp(g->alpha_, 0.0f, 1.0f);
            own.interactable = own.interactable && g->interactable_;
            own.blocksInput = own.blocksInput && g->blocksInput_;
            ignoreParents = ignoreParents || g->ignoreParentGroups_;
        }
        // One group that ignores its parents detaches the whole node, including the other groups
        // on the same object.
        if (n.parent < 0 || ignoreParents) {
            states_[i] = own;
        } else {
            const GroupState& up = states_[static_cast<std::size_t>(n.parent)];
            states_[i] = {up.alpha * own.alpha, up.interactable && own.interactable,
                          up.blocksInput && own.blocksInput};
        }
    }
}

void CanvasCache::EvaluateMasks() {
    // Sized even when no mask applies, since ClipOf indexes it for every masked entry.
    clips_.assign(masks_.size(), std::nullopt);
    if (canvas_->renderMode() != CanvasRenderMode::ScreenOverlay) return;
    // Parents come first, as with the groups.
    for (std::size_t i = 0; i < masks_.size(); ++i) {
        const MaskNode& n = masks_[i];
        std::optional<Rect> own = n.mask->ClipRect();
        // The conditional makes a temporary optional, which this reference keeps alive to the end
        // of the loop body.
        const std::optional<Rect>& up =
            n.parent < 0 ? std::nullopt : clips_[static_cast<std::size_t>(n.parent)];
        if (own && up)
            clips_[i] = IntersectClip(*own, *up);
        else
            clips_[i] = own ? own : up;
    }
}

const std::optional<Rect>& CanvasCache::ClipOf(const Entry& e) const {
    // The function returns a reference, so the unmasked case needs an object that outlives the
    // call.
    static const std::optional<Rect> kNone;
    return e.mask < 0 ? kNone : clips_[static_cast<std::size_t>(e.mask)];
}

void CanvasCache::ApplyClip(std::vector<UiDrawItem>& items, std::size_t first,
                            const std::optional<Rect>& clip) {
    // An item may already carry a clip from its graphic; it is narrowed, not replaced. A clip
    // covering x 0 to 100 under a mask covering 50 to 200 ends as 50 to 100.
    if (!clip) return;
    for (std::size_t i = first; i < items.size(); ++i)
        std::visit(
            [&](auto& item) { item.clip = item.clip ? IntersectClip(*item.clip, *clip) : *clip; },
            items[i]);
}

// Asking uses the change up: a second call with the same `seen` gives false. Drawing and hit
// testing therefore have a Seen each, so neither hides a change from the other.
bool CanvasCache::Moved(Seen& seen) const {
    const std::uint64_t changes = UiChangeVersion();
    const Mat4& root = canvas_->transform().localToWorld();
    const bool moved = changes != seen.changes || !(root == seen.root);
    if (moved) {
        seen.changes = changes;
        seen.root = root;
    }
    return moved;
}

const GroupState& CanvasCache::StateOf(const Entry& e) const {
    static const GroupState kNone;
    return e.node < 0 ? kNone : states_[static_cast<std::size_t>(e.node)];
}

// Any input that can alter a graphic's items has to be in this key or move its content version;
// otherwise PatchItems finds the keys equal and keeps the old items. The material is compared by
// address.
CanvasCache::DrawKey CanvasCache::KeyOf(const Entry& e) const {
    Graphic& g = *e.graphic;
    DrawKey k;
    k.toWorld = e.transform->localToWorld();
    k.rect = e.rect ? e.rect->rect() : Rect{};
    k.color = g.color_;
    k.rendererAlpha = g.rendererAlpha_;
    k.groupAlpha = StateOf(e).alpha;
    k.material = g.material_.get();
    k.content = g.contentVersion();
    k.clip = ClipOf(e);
    return k;
}

void CanvasCache::Collect(std::vector<CanvasGraphic>& out) {
    Refresh();
    out.clear();
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back({e.graphic, StateOf(e)});
}

void CanvasCache::UpdateItems(std::vector<UiDrawItem>& items) {
    if (busy_ > 0) return;  // asked again from inside a graphic: the list is being built
    Refresh();
    // Counts down in the destructor, so an exception from a graphic does not leave the cache busy
    // for good.
    struct Busy {
        int& n;
        explicit Busy(int& count) : n(count) { ++n; }
        ~Busy() { --n; }
    } busy(busy_);
    // Both comparisons run even when the list will be filled from scratch, because they also bring
    // drawSeen_ up to date for the next call.
    const bool moved = Moved(drawSeen_);
    const bool groupsMoved = drawSeen_.groups != states_;
    if (groupsMoved) drawSeen_.groups = states_;
    const bool valid = itemsValid_;
    itemsValid_ = false;  // stays so when a graphic throws half way: the next call starts over
    if (valid)
        PatchItems(items, moved, groupsMoved);
    else
        FillItems(items);
    itemsValid_ = true;
}

void CanvasCache::FillItems(std::vector<UiDrawItem>& items) {
    items.clear();
    for (Entry& e : entries_) {
        e.key = KeyOf(e);
        // Ranges follow each other without gaps in entry order; a graphic that gives nothing gets
        // a count of 0.
        e.first = items.size();
        if (Drawn(e.key.color.a, e.key.rendererAlpha, e.key.groupAlpha))
            e.graphic->AppendDrawItems(items, e.key.groupAlpha);
        ApplyClip(items, e.first, e.key.clip);
        e.count = items.size() - e.first;
    }
}

// New items are gathered first and placed afterwards: over the old ones when every changed graphic
// gave as many as before, otherwise by building a second list. The entries' ranges must still
// describe `items` from the previous update.
void CanvasCache::PatchItems(std::vector<UiDrawItem>& items, bool moved, bool groupsMoved) {
    // Ask only the graphics whose inputs changed; their new items wait in scratch_.
    scratch_.clear();
    changes_.clear();
    bool sameCounts = true;
    auto check = [&](std::size_t i) {
        Entry& e = entries_[i];
        const DrawKey k = KeyOf(e);
        if (k == e.key) return;
        // Stored before the graphic is asked. Should it throw, the key is ahead of the list, but
        // itemsValid_ is still false and the next call refills everything.
        e.key = k;
        const std::size_t first = scratch_.size();
        if (Drawn(k.color.a, k.rendererAlpha, k.groupAlpha))
            e.graphic->AppendDrawItems(scratch_, k.groupAlpha);
        ApplyClip(scratch_, first, k.clip);
        const std::size_t count = scratch_.size() - first;
        sameCounts = sameCounts && count == e.count;
        // Changes are noted in rising entry order, whichever loop below runs; the rebuild relies
        // on that.
        changes_.push_back({i, first, count});
    };
    const bool caching = Text::LayoutCaching();
    if (moved) {
        for (std::size_t i = 0; i < entries_.size(); ++i) check(i);
    } else if (groupsMoved) {
        // Only group values changed: the graphics whose group alpha differs, from what the
        // entries hold, plus those checked every time.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            // A group's input flags can also bring us here, so alpha is compared entry by entry
            // and graphics whose alpha stayed the same are skipped.
            if (!e.announced || (e.text && !caching) || StateOf(e).alpha != e.key.groupAlpha)
                check(i);
        }
    } else {
        for (std::size_t i : caching ? unannounced_ : unannouncedOrText_) check(i);
    }
    if (changes_.empty()) return;
    // With equal counts every entry's range stays right, so the new items can simply overwrite the
    // old.
    if (sameCounts) {
        for (const Change& c : changes_) {
            const Entry& e = entries_[c.entry];
            std::move(scratch_.begin() + static_cast<std::ptrdiff_t>(c.first),
                      scratch_.begin() + static_cast<std::ptrdiff_t>(c.first + c.count),
                      items.begin() + static_cast<std::ptrdiff_t>(e.first));
        }
        return;
    }
    // Some graphic gives more or fewer items than before: lay the list out again.
    rebuilt_.clear();
    rebuilt_.reserve(items.size() + scratch_.size());
    std::size_t next = 0;  // next change to place
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        auto from = items.begin() + static_cast<std::ptrdiff_t>(e.first);
        std::size_t count = e.count;
        // One cursor is enough because changes_ is sorted by entry.
        if (next < changes_.size() && changes_[next].entry == i) {
            from = scratch_.begin() + static_cast<std::ptrdiff_t>(changes_[next].first);
            count = changes_[next].count;
            ++next;
        }
        // With counts 1, 2, 1 and a middle graphic that now gives 3, the starts 0, 1, 3 become 0,
        // 1, 4, so even unchanged entries need a new start.
        e.first = rebuilt_.size();
        e.count = count;
        std::move(from, from + static_cast<std::ptrdiff_t>(count), std::back_inserter(rebuilt_));
    }
    // Swapping keeps both buffers' capacity for later rebuilds; the moved-from items left in
    // rebuilt_ are cleared at the next one.
    items.swap(rebuilt_);
}

bool CanvasCache::HitBoundsHold(Entry& e, Vec2 screen) {
    // An entry is checked once after each change (a hit may end a walk before it reaches every
    // entry, so each one remembers whether it was checked since); unannounced ones every time.
    if (!e.announced || e.hitEpoch != hitEpoch_ || !e.hitValid) {
        e.hitEpoch = hitEpoch_;
        const Mat4& m = e.transform->localToWorld();
        const Rect r = e.rect ? e.rect->rect() : Rect{};
        // A new epoch only asks for a comparison; the corners are worked out again only if the
        // pose or rectangle differs.
        if (!e.hitValid || !(m == e.hitMatrix) || !(r == e.hitRect)) {
            e.hitMatrix = m;
            e.hitRect = r;
            e.hitValid = true;
            // The bounds are an upright box around the corners. For a rotated rectangle the box
            // also covers points outside it, so a pass here only means that HitTest must decide.
            // Points on the edge pass.
            const auto c = WorldCorners(m, r);
            e.minX = e.maxX = c[0].x;
            e.minY = e.maxY = c[0].y;
            for (const Vec3& p : c) {
                e.minX = std::min(e.minX, p.x);
                e.maxX = std::max(e.maxX, p.x);
                e.minY = std::min(e.minY, p.y);
                e.maxY = std::max(e.maxY, p.y);
            }
        }
    }
    return screen.x >= e.minX && screen.x <= e.maxX && screen.y >= e.minY && screen.y <= e.maxY;
}

Graphic* CanvasCache::Raycast(Vec2 screen, const UiCameraView* camera) {
    Refresh();
    // Moving the epoch makes every entry's bounds due for a check without touching the entries.
    if (Moved(hitSeen_)) ++hitEpoch_;
    // Last drawn is on top, so going backwards makes the first hit the topmost.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Entry& e = *it;
        // Overlay: world xy is the screen, so rectangles whose bounds miss the point are skipped
        // before the graphic is asked (bounds are checked again only after a change).
        if (!camera && !HitBoundsHold(e, screen)) continue;
        Graphic* g = e.graphic;
        // Only blocksInput matters here: a graphic whose groups are not interactable can still be
        // returned and so covers what lies below it.
        if (!g->touchTarget() || !StateOf(e).blocksInput) continue;
        if (const auto& clip = ClipOf(e); clip && !clip->Contains(screen)) continue;
        if (g->HitTest(screen, camera)) return g;
    }
    return nullptr;
}

}  // namespace engine
