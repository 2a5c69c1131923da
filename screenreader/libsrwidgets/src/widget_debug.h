// The debug line that shows a widget's two JSON objects.
#pragma once

#include <plog.h>

#include "srwidgets.h"

inline void printWidgetJson(const AccessibleWidget* widget, const char* func, int line) {
    char* custom = widget->customData ? cJSON_PrintUnformatted(widget->customData) : nullptr;
    char* data = widget->a11yData ? cJSON_PrintUnformatted(widget->a11yData) : nullptr;
    plog_debug(0, "D asr:customData = %s \n a11yData = %s (%s:%s:%d)", custom ? custom : "null",
               data ? data : "null", "widget.c", func, line);
    cJSON_free(custom);
    cJSON_free(data);
}
