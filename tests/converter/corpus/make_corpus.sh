#!/usr/bin/env bash
# Makes the word-processor documents of the converter's corpus: LibreOffice Writer reads each
# source/NAME.html and saves it as NAME.rtf. The .rtf files are committed, so the tests need no
# LibreOffice; run this again only to change or add a document, then check the NAME.txt beside it
# (the plain text, written by hand from the source) still holds.
# word-faults.rtf is hand-written and not made here.
# Usage: tests/converter/corpus/make_corpus.sh   (needs the Debian package libreoffice-writer-nogui)
set -euo pipefail
cd "$(dirname "$0")"
soffice --headless --infilter="HTML (StarWriter)" --convert-to rtf:"Rich Text Format" --outdir . source/*.html
