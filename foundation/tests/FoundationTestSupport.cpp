#include "FoundationTestSupport.h"
