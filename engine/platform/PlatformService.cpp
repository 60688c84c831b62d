#include "PlatformService.h"
