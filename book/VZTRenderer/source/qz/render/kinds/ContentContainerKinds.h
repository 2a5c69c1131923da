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
#include "qz/render/kinds/FixedFrameContent.h"
#include "qz/render/kinds/ImageContent.h"
#include "qz/render/kinds/ListContainers.h"
#include "qz/render/kinds/PluginContent.h"
#include "qz/render/kinds/TableCell.h"
#include "qz/render/kinds/TableContainer.h"
#include "qz/render/kinds/TableContent.h"
#include "qz/render/kinds/TableRow.h"
#include "qz/render/kinds/VectorContent.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qzsdk/Position.h"
