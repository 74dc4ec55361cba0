#pragma once
// The engine math the rendering API speaks in (vectors, colours, matrices, rectangles, rays).
#include "engine/math/math.h"
