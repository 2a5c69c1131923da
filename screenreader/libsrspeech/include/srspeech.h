/* Screen-reader speech requests to the speech service and SSML fragments. */
#ifndef SRSPEECH_H
#define SRSPEECH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes written by getSsmlMsg. */
enum { SSML_OK = 0, SSML_NOT_REGISTERED = 1, SSML_DISABLED = 2, SSML_NO_MEMORY = 3 };

/* The registered tags; callers pass these constants. */
extern const char* const SSML_TAG_SAY_AS;
extern const char* const SSML_TAG_PAUSE;

void readText(const char* text);
uint32_t readTextWithCallback(const char* text);
/* Like readText for a password field: the log line never holds the text. */
void readSecureText(const char* text);
void stopReading(void);

void registerSsmlTagsParser(void);
void deregisterSsmlTagsParser(void);
/* A new text (free it) or null with *error set; every argument is escaped for markup. */
char* getSsmlMsg(const char* tag, int* error, ...);
/* Texts of other programs (labels, values) enter speech only through these: a new text (free
 * it) that SSML reads as the plain text, and back. Null for a null text. */
char* escapeSsmlText(const char* text);
char* unescapeSsmlText(const char* text);
void disableSsmlProcessing(const char* tag);
void enableSsmlProcessing(const char* tag);

#ifdef __cplusplus
}
#endif

#endif /* SRSPEECH_H */
