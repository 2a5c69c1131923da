/* The device passcode (stored hash, enabled marker, hint, master-reset code, dialog) and the
 * hashing helpers: fast hash, MD5, HMAC-SHA256 under the device key, hexadecimal texts. */
#ifndef PASSCODE_H
#define PASSCODE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PASSCODE_MASTER_RESET 85

/* The hashing helpers log only when a host sets this word. */
extern uint32_t gHashLogMask;

int vexo33_password_set(const char* passcode);
/* 0 match, 1 mismatch, 85 the master-reset code, 22 null. */
int vexo33_password_validate(const char* passcode);
int vexo33_password_enable(void);
int vexo33_password_disable(void);
/* Bit value 1: enabled; bit value 2: bricked. */
int vexo33_password_is_enabled(void);
int vexo33_password_is_brick(int state);
int vexo33_password_is_device(int state);
int vexo33_password_set_hint(const char* hint);
int vexo33_password_get_hint(char** hint);
int vexo33_password_dialog(int argument);
int vexo33_password_dialog_close(void);
int vexo33_password_test_backup(void);
int vexo33_password_test_restore(void);
/* The fast hash of the master-reset code, from the passcode settings; 0 when none is set. */
uint32_t vexo33_password_master_reset_hash(void);

int prv_vexo33_password_write_to_file(const char* text, const char* path);
int prv_vexo33_password_generate_password_file(const char* passcode);
/* The stored hash: the fast hash of a record of the older form, or for a salted record the first
 * four bytes of its derived key (never 0); 0 when no passcode is stored. */
int32_t prv_vexo33_password_read_current_password(void);

int32_t vexo33_hash_getfasthash(const char* data, int length);
int getMD5Hash(const char* const* texts, int count, unsigned char* digest);
int getFileMD5Hash(const char* path, unsigned char* digest);
char* getMD5Hash2(const char* text);
char* getHMAC(const char* text);
unsigned char* getRandKey(void);
void writeToFile(const unsigned char* key);
char* binToHexStr(const unsigned char* bytes, int length);

#ifdef __cplusplus
}
#endif

#endif /* PASSCODE_H */
