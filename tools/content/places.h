#pragma once
// The experience's five places as low-poly models, generated: the intro's vineyard at dusk with
// the movie's frame, a red suspension bridge over water, mountains with pines and a campfire, a
// sunflower field with a barn, a bay with a boat. Each sits on the label: about one unit (the
// label's width) across, its ground at y = 0, the front edge towards the viewer (z < 0).
#include <string>
#include <vector>

#include "tools/content/mesh_builder.h"

namespace tools::content {

struct NamedMesh {
    std::string name;  // file stem under meshes/
    MeshBuilder mesh;
};

// Every mesh of the places, in a fixed order: intro, bridge, camp, farm, bay, the bay's boat and
// the ripple ring.
std::vector<NamedMesh> PlaceMeshes();

}  // namespace tools::content
