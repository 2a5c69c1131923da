// Forwarding header for hosts: the host's page value now lives
// in qz/render/layout/DocumentPage.h.
// Hosts keep including this path; nothing in the renderer does.
#pragma once

#include "qz/render/layout/DocumentPage.h"
