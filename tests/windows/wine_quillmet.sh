#!/usr/bin/env bash
# Runs the Windows program under wine, as if it were the program itself:
# the same arguments, standard streams and exit code.
#
# The program writes its banner before anything else, so a run that fails
# without any output on either stream never got as far as the program: wine
# failed to start it. Such a run is made once more, and noted in the file
# QUILLMET_WINE_NOTES names; a second failure is the test's to see.
# Standard output and standard error must be regular files for this (the
# test program's runs give them so); otherwise the run is made once.
size_of() { [ -f "$1" ] && stat -L -c %s "$1" || echo none; }
out=/proc/$$/fd/1
err=/proc/$$/fd/2

out_before=$(size_of "$out")
err_before=$(size_of "$err")
"${QUILLMET_WINE:-wine}" "$QUILLMET_WINDOWS_EXE" "$@"
code=$?
if [ "$code" -ne 0 ] && [ "$out_before" != none ] && [ "$err_before" != none ] &&
   [ "$(size_of "$out")" = "$out_before" ] && [ "$(size_of "$err")" = "$err_before" ]; then
  [ -z "${QUILLMET_WINE_NOTES:-}" ] ||
    echo "no output at all, exit code $code, so run once more: quillmet.exe $*" >> "$QUILLMET_WINE_NOTES"
  "${QUILLMET_WINE:-wine}" "$QUILLMET_WINDOWS_EXE" "$@"
  code=$?
fi
exit "$code"
