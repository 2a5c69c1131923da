// Helpers shared by the host's own files.
#pragma once

#include "shaltor.h"

// Takes a module out of the host's list (the caller holds module_mutex).
void shaltorUnlinkModule(ShaltorConf* conf, ShaltorModule* module);
