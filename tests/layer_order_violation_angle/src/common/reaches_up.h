// A header of the lowest layer that includes one of the top layer in angle brackets: layer_order.cmake
// must refuse it.
#pragma once

#include <app/startup.h>
