// The renderer's own property names, registered under "qz.renderer" in the book format's
// element-name table so that layout code reads and writes them like format properties.
#pragma once

#include <cstdint>
#include <vector>

namespace qz {

namespace RendererProperty {
// Symbol ids of the registered names; 0 until registered.
extern uint32_t pageMarginTop;
extern uint32_t pageMarginLeft;
extern uint32_t pageMarginBottom;
extern uint32_t pageMarginRight;
extern uint32_t originalLayout;
extern uint32_t rubyLimitSpaceAround;
extern uint32_t rubyForceCenter;
extern uint32_t rubyOverhangTextLimit;
extern uint32_t rubyOverhangBaseLimit;
extern uint32_t minLineGap;
extern uint32_t isCoverPage;
}  // namespace RendererProperty

// Starts the book factory (the caller's terminate balances it) and registers the names in
// order. 0, or the first failing registration's code (the names before it stay registered).
int registerRendererPropertyNames();
// The ids registered by the last registration, in order.
const std::vector<uint32_t>& getRendererPropertyIds();

}  // namespace qz
