#!/bin/sh
# Runs the README's recipe for driving pila from another program, exactly as the README gives it,
# against the built binary, on a session full of error lines, and compares what the driver saw
# with driver_recipe.expected. As the other end-to-end tests do, it runs PILA_TEST_BINARY instead
# when that is set, and under PILA_TEST_WRAPPER (its words split at spaces) when that is set.
# Exits 77 (skipped) without Python's pexpect.
#   tests/e2e/driver_recipe.sh README PILA
readme=$1
pila=${PILA_TEST_BINARY:-$2}
here=$(dirname "$0")
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import pexpect' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || { echo "no pexpect (Debian's python3-pexpect): not run"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The recipe is the first indented block after the marker line.
awk '/<!-- the driver recipe -->/ { found = 1; next }
     found && /^    / { sub(/^    /, ""); print; inblock = 1; next }
     found && inblock && /^$/ { print; next }
     found && inblock { exit }' "$readme" >"$work/recipe.py"
[ -s "$work/recipe.py" ] || { echo "no recipe found in $readme"; exit 1; }
# The recipe runs the one program it is given: under a wrapper, a script that runs pila under it.
if [ -n "${PILA_TEST_WRAPPER:-}" ]; then
  export PILA_TEST_BINARY="$pila"
  printf '#!/bin/sh\nset -f\nexec $PILA_TEST_WRAPPER "$PILA_TEST_BINARY" "$@"\n' >"$work/pila"
  chmod +x "$work/pila"
  pila=$work/pila
fi
printf '6\n3\n+\nq\ne\np\n+\ne\n  \n99999999999\nd\ne\nd\ne\ne\np\nx +\n' |
  "$python" "$work/recipe.py" "$pila" >"$work/seen" 2>&1
diff -u "$here/driver_recipe.expected" "$work/seen"
