// Lines as the reader hands them on, for the tests of what a line means: a line's bytes are
// followed by the newline that ended it, whatever lies beyond that must not be seen, and the
// reader's margin can be read on either side of the line's start.
#pragma once

#include <string>
#include <string_view>

#include "reader.h"

// Stores in `storage` a margin of `fill`, the first `length` bytes of `bytes`, the newline that
// ends them, the rest of `bytes`, and a margin of `fill` again; returns the line of those `length`
// bytes.
inline pila::Line lineIn(std::string& storage, std::string_view bytes,
                         std::size_t length = std::string_view::npos, char fill = '7') {
  if (length > bytes.size()) length = bytes.size();
  const std::string margin(pila::kLineMargin, fill);
  storage = margin + std::string(bytes.substr(0, length)) + '\n' +
            std::string(bytes.substr(length)) + margin;
  return {storage.data() + pila::kLineMargin, length};
}
