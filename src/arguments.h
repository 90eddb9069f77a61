// The command line. A session needs no argument: pila reads its lines from standard input. It
// answers --help and --version as Unix tools do, and takes anything else for a mistake, a usage
// error, rather than start a session that would ignore it (a file named to be read, say). Either
// way nothing is read from standard input.
#pragma once

namespace pila {

// Answers a command line with arguments (argc > 1): `--help` writes the usage and `--version`
// the version line to standard output, status 0, or 1 with a message on standard error if the
// writing or closing fails; anything else, or more than one argument, is one line on standard
// error naming what was not understood, status 2. Returns the status to exit with. Cold, so that
// the session's path in main pays for nothing but the test of argc.
[[gnu::cold]] int answerArguments(int argc, char** argv);

}  // namespace pila
