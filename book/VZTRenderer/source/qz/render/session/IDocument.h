// Forwarding header for hosts: the document interface now lives
// in qz/render/layout/IDocument.h.
// Hosts keep including this path; nothing in the renderer does.
#pragma once

#include "qz/render/layout/IDocument.h"
