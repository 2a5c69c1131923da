/* Process utilities. */
#ifndef PROCTOOLS_H
#define PROCTOOLS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Returns freed heap memory to the system; 1 when some was released. */
int release_freed_memory(void);

#ifdef __cplusplus
}
#endif

#endif
