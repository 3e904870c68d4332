#!/usr/bin/env bash
# The real-file comparison on a PDF that already draws a qpdf warning (an empty object, as groff's
# mom/penguin.pdf does): our stamped copy must draw that warning and nothing more.
# usage: compare-warned-original.sh QNPDF WORKDIR
set -euo pipefail
qnpdf="$1"
work="$2"
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed (run scripts/bootstrap)"; exit 77; }
rm -rf "$work" && mkdir -p "$work/shipped"
python3 - "$work/shipped/penguin.pdf" <<'PY'
import sys
bodies = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[4 0 R]/Count 1>>", b"",
          b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>", b"<</Title(Penguin)/Author(Tux)>>"]
out, offsets = b"%PDF-1.4\n", []
for number, body in enumerate(bodies, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
table = len(out)
out += b"xref\n0 6\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<</Size 6/Root 1 0 R/Info 5 0 R/ID[<0a0b0c0d><0a0b0c0d>]>>\nstartxref\n%d\n%%%%EOF\n" % table
open(sys.argv[1], "wb").write(out)
PY
gzip -9 "$work/shipped/penguin.pdf"
exec bash "$(dirname "${BASH_SOURCE[0]}")/compare-real-pdfs.sh" "$qnpdf" "$work/compare" "$work/shipped"
