// The interpreter: the command alphabet, how commands are stored as stack entries, the direct
// commands, and the evaluation of the operator entry on top of the stack with the operand checks
// that must pass first.
//
// An entry >= 0 is a number entry. A negative entry is an operator entry: the in-stack command c
// is stored as -c, so + is -43, & is -38, | is -124, ^ is -94, s is -115 and d is -100.
#pragma once

#include <cstdint>

#include "io.h"
#include "stack.h"

namespace pila {

// Returns true for the direct commands e, p and x, which act as soon as they are typed.
bool isCommand(char c);

// Returns true for the in-stack commands s, d, +, &, | and ^, which wait on the stack until e.
bool isInStackCommand(char c);

// Returns the operator entry of `c`: minus c read as a signed 8-bit value.
std::int32_t toInt(char c);

// Returns the character of an entry: the low 8 bits of -v. toChar(toInt(c)) == c.
char toChar(std::int32_t v);

// Returns true for a number entry, that is v >= 0.
bool isInteger(std::int32_t v);

// Carries out the direct command `c`: p lists the stack, e evaluates; x and any other character
// do nothing here (ending the run is the main loop's business).
void applyCommand(char c, Stack S, Writer& out);

// Returns true when `S` holds at least `count` entries. Walks at most `count` nodes.
bool hasNodes(Stack S, int count);

// Returns true when the top two entries of `S` exist and are both number entries.
bool hasTwoNumbers(Stack S);

// Checks that the operator entry on top of `S` has the operands it needs. Returns true when it
// has, or when the top entry is a number entry. Returns false after writing one error line to
// `out` when the stack is empty or an operand is missing. Either way `S` is left as it was.
bool checkErrors(Stack S, Writer& out);

// Carries out the operator entry on top of `S`, replacing it and its operands with the result.
// If checkErrors fails, or the top entry is a number entry, `S` is left as it was.
void evaluate(Stack S, Writer& out);

}  // namespace pila
