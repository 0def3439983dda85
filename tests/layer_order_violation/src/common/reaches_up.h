// A header of the lowest layer that includes one of the top layer: layer_order.cmake must refuse it.
#pragma once

#include "app/startup.h"
