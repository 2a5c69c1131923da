// The engine-wide error code and message, and the setters every engine function reports through.
#pragma once

extern "C" {

int tts_errno(void);
const char* tts_errmsg(void);
const char* tts_vendor_tag(void);

void tts_set_error(int code);
void tts_set_error_fmt(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void tts_set_error_ctx(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void tts_reset_error_code(int code);
void tts_set_error_os(int errno_value, const char* function);

}  // extern "C"

#define TTS_ENGINE_VERSION "1.6.52"
