/* Debug configuration of the modem's reports: the configuration file and its requests. */
#ifndef WANMODEM_VESKDEBUG_H
#define WANMODEM_VESKDEBUG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VESK_DEBUG_CONFIG_FILE "/var/local/wan/debug/vesklib.config"

int vesk_set_debug_config_file(const char* path);
int vesklib_parser_read_range(const char** position, uint32_t* start, uint32_t* end);
int vesklib_dlf_parser_off(void);

#ifdef __cplusplus
}
#endif

#endif
