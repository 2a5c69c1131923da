// The exported arithmetic helpers (compiled alone: a file including <math.h> sees std::lerp).
#include "imaging_helpers.h"

extern "C" {

int min(int a, int b) {
    return a < b ? a : b;
}
int max(int a, int b) {
    return a > b ? a : b;
}
float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
float sqr(float x) {
    return x * x;
}
int inrange(int v, int lo, int hi) {
    return lo <= v && v <= hi;
}
}  // extern "C"
