// A screen module for the host's tests. PROBE_NAME names it; PROBE_VARIANT picks its table:
// 0 two entries of one pair (the later handler wins), 1 the same pair alone, 2 without
// zelmCallback (cannot be bound), 3 no callbacks (the blank window's shape), 4 a localizer.
// Every call is reported to the test program through probe_record, which it exports.
#include <stdlib.h>
#include <string.h>

#include <string>

#include <shaltor.h>

extern "C" void probe_record(const char* line);
extern "C" int probe_result(const char* module, const char* what);

namespace {

void record(const std::string& line) {
    probe_record((std::string(PROBE_NAME) + ":" + line).c_str());
}

[[maybe_unused]] int firstHandler(ShaltorModule*, ShaltorSipcEvent* ev, void*) {
    record(std::string("first:") + ev->sipc_eventName);
    return 0;
}

[[maybe_unused]] int pingHandler(ShaltorModule*, ShaltorSipcEvent* ev, void*) {
    std::string param = ev->param_type == SHALTOR_PARAM_INT      ? std::to_string(ev->param.i)
                        : ev->param_type == SHALTOR_PARAM_STRING ? std::string(ev->param.s)
                                                                 : std::string("none");
    record(std::string("ping:") + ev->sipc_source + ":" + param);
    return probe_result(PROBE_NAME, "ping");
}

int xHandler(ShaltorModule*, XEvent* ev, void*) {
    record("x11:" + std::to_string(ev->type));
    return 0;
}

[[maybe_unused]] char* zelmHandler(ShaltorModule*, ShaltorZelmRequest* rq, ShaltorConf*) {
    record(std::string("zelm:") + std::to_string(rq->mode));
    if (probe_result(PROBE_NAME, "zelm-null")) return nullptr;
    return strdup(
        (std::string("{\"echo\":") + (rq->requestString ? rq->requestString : "null") + "}")
            .c_str());
}

}  // namespace

extern "C" {

#if PROBE_VARIANT == 0
ShaltorSipcCallback sipcCallbacks[2] = {{"com.test.src", "ping", firstHandler, nullptr, nullptr},
                                        {"com.test.src", "ping", pingHandler, nullptr, nullptr}};
int sipcCallbackNum = 2;
#elif PROBE_VARIANT == 3
ShaltorSipcCallback sipcCallbacks[1] = {{nullptr, nullptr, nullptr, nullptr, nullptr}};
int sipcCallbackNum = 0;
#else
ShaltorSipcCallback sipcCallbacks[1] = {{"com.test.src", "ping", pingHandler, nullptr, nullptr}};
int sipcCallbackNum = 1;
#endif
ShaltorX11Callback x11Callback = {ExposureMask, xHandler};
#if PROBE_VARIANT != 2
ShaltorZelmHandler zelmCallback = zelmHandler;
#endif

int init(ShaltorModule*, void** slot) {
    record("init");
    int result = probe_result(PROBE_NAME, "init");
    if (result == 0) *slot = strdup(PROBE_NAME);
    return result;
}

int deinit(ShaltorModule*, void* data) {
    record("deinit");
    free(data);
    return 0;
}

#if PROBE_VARIANT == 4
// Draws one mid-gray screen named after the module.
int localizerCallback(ShaltorLocalizer* localizer) {
    cairo_t* cr = nullptr;
    int err = shaltor_localizer_image_start(localizer, &cr);
    if (err) return err;
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    return shaltor_localizer_image_end(localizer, cr, PROBE_NAME);
}
#endif

}  // extern "C"
