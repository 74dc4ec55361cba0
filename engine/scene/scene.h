#pragma once
// Everything of the scene layer.
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/event.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
