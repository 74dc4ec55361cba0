#pragma once
// All math types: vectors, quaternions, matrices, colours, rectangles, rays.
#include "engine/math/color.h"
#include "engine/math/mat4.h"
#include "engine/math/mathf.h"
#include "engine/math/quat.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"
