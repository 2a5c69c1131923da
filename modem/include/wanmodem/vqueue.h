/* Bounded, blocking, thread-safe queue of fixed-size elements (monotonic-clock time-outs). */
#ifndef WANMODEM_VQUEUE_H
#define WANMODEM_VQUEUE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vqueue vqueue;

/* Results of the add and get operations. */
enum { Q_OK = 0, Q_NULL = 1, Q_FULL = 2, Q_EMPTY = 3, Q_TIMEOUT = 4, Q_CLOCK = 5, Q_CANCELLED = 6 };

/* copy(destination, source, argument, element size) */
typedef void (*q_copy_callback)(void* dst, const void* src, void* arg, uint32_t element_size);

vqueue* q_create(uint32_t element_size, int32_t num_elements);
void q_destroy(vqueue* q);
int q_add_with_copy_callback(vqueue* q, const void* item, q_copy_callback copy, void* arg);
int q_add(vqueue* q, const void* item, uint32_t byte_count);
int q_get_with_copy_callback(vqueue* q, void* dst, q_copy_callback copy, void* arg, int timeout_s);
int q_get(vqueue* q, void* dst, uint32_t byte_count, int timeout_s);
void q_cancel(vqueue* q);
uint32_t q_num_elements(const vqueue* q);
uint32_t q_element_size(const vqueue* q);
void queue_dump_all(vqueue* q);

#ifdef __cplusplus
}
#endif

#endif
