// The engine core: the one header game code includes for objects, components, routines,
// events, templates, pools, scenes, time, chance, math and the log.
#pragma once

#include "platform/core/alloc_counter.h"
#include "platform/core/assert.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/object_pool.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
