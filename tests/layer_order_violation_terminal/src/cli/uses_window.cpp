// The terminal program reaching for the window's layer: layer_order.cmake must refuse it.
#include "window/options_page.h"
