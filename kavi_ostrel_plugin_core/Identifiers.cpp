#include "kavi_ostrel_plugin_core/Identifiers.h"
