/* Audio playback streams of the device's audio service. */
#ifndef AUDIOLINK_H
#define AUDIOLINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AudioStream AudioStream;

typedef struct AudioStreamParams {
    int channels;
    int bitsPerSample;
    int sampleRate;
    const char* name;
} AudioStreamParams;

/* 0 on success. */
int audio_initializeStream(AudioStream** stream, const AudioStreamParams* params);
/* Plays a WAV file; returns when it has played or the stream was stopped: 0, or non-zero when
 * the file cannot be played or the stream is stopped. */
int audio_playWaveFile(AudioStream* stream, const char* path, unsigned long requestId);
/* Cuts the file that plays; the stream plays nothing until resumed. */
int audio_stopStream(AudioStream* stream);
int audio_resumeStream(AudioStream* stream);
int audio_destroyStream(AudioStream* stream);

#ifdef __cplusplus
}
#endif

#endif /* AUDIOLINK_H */
