#pragma once

// The overlay view and overlay content view of the cards library.
#include "kavi_ostrel_plugin_cards/OverlayView.h"
