// Forwarding header for hosts: the experience settings now live
// in qz/render/settings/ExperienceSettings.h.
// Hosts keep including this path; nothing in the renderer does.
#pragma once

#include "qz/render/settings/ExperienceSettings.h"
