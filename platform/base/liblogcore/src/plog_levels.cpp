// The process mask word and the table of level names.
#include "plog.h"

// Zero until the host's word, which takes precedence when the host defines one, is bound.
__attribute__((weak)) uint32_t g_vexo33_log_mask = 0;

const LevelMaskEntry level_mask_map[] = {
    {"all", 0xffffffe},       {"none", 0x0},
    {"perf", 0xfffffe0},      {"perfnodebug", 0xfff0020},
    {"debug9", 0xfffffc0},    {"debug8", 0xfffff80},
    {"debug7", 0xfffff00},    {"debug6", 0xffffe00},
    {"debug5", 0xffffc00},    {"debug4", 0xffff800},
    {"debug3", 0xffff000},    {"debug2", 0xfffe000},
    {"debug1", 0xfffc000},    {"debug0", 0xfff8000},
    {"info", 0xfff0000},      {"warn", 0x1000000},
    {"error", 0x6000000},     {"crit", 0x4000000},
    {"p_all", 0x8ffffffe},    {"p_none", 0x80000000},
    {"p_perf", 0x8fffffe0},   {"p_debug9", 0x8fffffc0},
    {"p_debug8", 0x8fffff80}, {"p_debug7", 0x8fffff00},
    {"p_debug6", 0x8ffffe00}, {"p_debug5", 0x8ffffc00},
    {"p_debug4", 0x8ffff800}, {"p_debug3", 0x8ffff000},
    {"p_debug2", 0x8fffe000}, {"p_debug1", 0x8fffc000},
    {"p_debug0", 0x8fff8000}, {"p_info", 0x8fff0000},
    {"p_warn", 0x81000000},   {"p_error", 0x86000000},
    {"p_crit", 0x84000000},   {nullptr, 0},
};
