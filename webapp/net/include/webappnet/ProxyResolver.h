// A libsoup session feature that sends web traffic through the device's network proxy, as
// the connection utility library reports it for the active interface.
#pragma once

#include <libsoup/soup.h>

extern "C" {

GType soup_proxy_uri_resolver_tirro_get_type(void);
GObject* soup_proxy_uri_resolver_tirro_new(GError** error);
GQuark soup_proxy_uri_resolver_tirro_error(void);
}
