// Forwarding header for hosts: the document renderer's interface now lives
// in qz/render/layout/DocumentRender.h.
// Hosts keep including this path; nothing in the renderer does.
#pragma once

#include "qz/render/layout/DocumentRender.h"
