// Polyphase sample-rate converter: Gaussian-windowed sinc taps applied in integer arithmetic.
#include <cmath>
#include <cstring>

#include "ufw_support.h"
#include "ufw_wave.h"

namespace {

constexpr double kTwoPi = 6.2831854820251465;
constexpr double kPi = 3.1415927410125732;

// 32-bit wrapping multiply-add, as the filter's sums are defined to wrap.
inline int32_t wrap_add(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void build_taps(ufw_rateconv* c) {
    float h = static_cast<float>(c->len - 1) * 0.5f;
    for (int j = 0; j < c->up; ++j) {
        double f = std::fmod(static_cast<double>(j * c->down) / c->up, 1.0);
        for (int i = 0; i < c->len; ++i) {
            double t = (f - i + h) / c->fsin;
            double x = kTwoPi * c->fgk * t;
            double w = std::exp(-kPi * (2 * c->fgg * t) * (2 * c->fgg * t));
            double sinc = x == 0.0 ? 1.0 : std::sin(std::fmod(x, kTwoPi)) / x;
            double tap = (1 / c->fsin) * (c->fgk * c->gain * 131072) * w * sinc;
            c->coefficients[j * c->len + i] = static_cast<int32_t>(tap);
        }
    }
}

int32_t dot(const int32_t* taps, const int32_t* in, int len, int stride) {
    int32_t sum = 0;
    for (int k = 0; k < len; ++k)
        sum = wrap_add(sum, static_cast<int64_t>(taps[k]) * in[k * stride]);
    return sum;
}

}  // namespace

extern "C" {

ufw_rateconv* ufw_rateconv_new(int up, int down, int channels) {
    if (channels != 1 && channels != 2) {
        ufw_warn("new_rateconv: channels must be 1 or 2\n");
        exit(-1);
    }
    if (up <= 0 || down <= 0) ufw_fatal(nullptr);
    auto* c = static_cast<ufw_rateconv*>(ufw_calloc(1, sizeof(ufw_rateconv)));
    c->channels = channels;
    c->up = up;
    c->down = down;
    c->fsin = 1.0;
    c->gain = static_cast<double>(0.8f);
    c->fgk = static_cast<double>(0.461f);
    c->fgg = static_cast<double>(0.0116f);
    c->len = 162;
    if (down > up) {
        double r = static_cast<double>(up) / down;
        c->fgg = r * c->fgg;
        c->fgk = r * c->fgk;
        long long len = 162LL * down / up;
        if (len > 1 << 20) ufw_fatal("new_rateconv: ratio too large\n");
        c->len = static_cast<int>(len);
    }
    c->coefficients =
        static_cast<int32_t*>(ufw_calloc(static_cast<size_t>(up) * c->len, sizeof(int32_t)));
    build_taps(c);
    c->lag = channels * (c->len - 1);
    c->insize = channels * (2 * c->len - 1);
    c->outsize = channels * c->len;
    c->input = static_cast<int32_t*>(ufw_calloc(static_cast<size_t>(c->insize), sizeof(int32_t)));
    c->output = static_cast<int32_t*>(ufw_calloc(static_cast<size_t>(c->outsize), sizeof(int32_t)));
    return c;
}

int ufw_rateconv_in(ufw_rateconv* c, const int16_t* samples, int n) {
    int k = n < c->insize - c->lag ? n : c->insize - c->lag;
    if (k < 0) k = 0;
    for (int i = 0; i < k; ++i) c->input[c->lag + i] = samples[i];
    c->incount = k;
    return k;
}

void ufw_rateconv_flush(ufw_rateconv* c) {
    for (int i = 0; i < c->lag; ++i) c->input[c->lag + i] = 0;
    c->incount = c->lag;
}

int ufw_rateconv_out(ufw_rateconv* c, int16_t* out, int max) {
    int total = c->lag + c->incount;
    int ch = c->channels;
    for (;;) {
        c->inoffset = ch * (c->cycctr * c->down / c->up);
        if (c->inbaseidx + c->inoffset + ch * c->len > total) {
            // The window runs past the input: keep the last lag values as history.
            c->inbaseidx -= total - c->lag;
            memmove(c->input, c->input + total - c->lag,
                    static_cast<size_t>(c->lag) * sizeof(int32_t));
            c->incount = 0;
            return 0;
        }
        const int32_t* taps = c->coefficients + c->cycctr * c->len;
        const int32_t* in = c->input + c->inbaseidx + c->inoffset;
        for (int k = 0; k < ch; ++k) c->output[c->outidx + k] = dot(taps, in + k, c->len, ch);
        c->outidx += ch;
        c->cycctr = (c->cycctr + 1) % c->up;
        if (c->cycctr == 0) c->inbaseidx += ch * c->down;
        c->outidx %= c->outsize;
        if (c->outidx == 0) break;
    }
    int n = c->outsize < max ? c->outsize : max;
    for (int i = 0; i < n; ++i) out[i] = static_cast<int16_t>(c->output[i] >> 16);
    return n;
}

void ufw_rateconv_free(ufw_rateconv* c) {
    if (!c) return;
    ufw_free(c->coefficients);
    ufw_free(c->input);
    ufw_free(c->output);
    ufw_free(c);
}

}  // extern "C"
