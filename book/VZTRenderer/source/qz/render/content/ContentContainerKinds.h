// The container kinds of the content subsystem: lists, fixed frames (icons, images, vector
// content, plug-ins) and tables with their affordances and buttons.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qz/graphics/ZRVObjects.h"
#include "qz/render/content/FixedFrameContent.h"
#include "qz/render/content/ImageContent.h"
#include "qz/render/content/ListContainers.h"
#include "qz/render/content/PluginContent.h"
#include "qz/render/content/TableCell.h"
#include "qz/render/content/TableContainer.h"
#include "qz/render/content/TableContent.h"
#include "qz/render/content/TableRow.h"
#include "qz/render/content/VectorContent.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/Position.h"
