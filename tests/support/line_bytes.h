// Lines as the reader hands them on, for the tests of what a line means: a line's bytes are
// followed by the newline that ended it, and whatever lies beyond that must not be seen.
#pragma once

#include <string>
#include <string_view>

#include "reader.h"

// Stores in `storage` the first `length` bytes of `bytes`, the newline that ends them, then the
// rest of `bytes`, and returns the line of those `length` bytes.
inline pila::Line lineIn(std::string& storage, std::string_view bytes,
                         std::size_t length = std::string_view::npos) {
  if (length > bytes.size()) length = bytes.size();
  storage = std::string(bytes.substr(0, length)) + '\n' + std::string(bytes.substr(length));
  return {storage.data(), length};
}
