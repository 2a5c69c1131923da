/* Small arithmetic helpers the imaging library exports under plain C names. They clash with
 * the C++ standard library's own lerp, so C++ files that use <cmath> must not include this. */
#ifndef IMAGING_HELPERS_H
#define IMAGING_HELPERS_H

#ifdef __cplusplus
extern "C" {
#endif

int min(int a, int b);
int max(int a, int b);
float lerp(float a, float b, float t);
float sqr(float x);
int inrange(int v, int lo, int hi);

#ifdef __cplusplus
}
#endif

#endif /* IMAGING_HELPERS_H */
