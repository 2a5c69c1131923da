/* Test hooks of the audio service stand-in. */
#ifndef AUDIOLINK_TESTHOOKS_H
#define AUDIOLINK_TESTHOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

/* While hold is non-zero, audio_playWaveFile logs the file it played and then waits to return,
 * so a test can queue work behind a player that is known to be between two files. */
void audio_holdAfterPlay(int hold);

/* How many files audio_playWaveFile has begun to play since the process started, so a test can
 * wait for a cue to be playing rather than for a fixed time. */
int audio_filesStarted(void);

/* How many of those have ended (played out or cut) and are in the log. */
int audio_filesFinished(void);

#ifdef __cplusplus
}
#endif

#endif /* AUDIOLINK_TESTHOOKS_H */
