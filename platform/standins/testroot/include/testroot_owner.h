/* The owner that counts as root for files only root may have written. */
#ifndef QZ_TESTROOT_OWNER_H
#define QZ_TESTROOT_OWNER_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0. In test builds a QZ_TEST_ROOT_UID that holds a number names that user instead, so the
 * checks of such files run for a test user too. */
uid_t qz_root_uid(void);

#ifdef __cplusplus
}
#endif

#endif /* QZ_TESTROOT_OWNER_H */
