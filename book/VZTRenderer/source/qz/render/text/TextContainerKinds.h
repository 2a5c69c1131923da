// The container kinds of text layout: text contents, text lines and drop-cap boxes.
#pragma once

#include "qz/render/text/DropcapContainer.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
