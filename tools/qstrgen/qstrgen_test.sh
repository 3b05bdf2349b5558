#!/bin/sh
# Checks the string-database builder: a table it must refuse, with the reason
# it gives, per case; and the bytes of a small file it must write.
#   qstrgen_test.sh <path of qstrgen>
set -u
QSTRGEN=$1
T=$(mktemp -d /tmp/qstrgen_test_XXXXXX)
trap 'rm -rf "$T"' EXIT
fails=0

table() {   # table <file> <id> <name> <charset or -> <lines...>
  f=$1; id=$2; name=$3; cs=$4; shift 4
  { echo "@id $id"; echo "@name $name"; [ "$cs" = - ] || echo "@charset $cs"
    for l in "$@"; do printf '%s\n' "$l"; done; } > "$f"
}

refused() {   # refused <what> <expected message part> <tables...>
  what=$1; want=$2; shift 2
  if out=$("$QSTRGEN" -o "$T/out.bin" "$@" 2>&1); then
    echo "FAIL: $what: accepted"; fails=$((fails + 1))
  elif ! printf '%s' "$out" | grep -q -- "$want"; then
    echo "FAIL: $what: said '$out', not '$want'"; fails=$((fails + 1))
  fi
}

TAB=$(printf '\t')
table "$T/en.txt" 0 English - "9${TAB}OK" "7${TAB}Error"
table "$T/ko.txt" 1 "한국어" - "9${TAB}확인"

# ---- refusals: what, reason, tables ----
table "$T/big_id.txt" 0 English - "760${TAB}x";          refused "id 760" "not below 760" "$T/big_id.txt"
table "$T/dup.txt" 0 English - "3${TAB}a" "3${TAB}b";    refused "an id twice" "twice" "$T/dup.txt"
table "$T/empty.txt" 0 English - "3${TAB}";              refused "an empty text" "empty text" "$T/empty.txt"
table "$T/latin.txt" 0 English - "3${TAB}확인";           refused "hangul in Latin-1" "cannot be written in ISO-8859-1" "$T/latin.txt"
table "$T/name.txt" 2 "Italiano-troppo" - "3${TAB}a";   refused "a long name" "longer than 13 bytes" "$T/name.txt"
table "$T/esc.txt" 0 English - "3${TAB}a\\qb";           refused "an unknown escape" "unknown escape" "$T/esc.txt"
table "$T/notab.txt" 0 English - "3 a";                  refused "no tab" "expected <id><TAB><text>" "$T/notab.txt"
printf '@name English\n3\ta\n' > "$T/noid.txt";          refused "no language id" "no @id" "$T/noid.txt"
table "$T/en2.txt" 0 Other - "3${TAB}a";                 refused "a language twice" "language id 0 twice" "$T/en.txt" "$T/en2.txt"
set --
for i in 0 1 2 3 4 5 6 7 8 9 10 11; do table "$T/l$i.txt" "$((i + 20))" "L$i" - "3${TAB}a"; set -- "$@" "$T/l$i.txt"; done
refused "12 languages" "at most 11 languages" "$@"
refused "a missing table" "cannot read" "$T/none.txt"

# ---- a file it writes ----
if ! "$QSTRGEN" -o "$T/qstr.bin" "$T/en.txt" "$T/ko.txt" > /dev/null; then
  echo "FAIL: the two good tables were refused"; fails=$((fails + 1))
else
  head=$(od -An -tx1 -N8 "$T/qstr.bin" | tr -d ' \n')
  [ "$head" = "515354520200f802" ] || { echo "FAIL: header $head"; fails=$((fails + 1)); }
  # the Korean name and the Korean "OK" in EUC-KR, the English text lent to id 7
  all=$(od -An -tx1 -v "$T/qstr.bin" | tr -d ' \n')
  for want in c7d1b1b9beee c8aec0ce00 4f4b00 4572726f7200 28737472203029 ; do
    printf '%s' "$all" | grep -q "$want" || { echo "FAIL: no bytes $want"; fails=$((fails + 1)); }
  done
  n=$(printf '%s' "$all" | grep -o 4572726f7200 | wc -l)
  [ "$n" -eq 2 ] || { echo "FAIL: 'Error' appears $n times, not in both languages"; fails=$((fails + 1)); }
  [ ! -e "$T/qstr.bin.tmp" ] || { echo "FAIL: the temporary file stayed"; fails=$((fails + 1)); }
fi

[ $fails -eq 0 ] && echo "qstrgen: all cases passed"
exit $fails
