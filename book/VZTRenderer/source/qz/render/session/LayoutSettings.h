// Forwarding header for hosts: the layout settings now live
// in qz/render/settings/LayoutSettings.h.
// Hosts keep including this path; nothing in the renderer does.
#pragma once

#include "qz/render/settings/LayoutSettings.h"
