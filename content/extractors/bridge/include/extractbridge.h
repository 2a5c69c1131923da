/* The extractor plug-in that hands scanner events to extractors running in other processes. */
#ifndef EXTRACTBRIDGE_H
#define EXTRACTBRIDGE_H

#include <scanclient.h>

#ifdef __cplusplus
extern "C" {
#endif

int load_bridge(scanner_extract_fn* extract, void** userData);
int extract_bridge(const scanner_event* event, void* userData);

#ifdef __cplusplus
}
#endif

#endif /* EXTRACTBRIDGE_H */
