// Printing what a loaded book holds as a reader sees it.
#pragma once

#include <string>

namespace qzds {
class SharedUnicodeBuf;
}
namespace qzsdk {
class IDigitalBook;
}

namespace example {

// Prints what the loaded book holds as a reader sees it: its metadata, its reading orders,
// and for each section the story line its page template shows with the text of its
// structures. Returns 0, or the code of the first step that failed.
int printContent(qzsdk::IDigitalBook& book);

// The text as UTF-8, or its character count when it is held in another encoding.
std::string textOf(qzds::SharedUnicodeBuf const& text);

}  // namespace example
