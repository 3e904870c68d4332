#!/usr/bin/env bash
# Reads real PDFs that nobody here wrote with qnpdf and compares against independent readers:
# the file ID with qpdf's trailer, title and author with pdfinfo. Every PDF under /usr/share/doc
# (gzipped ones unpacked) is tried as shipped and in variants: qpdf's cross-reference streams
# with object streams, its classic tables, its linearized form, and our own incremental update
# (qnpdf stamp) on top of each of these, which qpdf --check must accept and qnpdf must read back.
# usage: compare-real-pdfs.sh QNPDF WORKDIR
set -uo pipefail
qnpdf="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work"

for tool in qpdf pdfinfo python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (run scripts/bootstrap)"; exit 77; }
done

failures=0
checked=0
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }

# The two ID strings of qpdf's trailer, lower case, separated by one space; empty without ID.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
qpdf_id() {
  qpdf --show-object=trailer "$1" 2>/dev/null | python3 "$here/trailer-id.py"
}
# One field of pdfinfo, leading blanks removed; empty when pdfinfo prints none.
pdfinfo_field() {
  pdfinfo -enc UTF-8 "$1" 2>/dev/null | sed -n "s/^$2: *//p" | head -n 1
}
info_field() {
  sed -n "s/^$2: //p" "$1" | head -n 1
}

check() {
  local name="$1" file="$2"
  checked=$((checked + 1))
  local expected_id got_id info="$work/$name.info" errs="$work/$name.err"
  expected_id="$(qpdf_id "$file")"
  if [ -n "$expected_id" ]; then
    got_id="$("$qnpdf" fileid "$file" 2>"$errs")" || { fail "$name" "qnpdf fileid failed: $(cat "$errs")"; return; }
    [ "$got_id" = "$expected_id" ] || fail "$name" "file ID '$got_id', qpdf says '$expected_id'"
  else
    if "$qnpdf" fileid "$file" >/dev/null 2>"$errs"; then
      fail "$name" "qpdf shows no /ID but qnpdf printed one"
    elif ! grep -q '/ID is not found' "$errs"; then
      fail "$name" "no /ID, but qnpdf said: $(cat "$errs")"
    fi
  fi
  "$qnpdf" info "$file" >"$info" 2>"$errs" || { fail "$name" "qnpdf info failed: $(cat "$errs")"; return; }
  if ! grep -q '^catalog: ' "$info" && ! grep -q 'no catalog: .*object stream' "$errs"; then
    fail "$name" "neither a catalog nor the reason why not: $(cat "$errs")"
  fi
  for field in Title Author; do
    local lower expected got
    lower="$(echo "$field" | tr 'A-Z' 'a-z')"
    expected="$(pdfinfo_field "$file" "$field")"
    got="$(info_field "$info" "$lower")"
    [ "$got" = "$expected" ] || fail "$name" "$lower '$got', pdfinfo says '$expected'"
  done
  echo "ok   $name: id=${expected_id:-none} $(grep -c '' "$info") info lines$(grep -q '^catalog' "$info" || echo ', catalog in an object stream')"
}

found=0
while IFS= read -r -d '' source; do
  base="$(basename "$source")"
  base="${base%.gz}"
  original="$work/$base"
  case "$source" in
    *.gz) gzip -dc "$source" >"$original" 2>/dev/null || continue ;;
    *) cp "$source" "$original" ;;
  esac
  head -c 5 "$original" | grep -q '^%PDF-' || { rm -f "$original"; continue; }
  found=$((found + 1))
  stem="${base%.pdf}"
  variants=("$original")
  qpdf --object-streams=generate "$original" "$work/$stem.xrefstream.pdf" 2>/dev/null && variants+=("$work/$stem.xrefstream.pdf")
  qpdf --object-streams=disable "$original" "$work/$stem.classic.pdf" 2>/dev/null && variants+=("$work/$stem.classic.pdf")
  qpdf --linearize "$original" "$work/$stem.linearized.pdf" 2>/dev/null && variants+=("$work/$stem.linearized.pdf")
  for variant in "${variants[@]}"; do
    name="$(basename "$variant")"
    check "$name" "$variant"
    # Our own incremental update on top of each form; qpdf must accept it and we must read it back.
    stamped="${variant%.pdf}.stamped.pdf"
    if "$qnpdf" stamp "$variant" "$stamped" C0001234 >/dev/null 2>"$work/$name.stamp.err"; then
      qpdf --check "$stamped" >/dev/null 2>&1 || fail "$(basename "$stamped")" "qpdf --check rejects our update"
      check "$(basename "$stamped")" "$stamped"
      grep -q '^contents-id: C0001234$' "$work/$(basename "$stamped").info" ||
        fail "$(basename "$stamped")" "the stamped contents ID does not read back"
    else
      fail "$name" "stamp failed: $(cat "$work/$name.stamp.err")"
    fi
  done
done < <(find /usr/share/doc \( -name '*.pdf' -o -name '*.pdf.gz' \) -print0 2>/dev/null | sort -z)

if [ "$found" -eq 0 ]; then
  echo "SKIP: no PDF under /usr/share/doc"
  exit 77
fi
echo "$checked files checked from $found shipped PDFs, $failures failures"
[ "$failures" -eq 0 ]
