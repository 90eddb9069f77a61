# The one installer of CI, sourced by .ci/run and .ci/coverage: each stage names the Debian
# packages it needs, and `needs` installs whichever of them this machine lacks, so that a stage
# run alone on a fresh machine brings in its own tools and no other stage's.
# shellcheck shell=bash disable=SC2034

# What the README's test command needs, its tests included: the README's table of what each step
# needs, for building and for the tests (rlwrap, python3-pexpect and groff-base, whose tests are
# skipped without them, which CI must not let happen).
suite_packages=(g++ cmake make libgtest-dev rlwrap python3-pexpect groff-base)

# Installs the packages PKG... that are not installed, and prints what was asked for. The package
# lists are fetched only when the install cannot do without them: a fresh machine has none, and
# stale ones name files the mirror no longer holds. Another install running at the same time is
# waited for.
#   needs PKG...
needs() {
  local pkg missing=()
  for pkg in "$@"; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" = installed ] || missing+=("$pkg")
  done
  echo "== needs $*${missing[*]:+ (installing ${missing[*]})}"
  [ ${#missing[@]} -gt 0 ] || return 0
  local apt=(apt-get -o DPkg::Lock::Timeout=900 -y -qq)
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "${missing[@]}" >/dev/null 2>&1 ||
    { "${apt[@]}" update && DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "${missing[@]}" >/dev/null; }
}
