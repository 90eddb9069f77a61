// The model's line classes by pila's names, for the tests that compare the two classifiers.
#pragma once

#include "input.h"
#include "model.h"

// Returns pila's name for the class `kind`, for comparing the two classifiers.
inline pila::LineClass toLineClass(ModelClass kind) {
  switch (kind) {
    case ModelClass::Invalid:
      return pila::LineClass::INVALID_LINE;
    case ModelClass::Number:
      return pila::LineClass::NUMBER_LINE;
    case ModelClass::Command:
      return pila::LineClass::COMMAND_LINE;
    case ModelClass::Blank:
      break;
  }
  return pila::LineClass::BLANK_LINE;
}
