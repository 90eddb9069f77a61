#!/bin/sh
# Renders the manual page PAGE at every width from 60 to 140 columns and fails if a line is wider
# than the width (a pager would then break it anywhere), if a word is hyphenated or broken at a
# line's end, or, from 80 columns up, if a message pila writes is not whole on one line. The one
# exception to the width is a transcript of exact piped output, whose lines begin with several
# prompts ("> > "): its bytes are shown as they are. Exits 77 (skipped) without groff.
#   doc/check-rendering.sh PAGE
page=$1
command -v groff >/dev/null 2>&1 || { echo "no groff: not checked"; exit 77; }
status=0
width=60
while [ "$width" -le 140 ]; do
  text=$(groff -man -Tutf8 -rLL="${width}n" -P-cbou "$page" 2>&1) || { echo "groff failed"; exit 1; }
  # Widths are counted in ASCII, where every character is one byte.
  wide=$(groff -man -Tascii -rLL="${width}n" -P-cbou "$page" 2>&1 |
    awk -v w="$width" 'length($0) > w && $0 !~ /^ *> > / { print length($0) " columns: " $0 }')
  if [ -n "$wide" ]; then
    echo "at $width columns, lines are wider than the page:"
    echo "$wide"
    status=1
  fi
  # A hyphen (or groff's hyphenation mark) ending a line is a word cut in two.
  cut=$(printf '%s\n' "$text" | grep -nE '(-|‐)$')
  if [ -n "$cut" ]; then
    echo "at $width columns, a word is broken at a line's end:"
    echo "$cut"
    status=1
  fi
  [ "$width" -ge 80 ] && for message in \
    '> Error: Invalid input!' \
    '> Error: Number out of range!' \
    '> Error: Stack is empty, nothing to evaluate!' \
    '> Error: you should have 2 numbers first to perform addition' \
    '> Error: you should have 2 numbers first to perform ANDing' \
    '> Error: you should have 2 numbers first to perform ORing' \
    '> Error: you should have 2 numbers first to perform XOR' \
    '> Error: you should have 2 values at least to make a swap' \
    '> Error: you should have one value at least to delete' \
    '>Stack is empty! Nothing to print!' \
    'pila: write error: No space left on device' \
    'pila: read error: Is a directory' \
    "pila: unrecognized argument 'calc.txt'; try 'pila --help'"
  do
    if ! printf '%s\n' "$text" | grep -qF -- "$message"; then
      echo "at $width columns, the message \"$message\" is not whole on one line"
      status=1
    fi
  done
  # Every place the page quotes a message in running text, it is whole there too.
  broken=$(printf '%s\n' "$text" | grep -nE '"> Error:[^"]*$')
  if [ -n "$broken" ]; then
    echo "at $width columns, a quoted message is broken across lines:"
    echo "$broken"
    status=1
  fi
  width=$((width + 1))
done
[ "$status" -eq 0 ] &&
  echo "the manual page fits every width from 60 to 140 columns, no word broken, and from 80 no message"
exit "$status"
