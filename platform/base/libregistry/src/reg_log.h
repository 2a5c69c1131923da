// Log lines of the registry library (components dbutil and appreg).
#pragma once

#include <plog.h>
