/*
 * Models the places of the experience from fixed coordinates and returns them as named meshes.
 * PlaceMeshes calls one function per model, and each fills its own MeshBuilder, so the models
 * share no state. Helpers add the pines, hills and uneven ground that several places reuse.
 * Variation in height, colour and position comes from Hash, a pure function of coordinates and a
 * seed, so repeated builds agree whatever order the models are made in. Smaller z is nearer the
 * viewer, which decides what stands in front of what.
 */
#include "tools/content/places.h"

#include <cmath>
#include <cstdint>

namespace tools::content {
namespace {

constexpr float kPi = 3.14159265f;

// A small deterministic hash noise in [0, 1).
float Hash(float x, float z, std::uint32_t seed) {
    // Coordinates become integers in steps of about 0.001, so points closer than that can share a
    // value. Negative ones wrap to unsigned, where the multiplications are well defined on
    // overflow.
    std::uint32_t h = seed * 0x9E3779B9u ^
                      static_cast<std::uint32_t>(std::lround(x * 997.0f)) * 0x85EBCA6Bu ^
                      static_cast<std::uint32_t>(std::lround(z * 991.0f)) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // Keeps 24 bits, which a float holds exactly, and divides by 2^24, so the largest result stays
    // just below 1.
    return float(h & 0xFFFFFF) / float(0x1000000);
}

// Factors above 1 brighten. Nothing is clamped, so a bright colour with a large factor can pass 1;
// alpha is reset to 1.
Color Shade(Color c, float k) {
    return Color(c.r * k, c.g * k, c.b * k, 1);
}

// A pine: a brown trunk and three stacked cones.
void Pine(MeshBuilder& m, Vec3 at, float h, std::uint32_t seed) {
    const Color trunk = Hex(0x5B3A29), needles = Hex(0x2F4F3A);
    m.Frustum(at, h * 0.05f, h * 0.04f, h * 0.25f, 5, trunk);
    // Depends on position as well as seed, so the facets of neighbouring trees do not line up.
    const float turn = Hash(at.x, at.z, seed) * 2;
    for (int i = 0; i < 3; ++i) {
        // The cones start at 0.18h, 0.42h and 0.66h and are each 0.42h tall, so each reaches 0.18h
        // into the next. The last ends at 1.08h, which makes the tree slightly taller than h.
        // Radii shrink from 0.34h to 0.26h to 0.18h.
        const float r = h * (0.34f - 0.08f * float(i)), y = h * (0.18f + 0.24f * float(i));
        m.Frustum(at + Vec3(0, y, 0), r, 0, h * 0.42f, 7, Shade(needles, 0.9f + 0.15f * float(i)),
                  turn + float(i));
    }
}

// A rounded hill: a low many-sided cone.
void Hill(MeshBuilder& m, Vec3 at, float r, float h, Color c) {
    // The top keeps a quarter of the base radius, which leaves a small flat summit instead of a
    // point.
    m.Frustum(at, r, r * 0.25f, h, 9, c);
}

// A flat field of `color` at y = 0, slightly uneven.
void Ground(MeshBuilder& m, float x0, float z0, float x1, float z1, Color color, float bump,
            std::uint32_t seed) {
    // Height depends only on x and z, so cells that share a corner compute the same height and the
    // sheet has no cracks.
    m.Terrain(
        x0, z0, x1, z1, 10, 8, [&](float x, float z) { return bump * Hash(x, z, seed); },
        [&](float x, float z, float) {
            // The next seed separates colour from height. It is sampled once per triangle, at its
            // centre, so each facet has one shade between 0.92 and 1.04 of the base colour.
            return Shade(color, 0.92f + 0.12f * Hash(x, z, seed + 1));
        });
}

MeshBuilder Intro() {
    MeshBuilder m;
    const Color soil = Hex(0x4A3426), vine = Hex(0x3F5E34), grape = Hex(0x5A1A2C);
    Ground(m, -0.6f, -0.35f, 0.6f, 0.45f, soil, 0.01f, 3);
    // Rows of vines running away from the viewer, with grape clusters.
    for (int row = 0; row < 6; ++row) {
        const float x = -0.5f + 0.2f * float(row);
        for (int k = 0; k < 7; ++k) {
            const float z = -0.28f + 0.1f * float(k);
            // The grape cluster reuses this height, so it sits halfway up its own vine whatever
            // the hash gives.
            const float h = 0.07f + 0.02f * Hash(x, z, 5);
            m.Box(Vec3(x, h / 2, z), Vec3(0.05f, h, 0.08f),
                  Shade(vine, 0.85f + 0.3f * Hash(x, z, 6)));
            // The vine ends at x + 0.025 and the cluster spans x + 0.02 to x + 0.04, so it is
            // rooted in the leaves and sticks out by 0.015.
            m.Box(Vec3(x + 0.03f, h * 0.5f, z), Vec3(0.02f, 0.03f, 0.02f), grape);
        }
        m.Beam(Vec3(x, 0.08f, -0.32f), Vec3(x, 0.08f, 0.4f), 0.006f, Hex(0x8A6A48));
    }
    // Hills at dusk behind the vineyard.
    Hill(m, Vec3(-0.35f, 0, 0.55f), 0.35f, 0.18f, Hex(0x3B2A3A));
    Hill(m, Vec3(0.3f, 0, 0.6f), 0.42f, 0.24f, Hex(0x2E2236));
    // The movie's frame: gold around the screen that stands behind the vines (the screen itself is
    // the video surface, a quad of 0.72 x 0.405 centred at (0, 0.42, 0.3)).
    const Color gold = Hex(0xC8A25A), claret = Hex(0x5A1A2C);
    // The opening has exactly the size of the video quad. The bars are centred at z 0.31 and 0.03
    // deep, so their front at 0.295 stands just before the screen at 0.3. Change these together
    // with the quad.
    const float w = 0.72f, h = 0.405f, cy = 0.42f, z = 0.31f, t = 0.035f;
    // The horizontal bars are 2t wider than the opening and fill the corners, so the side bars
    // need only the height h.
    m.Box(Vec3(0, cy + h / 2 + t / 2, z), Vec3(w + 2 * t, t, 0.03f), gold);
    m.Box(Vec3(0, cy - h / 2 - t / 2, z), Vec3(w + 2 * t, t, 0.03f), gold);
    m.Box(Vec3(-w / 2 - t / 2, cy, z), Vec3(t, h, 0.03f), gold);
    m.Box(Vec3(w / 2 + t / 2, cy, z), Vec3(t, h, 0.03f), gold);
    // The backing panel starts at z 0.325, behind the screen, so it does not cover the picture.
    m.Box(Vec3(0, cy, z + 0.02f), Vec3(w + 2 * t, h + 2 * t, 0.01f), claret);
    // Two posts holding the frame up.
    m.Box(Vec3(-0.3f, (cy - h / 2) / 2, z), Vec3(0.03f, cy - h / 2, 0.03f), Hex(0x6B4A32));
    // A box is placed by its centre, so half the height puts the foot on y = 0. The top, at
    // 0.2175, is level with the upper edge of the lower bar.
    m.Box(Vec3(0.3f, (cy - h / 2) / 2, z), Vec3(0.03f, cy - h / 2, 0.03f), Hex(0x6B4A32));
    return m;
}

MeshBuilder Bridge() {
    MeshBuilder m;
    const Color orange = Hex(0xC0362C), water = Hex(0x4F6D82), land = Hex(0x6B7F4A),
                rock = Hex(0x7A746A);
    // Grey-blue water with a gentle swell.
    m.Terrain(
        -0.65f, -0.35f, 0.65f, 0.5f, 14, 8,
        [](float x, float z) { return 0.006f * std::sin(x * 30 + z * 17); },
        [&](float x, float z, float) { return Shade(water, 0.9f + 0.15f * Hash(x, z, 11)); });
    // Headlands at both ends.
    Hill(m, Vec3(-0.62f, 0, 0.05f), 0.2f, 0.16f, land);
    Hill(m, Vec3(0.64f, 0, 0.1f), 0.22f, 0.2f, land);
    Hill(m, Vec3(-0.5f, 0, 0.45f), 0.25f, 0.12f, rock);
    // Towers: two legs each, with cross beams.
    const float towerX[2] = {-0.3f, 0.3f}, top = 0.62f, deckY = 0.16f, leg = 0.035f;
    for (float x : towerX) {
        for (float dz : {-0.05f, 0.05f}) m.Box(Vec3(x, top / 2, dz), Vec3(leg, top, leg), orange);
        // The cross beams are slightly thinner than the legs, so their side faces lie inside the
        // legs' faces instead of coinciding with them.
        for (float y : {0.3f, 0.45f, top - 0.02f})
            m.Box(Vec3(x, y, 0), Vec3(leg * 0.9f, 0.03f, 0.1f), orange);
        m.Box(Vec3(x, 0.02f, 0), Vec3(0.08f, 0.04f, 0.16f), Hex(0x8C8C8C));  // pier
    }
    // The deck from headland to headland.
    m.Box(Vec3(0, deckY, 0), Vec3(1.25f, 0.025f, 0.09f), orange);
    // The roadway tops out at 0.178, above the deck's 0.1725, and is 0.02 narrower, which leaves
    // an orange edge of 0.01 on each side.
    m.Box(Vec3(0, deckY + 0.015f, 0), Vec3(1.25f, 0.006f, 0.07f), Hex(0x3A3A3A));
    // Main cables (a parabola between the towers, straight to the anchorages) and suspenders.
    for (float dz : {-0.05f, 0.05f}) {
        // The two formulas meet at the towers. Midway the cable hangs at 0.19, at |x| = 0.3 both
        // give 0.62, and at the ends, 0.32 further out, the straight part comes down to 0.18.
        // Moving a tower means changing the 0.3 and 0.32 here as well.
        auto cableY = [&](float x) {
            if (std::fabs(x) <= 0.3f)
                return deckY + 0.03f + (top - deckY - 0.03f) * (x * x) / (0.3f * 0.3f);
            return top - (std::fabs(x) - 0.3f) / 0.32f * (top - deckY - 0.02f);
        };
        const int n = 24;
        for (int i = 0; i < n; ++i) {
            const float x0 = -0.62f + 1.24f * float(i) / float(n),
                        x1 = -0.62f + 1.24f * float(i + 1) / float(n);
            m.Beam(Vec3(x0, cableY(x0), dz), Vec3(x1, cableY(x1), dz), 0.008f, orange);
            // Suspenders hang from the start of each segment except the first, where the cable is
            // only 0.02 above the deck's centre line. That leaves 23 per cable.
            if (i > 0 && std::fabs(x0) < 0.6f)
                m.Beam(Vec3(x0, deckY, dz), Vec3(x0, cableY(x0), dz), 0.003f, Shade(orange, 0.85f));
        }
    }
    // Fog banks drifting in behind the bridge.
    const Color fog = Hex(0xE6E8EA);
    for (int i = 0; i < 5; ++i) {
        const float x = -0.55f + 0.27f * float(i);
        // The second argument of Hash serves as a channel number, 1 to 4, which gives one bank
        // four independent values. Banks are 0.3 wide at a spacing of 0.27, so neighbours overlap
        // into one band.
        m.Box(Vec3(x, 0.06f + 0.02f * Hash(x, 1, 13), 0.36f + 0.05f * Hash(x, 2, 13)),
              Vec3(0.3f, 0.08f + 0.04f * Hash(x, 3, 13), 0.12f),
              Shade(fog, 0.95f + 0.05f * Hash(x, 4, 13)));
    }
    return m;
}

MeshBuilder Camp() {
    MeshBuilder m;
    const Color meadow = Hex(0x55663E), granite = Hex(0x8A8680), snow = Hex(0xF4F4F2);
    Ground(m, -0.6f, -0.35f, 0.6f, 0.5f, meadow, 0.02f, 21);
    // Granite peaks with snow caps.
    struct Peak {
        float x, z, r, h;
    };
    for (const Peak& p : {Peak{-0.32f, 0.42f, 0.3f, 0.62f}, Peak{0.1f, 0.48f, 0.34f, 0.78f},
                          Peak{0.45f, 0.4f, 0.26f, 0.55f}}) {
        // Using p.x * 3 as the turn rotates each peak differently; the snow cap repeats it so that
        // the facets of both line up.
        m.Frustum(Vec3(p.x, 0, p.z), p.r, 0, p.h, 6,
                  Shade(granite, 0.85f + 0.2f * Hash(p.x, p.z, 22)), p.x * 3);
        // Taking the same 28% of height and radius gives the cap the slope of the rock. For the
        // peak of height 0.78 the snow starts at about 0.56. The extra 2% and 1% below lift it
        // just clear of the granite, so the surfaces do not coincide.
        const float capH = p.h * 0.28f, capR = p.r * 0.28f;
        m.Frustum(Vec3(p.x, p.h - capH, p.z), capR * 1.02f, 0, capH * 1.01f, 6, snow, p.x * 3);
    }
    // Pines in a loose ring around the camp.
    int n = 0;
    for (int i = 0; i < 26; ++i) {
        const float a = float(i) * 2.399f;  // golden-angle spread
        const float r = 0.24f + 0.3f * Hash(float(i), 0, 23);
        // The distance of 0.24 to 0.54 is stretched along x and flattened along z, which turns the
        // ring into an ellipse that fits the ground.
        const float x = std::cos(a) * r * 1.5f, z = std::sin(a) * r * 0.7f + 0.05f;
        // Candidates that fall too close to or over the edge of the meadow are dropped, so fewer
        // than 26 trees may appear.
        if (x < -0.58f || x > 0.58f || z < -0.3f || z > 0.42f) continue;
        if (std::fabs(x) < 0.26f && z < 0.12f)
            continue;  // keep the view of the fire and the tent open
        // Only planted trees advance n, so changing a filter above also changes the seeds, and
        // with them the rotation, of the trees that follow.
        Pine(m, Vec3(x, 0, z), 0.16f + 0.1f * Hash(x, z, 24), 25 + std::uint32_t(n++));
    }
    // The campfire: a ring of stones and crossed logs; the flames are particles.
    for (int i = 0; i < 9; ++i) {
        const float a = 2 * kPi * float(i) / 9;
        // The ring is centred on z = -0.08, the point where the first two logs cross and the
        // embers lie; move them together.
        m.Box(Vec3(std::cos(a) * 0.06f, 0.01f, std::sin(a) * 0.06f - 0.08f),
              Vec3(0.025f, 0.02f, 0.025f), Hex(0x6E6A64));
    }
    const Color log = Hex(0x6B4423);
    // Each log rises from one end to the other, and these two cross above the centre at the same
    // height, 0.021.
    m.Beam(Vec3(-0.05f, 0.012f, -0.1f), Vec3(0.05f, 0.03f, -0.06f), 0.018f, log);
    m.Beam(Vec3(0.05f, 0.012f, -0.1f), Vec3(-0.05f, 0.03f, -0.06f), 0.018f, log);
    m.Beam(Vec3(0, 0.012f, -0.13f), Vec3(0, 0.035f, -0.04f), 0.016f, Shade(log, 1.2f));
    m.Box(Vec3(0, 0.02f, -0.08f), Vec3(0.035f, 0.02f, 0.035f), Hex(0xF08A24));  // embers
    // A small tent beside the fire.
    const Color tent = Hex(0xC8A25A);
    const Vec3 t0(0.16f, 0, -0.15f);
    m.Triangle(t0 + Vec3(-0.06f, 0, -0.06f), t0 + Vec3(0, 0.09f, -0.06f),
               t0 + Vec3(0.06f, 0, -0.06f), tent);
    // The sloping sides meet at the ridge, 0.09 above the ground, and get different shades so that
    // they read as two surfaces.
    m.Quad(t0 + Vec3(-0.06f, 0, -0.06f), t0 + Vec3(-0.06f, 0, 0.08f), t0 + Vec3(0, 0.09f, 0.08f),
           t0 + Vec3(0, 0.09f, -0.06f), Shade(tent, 0.8f));
    m.Quad(t0 + Vec3(0.06f, 0, -0.06f), t0 + Vec3(0, 0.09f, -0.06f), t0 + Vec3(0, 0.09f, 0.08f),
           t0 + Vec3(0.06f, 0, 0.08f), Shade(tent, 0.95f));
    return m;
}

MeshBuilder Farm() {
    MeshBuilder m;
    const Color field = Hex(0x6F8A3A), stem = Hex(0x4E7A2E), petal = Hex(0xE3B21F),
                seeds = Hex(0x5A3A1A);
    Ground(m, -0.6f, -0.35f, 0.6f, 0.5f, field, 0.01f, 31);
    // Rows of sunflowers facing the viewer, smaller towards the back.
    for (int row = 0; row < 5; ++row) {
        const float z = -0.26f + 0.12f * float(row);
        // The scale falls from 1.0 in the front row to 0.6 in the fifth and applies to stem, leaf
        // and head alike, which exaggerates the depth.
        const float s = 1.0f - 0.1f * float(row);
        for (int k = 0; k < 9; ++k) {
            // Odd rows shift by 0.04 so that flowers do not stand straight behind each other, and
            // the hash adds up to 0.02 more.
            const float x =
                -0.52f + 0.13f * float(k) + 0.04f * (row % 2) + 0.02f * Hash(float(k), z, 32);
            const float h = (0.16f + 0.04f * Hash(x, z, 33)) * s;
            m.Box(Vec3(x, h / 2, z), Vec3(0.012f * s, h, 0.012f * s), stem);
            m.Box(Vec3(x + 0.02f * s, h * 0.5f, z), Vec3(0.03f * s, 0.008f * s, 0.012f * s),
                  stem);  // leaf
            const Vec3 head(x, h + 0.03f * s, z - 0.01f);
            // The parts of the head lie in three planes 0.002 apart: petal disc at the back, tips
            // in the middle, seeds in front. The separate depths keep them from fighting over the
            // same pixels, and even the rearmost plane clears the stem.
            m.DiscFacingViewer(head + Vec3(0, 0, 0.002f), 0.05f * s, 10, petal);
            for (int p = 0; p < 10; ++p) {  // petal tips
                // The half step centres each tip on a straight edge of the ten-sided disc instead
                // of on a corner.
                const float a = 2 * kPi * (float(p) + 0.5f) / 10;
                const Vec3 d(std::cos(a), std::sin(a), 0);
                const Vec3 side(-d.y, d.x, 0);
                m.Triangle(head + d * (0.075f * s), head + (d * 0.045f + side * 0.016f) * s,
                           head + (d * 0.045f - side * 0.016f) * s, Shade(petal, 0.95f));
            }
            m.DiscFacingViewer(head - Vec3(0, 0, 0.002f), 0.022f * s, 8, seeds);
        }
    }
    // A red barn with a white-trimmed roof at the back right.
    const Color barn = Hex(0xA8322A), roof = Hex(0x4A4A4A), trim = Hex(0xF3EADB);
    // The middle of the barn's floor; walls, roof, door and silo are all placed relative to it, so
    // moving it moves the whole group.
    const Vec3 b(0.36f, 0, 0.4f);
    const float bw = 0.26f, bh = 0.16f, bd = 0.16f, rh = 0.1f;
    m.Box(b + Vec3(0, bh / 2, 0), Vec3(bw, bh, bd), barn);
    // The first letter is front or back, the second left, right or top. These six points form the
    // gables and are shared with the roof, so no gap opens between them.
    const Vec3 fl = b + Vec3(-bw / 2, bh, -bd / 2), fr = b + Vec3(bw / 2, bh, -bd / 2),
               ft = b + Vec3(0, bh + rh, -bd / 2);
    const Vec3 bl = b + Vec3(-bw / 2, bh, bd / 2), br = b + Vec3(bw / 2, bh, bd / 2),
               bt = b + Vec3(0, bh + rh, bd / 2);
    m.Triangle(fl, ft, fr, barn);
    m.Triangle(br, bt, bl, barn);
    m.Quad(fl, bl, bt, ft, roof);
    m.Quad(fr, ft, bt, br, Shade(roof, 1.2f));
    // The trim panel sits against the front wall, and the smaller door stands 0.002 further out,
    // which leaves a border of 0.007 all round.
    m.Box(b + Vec3(0, 0.05f, -bd / 2 - 0.002f), Vec3(0.08f, 0.1f, 0.004f), trim);
    m.Box(b + Vec3(0, 0.05f, -bd / 2 - 0.004f), Vec3(0.066f, 0.086f, 0.004f), Shade(barn, 0.8f));
    // A silo beside it.
    m.Frustum(b + Vec3(-0.2f, 0, 0.02f), 0.045f, 0.045f, 0.24f, 10, Hex(0xB8B8B0));
    // The roof starts at the silo's full height of 0.24 and overhangs its wall by 0.002.
    m.Frustum(b + Vec3(-0.2f, 0.24f, 0.02f), 0.047f, 0, 0.05f, 10, Hex(0x8A8A84));
    return m;
}

MeshBuilder Bay() {
    MeshBuilder m;
    const Color water = Hex(0x2E6F7E), sand = Hex(0xD8C8A0), grass = Hex(0x5E7A45);
    m.Terrain(
        -0.65f, -0.35f, 0.65f, 0.5f, 14, 9,
        [](float x, float z) { return 0.005f * std::sin(x * 24 - z * 19); },
        [&](float x, float z, float) { return Shade(water, 0.88f + 0.18f * Hash(x, z, 41)); });
    // The far shore with a lighthouse, marsh grass and trees.
    m.Box(Vec3(0, 0.015f, 0.47f), Vec3(1.3f, 0.03f, 0.1f), sand);
    // The grass tops out at 0.05, and the pines start at 0.04, so their trunks are sunk into it
    // instead of resting on the surface.
    m.Box(Vec3(0, 0.035f, 0.5f), Vec3(1.3f, 0.03f, 0.06f), grass);
    for (int i = 0; i < 9; ++i) {
        const float x = -0.6f + 0.15f * float(i) + 0.05f * Hash(float(i), 0, 42);
        // Leaves out trees within 0.07 of the lighthouse, which stands at x = 0.42.
        if (std::fabs(x - 0.42f) < 0.07f) continue;
        Pine(m, Vec3(x, 0.04f, 0.5f), 0.12f + 0.06f * Hash(x, 0, 43), 44 + std::uint32_t(i));
    }
    const Vec3 lh(0.42f, 0.03f, 0.46f);
    m.Frustum(lh, 0.03f, 0.022f, 0.2f, 8, Hex(0xF3EADB));
    // The tower narrows to about 0.027 and 0.026 over this stretch, so the band's 0.0285 and
    // 0.0265 keep it just outside the wall. A change to the tower's taper needs new radii here.
    m.Frustum(lh + Vec3(0, 0.07f, 0), 0.0285f, 0.0265f, 0.03f, 8, Hex(0xC2412D));
    m.Frustum(lh + Vec3(0, 0.2f, 0), 0.026f, 0.026f, 0.03f, 8, Hex(0xF2D16B));
    m.Frustum(lh + Vec3(0, 0.23f, 0), 0.03f, 0, 0.03f, 8, Hex(0x3A3A3A));
    // A pier on the left.
    for (int i = 0; i < 4; ++i)
        m.Box(Vec3(-0.5f, 0.02f, 0.38f - 0.07f * float(i)), Vec3(0.015f, 0.05f, 0.015f),
              Hex(0x6B4A32));
    // The planks run from z 0.14 to 0.40, past the first and last posts, whose tops end inside the
    // planks at y 0.045.
    m.Box(Vec3(-0.5f, 0.045f, 0.27f), Vec3(0.06f, 0.008f, 0.26f), Hex(0x8A6A48));
    return m;
}

MeshBuilder Boat() {
    MeshBuilder m;
    const Color hull = Hex(0xF5F5F2), stripe = Hex(0x2E6F7E), deck = Hex(0xB08A5E),
                cabin = Hex(0xEDEDE8);
    // A hull along x: a wedge bow at +x, flat stern at -x.
    const float L = 0.16f, W = 0.06f, H = 0.035f;
    // In both sets of corners 0 and 1 are the low points at -z and +z, and 2 and 3 the high points
    // at +z and -z. The m set, at 0.2L, marks where the straight sides end and the bow begins.
    const Vec3 s0(-L / 2, 0, -W / 2), s1(-L / 2, 0, W / 2), s2(-L / 2, H, W / 2),
        s3(-L / 2, H, -W / 2);
    const Vec3 m0(L * 0.2f, 0, -W / 2), m1(L * 0.2f, 0, W / 2), m2(L * 0.2f, H, W / 2),
        m3(L * 0.2f, H, -W / 2);
    // The lower bow point is raised to 0.3H and the upper one reaches 0.01 forward and above the
    // deck line, so the stem rakes forward.
    const Vec3 bow0(L / 2, H * 0.3f, 0), bow1(L / 2 + 0.01f, H * 1.1f, 0);
    m.Quad(s0, s3, m3, m0, hull);
    m.Quad(m1, m2, s2, s1, hull);
    m.Quad(s1, s2, s3, s0, hull);
    m.Quad(m0, m3, bow1, bow0, hull);
    m.Quad(bow0, bow1, m2, m1, hull);
    m.Quad(s3, s2, m2, m3, deck);
    m.Triangle(m3, m2, bow1, deck);
    // The stripe's axis lies 0.001 outside the hull, so the beam shows 0.004 of its thickness. It
    // stops at 0.2L because the sides turn inwards there.
    m.Beam(Vec3(-L / 2, H * 0.75f, -W / 2 - 0.001f), Vec3(L * 0.2f, H * 0.75f, -W / 2 - 0.001f),
           0.006f, stripe);
    m.Beam(Vec3(-L / 2, H * 0.75f, W / 2 + 0.001f), Vec3(L * 0.2f, H * 0.75f, W / 2 + 0.001f),
           0.006f, stripe);
    // Cabin and mast with a sail.
    m.Box(Vec3(-0.02f, H + 0.018f, 0), Vec3(0.06f, 0.036f, 0.045f), cabin);
    m.Box(Vec3(-0.02f, H + 0.038f, 0), Vec3(0.066f, 0.006f, 0.05f), stripe);
    m.Beam(Vec3(0.03f, H, 0), Vec3(0.03f, H + 0.16f, 0), 0.006f, Hex(0x8A6A48));
    // The sail is a single triangle in the plane z = 0, starting 0.001 clear of the mast.
    m.Triangle(Vec3(0.034f, H + 0.02f, 0), Vec3(0.034f, H + 0.155f, 0), Vec3(0.1f, H + 0.03f, 0),
               Hex(0xFAF6EC));
    return m;
}

MeshBuilder Ring() {
    MeshBuilder m;
    const int n = 24;
    const Color c = Hex(0xDDEFF2);
    for (int i = 0; i < n; ++i) {
        const float a0 = 2 * kPi * float(i) / float(n), a1 = 2 * kPi * float(i + 1) / float(n);
        // In cross-section the ring rises 0.08 straight up at radius 0.42, then slopes down to y =
        // 0 at radius 0.5, so it is one unit across.
        const Vec3 i0(std::cos(a0) * 0.42f, 0, std::sin(a0) * 0.42f),
            i1(std::cos(a1) * 0.42f, 0, std::sin(a1) * 0.42f);
        const Vec3 o0(std::cos(a0) * 0.5f, 0, std::sin(a0) * 0.5f),
            o1(std::cos(a1) * 0.5f, 0, std::sin(a1) * 0.5f);
        const Vec3 up(0, 0.08f, 0);
        m.Quad(i0, i0 + up, i1 + up, i1, c);
        m.Quad(i0 + up, o0, o1, i1 + up, c);
    }
    return m;
}

}  // namespace

// Each name becomes the file name that korvel-content writes, such as meshes/ripple.kmesh for
// Ring, so renaming an entry renames its output file.
std::vector<NamedMesh> PlaceMeshes() {
    std::vector<NamedMesh> out;
    out.push_back({"intro", Intro()});
    out.push_back({"bridge", Bridge()});
    out.push_back({"camp", Camp()});
    out.push_back({"farm", Farm()});
    out.push_back({"bay", Bay()});
    out.push_back({"boat", Boat()});
    out.push_back({"ripple", Ring()});
    return out;
}

}  // namespace tools::content
