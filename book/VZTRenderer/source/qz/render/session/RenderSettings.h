// Forwarding header for hosts: the render settings now live
// in qz/render/settings/RenderSettings.h.
// Hosts keep including this path; nothing in the renderer does.
#pragma once

#include "qz/render/settings/RenderSettings.h"
