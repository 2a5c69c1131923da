// What the font libraries keep for the process's life, for the leak checker, named by the
// frames that make it: fontconfig's configuration (parsed once), cairo's toy font faces, and the
// patterns Pango's fontconfig font map (libpangoft2, whose own frames carry no names) keeps. Our
// code calls none of them itself, so a leak of ours, fontconfig's objects included, is still
// reported. The frames show only in allocation stacks walked in full (the system libraries have
// no frame pointers): a program that takes these also takes QZ_FULL_ALLOCATION_STACKS.
#pragma once

#define QZ_FONT_LIBRARY_LEAKS                                          \
    "leak:FcInitLoadConfigAndFonts\nleak:cairo_toy_font_face_create\n" \
    "leak:libpangoft2-1.0.so\n"

#define QZ_FULL_ALLOCATION_STACKS "fast_unwind_on_malloc=0"
