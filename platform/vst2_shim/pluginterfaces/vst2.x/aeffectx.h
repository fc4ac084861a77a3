// VST 2.4 extended effect interface: everything is read together with the
// basic interface (see aeffect.h beside this file).
#pragma once
#include "aeffect.h"
