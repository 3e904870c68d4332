#!/usr/bin/env bash
# Reads real PDFs that nobody here wrote with qnpdf and compares against independent readers:
# the file ID with qpdf's trailer /ID, the catalog number with qpdf's /Root, the position of the
# XMP metadata stream's data with where qpdf finds it, title and author with pdfinfo. Every PDF
# under /usr/share/doc (gzipped ones unpacked) is tried as shipped and in variants: qpdf's
# cross-reference streams with object streams, its classic tables, its linearized form, its QDF
# form, what cairo (pdftocairo) and Ghostscript write where they are installed, and our own
# incremental update (qnpdf stamp) on top of each of these, of which qpdf --check must say
# nothing it did not say of the file stamped (some shipped files already draw a warning) and
# which qnpdf must read back. Shipped PDFs are worked on two at a time.
# usage: compare-real-pdfs.sh QNPDF WORKDIR [FOLDER...]   (the folders default to /usr/share/doc)
set -uo pipefail
qnpdf="$1"
work="$2"
shift 2
folders=("$@")
[ "${#folders[@]}" -gt 0 ] || folders=(/usr/share/doc)
rm -rf "$work" && mkdir -p "$work"

for tool in qpdf pdfinfo python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (run scripts/bootstrap)"; exit 77; }
done
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The two ID strings of qpdf's trailer, lower case, separated by one space; empty without ID.
qpdf_id() {
  qpdf --show-object=trailer "$1" 2>/dev/null | python3 "$here/trailer-id.py"
}
# What qpdf --check says of a file: a line for its verdict (ok, warnings, errors), then its
# warnings with the file's name taken out, sorted.
qpdf_complaints() {
  local said status
  said="$(qpdf --check "$1" 2>&1)"
  status=$?
  case "$status" in
    0) echo "verdict 0 ok" ;;
    3) echo "verdict 1 warnings" ;;
    *) echo "verdict 2 errors ($status)" ;;
  esac
  printf '%s\n' "$said" | grep -F -e 'WARNING' -e 'ERROR' | sed "s|$1|FILE|g" | sort -u
}
# One "key: value" field of a listing, leading blanks removed; empty when there is none.
field() {
  sed -n "s/^$2: *//p" "$1" | head -n 1
}

# Checks one file; prints "ok" or "FAIL" lines, and returns non-zero on any failure.
check() {
  local name="$1" file="$2" failed=0
  fail() { echo "FAIL $name: $1"; failed=1; }
  local expected_id got_id info="$work/$name.info" errs="$work/$name.err" facts="$work/$name.qpdf"
  local pdfinfo_out="$work/$name.pdfinfo"
  expected_id="$(qpdf_id "$file")"
  if [ -n "$expected_id" ]; then
    got_id="$("$qnpdf" fileid "$file" 2>"$errs")" || { fail "qnpdf fileid failed: $(cat "$errs")"; return 1; }
    [ "$got_id" = "$expected_id" ] || fail "file ID '$got_id', qpdf says '$expected_id'"
  else
    if "$qnpdf" fileid "$file" >/dev/null 2>"$errs"; then
      fail "qpdf shows no /ID but qnpdf printed one"
    elif ! grep -q '/ID is not found' "$errs"; then
      fail "no /ID, but qnpdf said: $(cat "$errs")"
    fi
  fi
  "$qnpdf" info "$file" >"$info" 2>"$errs" || { fail "qnpdf info failed: $(cat "$errs")"; return 1; }
  python3 "$here/qpdf-facts.py" "$file" | sed 's/ /: /' >"$facts"
  local root catalog
  root="$(field "$facts" root)"
  catalog="$(field "$info" catalog)"
  [ -n "$root" ] && [ "$catalog" = "$root" ] || fail "catalog '$catalog', qpdf's /Root is '$root' ($(cat "$errs"))"
  local xmp_qpdf xmp_ours
  xmp_qpdf="$(field "$facts" xmp-data-offset)"
  xmp_ours="$(field "$info" xmp-data-offset)"
  [ "$xmp_ours" = "$xmp_qpdf" ] || fail "XMP data at '$xmp_ours', qpdf finds them at '$xmp_qpdf'"
  ! grep -q 'note: table rebuilt' "$errs" || fail "a file qpdf reads as written needed a rebuilt table"
  pdfinfo -enc UTF-8 "$file" >"$pdfinfo_out" 2>/dev/null
  for key in Title Author; do
    local lower expected got
    lower="$(echo "$key" | tr 'A-Z' 'a-z')"
    expected="$(field "$pdfinfo_out" "$key")"
    got="$(field "$info" "$lower")"
    [ "$got" = "$expected" ] || fail "$lower '$got', pdfinfo says '$expected'"
  done
  [ "$failed" -eq 0 ] && echo "ok   $name: id=${expected_id:-none} catalog=$catalog xmp=${xmp_ours:-none}"
  return "$failed"
}

# All variants of one shipped PDF, each also stamped; returns the number of failures.
check_source() {
  local source="$1" failures=0
  local base original stem
  base="$(basename "$source")"
  base="${base%.gz}"
  original="$work/$base"
  case "$source" in
    *.gz) gzip -dc "$source" >"$original" 2>/dev/null || return 0 ;;
    *) cp "$source" "$original" ;;
  esac
  head -c 5 "$original" | grep -q '^%PDF-' || { rm -f "$original"; return 0; }
  stem="${base%.pdf}"
  local variants=("$original")
  qpdf --object-streams=generate "$original" "$work/$stem.xrefstream.pdf" 2>/dev/null && variants+=("$work/$stem.xrefstream.pdf")
  qpdf --object-streams=disable "$original" "$work/$stem.classic.pdf" 2>/dev/null && variants+=("$work/$stem.classic.pdf")
  qpdf --linearize "$original" "$work/$stem.linearized.pdf" 2>/dev/null && variants+=("$work/$stem.linearized.pdf")
  qpdf --linearize --object-streams=generate "$original" "$work/$stem.linearized-xrefstream.pdf" 2>/dev/null &&
    variants+=("$work/$stem.linearized-xrefstream.pdf")
  qpdf --qdf "$original" "$work/$stem.qdf.pdf" 2>/dev/null && variants+=("$work/$stem.qdf.pdf")
  if command -v pdftocairo >/dev/null; then
    pdftocairo -pdf "$original" "$work/$stem.cairo.pdf" 2>/dev/null && variants+=("$work/$stem.cairo.pdf")
  fi
  if command -v gs >/dev/null; then
    gs -q -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$work/$stem.gs.pdf" "$original" >/dev/null 2>&1 &&
      variants+=("$work/$stem.gs.pdf")
  fi
  for variant in "${variants[@]}"; do
    local name stamped
    name="$(basename "$variant")"
    check "$name" "$variant" || failures=$((failures + 1))
    # Our own incremental update on top of each form; qpdf must accept it and we must read it back.
    stamped="${variant%.pdf}.stamped.pdf"
    if "$qnpdf" stamp "$variant" "$stamped" C0001234 >/dev/null 2>"$work/$name.stamp.err"; then
      local before after added
      before="$(qpdf_complaints "$variant")"
      after="$(qpdf_complaints "$stamped")"
      added="$(comm -13 <(printf '%s\n' "$before" | sed 1d) <(printf '%s\n' "$after" | sed 1d))"
      if [[ "$(head -n 1 <<<"$after")" > "$(head -n 1 <<<"$before")" ]] || [ -n "$added" ]; then
        echo "FAIL $(basename "$stamped"): qpdf --check says more of our update than of the file stamped:"
        echo "  before: $(tr '\n' ';' <<<"$before")"
        echo "  after:  $(tr '\n' ';' <<<"$after")"
        failures=$((failures + 1))
      fi
      check "$(basename "$stamped")" "$stamped" || failures=$((failures + 1))
      grep -q '^contents-id: C0001234$' "$work/$(basename "$stamped").info" ||
        { echo "FAIL $(basename "$stamped"): the stamped contents ID does not read back"; failures=$((failures + 1)); }
    else
      echo "FAIL $name: stamp failed: $(cat "$work/$name.stamp.err")"
      failures=$((failures + 1))
    fi
  done
  echo "$failures" >"$original.failures"
  echo "${#variants[@]}" >"$original.variants"
}

mapfile -d '' sources < <(find "${folders[@]}" \( -name '*.pdf' -o -name '*.pdf.gz' \) -print0 2>/dev/null | sort -z)
for source in "${sources[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
  check_source "$source" &
done
wait

found=0
failures=0
checked=0
for result in "$work"/*.failures; do
  [ -e "$result" ] || continue
  found=$((found + 1))
  failures=$((failures + $(cat "$result")))
  checked=$((checked + 2 * $(cat "${result%.failures}.variants")))
done
if [ "$found" -eq 0 ]; then
  echo "SKIP: no PDF under ${folders[*]}"
  exit 77
fi
echo "$checked files checked from $found shipped PDFs, $failures failures"
[ "$failures" -eq 0 ]
