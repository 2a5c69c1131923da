/* Device policy queries. */
#ifndef POLICY_H
#define POLICY_H

#ifdef __cplusplus
extern "C" {
#endif

/* The device's control status (0 when no policy controls it). */
int get_control_status(void);
/* Non-zero when the device is bricked. */
int is_device_bricked(void);
/* Non-zero when the policy restricts the action. */
int get_control_status_for_action(int action, int flags);

#ifdef __cplusplus
}
#endif

#endif
